#include "core/orvan.h"
#include "units/unit.h"

namespace orvan {

// Filled in with the physics queries.
void Orvan::GetUnitInRange(Vec3 pos, float range, float minRange, LayerSet mask, std::vector<Unit*>& out) { out.clear(); }

}  // namespace orvan

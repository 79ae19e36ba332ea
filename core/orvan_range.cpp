#include "core/orvan.h"
#include "units/unit.h"
#include "units/unit_services.h"

namespace orvan {

void Orvan::GetUnitInRange(Vec3 pos, float range, float minRange, LayerSet mask, std::vector<Unit*>& out) {
  unitsvc::OverlapUnits(pos, range, mask, out);
  // Measured from the units' own positions, not their colliders' surfaces.
  std::erase_if(out, [&](Unit* u) { return Vec3::Distance(pos, u->gameObject().position()) > range; });
  if (minRange > 0)
    std::erase_if(out, [&](Unit* u) { return Vec3::Distance(pos, u->gameObject().position()) <= minRange; });
}

}  // namespace orvan

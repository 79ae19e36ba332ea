#include <algorithm>

#include "core/orvan.h"
#include "platform/colliders.h"
#include "units/unit.h"

namespace orvan {

void Orvan::OverlapUnits(Vec3 pos, float radius, LayerSet mask, std::vector<Unit*>& out) {
  out.clear();
  // A query may run inside another's loop (an area hit while scanning): each has its own list.
  ScratchList<Collider*> cols;
  Physics::OverlapSphere(pos, radius, mask, *cols);
  ReserveFor(out, cols->size());
  for (Collider* c : *cols) {
    // The unit on the collider's own object, not a parent's.
    Unit* u = c->gameObject().GetComponent<Unit>();
    if (!u || u->IsDestroyed()) continue;
    ObjectNode* n = u->node();
    if (n && n->colliderCount > 1 && std::find(out.begin(), out.end(), u) != out.end()) continue;
    out.push_back(u);
  }
}

void Orvan::GetUnitInRange(Vec3 pos, float range, float minRange, LayerSet mask, std::vector<Unit*>& out) {
  Orvan::OverlapUnits(pos, range, mask, out);
  // Measured from the units' own positions, not their colliders' surfaces.
  std::erase_if(out, [&](Unit* u) { return Vec3::Distance(pos, u->gameObject().position()) > range; });
  if (minRange > 0)
    std::erase_if(out, [&](Unit* u) { return Vec3::Distance(pos, u->gameObject().position()) <= minRange; });
}

}  // namespace orvan

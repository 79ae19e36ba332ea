#include <algorithm>

#include "core/orvan.h"
#include "platform/colliders.h"
#include "units/unit.h"

namespace orvan {

namespace {
std::vector<Collider*> scratchColliders;
}  // namespace

void Orvan::OverlapUnits(Vec3 pos, float radius, LayerSet mask, std::vector<Unit*>& out) {
  out.clear();
  // A query may run inside another's loop (an area hit while scanning), so take a local copy
  // only when the shared list is already in use.
  std::vector<Collider*> local;
  static bool busy = false;
  std::vector<Collider*>& cols = busy ? local : scratchColliders;
  bool wasBusy = busy;
  busy = true;
  Physics::OverlapSphere(pos, radius, mask, cols);
  for (Collider* c : cols) {
    // The unit on the collider's own object, not a parent's.
    Unit* u = c->gameObject().GetComponent<Unit>();
    if (!u || u->IsDestroyed()) continue;
    ObjectNode* n = u->node();
    if (n && n->colliderCount > 1 && std::find(out.begin(), out.end(), u) != out.end()) continue;
    out.push_back(u);
  }
  busy = wasBusy;
}

void Orvan::GetUnitInRange(Vec3 pos, float range, float minRange, LayerSet mask, std::vector<Unit*>& out) {
  Orvan::OverlapUnits(pos, range, mask, out);
  // Measured from the units' own positions, not their colliders' surfaces.
  std::erase_if(out, [&](Unit* u) { return Vec3::Distance(pos, u->gameObject().position()) > range; });
  if (minRange > 0)
    std::erase_if(out, [&](Unit* u) { return Vec3::Distance(pos, u->gameObject().position()) <= minRange; });
}

}  // namespace orvan

#include "units/unit_services.h"

#include <algorithm>

#include "core/game_control.h"
#include "core/orvan.h"
#include "platform/colliders.h"
#include "support/object_pool.h"
#include "units/unit.h"

namespace orvan::unitsvc {

namespace {
TextSink textSink;
std::vector<Collider*> scratchColliders;
std::vector<RaycastHit> scratchHits;
}  // namespace

SceneObject Spawn(SceneObject tmpl, Vec3 pos, Quat rot, float activeDuration) {
  if (!tmpl) return {};
  return ObjectPoolManager::Spawn(tmpl, pos, rot, activeDuration);
}
void Unspawn(SceneObject obj) {
  if (obj) ObjectPoolManager::Unspawn(obj);
}
void Prepare(SceneObject tmpl, int count) {
  if (tmpl) ObjectPoolManager::New(tmpl, count);
}

bool ResetTargetAfterShoot() { return GameControl::ResetTargetAfterShoot(); }

void OverlapUnits(Vec3 pos, float radius, LayerSet mask, std::vector<Unit*>& out) {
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

bool TowerOnLine(const Unit& self, const Unit& target) {
  Vec3 from = self.gameObject().position();
  Vec3 to = target.gameObject().position();
  Vec3 d = to - from;
  float len = d.Magnitude();
  if (len <= 0) return false;
  Physics::RaycastAll(from, d, scratchHits, len, LayerSet::Of(Orvan::GetLayerTower()));
  SceneObject a = self.gameObject(), b = target.gameObject();
  for (const RaycastHit& h : scratchHits) {
    SceneObject o = h.gameObject();
    // The shooter's and the target's own colliders do not hide the target.
    if (o.IsChildOf(a) || o.IsChildOf(b)) continue;
    return true;
  }
  return false;
}

void SetTextSink(TextSink sink) { textSink = std::move(sink); }
void ShowText(Vec3 pos, const std::string& text, Color color, float scale) {
  if (textSink) textSink(pos, text, color, scale);
}

}  // namespace orvan::unitsvc

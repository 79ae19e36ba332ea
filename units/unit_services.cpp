#include "units/unit_services.h"

#include "units/unit.h"

namespace orvan::unitsvc {

namespace {
TextSink textSink;
bool resetTargetAfterShoot = false;
}  // namespace

SceneObject Spawn(SceneObject tmpl, Vec3 pos, Quat rot, float activeDuration) {
  if (!tmpl) return {};
  SceneObject o = Instantiate(tmpl, pos, rot);
  if (activeDuration > 0) Destroy(o, activeDuration);
  return o;
}
void Unspawn(SceneObject obj) {
  if (obj) Destroy(obj);
}
void Prepare(SceneObject, int) {}

bool ResetTargetAfterShoot() { return resetTargetAfterShoot; }
void SetResetTargetAfterShoot(bool on) { resetTargetAfterShoot = on; }

void OverlapUnits(Vec3 pos, float radius, LayerSet mask, std::vector<Unit*>& out) {
  out.clear();
  for (Unit* u : FindObjectsOfType<Unit>()) {
    if (u->IsDestroyed() || !mask.contains(u->gameObject().layer())) continue;
    if (Vec3::Distance(pos, u->gameObject().position()) <= radius) out.push_back(u);
  }
}

bool TowerOnLine(const Unit&, const Unit&) { return false; }

void SetTextSink(TextSink sink) { textSink = std::move(sink); }
void ShowText(Vec3 pos, const std::string& text, Color color, float scale) {
  if (textSink) textSink(pos, text, color, scale);
}

}  // namespace orvan::unitsvc

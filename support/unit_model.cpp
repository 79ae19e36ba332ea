#include "support/unit_model.h"

#include <cmath>
#include <cstring>

#include "paths/platform_td.h"
#include "units/unit_creep.h"
#include "units/unit_tower.h"

namespace orvan {
ORV_REGISTER_COMPONENT(UnitModel);

namespace {
struct Effects {
  bool on = false;
  bool posing = true;
  std::vector<UnitModel::PendingEffect> pending;
};
Effects& TheEffects() {
  static Effects e;
  return e;
}
ORV_ON_ENGINE_RESET("unit effects", [] { TheEffects().pending.clear(); });
}  // namespace

void UnitModel::ShowEffects(bool on) { TheEffects().on = on; }
void UnitModel::PoseModels(bool on) { TheEffects().posing = on; }

std::vector<UnitModel::PendingEffect> UnitModel::TakePendingEffects() {
  std::vector<PendingEffect> out;
  out.swap(TheEffects().pending);
  return out;
}

void UnitModel::OnDisable() {
  MeshRenderer::OnDisable();
  Effects& e = TheEffects();
  if (!e.on || destroyEffect.empty()) return;
  auto* unit = GetComponent<Unit>();
  bool dead = false;
  if (auto* c = GetComponent<UnitCreep>()) dead = c->IsDestroyed() && c->HP <= 0;
  else if (auto* t = GetComponent<UnitTower>()) dead = t->HP <= 0 || t->construction == UnitTower::_Construction::Deconstructing;
  if (unit && dead && e.pending.size() < 512) e.pending.push_back({destroyEffect, gameObject().position() + Vec3{0, lift, 0}});
}

void UnitModel::DescribeFields(FieldVisitor& v) {
  MeshRenderer::DescribeFields(v);
  ORV_FIELD(flyHeight);
  ORV_FIELD(turnSpeed);
  ORV_FIELD(destroyEffect);
}

void UnitModel::OnEnable() {
  MeshRenderer::OnEnable();
  aimed_ = false;
  rise = 1;
  lift = 0;
  turretRotation = Quat::Identity();
  // Looked up on every activation: a copy's handles would still name the template's units.
  tower_ = GetComponent<UnitTower>();
  creep_ = tower_ ? nullptr : GetComponent<UnitCreep>();
}

void UnitModel::LateUpdate() {
  if (!TheEffects().posing) return;
  SceneObject self = gameObject();
  if (!tower_ && !creep_) {
    // A unit added after the model was enabled.
    tower_ = GetComponent<UnitTower>();
    creep_ = tower_ ? nullptr : GetComponent<UnitCreep>();
  }
  if (auto* tower = tower_.get()) {
    float p = std::clamp(tower->GetBuildProgress(), 0.0f, 1.0f);
    if (tower->construction == UnitTower::_Construction::Constructing) rise = 0.08f + 0.92f * p;
    else if (tower->construction == UnitTower::_Construction::Deconstructing) rise = std::max(0.02f, 1 - p);
    else rise = 1;
    // A tower stands on its platform's deck: the tile it was placed on lies at the platform's
    // middle, and the slab is drawn around that, so the deck is half the slab's height higher.
    lift = 0;
    if (PlatformTD* p = tower->occupiedPlatform.get()) {
      SceneObject po = p->gameObject();
      lift = std::max(0.0f, po.position().y + 0.5f * std::fabs(po.lossyScale().y) - self.position().y);
    }
    if (Unit* target = tower->GetTarget(); target && !tower->IsInConstruction()) {
      Vec3 to = self.InverseTransformPoint(target->gameObject().position());
      if (to.x * to.x + to.z * to.z > 1e-4f) {
        float want = std::atan2(to.x, to.z) * kRad2Deg;
        if (!aimed_) yaw_ = want;
        float delta = std::remainder(want - yaw_, 360.0f);
        float step = turnSpeed * Time::deltaTime();
        yaw_ += std::clamp(delta, -step, step);
        aimed_ = true;
      }
    }
    // A turret at rest keeps its yaw for many frames: the rotation is made again only when the
    // yaw or the rotation itself has changed.
    if (std::memcmp(&yaw_, &posedYaw_, sizeof yaw_) != 0 ||
        std::memcmp(&turretRotation, &posedRotation_, sizeof turretRotation) != 0) {
      turretRotation = Quat::Euler({0, yaw_, 0});
      posedYaw_ = yaw_;
      posedRotation_ = turretRotation;
    }
    return;
  }
  if (auto* creep = creep_.get()) {
    if (creep->flying) {
      float phase = static_cast<float>(self.id().index % 17);
      lift = flyHeight + 0.18f * std::sin(Time::time() * 3.1f + phase);
    } else {
      lift = 0;
    }
  }
}

}  // namespace orvan

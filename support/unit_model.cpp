#include "support/unit_model.h"

#include <cmath>

#include "units/unit_creep.h"
#include "units/unit_tower.h"

namespace orvan {
ORV_REGISTER_COMPONENT(UnitModel);

void UnitModel::DescribeFields(FieldVisitor& v) {
  MeshRenderer::DescribeFields(v);
  ORV_FIELD(flyHeight);
  ORV_FIELD(turnSpeed);
}

void UnitModel::OnEnable() {
  MeshRenderer::OnEnable();
  aimed_ = false;
  rise = 1;
  lift = 0;
  turretRotation = Quat::Identity();
}

void UnitModel::LateUpdate() {
  SceneObject self = gameObject();
  if (auto* tower = GetComponent<UnitTower>()) {
    float p = std::clamp(tower->GetBuildProgress(), 0.0f, 1.0f);
    if (tower->construction == UnitTower::_Construction::Constructing) rise = 0.08f + 0.92f * p;
    else if (tower->construction == UnitTower::_Construction::Deconstructing) rise = std::max(0.02f, 1 - p);
    else rise = 1;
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
    turretRotation = Quat::Euler({0, yaw_, 0});
    return;
  }
  if (auto* creep = GetComponent<UnitCreep>()) {
    if (creep->flying) {
      float phase = static_cast<float>(self.id().index % 17);
      lift = flyHeight + 0.18f * std::sin(Time::time() * 3.1f + phase);
    } else {
      lift = 0;
    }
  }
}

}  // namespace orvan

// How a tower or a creep is drawn: its mesh template (assets/Resources/Models/...) posed every
// frame from the unit's state. A tower stands on its platform's deck, rises out of it while it
// is built and sinks while it is sold, and its turret turns toward its target; a flying creep
// hovers above its path and bobs. The pose is drawing only: the unit's own aim and position are untouched.
//   {"type": "UnitModel", "mesh": "Models/Cannon"}
#pragma once

#include <limits>

#include "core/common.h"

namespace orvan {

class Unit;
class UnitCreep;
class UnitTower;

class UnitModel : public MeshRenderer {
  ORV_COMPONENT(UnitModel, MeshRenderer)
  float flyHeight = 2.2f;   // a flying creep's lift above its path
  float turnSpeed = 360;    // degrees per second the drawn turret turns
  // The effect template (resource path) shown where the unit is destroyed. Only a player's view
  // shows it (see ShowEffects): the simulator makes no objects for looks.
  std::string destroyEffect;

  // Effects waiting to be placed: the view takes them once per frame.
  struct PendingEffect {
    std::string effect;
    Vec3 position;
  };
  static void ShowEffects(bool on);
  // Whether models are posed every frame (the default). A run that draws nothing at all (the
  // simulator) turns it off and leaves them as they were.
  static void PoseModels(bool on);
  static std::vector<PendingEffect> TakePendingEffects();

  void DescribeFields(FieldVisitor& v) override;
  void LateUpdate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  float yaw_ = 0;  // the drawn turret's yaw in the object's space, degrees
  bool aimed_ = false;
  // The unit on this object, found when the model is enabled (per-frame lookups of two kinds
  // defeat the object's one-entry component cache).
  Ref<UnitTower> tower_;
  Ref<UnitCreep> creep_;
  // The yaw turretRotation was last made from, and what it was made into (NaN: none yet).
  float posedYaw_ = std::numeric_limits<float>::quiet_NaN();
  Quat posedRotation_;
};

}  // namespace orvan

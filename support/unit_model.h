// How a tower or a creep is drawn: its mesh template (assets/Resources/Models/...) posed every
// frame from the unit's state. A tower rises out of the ground while it is built and sinks while
// it is sold, and its turret turns toward its target; a flying creep hovers above its path and
// bobs. The pose is drawing only: the unit's own aim and position are untouched.
//   {"type": "UnitModel", "mesh": "Models/Cannon"}
#pragma once

#include "core/common.h"

namespace orvan {

class Unit;

class UnitModel : public MeshRenderer {
  ORV_COMPONENT(UnitModel, MeshRenderer)
  float flyHeight = 2.2f;   // a flying creep's lift above its path
  float turnSpeed = 360;    // degrees per second the drawn turret turns

  void DescribeFields(FieldVisitor& v) override;
  void LateUpdate() override;
  void OnEnable() override;

 private:
  float yaw_ = 0;  // the drawn turret's yaw in the object's space, degrees
  bool aimed_ = false;
};

}  // namespace orvan

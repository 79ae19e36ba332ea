// A weapon fired in first-person mode.
#pragma once

#include "core/common.h"

namespace orvan {

class FPSWeapon : public Component {
  ORV_COMPONENT(FPSWeapon, Component)
  int catalogID = 0;
  void DescribeFields(FieldVisitor& v) override { ORV_FIELD(catalogID); }
};

}  // namespace orvan

// The common unit: hit points, shield, status effects, targeting and attack cycle.
#pragma once

#include "core/common.h"

namespace orvan {

class Unit : public Component {
  ORV_COMPONENT(Unit, Component)
  int catalogID = -1;
  bool IsDestroyed() const { return destroyed; }
  bool destroyed = false;
};

}  // namespace orvan

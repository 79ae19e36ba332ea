// The enemy creep.
#pragma once

#include "units/unit.h"

namespace orvan {

class UnitCreep : public Unit {
  ORV_COMPONENT(UnitCreep, Unit)
  int lifeCost = 1;
};

}  // namespace orvan

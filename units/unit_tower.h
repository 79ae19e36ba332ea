// The player's tower.
#pragma once

#include "units/unit.h"

namespace orvan {

class UnitTower : public Unit {
  ORV_COMPONENT(UnitTower, Unit)
};

}  // namespace orvan

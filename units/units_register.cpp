/*
 * Registers the base unit, tower and creep classes as components.
 */
#include "units/unit.h"
#include "units/unit_creep.h"
#include "units/unit_tower.h"

namespace orvan {
ORV_REGISTER_COMPONENT(Unit);
ORV_REGISTER_COMPONENT(UnitTower);
ORV_REGISTER_COMPONENT(UnitCreep);
}  // namespace orvan

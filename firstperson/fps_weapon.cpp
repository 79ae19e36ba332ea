#include "firstperson/fps_weapon.h"

namespace orvan {

ORV_REGISTER_COMPONENT(FPSWeapon);

}  // namespace orvan

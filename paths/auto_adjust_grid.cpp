#include "paths/auto_adjust_grid.h"

namespace orvan {
ORV_REGISTER_COMPONENT(AutoAdjustGrid);

void AutoAdjustGrid::Start() {}

}  // namespace orvan

/*
 * Sets the texture repeat once at start from the object's world scale: 20 units at gridSize 2
 * gives 10.
 */
#include "paths/auto_adjust_grid.h"

#include "platform/render.h"

namespace orvan {
ORV_REGISTER_COMPONENT(AutoAdjustGrid);

void AutoAdjustGrid::Start() {
  if (gridSize <= 0) return;
  if (MeshRenderer* r = GetComponent<MeshRenderer>()) {
    Vec3 s = gameObject().lossyScale();
    r->material.textureScale = Vec2(s.x / gridSize, s.z / gridSize);
  }
}

}  // namespace orvan

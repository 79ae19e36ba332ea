// What the level looks like around its units, for any level: each build platform drawn as a
// slab with its grid, the ground (where the level has no terrain), boulders, the creeps' routes
// as lines that follow route changes, and the indicators of building (the tile under the
// pointer, the selected tile, the selected tower's range). The windowed client adds one to the
// level it plays; the simulator does not.
#pragma once

#include "core/common.h"

namespace orvan {

class LevelView : public Component {
  ORV_COMPONENT(LevelView, Component)
  Color platformColour{0.70f, 0.72f, 0.74f, 1};
  Color routeColour{0.941f, 0.894f, 0.259f, 0.55f};

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // Dresses the current level (platforms, ground, boulders, routes); idempotent.
  void Dress();

 private:
  void UpdateRoutes();
  void UpdateIndicators();
  SceneObject cursor_, selected_, range_;
  std::vector<SceneObject> routes_;
  float nextRouteUpdate_ = 0;
  Vec3 pressedAt_;
  bool pressed_ = false;
};

}  // namespace orvan

// What the level looks like around its units, for any level: each build platform drawn as a
// slab with its grid, the ground (where the level has no terrain), boulders, the creeps' routes
// as lines that follow route changes, and the indicators of building (the tile under the
// pointer, the selected tile, the selected tower's range). The windowed client adds one to the
// level it plays; the simulator does not.
#pragma once

#include "core/common.h"

#include <vector>

namespace orvan {

class UnitTower;

class LevelView : public Component {
  ORV_COMPONENT(LevelView, Component)
  Color platformColour{0.70f, 0.72f, 0.74f, 1};
  Color routeColour{0.941f, 0.894f, 0.259f, 0.55f};
  // While a tower is being placed: the routes with it in place, and the look of a placement
  // that would be refused (the tower tinted, and the routes it would cut).
  Color previewRouteColour{0.45f, 0.95f, 1.0f, 0.8f};
  Color refusedColour{0.9f, 0.16f, 0.12f, 0.85f};

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // Dresses the current level (platforms, ground, boulders, routes); idempotent.
  void Dress();

 private:
  void UpdateRoutes();
  void UpdateIndicators();
  void UpdatePlacement();
  void Tint(UnitTower* sample, bool refused);
  SceneObject cursor_, selected_, range_;
  std::vector<SceneObject> routes_;
  float nextRouteUpdate_ = 0;
  Vec3 pressedAt_;
  bool pressed_ = false;
  // The placement shown: which sample, where, and what the check said.
  struct Shown {
    ObjId sample;
    Vec3 position;
    int status = -1;
    bool refused = false;
    bool cuts = false;
    float until = 0;  // looked at again after this (real time)
  };
  Shown placement_;
  std::vector<std::vector<Vec3>> previewRoutes_;
  struct Tinted {
    Ref<MeshRenderer> renderer;
    Color colour;
  };
  std::vector<Tinted> tinted_;
};

}  // namespace orvan

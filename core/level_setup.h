// The fixed order in which a level's managers are set up when the level controller is created.
// Each manager registers its step from its own source file, so the controller needs no
// knowledge of them; a step of a manager the scene lacks simply finds nothing to do.
#pragma once

namespace orvan {

enum class SetupStep : int {
  ObjectPool = 0,
  NodeGenerator,
  PathFinder,
  Paths,
  Databases,
  ResourceManager,
  PerkManager,
  BuildManager,
  AbilityManager,
  FPSControl,
  RangeIndicator,
  Count
};

// Steps the controller runs on its first frame, in this order.
enum class FirstFrameStep : int { PreBuildTowers = 0, Count };

class LevelSetup {
 public:
  using Fn = void (*)();
  // Returns true so it can initialise a static: `static bool r = LevelSetup::Register(...)`.
  static bool Register(SetupStep step, Fn fn);
  static bool Register(FirstFrameStep step, Fn fn);
  static void RunCreationSteps();
  static void RunFirstFrameSteps();
};

}  // namespace orvan

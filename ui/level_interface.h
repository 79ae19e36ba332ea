// What a player's session adds to each scene it shows: a level gets its interface (a canvas
// scaled from the 1280x720 reference, the controller and every panel of the shared layouts in
// assets/Resources/UI), and the menu and next-level links of the demo levels. A layout that
// cannot be used is reported by name and its panel left out; the level stays playable.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/common.h"

namespace orvan {

class LevelInterface {
 public:
  // The interface's reference size on a screen held upright (units; 0.75 pixels per unit on a
  // 360-pixel-wide phone), against 1280x720 on a wide one.
  static constexpr Vec2 kPortraitReference{480, 854};
  // The panels a level gets, in drawing order (resource paths).
  static const std::vector<std::string>& PanelLayouts();
  // Adds the interface to the current scene when it is a level (has a game control) and has
  // none yet. Returns the canvas (empty for a scene that is not a level).
  static SceneObject Dress();
};

// Follows the scenes a player moves through (demo menu, level, restart, next level) and
// dresses each new one once it is loaded: call AfterFrame after every Engine::Frame.
class SceneDressing {
 public:
  // `dress` runs on every newly loaded scene (default: LevelInterface::Dress).
  static void Begin(std::function<void()> dress = {});
  static void AfterFrame();
  static void End();
};

}  // namespace orvan

#include "ui/level_interface.h"

#include <algorithm>

#include "core/game_control.h"
#include "ui/demo_menu.h"
#include "ui/portrait_layout.h"
#include "ui/ui_main_control.h"

namespace orvan {

const std::vector<std::string>& LevelInterface::PanelLayouts() {
  static const std::vector<std::string> paths{"UI/UnitOverlay", "UI/TextOverlay", "UI/BuildingOverlay", "UI/HUD",       "UI/BuildButtons", "UI/AbilityButtons", "UI/TowerView",
                                              "UI/Messages",        "UI/FPS",       "UI/PerkMenu",     "UI/PauseMenu",
                                              "UI/GameOver"};
  return paths;
}

SceneObject LevelInterface::Dress() {
  if (!GameControl::instance || UIMainControl::instance) return {};
  // The demo levels lead back to the menu and on to the next demo level.
  static const char* kDemo[] = {"Orvan_Demo_FixedPath", "Orvan_Demo_Maze", "Orvan_Demo_Maze_Loop", "Orvan_Demo_Maze_Terrain"};
  GameControl& gc = *GameControl::instance;
  if (gc.mainMenu.empty()) gc.mainMenu = DemoMenu::kScene;
  if (gc.nextScene.empty()) {
    const std::string& here = SceneManager::ActiveSceneName();
    for (size_t i = 0; i < 4; ++i)
      if (here == kDemo[i]) gc.nextScene = i + 1 < 4 ? kDemo[i + 1] : DemoMenu::kScene;
  }

  SceneObject canvas = SceneObject::Create("Canvas");
  auto* w = canvas.AddComponent<Widget>();
  w->anchorMin = {0, 0};
  w->anchorMax = {1, 1};
  w->size = {0, 0};
  auto* scaler = canvas.AddComponent<plat::Scaler>();
  // On a phone held upright the canvas is measured against an upright reference by its width,
  // and the panels take their portrait arrangements (PortraitLayout in the layouts).
  auto* portrait = canvas.AddComponent<PortraitLayout>();
  portrait->referenceResolution = {kPortraitReference.x, kPortraitReference.y};
  portrait->matchWidthOrHeight = 0;
  portrait->Apply();
  auto* control = canvas.AddComponent<UIMainControl>();
  control->scalerList = {scaler};
  // Always scaled against the reference: the same layout reads the same on a phone and at 4K.
  control->limitScale = false;
  for (const std::string& path : PanelLayouts()) {
    SceneObject t = Resources::Load(path);
    if (!t) {
      Log::Warning("interface: the layout " + path + " could not be used; the level plays without that panel");
      continue;
    }
    SceneObject panel = Instantiate(t, Vec3{}, Quat::Identity(), canvas);
    PortraitLayout::Place(panel, t.localPosition());
  }
  return canvas;
}

namespace {
struct Session {
  bool active = false;
  bool changed = false;
  std::function<void()> dress;
};
Session& Dressing() {
  static Session s;
  return s;
}
bool hooked = false;
}  // namespace

void SceneDressing::Begin(std::function<void()> dress) {
  Dressing().active = true;
  Dressing().dress = dress ? std::move(dress) : [] { LevelInterface::Dress(); };
  if (!hooked) {
    hooked = true;
    Engine::AddSceneResetHook([] { Dressing().changed = true; });
  }
  Dressing().changed = false;
  Dressing().dress();
}

void SceneDressing::AfterFrame() {
  Session& s = Dressing();
  if (!s.active || !s.changed || SceneManager::HasPendingLoad()) return;
  s.changed = false;
  s.dress();
}

void SceneDressing::End() {
  Dressing().active = false;
  Dressing().dress = nullptr;
}

}  // namespace orvan

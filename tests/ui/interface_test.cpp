// The interface end to end, driven only by pointer and key input at screen positions the way a
// player would: from the demo menu into a level, spawning, building on a platform, the tower
// view, a refused action's message, pausing, first-person mode and the game-over screen. Each
// step checks what the player would see: texts, panels on screen, bar fills.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "backends/headless/headless.h"
#include "core/game_control.h"
#include "core/orvan.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "ui/demo_menu.h"
#include "ui/level_interface.h"
#include "ui/ui_overlays.h"
#include "ui/ui_main_control.h"
#include "paths/build_manager.h"
#include "paths/platform_td.h"
#include "paths/sub_path.h"
#include "support/level_view.h"
#include "units/unit_creep.h"
#include "units/unit_tower.h"
#include "tests/common/world.h"

using namespace plat;
using namespace orvan;

namespace {

class InterfaceTest : public orvtest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Resources::SetAssetRoot(ORVAN_ASSET_DIR);
    Preferences::UseMemory();  // bought perks are not kept past the test
    Time::SetTimeScale(1);
    Log::SetSink([this](const LogLine& l) {
      if (l.level != LogLevel::Message && l.text.find("interface") != std::string::npos) warnings += l.text + "\n";
    });
  }
  void TearDown() override {
    SceneDressing::End();
    Log::SetSink(nullptr);
    Screen::SetSize(1280, 720);
    WorldTest::TearDown();
    Resources::SetAssetRoot(std::string(ORVAN_TEST_DATA) + "/no_assets");
  }
  void Open(const char* scene, bool withView = false) {
    ASSERT_TRUE(SceneManager::LoadSceneNow(scene));
    if (withView)  // as a player's window dresses a level: its look as well as its interface
      SceneDressing::Begin([] {
        LevelInterface::Dress();
        if (GameControl::instance) SceneObject::Create("LevelView").AddComponent<LevelView>()->Dress();
      });
    else
      SceneDressing::Begin();
    Step(2);
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      backend.Frame();
      SceneDressing::AfterFrame();
    }
  }
  const FrameRecord& seen() const { return backend.lastFrame(); }
  // On screen and not faded out.
  bool Visible(std::string_view path) const {
    const FrameRecord::Element* e = seen().Find(path);
    if (!e || e->alpha <= 0.01f) return false;
    const Rect& r = e->rect;
    return r.x < seen().screen.width && r.y < seen().screen.height && r.x + r.width > 0 && r.y + r.height > 0;
  }
  Vec2 At(std::string_view path) const {
    const FrameRecord::Element* e = seen().Find(path);
    EXPECT_TRUE(e) << "nothing shown at " << path;
    return e ? e->centre() : Vec2{-100, -100};
  }
  // A click on what the player sees at `path`, then a few frames.
  void Click(std::string_view path, int frames = 3) {
    Vec2 p = At(path);
    long f = backend.framesRun();
    backend.script().At(static_cast<int>(f)).MouseMove(p).Then(1).MouseButton(0, true).Then(1).MouseButton(0, false);
    Step(frames);
  }
  void ClickWorld(Vec3 world, int frames = 3) {
    Vec3 s = Camera::main()->WorldToScreenPoint(world);
    long f = backend.framesRun();
    backend.script().At(static_cast<int>(f)).MouseMove({s.x, s.y}).Then(1).MouseButton(0, true).Then(1).MouseButton(0, false);
    Step(frames);
  }
  void Hover(std::string_view path) {
    backend.script().At(static_cast<int>(backend.framesRun())).MouseMove(At(path));
    Step(2);
  }
  void Press(Key k, int frames = 3) {
    backend.script().At(static_cast<int>(backend.framesRun())).Press(k);
    Step(frames);
  }
  void Wait(float seconds) { Step(static_cast<int>(seconds * 60)); }
  void Pad(PadButton b, int frames = 3) {
    backend.script().At(static_cast<int>(backend.framesRun())).PadPress(b);
    Step(frames);
  }
  // The path of the button that shows the controller's focus ("" for none).
  std::string Focused() const {
    std::string out;
    for (const auto& e : seen().elements)
      if (e.isButton && e.buttonState == ButtonState::Focused)
        out += (out.empty() ? "" : " and ") + (e.path.starts_with("Canvas/") ? e.path.substr(7) : e.path);
    return out;
  }
  int Gold() const { return std::stoi(seen().TextOf("HUD/TopLeft/Resources/Rsc1/Text")); }

  // The level opened on a desktop window and again on a phone held upright.
  void OnDesktopAndPhone(const std::function<void(int, int)>& check) {
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{360, 640}}) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
      Screen::SetSize(w, h);
      Open("Orvan_Demo_Maze");
      Step(5);
      check(w, h);
      SceneDressing::End();
    }
  }
  // The creeps' crossing of the westmost walkable platform.
  static const SubPath* WestCrossing() {
    PlatformTD* west = nullptr;
    for (PlatformTD* p : FindObjectsOfType<PlatformTD>())
      if (p->IsWalkable() && !p->subPathList.empty() && (!west || p->gameObject().position().x < west->gameObject().position().x))
        west = p;
    return west ? west->subPathList[0] : nullptr;
  }

  HeadlessBackend backend;
  std::string warnings;
};

TEST_F(InterfaceTest, DemoMenuListsTheLevelsWithTooltipsAndOpensOne) {
  Open(DemoMenu::kScene);
  EXPECT_EQ(seen().TextOf("Frame/Button/Text"), "Demo FixedPath");
  EXPECT_EQ(seen().TextOf("Frame/Button4/Text"), "Demo Maze (Terrain)");
  EXPECT_FALSE(Visible("DemoMenu/Tooltip"));
  Hover("Frame/Button2");
  EXPECT_EQ(seen().TextOf("DemoMenu/Tooltip").rfind("A level that uses series of build platforms", 0), 0u);
  Hover("DemoMenu/Title");
  EXPECT_FALSE(Visible("DemoMenu/Tooltip"));

  Click("Frame/Button2");
  EXPECT_EQ(SceneManager::ActiveSceneName(), "Orvan_Demo_Maze");
  EXPECT_EQ(seen().TextOf("Stats/Life"), "20");
  EXPECT_EQ(seen().TextOf("Stats/Wave"), "0/10");
  EXPECT_EQ(Gold(), 220);
  EXPECT_TRUE(Visible("ButSpawn"));
  EXPECT_EQ(seen().TextOf("ButSpawn/Text"), "Spawn");
  EXPECT_EQ(warnings, "");
}

TEST_F(InterfaceTest, SpawnBuildInspectUpgradeSell) {
  Open("Orvan_Demo_Maze");
  Click("ButSpawn");
  EXPECT_EQ(seen().TextOf("Stats/Wave"), "1/10");
  EXPECT_FALSE(Visible("ButSpawn"));

  // A tap on the west platform offers the build buttons; the bar was hidden before.
  EXPECT_FALSE(Visible("BuildButtons/Bar"));
  const Vec3 cell{-25.5f, 0, 3};
  ClickWorld(cell, 20);
  ASSERT_TRUE(Visible("BuildButtons/Bar"));
  EXPECT_EQ(seen().TextOf("Bar/BuildButton/Text"), "Cannon");
  Hover("Bar/BuildButton");
  EXPECT_TRUE(Visible("Tooltip/Name"));
  EXPECT_EQ(seen().TextOf("Tooltip/Name"), "Cannon");
  const int cost = std::stoi(seen().TextOf("Tooltip/Cost/Rsc1/Text"));
  EXPECT_GT(cost, 0);
  EXPECT_EQ(seen().TextOf("Bar/BuildButton/TextAlt"), std::to_string(cost));  // the price on the button is the one charged
  Click("Bar/BuildButton", 30);
  EXPECT_EQ(Gold(), 220 - cost);
  EXPECT_FALSE(Visible("BuildButtons/Bar"));
  EXPECT_EQ(FindObjectsOfType<UnitTower>().size(), 1u);
  Vec3 towerAt = FindObjectsOfType<UnitTower>()[0]->gameObject().position();

  // The construction bar follows the tower and fills.
  ASSERT_TRUE(Visible("BuildingOverlay/BuildingBar"));
  Wait(3);

  // The tower view: name, level, range and priority; the priority button switches it.
  ClickWorld(towerAt, 20);
  ASSERT_TRUE(Visible("TowerView/TowerPanel"));
  EXPECT_EQ(seen().TextOf("TowerPanel/Title/Name"), "Cannon");
  EXPECT_EQ(seen().TextOf("TowerPanel/Title/Level"), "lvl1");
  EXPECT_EQ(seen().TextOf("Targeting/Range").rfind("Range ", 0), 0u);
  const std::string before = seen().TextOf("ButPriority/Text");
  Click("ButPriority");
  EXPECT_NE(seen().TextOf("ButPriority/Text"), before);
  EXPECT_EQ(seen().TextOf("ButPriority/Text").rfind("Target: ", 0), 0u);

  // Upgrade: its price shows under the pointer, the gold falls by it, and once the new level
  // is built the view says so.
  ASSERT_TRUE(Visible("Upgrades/ButUpgrade1"));
  EXPECT_EQ(seen().TextOf("Upgrades/ButUpgrade1/Text"), "Upgrade");
  Hover("Upgrades/ButUpgrade1");
  ASSERT_TRUE(Visible("TowerPanel/RscPanel"));
  const int upgradeCost = std::stoi(seen().TextOf("RscPanel/Rsc1/Text"));
  EXPECT_GT(upgradeCost, 0);
  const int beforeUpgrade = Gold();
  Click("Upgrades/ButUpgrade1", 3);
  EXPECT_EQ(Gold(), beforeUpgrade - upgradeCost);
  Wait(4);
  ClickWorld(towerAt, 20);
  ASSERT_TRUE(Visible("TowerView/TowerPanel"));
  EXPECT_EQ(seen().TextOf("TowerPanel/Title/Level"), "lvl2");

  // Sell: the refund shows under the pointer, the tower goes and the view closes.
  Hover("Actions/ButSell");
  EXPECT_TRUE(Visible("TowerPanel/RscPanel"));
  const int refund = std::stoi(seen().TextOf("RscPanel/Rsc1/Text"));
  const int gold = Gold();
  Click("Actions/ButSell", 3);
  Wait(3);
  EXPECT_EQ(Gold(), gold + refund);
  EXPECT_TRUE(FindObjectsOfType<UnitTower>().empty());
  EXPECT_FALSE(Visible("TowerView/TowerPanel"));
  EXPECT_EQ(warnings, "");
}

TEST_F(InterfaceTest, RefusedBuildShowsItsMessage) {
  Open("Orvan_Demo_Maze");
  // Build cannons until the gold runs out.
  int built = 0;
  for (int i = 0; i < 16 && !Visible("Messages/TextMessage"); ++i) {
    ClickWorld({-29.5f + 3.0f * static_cast<float>(i % 5), 0, 6.0f - 3.0f * static_cast<float>(i / 5)}, 10);
    if (!Visible("BuildButtons/Bar")) continue;
    Click("Bar/BuildButton", 10);
    ++built;
  }
  ASSERT_GT(built, 0);
  ASSERT_TRUE(Visible("Messages/TextMessage"));
  EXPECT_EQ(seen().TextOf("Messages/TextMessage"), "Insufficient Resource");
  // The message fades away in about two seconds, the build buttons stay open.
  EXPECT_TRUE(Visible("BuildButtons/Bar"));
  Wait(2.2f);
  EXPECT_FALSE(Visible("Messages/TextMessage"));
}

// The creep route lines of the frame (the level view draws them at its route width).
std::vector<FrameRecord::Line> RouteLines(const FrameRecord& f) {
  std::vector<FrameRecord::Line> out;
  for (const auto& l : f.lines)
    if (l.startWidth > 0.3f) out.push_back(l);
  return out;
}
bool SameColour(Color a, Color b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 0.02f; }
// A drawn mesh within a cell of `at` whose colour is mostly red.
bool RedMeshNear(const FrameRecord& f, Vec3 at) {
  for (const auto& m : f.meshes)
    if (Vec3::Distance(m.position, at) < 1.2f && m.material.color.r > 0.6f && m.material.color.g < 0.4f &&
        m.material.color.b < 0.4f)
      return true;
  return false;
}

TEST_F(InterfaceTest, PlacingATowerShowsTheNewRouteAndMarksARefusal) {
  Open("Orvan_Demo_Maze", true);
  const LevelView& view = *FindObjectOfType<LevelView>();
  const auto before = RouteLines(seen());
  ASSERT_FALSE(before.empty());
  for (const auto& l : before) EXPECT_TRUE(SameColour(l.color, view.routeColour));

  // A cell on the creeps' way across the west platform: the preview shows the detour.
  const SubPath* crossing = WestCrossing();
  ASSERT_TRUE(crossing);
  ASSERT_GT(crossing->path.size(), 4u);
  const Vec3 onRoute = crossing->path[crossing->path.size() / 2];
  ClickWorld(onRoute, 10);
  ASSERT_TRUE(Visible("BuildButtons/Bar"));
  Hover("Bar/BuildButton");
  Step(2);
  auto preview = RouteLines(seen());
  ASSERT_EQ(preview.size(), before.size());
  bool changed = false;
  for (size_t i = 0; i < preview.size(); ++i) {
    EXPECT_TRUE(SameColour(preview[i].color, view.previewRouteColour));
    changed = changed || preview[i].points != before[i].points;
  }
  EXPECT_TRUE(changed) << "the previewed route is the route of today";
  EXPECT_FALSE(RedMeshNear(seen(), onRoute));
  // The detour shown is the one the creeps take once the tower stands.
  const auto shown = preview;
  Click("Bar/BuildButton", 30);
  ASSERT_EQ(FindObjectsOfType<UnitTower>().size(), 1u);
  Wait(0.5f);
  auto after = RouteLines(seen());
  ASSERT_EQ(after.size(), shown.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_TRUE(SameColour(after[i].color, view.routeColour));
    EXPECT_EQ(after[i].points, shown[i].points) << "route " << i;
  }

  // The crossing's entry cell: a wall there would cut the route, so only the mine is offered,
  // and with it the routes stay as they are.
  const Vec3 entry = crossing->startN->pos;
  ClickWorld(entry, 10);
  ASSERT_TRUE(Visible("BuildButtons/Bar"));
  EXPECT_FALSE(Visible("Bar/BuildButton"));
  std::string mine;
  for (int i = 2; i <= 9 && mine.empty(); ++i)
    if (seen().TextOf("Bar/BuildButton" + std::to_string(i) + "/Text") == "Mine") mine = "Bar/BuildButton" + std::to_string(i);
  ASSERT_FALSE(mine.empty());
  const auto now = RouteLines(seen());
  Hover(mine);
  Step(2);
  EXPECT_FALSE(RedMeshNear(seen(), entry));
  auto withMine = RouteLines(seen());
  ASSERT_EQ(withMine.size(), now.size());
  for (size_t i = 0; i < withMine.size(); ++i) EXPECT_EQ(withMine[i].points, now[i].points);
  Hover("HUD/TopLeft/Resources");

  // Towers until the gold runs short: then the next free cell shows the tower tinted and the
  // routes as they are, since nothing would be built.
  bool poor = false;
  for (int i = 0; i < 16 && !poor; ++i) {
    const Vec3 cell{-29.5f + 3.0f * static_cast<float>(i % 5), 0, 6.0f - 3.0f * static_cast<float>(i / 5)};
    ClickWorld(cell, 10);
    if (!Visible("BuildButtons/Bar")) continue;
    Hover("Bar/BuildButton");
    Step(2);
    const auto lines = RouteLines(seen());
    const bool red = BuildManager::CurrentPlacement() && RedMeshNear(seen(), BuildManager::CurrentPlacement()->info.position);
    if (red && !lines.empty() && SameColour(lines[0].color, view.routeColour)) {
      poor = true;
      Click("Bar/BuildButton", 10);
      EXPECT_EQ(seen().TextOf("Messages/TextMessage"), "Insufficient Resource");
      break;
    }
    if (!red) Click("Bar/BuildButton", 20);
  }
  EXPECT_TRUE(poor);
  EXPECT_EQ(warnings, "");
}

TEST_F(InterfaceTest, AControllerMovesTheFocusPressesAndBacksOut) {
  Open(DemoMenu::kScene);
  EXPECT_EQ(Focused(), "");
  // The first step lands on the first level; the focus shows its tooltip as a pointer would.
  Pad(PadButton::DPadDown);
  EXPECT_EQ(Focused(), "DemoMenu/Frame/Button");
  {  // outlined
    const FrameRecord::Element* top = seen().Find("FocusFrame/Top");
    const FrameRecord::Element* bottom = seen().Find("FocusFrame/Bottom");
    const FrameRecord::Element* b = seen().Find("DemoMenu/Frame/Button");
    ASSERT_TRUE(top && bottom && b);
    EXPECT_LE(top->rect.x, b->rect.x);
    EXPECT_GE(top->rect.x + top->rect.width, b->rect.x + b->rect.width);
    EXPECT_GE(top->rect.y, b->rect.y + b->rect.height - 0.5f);
    EXPECT_LE(bottom->rect.y + bottom->rect.height, b->rect.y + 0.5f);
  }
  Pad(PadButton::DPadDown);
  EXPECT_EQ(Focused(), "DemoMenu/Frame/Button2");
  EXPECT_EQ(seen().TextOf("DemoMenu/Tooltip").rfind("A level that uses series of build platforms", 0), 0u);
  Pad(PadButton::DPadUp);
  Pad(PadButton::DPadDown);
  EXPECT_EQ(Focused(), "DemoMenu/Frame/Button2");
  Pad(PadButton::A, 5);
  ASSERT_EQ(SceneManager::ActiveSceneName(), "Orvan_Demo_Maze");

  // In play: the d-pad reaches the HUD's buttons; the stick pans and leaves the focus alone.
  Pad(PadButton::DPadUp);
  const std::string first = Focused();
  EXPECT_NE(first, "");
  backend.script().At(static_cast<int>(backend.framesRun())).PadStick({0, -1}).Then(30).PadStick({0, 0});
  Step(32);
  EXPECT_EQ(Focused(), first);
  // From the top-left button across the top right to the perk button; A opens the perk menu
  // and B closes it again.
  EXPECT_EQ(first, "HUD/TopRight/ButMenu");
  Pad(PadButton::DPadDown);
  EXPECT_EQ(Focused(), "HUD/TopRight/ButFF2");
  Pad(PadButton::DPadLeft);
  EXPECT_EQ(Focused(), "AbilityButtons/Bar/AbilityButton");
  Pad(PadButton::DPadRight);
  Pad(PadButton::DPadUp);
  Pad(PadButton::DPadRight);
  ASSERT_EQ(Focused(), "HUD/TopRight/ButPerk");
  Pad(PadButton::A, 30);
  ASSERT_TRUE(Visible("PerkMenu/Box"));
  // Only the menu's own buttons take the focus now: the HUD lies beneath it.
  Pad(PadButton::DPadDown);
  EXPECT_EQ(Focused().find("HUD/"), std::string::npos) << Focused();
  EXPECT_NE(Focused(), "");
  Pad(PadButton::B, 40);
  EXPECT_FALSE(Visible("PerkMenu/Box"));
  EXPECT_FALSE(GameControl::IsGamePaused());

  // Pause: the stick walks the pause menu, A on Resume resumes; B also leaves the pause screen.
  Press(Key::Escape, 30);
  ASSERT_TRUE(Visible("PauseMenu/Box"));
  backend.script().At(static_cast<int>(backend.framesRun())).PadStick({0, -0.9f}).Then(2).PadStick({0, 0});
  Step(4);
  EXPECT_EQ(Focused(), "PauseMenu/Box/Buttons/ButResume");
  Pad(PadButton::A, 40);
  EXPECT_FALSE(GameControl::IsGamePaused());
  EXPECT_FALSE(Visible("PauseMenu/Box"));
  Press(Key::Escape, 30);
  Pad(PadButton::B, 40);
  EXPECT_FALSE(GameControl::IsGamePaused());

  // The mouse takes over: the focus goes.
  Pad(PadButton::DPadUp);
  EXPECT_NE(Focused(), "");
  Hover("ButSpawn");
  EXPECT_EQ(Focused(), "");
  EXPECT_FALSE(seen().Shows("FocusFrame/Top"));
  EXPECT_EQ(warnings, "");
}

TEST_F(InterfaceTest, SettingsFromThePauseMenuApplyAtOnceAndAreKept) {
  Open("Orvan_Demo_Maze", true);
  Press(Key::Escape, 30);
  Click("PauseMenu/Box/Buttons/ButOption", 5);
  ASSERT_TRUE(Visible("PauseMenu/Settings"));
  EXPECT_FALSE(Visible("PauseMenu/Box"));
  EXPECT_EQ(seen().TextOf("Settings/Buttons/ButTouch/Text"), "Touch Mode: Off");
  EXPECT_EQ(seen().TextOf("Settings/Buttons/ButPie/Text"), "Pie Build Menu: Off");
  EXPECT_EQ(seen().TextOf("Settings/Buttons/ButDrag/Text"), "Drag and Drop: Off");
  // The ring of build buttons: around the tapped cell instead of the bar along the bottom.
  Click("Settings/Buttons/ButPie", 5);
  EXPECT_EQ(seen().TextOf("Settings/Buttons/ButPie/Text"), "Pie Build Menu: On");
  EXPECT_EQ(Preferences::GetInt(UIMainControl::kPieBuildMenuKey, -1), 1);
  Press(Key::Escape, 40);
  const Vec3 cell{-25.5f, 0, 3};
  ClickWorld(cell, 20);
  ASSERT_TRUE(Visible("Bar/BuildButton"));
  const Vec3 cellOnScreen = Camera::main()->WorldToScreenPoint(cell);
  const Vec2 ring = At("Bar/BuildButton");
  EXPECT_LT(Vec3::Distance({ring.x, ring.y, 0}, {cellOnScreen.x, cellOnScreen.y, 0}), 200.0f);
  EXPECT_GT(ring.y, 150.0f);  // not in the bar at the bottom
  Press(Key::Escape, 30);
  ASSERT_TRUE(Visible("PauseMenu/Box"));
  Click("PauseMenu/Box/Buttons/ButOption", 5);
  Click("Settings/Buttons/ButDrag", 5);
  EXPECT_EQ(seen().TextOf("Settings/Buttons/ButDrag/Text"), "Drag and Drop: On");
  EXPECT_FALSE(seen().Find("Settings/Buttons/ButPie")->interactable || seen().Find("Settings/Buttons/ButPie")->buttonState != ButtonState::Disabled);
  EXPECT_EQ(Preferences::GetInt(UIMainControl::kDragAndDropKey, -1), 1);
  // Applied at once: the bar of towers stands under the pause screen already.
  EXPECT_TRUE(Visible("BuildButtons/Bar"));
  Click("Settings/Buttons/ButBack", 5);
  EXPECT_TRUE(Visible("PauseMenu/Box"));
  EXPECT_FALSE(Visible("PauseMenu/Settings"));
  Click("PauseMenu/Box/Buttons/ButResume", 40);
  ASSERT_FALSE(GameControl::IsGamePaused());

  // Dragging a cannon: over the entry of the west crossing it would cut the route (tinted, the
  // routes in red); over a free cell on the route it shows the detour; a click builds there.
  const LevelView& view = *FindObjectOfType<LevelView>();
  const SubPath* crossing = WestCrossing();
  ASSERT_TRUE(crossing);
  const Vec3 entry = crossing->startN->pos, onRoute = crossing->path[crossing->path.size() / 2];
  const int gold = Gold();
  Click("Bar/BuildButton", 3);
  auto moveTo = [&](Vec3 world) {
    Vec3 sp = Camera::main()->WorldToScreenPoint(world);
    backend.script().At(static_cast<int>(backend.framesRun())).MouseMove({sp.x, sp.y});
    Step(3);
  };
  moveTo(entry);
  EXPECT_TRUE(RedMeshNear(seen(), entry));
  for (const auto& l : RouteLines(seen())) EXPECT_TRUE(SameColour(l.color, view.refusedColour));
  moveTo(onRoute);
  EXPECT_FALSE(RedMeshNear(seen(), onRoute));
  for (const auto& l : RouteLines(seen())) EXPECT_TRUE(SameColour(l.color, view.previewRouteColour));
  ClickWorld(onRoute, 30);
  ASSERT_EQ(FindObjectsOfType<UnitTower>().size(), 1u);
  EXPECT_LT(Gold(), gold);
  for (const auto& l : RouteLines(seen())) EXPECT_TRUE(SameColour(l.color, view.routeColour));

  // The next level starts with the player's choice.
  Press(Key::Escape, 30);
  Click("PauseMenu/Box/Buttons/ButRestart", 5);
  EXPECT_TRUE(FindObjectsOfType<UnitTower>().empty());
  EXPECT_TRUE(Visible("BuildButtons/Bar"));
  EXPECT_EQ(warnings, "");
}

TEST_F(InterfaceTest, TouchModeBuildsOnTheSecondTap) {
  Preferences::SetInt(UIMainControl::kTouchModeKey, 1);  // as the settings leave it
  Open("Orvan_Demo_Maze");
  auto tap = [&](Vec2 p, int frames) {
    backend.script().At(static_cast<int>(backend.framesRun())).Tap(p);
    Step(frames);
  };
  auto tapWorld = [&](Vec3 w, int frames) {
    Vec3 sp = Camera::main()->WorldToScreenPoint(w);
    tap({sp.x, sp.y}, frames);
  };
  const int gold = Gold();
  tapWorld({-25.5f, 0, 3}, 20);
  ASSERT_TRUE(Visible("BuildButtons/Bar"));
  // The first tap picks the tower: its highlight and tooltip show, nothing is built yet.
  tap(At("Bar/BuildButton"), 5);
  EXPECT_TRUE(Visible("Bar/BuildButton/Highlight"));
  EXPECT_EQ(seen().TextOf("Tooltip/Name"), "Cannon");
  const auto towers = FindObjectsOfType<UnitTower>();
  EXPECT_TRUE(std::all_of(towers.begin(), towers.end(), [](UnitTower* t) { return t->IsSampleTower(); }));
  EXPECT_EQ(Gold(), gold);
  // Another tower's first tap moves the pick; a second tap on it builds.
  tap(At("Bar/BuildButton2"), 5);
  EXPECT_FALSE(Visible("Bar/BuildButton/Highlight"));
  EXPECT_TRUE(Visible("Bar/BuildButton2/Highlight"));
  EXPECT_EQ(seen().TextOf("Tooltip/Name"), seen().TextOf("Bar/BuildButton2/Text"));
  const int cost = std::stoi(seen().TextOf("Tooltip/Cost/Rsc1/Text"));
  tap(At("Bar/BuildButton2"), 30);
  EXPECT_EQ(Gold(), gold - cost);
  EXPECT_FALSE(Visible("BuildButtons/Bar"));

  // The tower view asks twice too: the first tap on Sell shows the refund, the second sells.
  Wait(3);
  UnitTower* built = nullptr;
  for (UnitTower* t : FindObjectsOfType<UnitTower>())
    if (!t->IsSampleTower()) built = t;
  ASSERT_TRUE(built);
  tapWorld(built->gameObject().position(), 20);
  ASSERT_TRUE(Visible("TowerView/TowerPanel"));
  tap(At("Actions/ButSell"), 5);
  EXPECT_TRUE(Visible("TowerPanel/RscPanel"));
  EXPECT_TRUE(Visible("TowerView/TowerPanel"));
  const int refund = std::stoi(seen().TextOf("RscPanel/Rsc1/Text"));
  const int before = Gold();
  tap(At("Actions/ButSell"), 5);
  Wait(3);
  EXPECT_EQ(Gold(), before + refund);
  EXPECT_FALSE(Visible("TowerView/TowerPanel"));
  EXPECT_EQ(warnings, "");
}

TEST_F(InterfaceTest, NothingHiddenCatchesThePointer) {
  OnDesktopAndPhone([&](int w, int h) {
    Step(25);
    for (int i = 0; i < 24; ++i)
      for (int k = 0; k < 24; ++k) {
        Vec2 p{(static_cast<float>(i) + 0.5f) * static_cast<float>(w) / 24, (static_cast<float>(k) + 0.5f) * static_cast<float>(h) / 24};
        if (const Widget* hit = plat::Widgets::Raycast(p)) {
          EXPECT_GT(hit->alpha, 0.01f) << "the hidden " << hit->gameObject().name() << " catches the pointer at " << p.x << "," << p.y;
        }
      }
  });
}

// Every text shown reads at a size a player can read, and the HUD's groups stand apart.
void ExpectLegibleAndApart(const FrameRecord& f, const std::vector<std::string>& apart) {
  for (const auto& e : f.elements)
    if (e.hasText && !e.text.empty() && e.alpha > 0.01f && e.rect.x < f.screen.width && e.rect.y < f.screen.height) {
      EXPECT_GE(e.textPixels, 10.5f) << e.path << " \"" << e.text << "\"";
    }
  for (size_t i = 0; i < apart.size(); ++i)
    for (size_t k = i + 1; k < apart.size(); ++k) {
      const FrameRecord::Element* a = f.Find(apart[i]);
      const FrameRecord::Element* b = f.Find(apart[k]);
      ASSERT_TRUE(a && b) << apart[i] << " " << apart[k];
      const bool overlap = a->rect.x < b->rect.x + b->rect.width && b->rect.x < a->rect.x + a->rect.width &&
                           a->rect.y < b->rect.y + b->rect.height && b->rect.y < a->rect.y + a->rect.height;
      EXPECT_FALSE(overlap) << apart[i] << " and " << apart[k] << " overlap";
    }
}

TEST_F(InterfaceTest, PhoneAndDesktopLayoutsReadAndStandApart) {
  OnDesktopAndPhone([&](int, int) {
    ExpectLegibleAndApart(seen(), {"HUD/TopLeft", "HUD/TopRight", "HUD/Spawn", "AbilityButtons/Bar"});
    // The build buttons beside the spawn button and under the ability bar.
    ClickWorld({-23.5f, 0, 3}, 20);
    ASSERT_TRUE(Visible("BuildButtons/Bar"));
    ExpectLegibleAndApart(seen(), {"BuildButtons/Bar", "HUD/Spawn", "AbilityButtons/Bar", "HUD/TopRight"});
    Hover("Bar/BuildButton");
    ExpectLegibleAndApart(seen(), {"BuildButtons/Tooltip", "BuildButtons/Bar", "HUD/Spawn", "AbilityButtons/Bar"});
    Click("ButPerk", 30);
    ASSERT_TRUE(Visible("PerkMenu/Box"));
    ExpectLegibleAndApart(seen(), {});
  });
}

// The spawn button is put away while a wave is being sent and comes back when the next may be
// called; turning the phone must not undo either.
TEST_F(InterfaceTest, TurningThePhoneKeepsTheSpawnButtonAsTheWaveLeftIt) {
  Screen::SetSize(360, 640);
  Open("Orvan_Demo_Maze");
  ASSERT_TRUE(Visible("ButSpawn"));
  Click("ButSpawn");
  ASSERT_FALSE(Visible("ButSpawn"));
  Screen::SetSize(1280, 720);
  Step(3);
  EXPECT_FALSE(Visible("ButSpawn")) << "turned wide, the spawn button came back mid-wave";
  Screen::SetSize(360, 640);
  Step(3);
  EXPECT_FALSE(Visible("ButSpawn")) << "turned upright again, the spawn button came back mid-wave";
}

TEST_F(InterfaceTest, TakeATowerOverAndLeaveAgain) {
  Open("Orvan_Demo_Maze");
  ClickWorld({-25.5f, 0, 3}, 20);
  Click("Bar/BuildButton", 30);
  Wait(3);
  ASSERT_EQ(FindObjectsOfType<UnitTower>().size(), 1u);
  const Vec3 towerAt = FindObjectsOfType<UnitTower>()[0]->gameObject().position();
  auto takeOver = [&] {
    ClickWorld(towerAt, 20);
    ASSERT_TRUE(Visible("Actions/ButFPS"));
    EXPECT_EQ(seen().TextOf("Actions/ButFPS/Text"), "Take over");
    Click("Actions/ButFPS", 90);
  };
  // In: the first-person HUD with its ammunition and way out; the level's panels are gone.
  takeOver();
  ASSERT_TRUE(Visible("FPS/ButExit"));
  EXPECT_EQ(seen().TextOf("FPS/ButExit/Text"), "Leave (Esc)");
  EXPECT_NE(seen().TextOf("FPS/Ammo").find('/'), std::string::npos);
  EXPECT_FALSE(Visible("TowerView/TowerPanel"));
  EXPECT_FALSE(Visible("Bar/AbilityButton"));
  // Out with Escape: the level's panels come back and the same Escape does not pause.
  Press(Key::Escape, 90);
  EXPECT_FALSE(Visible("FPS/ButExit"));
  EXPECT_TRUE(Visible("Bar/AbilityButton"));
  EXPECT_FALSE(Visible("PauseMenu/Box"));
  EXPECT_FALSE(GameControl::IsGamePaused());
  // In again, and out with the leave button.
  takeOver();
  ASSERT_TRUE(Visible("FPS/ButExit"));
  Click("FPS/ButExit", 90);
  EXPECT_FALSE(Visible("FPS/ButExit"));
  EXPECT_TRUE(Visible("Bar/AbilityButton"));
  EXPECT_EQ(warnings, "");
}

TEST_F(InterfaceTest, EscapePausesAndResumes) {
  Open("Orvan_Demo_Maze");
  EXPECT_FALSE(Visible("PauseMenu/Box"));
  Press(Key::Escape, 30);
  EXPECT_TRUE(GameControl::IsGamePaused());
  EXPECT_TRUE(Visible("PauseMenu/Box"));
  EXPECT_EQ(seen().TextOf("PauseMenu/Box/Title"), "Paused");
  Press(Key::Escape, 40);
  EXPECT_FALSE(GameControl::IsGamePaused());
  EXPECT_FALSE(Visible("PauseMenu/Box"));
  // The pause button and the resume button do the same.
  Click("ButMenu", 30);
  EXPECT_TRUE(Visible("PauseMenu/Box"));
  Click("PauseMenu/Box/Buttons/ButResume", 40);
  EXPECT_FALSE(GameControl::IsGamePaused());
  EXPECT_FALSE(Visible("PauseMenu/Box"));
}

TEST_F(InterfaceTest, GameOverScreenAndItsButtons) {
  Open("Orvan_Demo_Maze");
  Click("ButSpawn");
  // Nobody defends: the creeps take every life.
  Click("ButFF8");
  backend.RunUntil([&] { return Visible("GameOver/Box"); }, 60 * 600);
  ASSERT_TRUE(Visible("GameOver/Box"));
  EXPECT_EQ(seen().TextOf("GameOver/Box/Title"), "Level Lost");
  EXPECT_TRUE(Visible("Buttons/ButNext"));
  Click("GameOver/Box/Buttons/ButRestart", 5);
  EXPECT_EQ(SceneManager::ActiveSceneName(), "Orvan_Demo_Maze");
  EXPECT_FALSE(Visible("GameOver/Box"));
  EXPECT_EQ(seen().TextOf("Stats/Wave"), "0/10");
  EXPECT_EQ(seen().TextOf("Stats/Life"), "20");
}

TEST_F(InterfaceTest, PerkMenuBuysAPerk) {
  Open("Orvan_Demo_Maze");
  EXPECT_FALSE(Visible("PerkMenu/Box"));
  Click("ButPerk", 30);
  ASSERT_TRUE(Visible("PerkMenu/Box"));
  EXPECT_TRUE(GameControl::IsGamePaused());
  EXPECT_EQ(seen().TextOf("Grid/PerkButton/Text").empty(), false);
  // Pick the first perk the gold pays for, buy it: its button says so, the gold falls.
  const int gold = Gold();
  std::string bought, refusals;
  for (int i = 1; i <= 12 && bought.empty(); ++i) {
    std::string b = i == 1 ? "Grid/PerkButton" : "Grid/PerkButton" + std::to_string(i);
    if (!seen().Shows(b)) break;
    std::string cost = seen().TextOf(b + "/TextAlt");
    if (cost.empty() || cost == "Purchased" || cost.find('x') != std::string::npos || std::stoi(cost) > gold) continue;
    Click(b);
    EXPECT_EQ(seen().TextOf("Detail/Name"), seen().TextOf(b + "/Text"));
    Click("Detail/ButPurchase");
    if (Visible("Messages/TextMessage")) {  // not yet open to this player: the next one
      refusals += seen().TextOf("Messages/TextMessage") + "; ";
      Wait(2.2f);
      continue;
    }
    const std::string after = seen().TextOf(b + "/TextAlt");
    EXPECT_TRUE(after == "Purchased" || after == cost + " x1") << after;
    EXPECT_EQ(Gold(), gold - std::stoi(cost));
    bought = b;
  }
  ASSERT_FALSE(bought.empty()) << "no perk affordable with " << gold << ": " << refusals;
  // Escape does not pause under the perk menu; its close button resumes.
  Press(Key::Escape, 5);
  EXPECT_FALSE(Visible("PauseMenu/Box"));
  Click("Detail/ButClose", 40);
  EXPECT_FALSE(Visible("PerkMenu/Box"));
  EXPECT_FALSE(GameControl::IsGamePaused());
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
}

TEST_F(InterfaceTest, AbilityOnAPointAfterTheEnergyIsThere) {
  Open("Orvan_Demo_Maze");
  ASSERT_TRUE(Visible("Bar/AbilityButton"));
  EXPECT_EQ(seen().TextOf("AbilityButton/Text"), "Meteor");
  // No energy yet: refused with the game's message.
  Click("Bar/AbilityButton");
  EXPECT_TRUE(Visible("Messages/TextMessage"));
  EXPECT_EQ(seen().TextOf("Messages/TextMessage"), "Insufficient Energy");
  Click("ButSpawn");
  const FrameRecord::Element* energy = nullptr;
  backend.RunUntil([&] {
    energy = seen().Find("Energy/Fill");
    return energy && energy->fillAmount >= 0.45f;
  }, 60 * 60);
  ASSERT_TRUE(energy);
  EXPECT_NEAR(energy->fillAmount, 0.45f, 0.05f);
  Step(2);
  Click("Bar/AbilityButton", 2);
  ClickWorld({-22, 0, 0}, 30);
  // Used: the energy bar fell and the icon fills back from empty as the cooldown runs.
  EXPECT_LT(seen().Find("Energy/Fill")->fillAmount, 0.2f);
  const float fill = seen().Find("AbilityButton/Image")->fillAmount;
  EXPECT_LT(fill, 0.5f);
  Wait(1);
  EXPECT_GT(seen().Find("AbilityButton/Image")->fillAmount, fill);
}

TEST_F(InterfaceTest, DamagedCreepsShowHealthBarsAndNumbersUntilTheyAreGone) {
  Open("Orvan_Demo_Maze");
  // A cannon beside the path, then the wave.
  ClickWorld({-17.5f, 0, 1.5f}, 10);
  ASSERT_TRUE(Visible("BuildButtons/Bar"));
  Click("Bar/BuildButton", 10);
  Click("ButSpawn");
  auto overlayShown = [&] {
    for (const auto& e : seen().elements)
      if (e.path.ends_with("UnitOverlay/Overlay/HP/Fill") && e.rect.width > 0) return true;
    return false;
  };
  ASSERT_TRUE(backend.RunUntil(overlayShown, 60 * 90));
  const FrameRecord::Element* hp = seen().Find("UnitOverlay/Overlay/HP");
  ASSERT_TRUE(hp);
  const FrameRecord::Element* fill = seen().Find("UnitOverlay/Overlay/HP/Fill");
  EXPECT_LT(fill->rect.width, hp->rect.width);  // the bar is partly filled
  bool number = false;
  for (const auto& e : seen().elements)
    if (e.path.find("TextOverlay/Text") != std::string::npos && !e.text.empty() && std::isdigit(static_cast<unsigned char>(e.text[0])))
      number = true;
  EXPECT_TRUE(number);
  // Once the wave is over no bar or number is left on screen.
  // Every bar shown belongs to a creep still on the field; once the wave is over none is left.
  auto creepsOnField = [] {
    int n = 0;
    for (UnitCreep* c : FindObjectsOfType<UnitCreep>()) n += c->IsDestroyed() ? 0 : 1;
    return n;
  };
  bool over = backend.RunUntil([&] { return creepsOnField() == 0; }, 60 * 200);
  ASSERT_TRUE(over) << creepsOnField() << " creeps still on the field";
  Step(60);
  EXPECT_FALSE(overlayShown());
  for (const auto& e : seen().elements) EXPECT_EQ(e.path.find("TextOverlay/Text"), std::string::npos) << e.path << " " << e.text;
}

TEST_F(InterfaceTest, ABrokenLayoutIsReportedAndItsPanelLeftOut) {
  // The tower view's layout without its name label, and the pause menu's unreadable.
  SceneObject tv = Resources::Load("UI/TowerView");
  ASSERT_TRUE(tv);
  Resources::Provide("UI/PauseMenu", R"({"name": "PauseMenu", "components": [{"type": "UIPauseMenu", "butResumeObj": 5}]})");
  std::string text;
  ASSERT_TRUE(Resources::ReadTextFile(Resources::AssetRoot() + "/Resources/UI/TowerView.json", text));
  auto at = text.find("\"lbTowerName\": \"#tvname\",");
  ASSERT_NE(at, std::string::npos);
  text.erase(at, std::string("\"lbTowerName\": \"#tvname\",").size());
  Resources::Provide("UI/TowerView", text);
  Open("Orvan_Demo_Maze");
  EXPECT_NE(warnings.find("UITowerView on \"TowerView\" has no lbTowerName"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("UI/PauseMenu could not be used"), std::string::npos) << warnings;
  // The rest plays: the HUD reads, spawning works, Escape does nothing harmful.
  Click("ButSpawn");
  EXPECT_EQ(seen().TextOf("Stats/Wave"), "1/10");
  Press(Key::Escape, 10);
  EXPECT_FALSE(Visible("TowerView/TowerPanel"));
}

}  // namespace

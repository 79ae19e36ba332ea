// Placing towers: snapping to cells, the statuses of a build point, the block check that keeps
// every route open (mines excepted), re-routing when a tower is built and sold, the refusal
// messages of both build modes, and a scripted drag of a sample tower.
#include <gtest/gtest.h>

#include "tests/common/build_world.h"
#include "paths/path_td.h"
#include "platform/input.h"
#include "progression/perk_manager.h"
#include "units/unit_creep.h"
#include "waves/spawn_manager.h"

namespace orvtest {
namespace {

enum TowerKind { kTurret = 0, kResource = 3, kMine = 4, kBlock = 5 };

class BuildTest : public BuildWorld {
 protected:
  // A 5 x 3 platform at the origin (g = 1) crossed from x = -4 to x = 4 along z = 0; the route runs
  // through the middle row, nodes 5 .. 9.
  void SetUpLevel(BuildManager::_BuildMode mode = BuildManager::_BuildMode::PointNBuild) {
    ProvideTowers({{"Wall", TowerJson("Wall", 0, kBlock, {10})},
                   {"Mine", TowerJson("Mine", 1, kMine, {5})},
                   {"Cannon", TowerJson("Cannon", 2, kTurret, {15, 20})},
                   {"Farm", TowerJson("Farm", 3, kResource, {5})}});
    MakeCamera();
    bm = MakeManagers(1, false, mode);
    platform = MakePlatform({0, 0, 0}, {5, 1, 3});
    platform->AddSubPath(nullptr, 1, Waypoint({-4, 0.5f, 0}), Waypoint({4, 0.5f, 0}));
    routeChanges = SubPath::onPathChangedE.Subscribe([this](SubPath* sp) { changed.push_back(sp); });
    bm->Init();
    sp = platform->GetSubPath(0);
    Frames(1);  // samples made
  }
  Vec3 Cell(float x, float z) { return {x, 0.5f, z}; }
  BuildInfo Check(float x, float z, int towerID = -1) { return BuildManager::CheckBuildPoint(Screen(Cell(x, z)), towerID); }
  // Finishes the construction of everything under way.
  void Settle() { GameSeconds(1.0f); }
  bool RouteNear(float x, float z) {
    for (const Vec3& p : sp->path)
      if (Vec3::Distance({p.x, 0, p.z}, {x, 0, z}) < 0.3f) return true;
    return false;
  }

  BuildManager* bm = nullptr;
  PlatformTD* platform = nullptr;
  SubPath* sp = nullptr;
  std::vector<SubPath*> changed;
  Subscription routeChanges;
};

TEST_F(BuildTest, GetTilePosSnapsToCellCentresHalvesToEven) {
  MakeCamera();
  MakeManagers(1)->Init();
  PlatformTD* four = MakePlatform({0, 0, 0}, {4, 1, 3}, 0, "Four");
  PlatformTD* three = MakePlatform({20, 0, 0}, {3, 1, 3}, 0, "Three");
  PlatformTD* turned = MakePlatform({40, 1, 0}, {4, 1, 3}, 90, "Turned");
  for (PlatformTD* p : {four, three, turned}) p->Format(1, false);
  struct Case {
    PlatformTD* p;
    Vec3 hit, want;
  };
  const Case cases[] = {
      {four, {0.2f, 0.5f, 0}, {0.5f, 0, 0}},      // even count: centres half a cell off
      {three, {20.2f, 0.5f, 0}, {20, 0, 0}},      // odd count: on the centre
      {three, {20.5f, 0.5f, 0.5f}, {20, 0, 0}},   // exactly on a half: to the even cell
      {three, {21.5f, 0.5f, 0}, {22, 0, 0}},      // 1.5 -> 2
      {turned, {40.2f, 1.5f, 0.3f}, {40, 1, 0.5f}},  // turned: local x runs along world -z
  };
  for (const Case& c : cases) {
    Vec3 got = BuildManager::GetTilePos(c.p, c.hit);
    EXPECT_NEAR(got.x, c.want.x, 1e-4) << c.hit.x;
    EXPECT_NEAR(got.y, c.want.y, 1e-4) << c.hit.x;
    EXPECT_NEAR(got.z, c.want.z, 1e-4) << c.hit.x;
  }
}

TEST_F(BuildTest, GridSizeHasAFloor) {
  BuildManager* m = MakeManagers(0.1f);
  m->Init();
  EXPECT_FLOAT_EQ(BuildManager::GetGridSize(), 0.25f);
}

TEST_F(BuildTest, FirstRouteRunsStraightAcrossAndAvailableListsUseTowerIndices) {
  SetUpLevel();
  ASSERT_EQ(sp->path.size(), 5u);
  EXPECT_EQ(sp->startN->ID, 5);
  EXPECT_EQ(sp->endN->ID, 9);
  BuildInfo info = Check(-1, 1);
  EXPECT_EQ(info.status, _TileStatus::Available);
  EXPECT_EQ(info.availableTowerIDList, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_NEAR(info.position.x, -1, 1e-4);
  EXPECT_NEAR(info.position.z, 1, 1e-4);
}

TEST_F(BuildTest, StatusesOfABuildPoint) {
  SetUpLevel();
  platform->availableTowerIDList = {0, 1, 3};  // the cannon is not allowed here
  // A creep standing on a cell occupies it.
  SceneObject creep = Obstacle(Cell(1, -1), 0.3f);
  creep.SetLayer(Orvan::GetLayerCreep());

  EXPECT_EQ(Check(10, 10).status, _TileStatus::NoPlatform);             // off the platform
  EXPECT_EQ(Check(1, -1).status, _TileStatus::NoPlatform);              // occupied
  EXPECT_EQ(Check(-1, 1, 2).status, _TileStatus::Unavailable);          // excluded tower
  EXPECT_EQ(Check(-2, 0, 0).status, _TileStatus::Blocked);              // on the route's entry
  EXPECT_EQ(Check(2, 0, 0).status, _TileStatus::Blocked);               // and its exit
  EXPECT_EQ(Check(-2, 0).availableTowerIDList, std::vector<int>{1});    // only the mine offered
  EXPECT_EQ(Check(-1, 1, 0).status, _TileStatus::Available);
  EXPECT_TRUE(sp->altPath.empty());  // off the route: nothing searched

  // Building stops while the spawn manager counts creeps of a wave in play; a creep that no
  // wave released (or a level without a spawn manager) does not stop it.
  bm->disableBuildWhenInPlay = true;
  SceneObject c = SceneObject::Create("Creep");
  c.AddComponent<UnitCreep>();
  EXPECT_EQ(Check(-1, 1).status, _TileStatus::Available);
  SpawnManager* sm = SceneObject::Create("SpawnManager").AddComponent<SpawnManager>();
  EXPECT_EQ(Check(-1, 1).status, _TileStatus::Available);
  sm->activeUnitCount = 1;
  EXPECT_EQ(Check(-1, 1).status, _TileStatus::NotInBuildPhase);
  sm->activeUnitCount = 0;
  EXPECT_EQ(Check(-1, 1).status, _TileStatus::Available);
}

TEST_F(BuildTest, PlacementThatCutsTheRouteIsBlockedButMinesMayGoThere) {
  SetUpLevel();
  // Walls on the top and bottom cells of column x = 0 (pre-placed, no check) leave one gap.
  for (float z : {-1.0f, 1.0f}) {
    BuildInfo info = Check(0, z, 0);
    ASSERT_EQ(info.status, _TileStatus::Available);
    ASSERT_EQ(BuildManager::BuildTower(0, &info), "");
  }
  Settle();
  EXPECT_EQ(Gold(), 80);
  BuildInfo any = Check(0, 0);
  EXPECT_EQ(any.status, _TileStatus::Available);  // only because a mine is offered
  EXPECT_EQ(any.availableTowerIDList, std::vector<int>{1});
  EXPECT_EQ(Check(0, 0, 0).status, _TileStatus::Blocked);
  EXPECT_EQ(Check(0, 0, 1).status, _TileStatus::Available);
  BuildInfo blocked = Check(0, 0, 0);
  EXPECT_EQ(BuildManager::BuildTower(0, &blocked), "Invalid build position");
  EXPECT_EQ(Gold(), 80);

  // A mine there blocks nothing: every node stays walkable and the route is unchanged.
  BuildInfo mine = Check(0, 0, 1);
  std::vector<Vec3> before = sp->path;
  ASSERT_EQ(BuildManager::BuildTower(1, &mine), "");
  EXPECT_EQ(sp->path, before);
  EXPECT_TRUE((*platform->GetNodeGraph())[7].walkable);
}

TEST_F(BuildTest, RouteSwitchesAtOnceAroundANewTowerAndBackWhenItIsSold) {
  SetUpLevel();
  // A creep stand-in on the platform: re-routes from where it stands whenever the crossing changes.
  std::vector<Vec3> creepRoute;
  int creepReroutes = 0;
  SceneObject walker = SceneObject::Create("Walker");
  Component* owner = walker.AddComponent<PathFinder>();  // any component serves as owner
  owner->Listen(SubPath::onPathChangedE, [&](SubPath* s) {
    NodeGraph* g = s->parentPlatform->GetNodeGraph();
    PathFinder::GetPath(PathFinder::GetNearestNode({-1.4f, 0.5f, 0}, g), s->endN, g,
                        [&](std::vector<Vec3> r) {
                          creepRoute = std::move(r);
                          ++creepReroutes;
                        },
                        owner);
  });

  EXPECT_TRUE(RouteNear(0, 0));
  BuildInfo info = Check(0, 0, 0);
  ASSERT_EQ(info.status, _TileStatus::Available);
  EXPECT_FALSE(sp->altPath.empty());
  changed.clear();
  ASSERT_EQ(BuildManager::BuildTower(0, &info), "");
  ASSERT_EQ(changed.size(), 1u);  // switched inside the build, before any frame
  EXPECT_FALSE(RouteNear(0, 0));
  EXPECT_FALSE((*platform->GetNodeGraph())[7].walkable);
  Frames(2);
  EXPECT_EQ(creepReroutes, 1);
  for (const Vec3& p : creepRoute) EXPECT_GT(Vec3::Distance({p.x, 0, p.z}, {0, 0, 0}), 0.3f);

  Settle();
  UnitTower* wall = nullptr;
  for (UnitTower* t : FindObjectsOfType<UnitTower>())
    if (!t->IsSampleTower()) wall = t;
  ASSERT_NE(wall, nullptr);
  ASSERT_EQ(wall->occupiedNode, &(*platform->GetNodeGraph())[7]);
  int gold = Gold();
  changed.clear();
  wall->Sell();
  Frames(3);
  EXPECT_TRUE(changed.empty());  // the node stays closed until the end of the sale
  Settle();
  EXPECT_EQ(Gold(), gold);  // a level without a controller has no refund ratio
  EXPECT_TRUE((*platform->GetNodeGraph())[7].walkable);
  EXPECT_EQ(changed.size(), 1u);
  EXPECT_TRUE(RouteNear(0, 0));
  Frames(2);
  EXPECT_EQ(creepReroutes, 2);
  EXPECT_EQ(creepRoute.size(), 4u);  // straight again from where it stands
}

TEST_F(BuildTest, ANewGridKeepsTheTowersOnIt) {
  SetUpLevel();
  BuildInfo info = Check(0, 0, 0);
  ASSERT_EQ(info.status, _TileStatus::Available);
  ASSERT_EQ(BuildManager::BuildTower(0, &info), "");
  Settle();
  UnitTower* wall = nullptr;
  for (UnitTower* t : FindObjectsOfType<UnitTower>())
    if (!t->IsSampleTower()) wall = t;
  ASSERT_NE(wall, nullptr);
  platform->GenerateNode(0);
  ASSERT_NE(wall->occupiedNode, nullptr);
  EXPECT_EQ(wall->occupiedNode, &(*platform->GetNodeGraph())[7]);  // a node of the new grid
  EXPECT_FALSE(wall->occupiedNode->walkable);
  wall->Sell();
  Settle();
  EXPECT_TRUE((*platform->GetNodeGraph())[7].walkable);
}

TEST_F(BuildTest, RefusalMessagesOfPointAndBuild) {
  SetUpLevel();
  EXPECT_EQ(BuildManager::BuildTower(0, nullptr), "Select a Build Point First");
  BuildInfo bad = Check(10, 10);
  EXPECT_EQ(BuildManager::BuildTower(0, &bad), "Invalid build position");
  BuildInfo ok = Check(-1, 1);
  EXPECT_EQ(BuildManager::BuildTower(3, &ok), "Cant Build Tower before spawn start");
  ResourceManager::SpendResource({95});
  EXPECT_EQ(BuildManager::BuildTower(2, &ok), "Insufficient Resource");
  EXPECT_EQ(Gold(), 5);
  EXPECT_EQ(BuildManager::GetTowerCount(), 0);
}

TEST_F(BuildTest, BuildChargesTheDiscountedPriceAndCountsInstances) {
  SetUpLevel();
  SceneObject pm = SceneObject::Create("Perks");
  PerkManager* perks = pm.AddComponent<PerkManager>();
  PerkManager::instance = perks;
  perks->globalTowerModifier.buildCost = 0.5f;
  BuildInfo a = Check(-1, 1);
  ASSERT_EQ(BuildManager::BuildTower(2, &a), "");  // list price 15 at half price: 8
  EXPECT_EQ(Gold(), 92);
  BuildInfo b = Check(1, 1);
  ASSERT_EQ(BuildManager::BuildTower(0, &b), "");  // 10 -> 5
  EXPECT_EQ(Gold(), 87);
  EXPECT_EQ(BuildManager::GetTowerCount(), 2);
  std::vector<int> ids;
  for (UnitTower* t : FindObjectsOfType<UnitTower>())
    if (!t->IsSampleTower()) {
      ids.push_back(t->instanceID);
      EXPECT_EQ(t->value, t->catalogID == 2 ? RscValues{15} : RscValues{10});  // list price, not paid
    }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int>{1, 2}));
}

TEST_F(BuildTest, DragModeWordsItsRefusalsAndScriptedDragBuildsOnRelease) {
  SetUpLevel(BuildManager::_BuildMode::DragNDrop);
  EXPECT_EQ(BuildManager::BuildTower(3, nullptr), "Cant Build Tower before spawn start");
  EXPECT_EQ(BuildManager::_BuildTower(bm->towerList[0].get(), nullptr), "Invalid build position");
  ResourceManager::SpendResource({95});
  EXPECT_EQ(BuildManager::BuildTower(2, nullptr), "Insufficient Resource   0");
  ResourceManager::GainResource({95}, nullptr, false);

  std::vector<bool> dragEvents;
  std::vector<std::string> messages;
  Subscription drags = Orvan::onDragNDropE.Subscribe([&](bool f) { dragEvents.push_back(f); });
  Subscription said = Orvan::onGameMessageE.Subscribe([&](const std::string& m) { messages.push_back(m); });

  Vec3 target = Screen(Cell(1, 1));
  Vec3 off = Screen(Cell(30, 0));
  const int now = static_cast<int>(backend.framesRun());
  backend.script().At(now).MouseMove({off.x, off.y}).Then(3).MouseMove({target.x, target.y}).Then(2).Click(
      {target.x, target.y});
  ASSERT_EQ(BuildManager::BuildTower(0, nullptr, -1), "");
  UnitTower* sample = BuildManager::GetSampleTower(0);
  EXPECT_TRUE(sample->gameObject().activeSelf());
  Frames(3);
  EXPECT_TRUE(BuildManager::InDragNDrop());
  EXPECT_GT(Vec3::Distance(sample->gameObject().position(), Cell(1, 1)), 5);  // follows the pointer
  Frames(2);
  EXPECT_NEAR(sample->gameObject().position().x, 1, 1e-4);  // snapped onto the cell
  Frames(3);
  EXPECT_FALSE(BuildManager::InDragNDrop());
  EXPECT_FALSE(sample->gameObject().activeSelf());
  EXPECT_EQ(dragEvents, (std::vector<bool>{true, false}));
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(BuildManager::GetTowerCount(), 1);
  EXPECT_EQ(Gold(), 90);

  // Escape cancels without building; so does the cancel button (ExitDragNDrop).
  backend.script().At(static_cast<int>(backend.framesRun()) + 2).Press(Key::Escape);
  ASSERT_EQ(BuildManager::BuildTower(0, nullptr, -1), "");
  Frames(2);
  EXPECT_TRUE(BuildManager::InDragNDrop());
  Frames(2);
  EXPECT_FALSE(BuildManager::InDragNDrop());
  ASSERT_EQ(BuildManager::BuildTower(0, nullptr, -1), "");
  Frames(2);
  BuildManager::ExitDragNDrop();
  Frames(1);
  EXPECT_FALSE(BuildManager::InDragNDrop());
  EXPECT_FALSE(BuildManager::GetSampleTower(0)->gameObject().activeSelf());
  EXPECT_EQ(BuildManager::GetTowerCount(), 1);
  EXPECT_EQ(Gold(), 90);
}

TEST_F(BuildTest, DragEndsOnARightClickWithoutBuildingAndOnATouchReleaseWhereTheFingerIs) {
  SetUpLevel(BuildManager::_BuildMode::DragNDrop);
  std::vector<bool> dragEvents;
  std::vector<std::string> messages;
  Orvan::onDragNDropE.Add(this, [&](bool f) { dragEvents.push_back(f); });
  Orvan::onGameMessageE.Add(this, [&](const std::string& m) { messages.push_back(m); });
  const Vec3 cell = Screen(Cell(1, 1)), other = Screen(Cell(-1, -1)), off = Screen(Cell(30, 0));
  const Vec2 onCell{cell.x, cell.y}, onOtherCell{other.x, other.y}, offPlatform{off.x, off.y};
  auto now = [&] { return static_cast<int>(backend.framesRun()); };
  struct Case {
    const char* name;
    int pointer;  // -1 mouse, else a finger
    bool overUI;  // the finger is lifted over the interface
    Vec2 at;
    int built;
    std::vector<std::string> messages;
  } cases[] = {
      {"right click over a free cell", -1, false, onCell, 0, {}},
      {"finger lifted over a free cell", 2, false, onCell, 1, {}},
      {"finger lifted off the platforms", 3, false, offPlatform, 0, {"Invalid build position"}},
      {"finger lifted over the interface", 4, true, onOtherCell, 0, {}},
  };
  int towers = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dragEvents.clear();
    messages.clear();
    if (c.pointer < 0) backend.script().At(now()).MouseMove(c.at).Then(3).Click(c.at, 1);
    else backend.script().At(now()).TouchDown(c.at, c.pointer).Then(3).TouchUp(c.at, c.pointer);
    ASSERT_EQ(BuildManager::BuildTower(0, nullptr, c.pointer), "");
    Frames(2);
    EXPECT_TRUE(BuildManager::InDragNDrop());
    if (c.overUI) Input::SetPointerOverUI(c.pointer, true);
    Frames(4);
    EXPECT_FALSE(BuildManager::InDragNDrop());
    EXPECT_FALSE(BuildManager::GetSampleTower(0)->gameObject().activeSelf());
    EXPECT_EQ(dragEvents, (std::vector<bool>{true, false}));
    EXPECT_EQ(messages, c.messages);
    towers += c.built;
    EXPECT_EQ(BuildManager::GetTowerCount(), towers);
    EXPECT_EQ(Gold(), 100 - 10 * towers);
  }
  Orvan::onDragNDropE.Remove(this);
  Orvan::onGameMessageE.Remove(this);
}

// The placement preview looks ahead only. Its searches must leave the grid as they found it: the
// game's next search starts from the start node's stored score, so a window with previews would
// otherwise route the creeps unlike a headless replay of the same input.
class PreviewTest : public BuildWorld {
 protected:
  // A 7 x 5 platform at the origin (g = 1), crossed by a path from x = -6 to x = 6 along z = 0;
  // route searches pause after `scanLimit` + 1 expansions a frame.
  void SetUpLevel(int scanLimit) {
    ProvideTowers({{"Wall", TowerJson("Wall", 0, kBlock, {10})}});
    MakeCamera();
    BuildManager* bm = MakeManagers(1, false, BuildManager::_BuildMode::PointNBuild, scanLimit);
    platform = MakePlatform({0, 0, 0}, {7, 1, 5});
    PathTD* path = SceneObject::Create("Path").AddComponent<PathTD>();
    path->createPathLine = false;
    path->wpList = {Waypoint({-6, 0.5f, 0}), platform->gameObject(), Waypoint({6, 0.5f, 0})};
    path->Init();
    bm->Init();
    sp = platform->GetSubPath(0);
    Frames(40);  // the first route has arrived
    routeChanges = SubPath::onPathChangedE.Subscribe([this](SubPath*) { ++changes; });
  }
  struct Fields {
    float g, h, f, temp;
    const NodeTD* parent;
    _ListStateTD list;
    bool operator==(const Fields&) const = default;
  };
  std::vector<Fields> SearchFields() {
    std::vector<Fields> out;
    for (const NodeTD& n : platform->GetNodeGraph()->Nodes())
      out.push_back({n.scoreG, n.scoreH, n.scoreF, n.tempScoreG, n.parent, n.listState});
    return out;
  }
  // Previews a wall in the middle of the route while a search has just been asked for (with the
  // small limit it is still paused between frames): the preview shows the detour, and the grid,
  // the paused search and the route are as they were.
  void PreviewAWallOnTheRoute() {
    NodeGraph* graph = platform->GetNodeGraph();
    ASSERT_TRUE(sp && sp->path.size() == 7u);
    UnitTower* wall = BuildManager::GetTowerTemplate(0);
    ASSERT_NE(wall, nullptr);
    BuildInfo info = BuildManager::CheckBuildPoint(Screen({0, 0.5f, 0}), 0);  // the game's own check
    ASSERT_EQ(info.status, _TileStatus::Available);
    sp->SearchNewPath(graph);
    const bool paused = PathFinder::IsSearchPausedOn(graph);
    const std::vector<Fields> before = SearchFields();
    const std::vector<Vec3> current = sp->path;
    changes = 0;

    std::vector<std::vector<Vec3>> routes;
    EXPECT_TRUE(BuildManager::RoutesWithTowerAt(wall, info, routes));
    ASSERT_EQ(routes.size(), 1u);
    ASSERT_GT(routes[0].size(), 7u);
    for (const Vec3& p : routes[0]) EXPECT_GT(GetHorizontalDistance(p, {0, 0, 0}), 0.5f);

    EXPECT_TRUE(SearchFields() == before) << "the preview's searches left their scores in the grid";
    EXPECT_EQ(PathFinder::IsSearchPausedOn(graph), paused) << "the preview finished the paused search";
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(sp->path, current);
  }
  PlatformTD* platform = nullptr;
  SubPath* sp = nullptr;
  int changes = 0;
  Subscription routeChanges;
};

TEST_F(PreviewTest, PreviewShowsTheDetourAndLeavesTheScoresInTheGrid) {
  SetUpLevel(1000);
  PreviewAWallOnTheRoute();
}

TEST_F(PreviewTest, PreviewLeavesAPausedSearchPaused) {
  SetUpLevel(2);
  PreviewAWallOnTheRoute();
  EXPECT_TRUE(PathFinder::IsSearchPausedOn(platform->GetNodeGraph()));
}

// The cursor over the grid is checked every frame in a window: that check must see what the
// build's own check sees and leave the game alone.
TEST_F(PreviewTest, CursorSeesWhatTheBuildCheckSeesAndLeavesTheGameAlone) {
  SetUpLevel(2);
  NodeGraph* graph = platform->GetNodeGraph();
  // Walls down column x = 0 but for the route's cell: a tower there would cut the route.
  for (float z : {-2.0f, -1.0f, 1.0f, 2.0f}) platform->GetNearestNode({0, 0.5f, z})->walkable = false;
  sp->SearchNewPath(graph);
  Frames(40);
  sp->SearchNewPath(graph);
  ASSERT_TRUE(PathFinder::IsSearchPausedOn(graph));
  const std::vector<Fields> before = SearchFields();
  const std::vector<Vec3> current = sp->path, detour = sp->altPath;
  changes = 0;
  struct Case {
    Vec3 at;
    _TileStatus want;
  };
  const Case cases[] = {
      {{2, 0.5f, 0}, _TileStatus::Available},   // on the route, with a way round
      {{0, 0.5f, 0}, _TileStatus::Blocked},     // the only gap
      {{-3, 0.5f, 0}, _TileStatus::Blocked},    // the crossing's entry
      {{-1, 0.5f, 2}, _TileStatus::Available},  // off the route
  };
  for (const Case& c : cases)
    EXPECT_EQ(BuildManager::LookAtBuildPoint(Screen(c.at), 0).status, c.want) << c.at.x << ", " << c.at.z;
  EXPECT_TRUE(SearchFields() == before) << "the cursor's searches left their scores in the grid";
  EXPECT_TRUE(PathFinder::IsSearchPausedOn(graph)) << "the cursor finished the paused search";
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(sp->path, current);
  EXPECT_EQ(sp->altPath, detour);
  for (const Case& c : cases)
    EXPECT_EQ(BuildManager::CheckBuildPoint(Screen(c.at), 0).status, c.want) << c.at.x << ", " << c.at.z;
}

}  // namespace
}  // namespace orvtest

/*
 * Decides where towers may stand, previews them there and builds them. Setup calls Init, which
 * gathers the buildable templates and hands them to the platforms; Start then makes one hidden
 * sample for each template. A screen pointer becomes a BuildInfo in CheckBuildPoint, and
 * _BuildTower takes that answer, tests it again, spends the cost and puts the tower on its
 * platform. The static methods work on the manager that Init stored in `instance`, and those that
 * need one return a refusal or a neutral value without it. Two kinds of number are in use:
 * catalogue IDs, and indices shared by towerList and sampleTowerList.
 */
#include "paths/build_manager.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/game_control.h"
#include "core/level_setup.h"
#include "core/orvan.h"
#include "core/resource_manager.h"
#include "paths/indicator_control.h"
#include "paths/path_finder.h"
#include "paths/path_search.h"
#include "paths/path_td.h"
#include "paths/sub_path.h"
#include "paths/platform_td.h"
#include "platform/colliders.h"
#include "progression/perk_manager.h"
#include "units/unit_creep.h"
#include "units/unit_tower.h"
#include "waves/spawn_manager.h"

namespace orvan {
ORV_REGISTER_COMPONENT(BuildManager);

namespace {
// The variable exists so that its initialiser runs during static initialisation and registers both
// steps before a level is set up.
[[maybe_unused]] const bool g_setup = [] {
  LevelSetup::Register(SetupStep::BuildManager, [] {
    if (BuildManager* bm = FindObjectOfType<BuildManager>()) bm->Init();
  });
  LevelSetup::Register(FirstFrameStep::PreBuildTowers, [] {
    if (!BuildManager::instance) return;
    // Samples are UnitTower components too; without the test below they would be snapped to
    // platforms and counted as towers of the level.
    for (UnitTower* t : FindObjectsOfType<UnitTower>())
      if (!t->IsSampleTower()) BuildManager::PreBuildTower(t);
  });
  return true;
}();

// False for null, so an unknown tower is treated as one that can block a route.
bool IsMine(const UnitTower* t) { return t && t->type == UnitTower::_TowerType::Mine; }
}  // namespace

void BuildManager::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(buildMode);
  ORV_FIELD(gridSize);
  ORV_FIELD(disableBuildWhenInPlay);
  ORV_FIELD(autoAdjustTextureToGrid);
  ORV_FIELD(unavailableTowerIDList);
}

void BuildManager::Init() {
  instance = this;
  // GetTilePos divides by the grid size, so a level's zero or negative value is raised to 0.25.
  gridSize = std::max(0.25f, gridSize);
  SetupLayerMasks();

  availableTowerIDList.clear();
  towerList.clear();
  // A template is left out if it is flagged so itself or if the level lists its catalogue ID as
  // unavailable.
  for (const Ref<UnitTower>& t : Orvan::GetTowerDBList()) {
    if (!t || t->disableInBuildManager) continue;
    if (std::find(unavailableTowerIDList.begin(), unavailableTowerIDList.end(), t->catalogID) !=
        unavailableTowerIDList.end())
      continue;
    towerList.push_back(t);
    availableTowerIDList.push_back(t->catalogID);
  }
  // Towers that bought perks unlock join the list (the level's own id list stays as it was).
  for (const Ref<UnitTower>& t : PerkManager::GetUnlockedTowerList())
    if (t && std::find(towerList.begin(), towerList.end(), t) == towerList.end()) towerList.push_back(t);

  // Comes last because each platform is given towerList, which must already hold the towers
  // unlocked by perks.
  buildPlatforms.clear();
  for (PlatformTD* p : FindObjectsOfType<PlatformTD>()) buildPlatforms.push_back(p);
  for (const Ref<PlatformTD>& p : buildPlatforms) p->Init(gridSize, autoAdjustTextureToGrid, towerList);
}

// maskPlatform picks what pointer rays can hit. The other two are used inverted, as the layers
// that an occupancy test ignores: maskAll when checking a build point, the wider maskIndicator for
// the cursor.
void BuildManager::SetupLayerMasks() {
  maskPlatform = LayerSet::Of(Orvan::GetLayerPlatform());
  maskAll = maskPlatform | LayerSet::Of(Orvan::GetLayerTerrain());
  maskIndicator = maskAll | LayerSet::Of(Orvan::GetLayerTower()) | LayerSet::Of(Orvan::GetLayerCreep()) |
                  LayerSet::Of(Orvan::GetLayerCreepF()) | LayerSet::Of(Orvan::GetLayerShootObject());
}

void BuildManager::Start() {
  SetupLayerMasks();
  sampleTowerList.clear();
  // Every entry gets a slot, even when no sample could be made and the slot is null, so that an
  // index means the same tower in both lists.
  for (const Ref<UnitTower>& t : towerList) sampleTowerList.push_back(CreateSampleTower(t.get()));
}

bool BuildManager::UseDragNDrop() { return instance && instance->buildMode == _BuildMode::DragNDrop; }
float BuildManager::GetGridSize() { return instance ? instance->gridSize : 1.5f; }
int BuildManager::GetTowerCount() { return instance ? instance->towerCount : 0; }
BuildManager* BuildManager::GetInstance() { return instance.get(); }
// Hands out a copy, so a caller may keep or change it without touching the manager's list.
std::vector<Ref<UnitTower>> BuildManager::GetTowerList() {
  return instance ? instance->towerList : std::vector<Ref<UnitTower>>{};
}
int BuildManager::GetTowerListCount() { return instance ? static_cast<int>(instance->towerList.size()) : 0; }

// Takes a catalogue ID, unlike the GetSampleTower overload below, which takes a list index.
UnitTower* BuildManager::GetTowerTemplate(int ID) {
  if (!instance) return nullptr;
  for (const Ref<UnitTower>& t : instance->towerList)
    if (t && t->catalogID == ID) return t.get();
  return nullptr;
}

// `ID` is a position in sampleTowerList, the same one the tower has in towerList. Out of range
// gives null.
UnitTower* BuildManager::GetSampleTower(int ID) {
  if (!instance || ID < 0 || ID >= static_cast<int>(instance->sampleTowerList.size())) return nullptr;
  return instance->sampleTowerList[static_cast<size_t>(ID)].get();
}

// Matches by catalogue ID rather than by pointer, so a template and a tower built from it both
// lead to the same sample.
UnitTower* BuildManager::GetSampleTower(const UnitTower* tower) {
  if (!instance || !tower) return nullptr;
  for (const Ref<UnitTower>& s : instance->sampleTowerList)
    if (s && s->catalogID == tower->catalogID) return s.get();
  return nullptr;
}

// Adding the same template twice does nothing the second time. Otherwise the template and its
// sample are appended together, which keeps the indices of the two lists in step.
void BuildManager::AddNewTower(UnitTower* newTower) {
  BuildManager* bm = instance.get();
  if (!bm || !newTower) return;
  for (const Ref<UnitTower>& t : bm->towerList)
    if (t.get() == newTower) return;
  bm->towerList.push_back(newTower);
  bm->availableTowerIDList.push_back(newTower->catalogID);
  bm->sampleTowerList.push_back(CreateSampleTower(newTower));
  // A tower a perk unlocks may go on every platform, also where the level excludes it.
  for (const Ref<PlatformTD>& p : bm->buildPlatforms)
    if (p) p->availableTowerIDList.push_back(newTower->catalogID);
  // Announced last, when the tower is already in the lists and allowed on the platforms.
  Orvan::OnNewBuildableTower(newTower);
}

// Compares the hit object itself, so a collider on a child object does not lead to its platform;
// neither does a platform that was not there when Init gathered them.
PlatformTD* BuildManager::PlatformOf(SceneObject hitObject) const {
  for (const Ref<PlatformTD>& p : buildPlatforms)
    if (p && p->gameObject() == hitObject) return p.get();
  return nullptr;
}

// Snaps a point to the centre of its cell by turning it into the platform's own axes, rounding
// there and turning it back. The result lies in the platform's plane through its origin, whatever
// the height of the hit.
Vec3 BuildManager::GetTilePos(const PlatformTD* platform, Vec3 hitPos) {
  if (!platform) return hitPos;
  const float g = GetGridSize();
  SceneObject obj = platform->gameObject();
  Vec3 origin = obj.position();
  float yaw = obj.eulerAngles().y;
  Vec3 v = Quat::Euler(0, -yaw, 0) * (hitPos - origin);
  int nx = mathf::RoundToInt(platform->size.x);
  int nz = mathf::RoundToInt(platform->size.y);
  // With an even number of tiles the origin falls on a line between cells, so centres are shifted
  // by half a cell. For g = 2 and 4 tiles, ox = 1 and the centres are -3, -1, 1 and 3: a local x
  // of 0.7 gives (0.7 + 1) / 2 = 0.85, rounded to 1, then 1 * 2 - 1 = 1. With an odd number the
  // origin is itself a centre and ox is 0.
  float ox = (nx % 2 == 0) ? g / 2 : 0;
  float oz = (nz % 2 == 0) ? g / 2 : 0;
  float i = mathf::Round((v.x + ox) / g);
  float k = mathf::Round((v.z + oz) / g);
  return origin + obj.rotation() * Vec3(i * g - ox, 0, k * g - oz);
}

BuildInfo BuildManager::CheckBuildPoint(Vec3 pointer, int towerID) { return CheckBuildPoint(pointer, towerID, false); }

BuildInfo BuildManager::LookAtBuildPoint(Vec3 pointer, int towerID) { return CheckBuildPoint(pointer, towerID, true); }

// `towerID` is a catalogue ID; a negative one asks which towers could go there at all. The tests
// run from phase to platform, permission, free space and route, and the first that fails sets the
// status. `lookOnly` asks the platform through WouldBlock instead of CheckForBlock.
BuildInfo BuildManager::CheckBuildPoint(Vec3 pointer, int towerID, bool lookOnly) {
  BuildInfo info;
  BuildManager* bm = instance.get();
  if (!bm) {
    info.status = _TileStatus::NoPlatform;
    return info;
  }
  // Creeps of the waves in play, as the spawn manager counts them (none without one).
  if (bm->disableBuildWhenInPlay && SpawnManager::GetActiveUnitCount() > 0) {
    info.status = _TileStatus::NotInBuildPhase;
    return info;
  }
  const float g = bm->gridSize;
  PlatformTD* platform = nullptr;
  RaycastHit hit;
  if (Camera* cam = Camera::main()) {
    Ray ray = cam->ScreenPointToRay(pointer);
    if (Physics::Raycast(ray, hit, Physics::kInfinity, bm->maskPlatform)) platform = bm->PlatformOf(hit.gameObject());
  }
  if (!platform) {
    info.status = _TileStatus::NoPlatform;
  } else {
    info.position = GetTilePos(platform, hit.point);
    info.platform = platform;
    const auto& avail = platform->availableTowerIDList;
    if (towerID >= 0 && std::find(avail.begin(), avail.end(), towerID) == avail.end()) {
      info.status = _TileStatus::Unavailable;
    } else {
      std::vector<Collider*> found;
      // The radius is 0.45 of a cell, so it stops short of the cell's edge and things wholly in
      // the next cell do not count: for g = 2 it reaches 0.9 of the 1 unit to the edge. Anything
      // outside the platform and terrain layers occupies the cell.
      Physics::OverlapSphere(info.position, 0.5f * 0.9f * g, ~bm->maskAll, found);
      if (!found.empty()) {
        info.status = _TileStatus::NoPlatform;
      } else {
        if (platform->IsWalkable() &&
            (lookOnly ? platform->WouldBlock(info.position) : platform->CheckForBlock(info.position)))
          info.status = _TileStatus::Blocked;
        // Turns the platform's catalogue IDs into towerList indices, the form BuildTower takes. If
        // towerList holds IDs 3, 5 and 7, a platform allowing 7 and 3 yields 2 and 0; an ID with
        // no tower in the list is dropped.
        for (int id : avail) {
          for (size_t i = 0; i < bm->towerList.size(); ++i) {
            if (bm->towerList[i] && bm->towerList[i]->catalogID == id) {
              info.availableTowerIDList.push_back(static_cast<int>(i));
              break;
            }
          }
        }
        // Mines may go where other towers would cut a route.
        if (info.status == _TileStatus::Blocked) {
          if (towerID >= 0) {
            if (IsMine(GetTowerTemplate(towerID))) info.status = _TileStatus::Available;
          } else {
            // With no particular tower asked for, a blocked cell still counts as available if at
            // least one mine is allowed there, but the list then offers mines alone.
            std::erase_if(info.availableTowerIDList, [bm](int i) { return !IsMine(bm->towerList[i].get()); });
            if (!info.availableTowerIDList.empty()) info.status = _TileStatus::Available;
          }
        }
      }
    }
  }
  if (bm->buildMode == _BuildMode::PointNBuild) {
    if (info.status == _TileStatus::Available) IndicatorControl::SetBuildTileIndicator(info);
    else IndicatorControl::ClearBuildTileIndicator();
  }
  return info;
}

// Returns an empty string on success and otherwise the text of the refusal. `ID` is a towerList
// index. In drag mode this only starts the drag, and `bInfo` is not used.
std::string BuildManager::BuildTower(int ID, const BuildInfo* bInfo, int pointerID) {
  if (UseDragNDrop()) return StartDragNDrop(ID, pointerID);
  ClearSampleTower();
  if (!instance || ID < 0 || ID >= static_cast<int>(instance->towerList.size())) return "Invalid build position";
  return _BuildTower(instance->towerList[static_cast<size_t>(ID)].get(), bInfo);
}

std::string BuildManager::_BuildTower(UnitTower* tower, const BuildInfo* bInfo) {
  BuildManager* bm = instance.get();
  if (!bInfo) return UseDragNDrop() ? "Invalid build position" : "Select a Build Point First";
  // Refusals up to the payment below leave resources, tower count and platform unchanged.
  if (std::string why = PlacementRefusal(tower, *bInfo); !why.empty()) return why;
  UnitTower* sample = GetSampleTower(tower);
  RscValues cost = sample ? sample->GetCost(0) : RscValues{};
  // The check may be frames old (a tap, then a button): look again at the cell before paying,
  // so a stale answer can never cut a route, and the routes switched to are current.
  PlatformTD* platform = bInfo->platform.get();
  if (platform && platform->IsWalkable() && !IsMine(tower) && platform->CheckForBlock(bInfo->position))
    return "Invalid build position";

  ResourceManager::SpendResource(cost);
  Quat rot = platform ? platform->gameObject().rotation() : Quat::Identity();
  UnitTower* built = Instantiate(tower, bInfo->position, rot);
  if (!built) return "Invalid build position";
  // The raised count doubles as the number given to the tower, so the first one gets 1.
  // PreBuildTower draws from the same count, so placed and built towers do not share a number.
  bm->towerCount += 1;
  built->InitTower(bm->towerCount);
  built->Build(false);
  if (platform) platform->BuildTower(bInfo->position, built);
  IndicatorControl::ClearBuildTileIndicator();
  return "";
}

std::string BuildManager::PlacementRefusal(const UnitTower* tower, const BuildInfo& info) {
  if (info.status != _TileStatus::Available || !instance || !tower) return "Invalid build position";
  if (tower->type == UnitTower::_TowerType::Resource && !GameControl::IsGameStarted())
    return "Cant Build Tower before spawn start";
  UnitTower* sample = GetSampleTower(tower);
  RscValues cost = sample ? sample->GetCost(0) : RscValues{};
  // -1 means that every resource suffices; other values are a shortage.
  if (ResourceManager::HasSufficientResource(cost) != -1) return "Insufficient Resource";
  return "";
}

namespace {
// Appends a path's points section by section as the creeps would walk them with a wall on node
// `wall` of `platform` (null: as they walk now): each crossing of that platform the wall's cell
// lies on is searched anew with the cell blocked. False when such a crossing has no route left
// (the points are then incomplete).
bool AppendRoute(PathTD* path, PlatformTD* platform, NodeTD* wall, std::vector<Vec3>& pts) {
  for (int s = 0; s < path->GetPathWPCount(); ++s) {
    const WPSection& sec = path->wpSectionList[static_cast<size_t>(s)];
    // `sp` stays null without a wall and for sections that do not cross this platform; those fall
    // through to the points as they are walked now.
    SubPath* sp = wall && sec.isPlatform && sec.platform.get() == platform ? platform->GetSubPath(sec.pathIDOnPlatform)
                                                                           : nullptr;
    if (sp && sp->IsNodeInPath(wall)) {
      if (!sp->startN || !sp->endN) return false;
      // The route the build would switch to: searched, then smoothed once more on adoption.
      std::vector<Vec3> alt = ForceSearch(*platform->GetNodeGraph(), sp->startN->ID, sp->endN->ID, wall->ID,
                                          PathFinder::IsPathSmoothingOn() ? _PathSmoothing::On : _PathSmoothing::Off);
      if (alt.empty()) return false;
      PathFinder::SmoothPath(alt);
      pts.insert(pts.end(), alt.begin(), alt.end());
      continue;
    }
    const std::vector<Vec3>& p = path->GetWPSectionPoints(s);
    pts.insert(pts.end(), p.begin(), p.end());
  }
  return true;
}
}  // namespace

// Fills `routes` with one point list for each path, in the order the paths are found, and returns
// false if the tower would cut a route. In that case, as for a mine or an unusable cell, the lists
// show the present routes.
bool BuildManager::RoutesWithTowerAt(const UnitTower* tower, const BuildInfo& info,
                                     std::vector<std::vector<Vec3>>& routes) {
  routes.clear();
  PlatformTD* platform = info.platform.get();
  // A mine is no wall, and a cell that is not free changes nothing.
  const bool wall = tower && !IsMine(tower) && platform && platform->IsWalkable() && platform->GetNodeGraph() &&
                    info.status != _TileStatus::NoPlatform;
  // A blocked status already says that the tower cuts a route, so the search is skipped.
  bool cuts = wall && info.status == _TileStatus::Blocked;
  NodeTD* n = wall && !cuts ? platform->GetNearestNode(info.position) : nullptr;
  const std::vector<PathTD*> paths = FindObjectsOfType<PathTD>();
  if (n) {
    // Only a look ahead: the searches leave the grid's scores as they were, since the game's
    // next search starts from them, and a search paused on the grid stays paused (its own state
    // is kept apart from the grid's), so the game goes on as it would without the preview.
    KeepSearchState keep(platform->GetNodeGraph());
    for (PathTD* path : paths)
      if (!AppendRoute(path, platform, n, routes.emplace_back())) {
        cuts = true;
        break;
      }
  }
  // A cut found midway leaves the lists incomplete, so they are dropped and rebuilt for all paths
  // with no wall.
  if (cuts || !n) {  // every route as it is now
    routes.clear();
    for (PathTD* path : paths) AppendRoute(path, nullptr, nullptr, routes.emplace_back());
  }
  return !cuts;
}

// The pointer leads to the manager's own record, which the next preview or drag update overwrites.
// `placing_` decides whether it counts, as ClearSampleTower leaves the old contents in place.
const BuildManager::Placement* BuildManager::CurrentPlacement() {
  BuildManager* bm = instance.get();
  if (!bm || !bm->placing_ || !bm->placement_.sample) return nullptr;
  return &bm->placement_;
}

// A null sample ends the placement.
void BuildManager::SetDragPlacement(UnitTower* sample, const BuildInfo& info) {
  BuildManager* bm = instance.get();
  if (!bm) return;
  bm->placing_ = sample != nullptr;
  bm->placement_ = {sample, info};
}

std::string BuildManager::StartDragNDrop(int ID, int pointerID) {
  UnitTower* s = GetSampleTower(ID);
  if (!s) return "Invalid build position";
  if (s->type == UnitTower::_TowerType::Resource && !GameControl::IsGameStarted())
    return "Cant Build Tower before spawn start";
  int r = ResourceManager::HasSufficientResource(s->GetCost(0));
  if (r != -1) return "Insufficient Resource   " + std::to_string(r);
  IndicatorControl::SetDragNDropPhase(true);
  // Moved far away before it is activated, so it does not show up where it was last left.
  s->gameObject().SetPosition({9999, 9999, 9999});
  s->gameObject().SetActive(true);
  s->StartRoutine(s->DragNDropRoutine(pointerID));
  return "";
}

bool BuildManager::InDragNDrop() { return UseDragNDrop() && UnitTower::InDragNDrop(); }
void BuildManager::ExitDragNDrop() { UnitTower::ExitDragNDrop(); }

// Asking again for the sample already shown does nothing, even with another build point;
// ClearSampleTower has to come in between to move it.
void BuildManager::ShowSampleTower(int ID, const BuildInfo* buildInfo) {
  BuildManager* bm = instance.get();
  if (!bm || !buildInfo || ID == bm->currentSampleID) return;
  UnitTower* s = GetSampleTower(ID);
  if (!s) return;
  // Must precede the lines below, since it resets both the current ID and `placing_`. It follows
  // the null check, so an invalid ID leaves the present preview standing.
  ClearSampleTower();
  bm->currentSampleID = ID;
  Quat rot = buildInfo->platform ? buildInfo->platform->gameObject().rotation() : Quat::Identity();
  s->gameObject().SetPositionAndRotation(buildInfo->position, rot);
  GameControl::SelectTower(s);
  s->gameObject().SetActive(true);
  bm->placing_ = true;
  bm->placement_ = {s, *buildInfo};
}

void BuildManager::ClearSampleTower() {
  BuildManager* bm = instance.get();
  // During a drag with no preview shown the ID is -1, so the drag's placement is left alone.
  if (!bm || bm->currentSampleID < 0) return;
  if (UnitTower* s = GetSampleTower(bm->currentSampleID)) s->gameObject().SetActive(false);
  bm->currentSampleID = -1;
  bm->placing_ = false;
}

void BuildManager::SetTileIndicator(Vec3 cursor) {
  BuildManager* bm = instance.get();
  if (!bm) return;
  Camera* cam = Camera::main();
  RaycastHit hit;
  PlatformTD* platform = nullptr;
  if (cam && Physics::Raycast(cam->ScreenPointToRay(cursor), hit, Physics::kInfinity, bm->maskPlatform))
    platform = bm->PlatformOf(hit.gameObject());
  if (!platform) {
    IndicatorControl::ClearIndicatorCursor();
    return;
  }
  Vec3 p = GetTilePos(platform, hit.point);
  std::vector<Collider*> found;
  // Towers, creeps and shoot objects are ignored here, so the cursor can also mark a cell that
  // CheckBuildPoint would call occupied.
  Physics::OverlapSphere(p, 0.45f * bm->gridSize, ~bm->maskIndicator, found);
  if (found.empty()) IndicatorControl::SetIndicatorCursor(p, platform->gameObject().rotation());
  else IndicatorControl::ClearIndicatorCursor();
}

// Takes in a tower that the level already contains: nothing is spent, and the tower is moved to
// the centre of its cell and turned with the platform. With no platform within one grid size it
// stays where it is, but is still counted and initialised.
void BuildManager::PreBuildTower(UnitTower* tower) {
  BuildManager* bm = instance.get();
  if (!bm || !tower) return;
  SceneObject obj = tower->gameObject();
  std::vector<Collider*> found;
  Physics::OverlapSphere(obj.position(), bm->gridSize, bm->maskPlatform, found);
  PlatformTD* platform = nullptr;
  for (Collider* c : found) {
    if ((platform = c->gameObject().GetComponent<PlatformTD>())) break;
  }
  if (platform) {
    Vec3 p = GetTilePos(platform, obj.position());
    obj.SetPositionAndRotation(p, platform->gameObject().rotation());
    platform->BuildTower(p, tower);
  } else {
    Log::Message("no platform found for pre-placed tower", obj);
  }
  bm->towerCount += 1;
  tower->InitTower(bm->towerCount);
}

// Clones the template under the manager and leaves it inactive until a preview or drag shows it.
UnitTower* BuildManager::CreateSampleTower(UnitTower* tmpl) {
  BuildManager* bm = instance.get();
  if (!bm || !tmpl) return nullptr;
  UnitTower* s = Instantiate(tmpl, tmpl->gameObject().position(), tmpl->gameObject().rotation(), bm->gameObject());
  if (!s) return nullptr;
  std::vector<Collider*> colliders;
  s->gameObject().GetComponentsInChildren(colliders, true);
  // A sample stands on the very cell being tested, where an enabled collider could make the
  // overlap test find the preview itself.
  for (Collider* c : colliders) c->SetEnabled(false);
  s->gameObject().SetActive(false);
  s->SetAsSampleTower(tmpl);
  return s;
}

}  // namespace orvan

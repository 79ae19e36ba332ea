/*
 * Gives a level its visible dressing once, then keeps the changing parts current every frame.
 * Dress adds renderers to objects already in the scene and creates the markers and the range ring,
 * which start hidden. Update then redraws the routes on a timer, moves the indicators, checks the
 * tower being placed and spawns the effects that UnitModel queued. The placement check and the
 * route drawing share placement_ and previewRoutes_: UpdatePlacement fills them and calls
 * UpdateRoutes, which picks the real or the previewed routes and their colour from them.
 */
#include "support/level_view.h"

#include "ui/ui_main_control.h"

#include <cmath>

#include "paths/build_manager.h"
#include "paths/path_td.h"
#include "paths/platform_td.h"
#include "support/object_pool.h"
#include "support/tower_selection.h"
#include "support/unit_model.h"
#include "units/unit.h"
#include "units/unit_tower.h"

namespace orvan {
ORV_REGISTER_COMPONENT(LevelView);

namespace {

MeshRenderer* AddMesh(SceneObject o, const char* mesh, Color c) {
  auto* r = o.AddComponent<MeshRenderer>();
  r->mesh = mesh;
  r->material.color = c;
  return r;
}

SceneObject Marker(SceneObject parent, const char* name, Color c) {
  SceneObject o = SceneObject::Create(name, parent);
  AddMesh(o, "quad", c);
  o.SetActive(false);
  return o;
}

}  // namespace

void LevelView::Start() { Dress(); }
// UnitModel queues effects only while this is on, so none pile up when no enabled view is there to
// take them in Update.
void LevelView::OnEnable() { UnitModel::ShowEffects(true); }
void LevelView::OnDisable() { UnitModel::ShowEffects(false); }

void LevelView::Dress() {
  SceneObject self = gameObject();
  // cursor_ doubles as the mark that the level is dressed; it is created further down, so a second
  // call returns here.
  if (cursor_) return;
  // A grid size of zero or less falls back to 1.5, which also keeps the divisions below valid.
  const float grid = BuildManager::GetGridSize() > 0 ? BuildManager::GetGridSize() : 1.5f;
  for (PlatformTD* p : FindObjectsOfType<PlatformTD>()) {
    SceneObject o = p->gameObject();
    // A platform that already has a renderer keeps its own look.
    if (o.GetComponent<MeshRenderer>()) continue;
    MeshRenderer* r = AddMesh(o, "cube", platformColour);
    r->material.texture = "grid";
    Vec3 s = o.lossyScale();
    // One texture repeat per tile: a platform 15 wide on a 1.5 grid gets 10 repeats.
    r->material.textureScale = {s.x / grid, s.z / grid};
  }
  if (!FindObjectOfType<TerrainCollider>()) {
    SceneObject ground = SceneObject::Create("Ground", self);
    ground.SetPosition({0, -1.0f, 0});
    ground.SetLocalScale({400, 1, 400});
    MeshRenderer* r = AddMesh(ground, "quad", PaletteColour("grass"));
    r->material.texture = "Textures/Ground.png";
    r->material.textureScale = {100, 100};  // a repeat every four units
  }
  for (SphereCollider* c : FindObjectsOfType<SphereCollider>()) {
    SceneObject o = c->gameObject();
    if (o.GetComponent<Unit>() || o.GetComponent<MeshRenderer>() || o.IsAsset()) continue;
    // Sphere colliders sit on other things too, so an object counts as a boulder only by its name.
    if (o.name().find("Boulder") == std::string_view::npos && o.name().find("Rock") == std::string_view::npos) continue;
    auto* r = AddMesh(o, "Models/Boulder", {1, 1, 1, 1});
    (void)r;
  }
  cursor_ = Marker(self, "TileCursor", {0.337f, 0.706f, 0.914f, 0.55f});
  selected_ = Marker(self, "TileSelected", {0.941f, 0.894f, 0.259f, 0.75f});
  range_ = SceneObject::Create("RangeRing", self);
  auto* ring = range_.AddComponent<LineRenderer>();
  ring->SetWidth(0.12f);
  ring->color = {0.941f, 0.894f, 0.259f, 0.9f};
  range_.SetActive(false);
  UpdateRoutes();
}

void LevelView::UpdateRoutes() {
  SceneObject self = gameObject();
  std::vector<PathTD*> paths = FindObjectsOfType<PathTD>();
  // The preview is used only when it holds one list per path, because the loop below indexes it by
  // path.
  const bool preview = placement_.sample && previewRoutes_.size() == paths.size();
  // Lines are kept and refilled on later calls; new ones are made only when there are more paths
  // than lines.
  while (routes_.size() < paths.size()) {
    SceneObject o = SceneObject::Create("RouteLine", self);
    auto* l = o.AddComponent<LineRenderer>();
    l->SetWidth(0.35f);
    l->color = routeColour;
    routes_.push_back(o);
  }
  for (size_t i = 0; i < paths.size(); ++i) {
    auto* l = routes_[i].GetComponent<LineRenderer>();
    if (!l) continue;
    std::vector<Vec3> pts;
    auto add = [&pts](Vec3 p) {
      if (pts.empty() || Vec3::Distance(pts.back(), p) > 0.01f) pts.push_back(p + Vec3{0, 0.06f, 0});
    };
    if (preview) {
      for (Vec3 p : previewRoutes_[i]) add(p);
    } else {
      for (int s = 0; s < paths[i]->GetPathWPCount(); ++s)
        for (Vec3 p : paths[i]->GetWPSectionPoints(s)) add(p);
    }
    l->SetPositions(pts);
    // A placement that would be refused for cutting the routes shows them in its colour; one
    // that would be built shows the routes the creeps would take instead.
    l->color = !preview ? routeColour : placement_.cuts ? refusedColour : placement_.refused ? routeColour : previewRouteColour;
  }
}

void LevelView::Update() {
  // The interval is counted in real time, so it does not depend on game time.
  if (Time::realtimeSinceStartup() >= nextRouteUpdate_) {
    nextRouteUpdate_ = Time::realtimeSinceStartup() + 0.25f;
    UpdateRoutes();
  }
  UpdateIndicators();
  UpdatePlacement();
  // Taking the list empties it, so an effect is spawned once and goes back to its pool after 1.5
  // seconds; a path that loads nothing is skipped.
  for (const UnitModel::PendingEffect& e : UnitModel::TakePendingEffects())
    if (SceneObject t = Resources::Load(e.effect)) ObjectPoolManager::Spawn(t, e.position, Quat::Identity(), 1.5f);
}

void LevelView::UpdateIndicators() {
  const float grid = BuildManager::GetGridSize() > 0 ? BuildManager::GetGridSize() : 1.5f;
  Vec3 mouse = Input::mousePosition();
  bool overUI = Input::IsPointerOverUI(-1);
  // Over the interface the info stays at its default, without a platform, so the cursor hides.
  BuildInfo info = overUI ? BuildInfo{} : BuildManager::LookAtBuildPoint(mouse);
  bool onPlatform = info.platform && info.status != _TileStatus::NoPlatform;
  if (cursor_) {
    cursor_.SetActive(onPlatform);
    if (onPlatform) {
      cursor_.SetPosition(info.position + Vec3{0, 0.03f, 0});
      cursor_.SetRotation(info.platform->gameObject().rotation());
      // On a 1.5 grid the marker is 1.38 wide, which leaves a rim of 0.06 on each side of the
      // tile.
      cursor_.SetLocalScale({grid * 0.92f, 1, grid * 0.92f});
      if (auto* r = cursor_.GetComponent<MeshRenderer>())
        r->material.color = info.status == _TileStatus::Available ? Color{0.337f, 0.706f, 0.914f, 0.55f}
                                                                  : Color{0.835f, 0.369f, 0.0f, 0.6f};
    }
  }
  // A click (press and release without moving far) selects the tower or the tile under it.
  if (Input::GetMouseButtonDown(0)) {
    pressed_ = true;
    pressedAt_ = mouse;
  }
  // With the level's interface in place, its controller selects (and opens the panels).
  if (UIMainControl::instance) pressed_ = false;
  if (Input::GetMouseButtonUp(0) && pressed_) {
    pressed_ = false;
    // Both points are screen positions: a release 12 or more away from the press counts as a drag
    // and leaves the selection alone.
    if (Vec3::Distance(pressedAt_, mouse) < 12 && !overUI) {
      UnitTower* hitTower = nullptr;
      // With no main camera there is no tower hit, and the click is judged by the tile alone.
      if (Camera* cam = Camera::main()) {
        RaycastHit hit;
        if (Physics::Raycast(cam->ScreenPointToRay(mouse), hit, Physics::kInfinity, LayerSet::Of(29)))
          hitTower = hit.gameObject().GetComponent<UnitTower>();
      }
      if (hitTower) {
        TowerSelection::SelectTower(hitTower);
      } else if (onPlatform) {
        // SelectTile does not drop the tower, and the tile marker below stays hidden while one is
        // selected.
        TowerSelection::SelectTower(nullptr);
        TowerSelection::SelectTile(info.position);
      } else {
        TowerSelection::ClearSelectedTower();
      }
    }
  }
  if (selected_) {
    bool show = TowerSelection::hasSelectedTile() && !TowerSelection::selectedTower();
    selected_.SetActive(show);
    if (show) {
      selected_.SetPosition(TowerSelection::selectedTile() + Vec3{0, 0.05f, 0});
      selected_.SetLocalScale({grid, 1, grid});
    }
  }
  if (range_) {
    UnitTower* t = TowerSelection::selectedTower();
    range_.SetActive(t != nullptr);
    if (t) {
      auto* l = range_.GetComponent<LineRenderer>();
      std::vector<Vec3> ring;
      Vec3 c = t->gameObject().position() + Vec3{0, 0.1f, 0};
      if (auto* m = t->GetComponent<UnitModel>()) c.y += m->lift;  // on the deck the tower stands on
      float radius = t->GetRange();
      // 65 points, the last repeating the first, close the circle. At i = 16 the angle is a
      // quarter turn, so a radius of 4 gives the offset (0, 0, 4).
      for (int i = 0; i <= 64; ++i) {
        float a = static_cast<float>(i) / 64 * 2 * kPi;
        ring.push_back(c + Vec3{std::cos(a) * radius, 0, std::sin(a) * radius});
      }
      l->SetPositions(ring);
    }
  }
}

void LevelView::UpdatePlacement() {
  const BuildManager::Placement* pl = BuildManager::CurrentPlacement();
  UnitTower* sample = pl ? pl->sample.get() : nullptr;
  if (sample && !sample->gameObject().activeInHierarchy()) sample = nullptr;
  if (!sample) {
    // Runs once when placing ends: the tint is undone, and placement_ is cleared before
    // UpdateRoutes, which would otherwise still see a sample. The real routes return at once
    // instead of at the next timed update.
    if (placement_.sample) {
      Tint(nullptr, false);
      placement_ = {};
      previewRoutes_.clear();
      UpdateRoutes();
    }
    return;
  }
  const BuildInfo& info = pl->info;
  const float now = Time::realtimeSinceStartup();
  const bool moved = placement_.sample != sample->objectId() || Vec3::Distance(placement_.position, info.position) > 0.01f ||
                     placement_.status != static_cast<int>(info.status);
  if (!moved && now < placement_.until) return;
  // The routes are searched when the cell changes; the verdict (resources come and go) is
  // looked at again four times a second.
  UnitTower* tower = sample->srcTower ? sample->srcTower.get() : sample;
  // Besides giving the verdict, this call receives previewRoutes_, which UpdateRoutes draws while
  // the sample is shown.
  if (moved || placement_.until == 0) placement_.cuts = !BuildManager::RoutesWithTowerAt(tower, info, previewRoutes_);
  placement_.sample = sample->objectId();
  placement_.position = info.position;
  placement_.status = static_cast<int>(info.status);
  // A placement that cuts the routes is refused without asking for another reason.
  placement_.refused = placement_.cuts || !BuildManager::PlacementRefusal(tower, info).empty();
  placement_.until = now + 0.25f;
  Tint(sample, placement_.refused);
  UpdateRoutes();
}

// Old colours are put back before anything is tinted, since this runs again at each recheck.
// Otherwise the blend would build on itself: a green of 1 becomes 0.328, then 0.194, and the saved
// colour would be a tinted one.
void LevelView::Tint(UnitTower* sample, bool refused) {
  for (Tinted& t : tinted_)
    if (t.renderer) t.renderer->material.color = t.colour;
  tinted_.clear();
  if (!sample || !refused) return;
  std::vector<MeshRenderer*> renderers;
  sample->gameObject().GetComponentsInChildren(renderers, true);
  for (MeshRenderer* r : renderers) {
    tinted_.push_back({r, r->material.color});
    Color c = r->material.color;
    // A fifth of the own colour remains, so parts stay distinguishable, and alpha is kept.
    r->material.color = {0.2f * c.r + 0.8f * refusedColour.r, 0.2f * c.g + 0.8f * refusedColour.g,
                         0.2f * c.b + 0.8f * refusedColour.b, c.a};
  }
}

}  // namespace orvan

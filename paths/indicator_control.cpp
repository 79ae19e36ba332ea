/*
 * Shows and hides one set of reusable markers: a hover marker, a build-cell marker and two range
 * shapes. Init clones them once from the level's templates, hidden, and publishes the component
 * through instance; the static calls then move, colour and toggle those same objects, and do
 * nothing while instance is null. Update feeds the pointer position to BuildManager each frame.
 * The build-cell marker is shared: it marks a checked cell while placing and also sits under the
 * tower whose range is shown, so clearing either use hides it for both.
 */
#include "paths/indicator_control.h"

#include <cmath>

#include "core/level_setup.h"
#include "core/orvan.h"
#include "paths/build_manager.h"
#include "paths/platform_td.h"
#include "platform/input.h"
#include "platform/render.h"
#include "units/unit_tower.h"

namespace orvan {
ORV_REGISTER_COMPONENT(IndicatorControl);

namespace {
[[maybe_unused]] const bool g_setup = LevelSetup::Register(SetupStep::RangeIndicator, [] {
  // A level without this component skips the step, and instance then stays null.
  if (IndicatorControl* ic = FindObjectOfType<IndicatorControl>()) ic->Init();
});

void SetColour(SceneObject obj, Color c) {
  if (MeshRenderer* r = obj.GetComponent<MeshRenderer>()) r->material.color = c;
}
}  // namespace

void IndicatorControl::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(indicatorSelected);
  ORV_FIELD(indicatorCursor);
  ORV_FIELD(rangeIndicator);
  ORV_FIELD(rangeIndicatorCone);
}

void IndicatorControl::OnEnable() {
  // The hover marker stays off while the player aims in first-person mode or picks an
  // ability target.
  Listen(Orvan::onFPSModeE, [this](bool on) { fpsMode_ = on; });
  Listen(Orvan::onAbilitySelectingTargetE, [this](bool on) { selectingAbilityTarget_ = on; });
}

void IndicatorControl::Update() {
  if (fpsMode_ || selectingAbilityTarget_) return;
  BuildManager::SetTileIndicator(Input::mousePosition());
}

// Reads the grid size once, so it needs BuildManager's grid size to be final; a later change would
// not resize the markers.
void IndicatorControl::Init() {
  instance = this;
  SceneObject self = gameObject();
  const float g = BuildManager::GetGridSize();
  auto make = [&](SceneObject tmpl, const char* name, bool scaleToCell) {
    // An unset template gives a null object, which the show calls test before use.
    if (!tmpl) return SceneObject();
    SceneObject o = Instantiate(tmpl, self.position(), Quat::Identity(), self);
    if (name) o.SetName(name);
    // Only the cell markers take the grid size as their scale; ShowTowerRangeIndicator sets the
    // scale of the range shapes on each call.
    if (scaleToCell) o.SetLocalScale({g, g, g});
    o.SetActive(false);
    return o;
  };
  indicatorSelectedObj = make(indicatorSelected, "TileIndicator_Selected", true);
  indicatorCursorObj = make(indicatorCursor, "TileIndicator_Cursor", true);
  rangeIndicatorObj = make(rangeIndicator, nullptr, false);
  rangeIndicatorConeObj = make(rangeIndicatorCone, nullptr, false);
  // A marker without children is coloured itself.
  indicatorSelectedRenderer = indicatorSelectedObj && indicatorSelectedObj.childCount() > 0
                                  ? indicatorSelectedObj.GetChild(0)
                                  : indicatorSelectedObj;
}

void IndicatorControl::SetIndicatorCursor(Vec3 pos, Quat rot) {
  IndicatorControl* ic = instance.get();
  // During a drag the hover marker is not updated, as the build-cell marker follows the dragged
  // tower instead.
  if (!ic || ic->inDragNDropPhase || !ic->indicatorCursorObj) return;
  ic->indicatorCursorObj.SetPositionAndRotation(pos, rot);
  ic->indicatorCursorObj.SetActive(true);
}

void IndicatorControl::ClearIndicatorCursor() {
  if (IndicatorControl* ic = instance.get()) ic->indicatorCursorObj.SetActive(false);
}

// Shows the result of a cell check. NoPlatform hides the marker, Available paints it green, and
// the three other states (Unavailable, Blocked, NotInBuildPhase) paint it red.
void IndicatorControl::SetBuildTileIndicator(const BuildInfo& info) {
  IndicatorControl* ic = instance.get();
  if (!ic || !ic->indicatorSelectedObj) return;
  if (info.status == _TileStatus::NoPlatform) {
    ic->indicatorSelectedObj.SetActive(false);
    return;
  }
  SetColour(ic->indicatorSelectedRenderer,
            info.status == _TileStatus::Available ? Color{0, 1, 0, 1} : Color{1, 0, 0, 1});
  ic->indicatorSelectedObj.SetPosition(info.position);
  // Turning the marker with the platform keeps it lined up with the cells of a rotated grid.
  if (info.platform) ic->indicatorSelectedObj.SetRotation(info.platform->gameObject().rotation());
  ic->indicatorSelectedObj.SetActive(true);
}

void IndicatorControl::ClearBuildTileIndicator() {
  if (IndicatorControl* ic = instance.get()) ic->indicatorSelectedObj.SetActive(false);
}

void IndicatorControl::SetDragNDropPhase(bool flag) {
  IndicatorControl* ic = instance.get();
  if (!ic) return;
  ic->inDragNDropPhase = flag;
  // Hidden at both the start and the end of a drag, so neither phase inherits the other's cell.
  ic->indicatorSelectedObj.SetActive(false);
}

void IndicatorControl::ShowTowerRangeIndicator(UnitTower* tower) {
  IndicatorControl* ic = instance.get();
  if (!ic) return;
  // Clearing comes first so that the shapes leave the previous tower; a null tower therefore works
  // as a plain clear.
  ClearRangeIndicator();
  if (!tower || tower->type == UnitTower::_TowerType::Resource || tower->type == UnitTower::_TowerType::Block)
    return;
  ic->currentTower = tower;
  SceneObject t = tower->gameObject();
  if (ic->indicatorSelectedObj) {
    SetColour(ic->indicatorSelectedRenderer, Color{0, 1, 0, 1});
    ic->indicatorSelectedObj.SetPositionAndRotation(t.position(), t.rotation());
    ic->indicatorSelectedObj.SetActive(true);
  }
  float r = tower->GetRange();
  SceneObject shape = tower->directionalTargeting ? ic->rangeIndicatorConeObj : ic->rangeIndicatorObj;
  if (!shape) return;
  shape.SetPosition(t.position());
  // Parented so that the shape follows the tower. Its local scale is then multiplied by the
  // tower's, which the division below cancels.
  shape.SetParent(t, true);
  // The range is a size in the world: a scaled tower must not stretch it.
  const Vec3 ts = t.lossyScale();
  // An axis scaled to almost zero is left undivided, avoiding an infinite size.
  auto unscaled = [](float size, float by) { return std::fabs(by) > 1e-6f ? size / by : size; };
  // The range is a radius, so the width is twice it: range 6 on a tower scaled by 2 gives a local
  // scale of 12 / 2 = 6, which is 12 in the world.
  shape.SetLocalScale({unscaled(2 * r, ts.x), unscaled(1, ts.y), unscaled(2 * r, ts.z)});
  if (tower->directionalTargeting)
    shape.SetLocalRotation(Quat::AngleAxis(tower->dirScanAngle, Vec3::Up()));
  shape.SetActive(true);
}

void IndicatorControl::ClearRangeIndicator() {
  IndicatorControl* ic = instance.get();
  if (!ic) return;
  ic->currentTower = nullptr;
  ic->indicatorSelectedObj.SetActive(false);
  for (SceneObject s : {ic->rangeIndicatorObj, ic->rangeIndicatorConeObj}) {
    if (!s) continue;
    s.SetActive(false);
    // Hands the shape back to this object, so the shared shape does not stay attached to a tower
    // that may go away.
    s.SetParent(ic->gameObject(), true);
  }
}

void IndicatorControl::TowerScanAngleChanged(UnitTower* tower) {
  IndicatorControl* ic = instance.get();
  if (!ic || !tower || !ic->rangeIndicatorConeObj) return;
  ic->rangeIndicatorConeObj.SetLocalRotation(tower->gameObject().localRotation() *
                                             Quat::AngleAxis(tower->dirScanAngle, Vec3::Up()));
}

void IndicatorControl::TowerRemoved(UnitTower* tower) {
  IndicatorControl* ic = instance.get();
  // Removing some other tower leaves the current display alone.
  if (ic && tower && ic->currentTower.get() == tower) ClearRangeIndicator();
}

}  // namespace orvan

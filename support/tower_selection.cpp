/*
 * Holds one selection for the whole program: a tower and a tile, set independently and dropped
 * together by ClearSelectedTower or an engine reset.
 */
#include "support/tower_selection.h"

#include "units/unit_tower.h"

namespace orvan {

namespace {
struct Selected {
  Ref<UnitTower> tower;
  bool hasTile = false;
  Vec3 tile;
};
Selected& State() {
  static Selected s;
  return s;
}
ORV_ON_ENGINE_RESET("tower selection", [] { State() = {}; });
}  // namespace

UnitTower* TowerSelection::selectedTower() { return State().tower.get(); }
void TowerSelection::SelectTower(UnitTower* tower) { State().tower = tower; }
bool TowerSelection::hasSelectedTile() { return State().hasTile; }
Vec3 TowerSelection::selectedTile() { return State().tile; }
// Leaves the tower as it is; a caller that wants only the tile deselects it.
void TowerSelection::SelectTile(Vec3 c) {
  State().hasTile = true;
  State().tile = c;
}
void TowerSelection::ClearSelectedTower() {
  State().tower = nullptr;
  State().hasTile = false;
}

}  // namespace orvan

// The tower and the tile the player has selected in the world view, until the interface's own
// controller takes this over: the view shows the selected tile and the selected tower's range,
// and a drag of the camera clears the selection.
#pragma once

#include "core/common.h"

namespace orvan {

class UnitTower;

class TowerSelection {
 public:
  static UnitTower* selectedTower();
  static void SelectTower(UnitTower* tower);
  static bool hasSelectedTile();
  static Vec3 selectedTile();
  static void SelectTile(Vec3 cellCentre);
  // Clears the selected tower and tile.
  static void ClearSelectedTower();
};

}  // namespace orvan

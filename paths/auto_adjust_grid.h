// Tiles a grid texture so that one tile covers one cell of `gridSize` world units.
#pragma once

#include "core/common.h"

namespace orvan {

class AutoAdjustGrid : public Component {
  ORV_COMPONENT(AutoAdjustGrid, Component)
  float gridSize = 2;

  void DescribeFields(FieldVisitor& v) override { ORV_FIELD(gridSize); }
  void Start() override;
};

}  // namespace orvan

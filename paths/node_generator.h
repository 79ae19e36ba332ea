// Builds a platform's node grid from the level: one node per cell on the ground under it,
// obstacle cells closed, each node linked to its walkable side (and optionally corner) cells.
#pragma once

#include "core/common.h"

namespace orvan {

class NodeGraph;
class PlatformTD;

class NodeGenerator : public Component {
  ORV_COMPONENT(NodeGenerator, Component)
  bool connectDiagonalNeighbour = false;

  static inline Ref<NodeGenerator> instance;

  void DescribeFields(FieldVisitor& v) override;
  void Awake() override;

  // Creates an object "NodeGenerator" holding one when there is none.
  static void Init();
  static NodeGraph GenerateNode(PlatformTD* platform, float heightOffset);
  static float GetHorizontalDistance(Vec3 p1, Vec3 p2);
  static bool ConnectDiagonalNeighbour();
};

}  // namespace orvan

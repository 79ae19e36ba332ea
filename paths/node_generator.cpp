/*
 * Samples the level's colliders to produce the input for NodeGraph::Build. GenerateNode divides
 * the platform's scale into cells, drops a ray at each cell centre to find the ground, closes
 * cells that touch an obstacle, and lets Build link the rest with a line test. The order matters,
 * as the obstacle and line tests use the heights the rays found. A failure is logged and gives an
 * empty graph, which callers must expect.
 */
#include "paths/node_generator.h"

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/level_setup.h"
#include "core/orvan.h"
#include "paths/build_manager.h"
#include "paths/node_graph.h"
#include "paths/platform_td.h"
#include "platform/colliders.h"
#include "platform/data_limits.h"

namespace orvan {
ORV_REGISTER_COMPONENT(NodeGenerator);

namespace {
[[maybe_unused]] const bool g_setup = LevelSetup::Register(SetupStep::NodeGenerator, [] {
  // Adopts a generator placed in the level if its Awake has not claimed instance yet.
  if (!NodeGenerator::instance) {
    if (NodeGenerator* ng = FindObjectOfType<NodeGenerator>()) NodeGenerator::instance = ng;
  }
});
}  // namespace

void NodeGenerator::DescribeFields(FieldVisitor& v) { ORV_FIELD(connectDiagonalNeighbour); }

void NodeGenerator::Awake() {
  // A second generator stays idle.
  if (!instance) instance = this;
}

void NodeGenerator::Init() {
  if (instance) return;
  SceneObject obj = SceneObject::Create("NodeGenerator");
  NodeGenerator* ng = obj.AddComponent<NodeGenerator>();
  if (!instance) instance = ng;
}

float NodeGenerator::GetHorizontalDistance(Vec3 p1, Vec3 p2) { return orvan::GetHorizontalDistance(p1, p2); }

// False when there is no generator, the same as the field's default.
bool NodeGenerator::ConnectDiagonalNeighbour() { return instance && instance->connectDiagonalNeighbour; }

NodeGraph NodeGenerator::GenerateNode(PlatformTD* platform, float heightOffset) {
  // Makes sure an instance exists before its diagonal setting is read below.
  Init();
  if (!platform || !platform->IsAlive()) return NodeGraph();
  SceneObject obj = platform->gameObject();
  const float g = BuildManager::GetGridSize();
  const float h = heightOffset;
  Vec3 L = obj.localScale();
  // Format makes the scale a whole number of cells; the small allowance keeps a quotient such as
  // 2.9999998 from losing a column.
  const float wx = L.x / g + 1e-4f, wz = L.z / g + 1e-4f;
  // Written as a negated comparison so that a NaN scale is refused too.
  if (!(wx >= 1) || !(wz >= 1)) {
    Log::Warning(fmt::format("platform '{}' is smaller than one cell of {} units; it gets no node grid",
                             obj.name(), g),
                 obj);
    return NodeGraph();
  }
  // Levels are refused before this; a platform sized by code stops here, not out of memory.
  if (static_cast<double>(std::floor(wx)) * std::floor(wz) > static_cast<double>(limits::kLargestPlatformCells)) {
    Log::Error(fmt::format("platform '{}' is {} x {} cells; the largest platform has {} cells: it gets no node grid",
                           obj.name(), std::floor(wx), std::floor(wz), limits::kLargestPlatformCells),
               obj);
    return NodeGraph();
  }
  // A scale of 6 x 4.5 with cells of 1.5 gives W = 4, H = 3 and N = 12.
  int W = static_cast<int>(wx);
  int H = static_cast<int>(wz);
  const int N = W * H;
  Quat R = obj.rotation();
  // The platform's low x, low z corner in world space. Cell offsets from it are rotated but not
  // scaled, as they are already in world units.
  Vec3 C = obj.TransformPoint({-0.5f, 0, -0.5f});

  const int tower = Orvan::GetLayerTower();
  const int plat = Orvan::GetLayerPlatform();
  const int terrain = Orvan::GetLayerTerrain();
  // Towers are left out of all three masks, so the grid does not depend on what is already built.
  // Terrain cannot close a cell, because nodes rest on it, but it can cut a link where it rises
  // between two cells.
  const LayerSet groundMask = ~LayerSet::Of(tower);
  const LayerSet obstacleMask = ~(LayerSet::Of(plat) | LayerSet::Of(tower) | LayerSet::Of(terrain));
  const LayerSet lineMask = ~(LayerSet::Of(plat) | LayerSet::Of(tower));

  std::vector<Vec3> pos(N);
  std::vector<uint8_t> walk(N, 0);
  std::vector<Collider*> found;
  for (int r = 0; r < H; ++r) {
    for (int c = 0; c < W; ++c) {
      int id = r * W + c;
      // With W = 4 and g = 1.5, id 6 is column 2, row 1, whose centre lies 3.75 along x and 2.25
      // along z from the corner.
      Vec3 P = C + R * Vec3((static_cast<float>(c) + 0.5f) * g, h, (static_cast<float>(r) + 0.5f) * g);
      Vec3 from{P.x, P.y + 5000, P.z};
      RaycastHit hit;
      if (Physics::Raycast(from, Vec3::Down(), hit, Physics::kInfinity, groundMask)) {
        // A ray from 5000 units up loses precision against small shapes and can report one it
        // passes beside; a second, short ray from just above the reported height finds the
        // surface that is really there.
        RaycastHit nearHit;
        Vec3 close{P.x, hit.point.y + 10, P.z};
        if (Physics::Raycast(close, Vec3::Down(), nearHit, Physics::kInfinity, groundMask)) hit = nearHit;
        pos[id] = {P.x, hit.point.y + h, P.z};
        walk[id] = 1;
      } else {
        // No ground here, so the cell stays closed. It still needs a finite position, or Build
        // would refuse the whole grid.
        pos[id] = from;
      }
    }
  }
  for (int id = 0; id < N; ++id) {
    if (!walk[id]) continue;
    // The radius is just under half a cell (0.675 against 0.75 for cells of 1.5), so an obstacle
    // ending at the shared edge does not close the next cell.
    Physics::OverlapSphere(pos[id], 0.45f * g, obstacleMask, found);
    if (!found.empty()) walk[id] = 0;
  }
  auto lineBlocked = [&](Vec3 a, Vec3 b) { return Physics::Linecast(a, b, lineMask); };
  std::string error;
  NodeGraph graph = NodeGraph::Build(W, H, pos, walk, g, ConnectDiagonalNeighbour(), lineBlocked, &error);
  if (graph.Empty())
    Log::Warning(fmt::format("platform '{}': node grid not built: {}", obj.name(), error), obj);
  return graph;
}

}  // namespace orvan

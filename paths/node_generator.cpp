#include "paths/node_generator.h"

namespace orvan {
ORV_REGISTER_COMPONENT(NodeGenerator);

void NodeGenerator::DescribeFields(FieldVisitor& v) { ORV_FIELD(connectDiagonalNeighbour); }
void NodeGenerator::Awake() {
  if (!instance) instance = this;
}
void NodeGenerator::Init() {}
float NodeGenerator::GetHorizontalDistance(Vec3 p1, Vec3 p2) {
  return Vec3::Distance({p1.x, 0, p1.z}, {p2.x, 0, p2.z});
}
bool NodeGenerator::ConnectDiagonalNeighbour() { return instance && instance->connectDiagonalNeighbour; }

}  // namespace orvan

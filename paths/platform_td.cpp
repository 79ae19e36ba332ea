#include "paths/platform_td.h"

namespace orvan {
ORV_REGISTER_COMPONENT(PlatformTD);

PlatformTD::~PlatformTD() = default;
void PlatformTD::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(size);
  ORV_FIELD(unavailableTowerIDList);
  ORV_FIELD(GizmoShowNodes);
}
void PlatformTD::Awake() {}
void PlatformTD::OnDestroy() {}
void PlatformTD::Init(float, bool, const std::vector<Ref<UnitTower>>&) {}
void PlatformTD::Format(float, bool) {}
void PlatformTD::VerifyTowers(const std::vector<Ref<UnitTower>>&) {}
int PlatformTD::AddSubPath(PathTD*, int, SceneObject, SceneObject) { return -1; }
SubPath* PlatformTD::GetSubPath(int) const { return nullptr; }
const std::vector<Vec3>& PlatformTD::GetSubPathPath(int) const {
  static const std::vector<Vec3> none;
  return none;
}
bool PlatformTD::CheckForBlock(Vec3) { return false; }
void PlatformTD::BuildTower(Vec3, UnitTower*) {}
void PlatformTD::UnbuildTower(NodeTD*) {}
NodeTD* PlatformTD::GetNearestNode(Vec3) const { return nullptr; }
void PlatformTD::GenerateNode(float) {}

}  // namespace orvan

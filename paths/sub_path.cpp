#include "paths/sub_path.h"

namespace orvan {

void SubPath::Init(PlatformTD*) {}
bool SubPath::IsNodeInPath(const NodeTD*) const { return false; }
void SubPath::SearchNewPath(NodeGraph*) {}
void SubPath::SetPath(std::vector<Vec3> wpList) {
  path = std::move(wpList);
  onPathChangedE.Raise(this);
}
void SubPath::SwitchToSubPath() {}

}  // namespace orvan

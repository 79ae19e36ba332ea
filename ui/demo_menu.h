// The boot component that starts the social SDK and opens a level, and the demo menu that
// lists the four demonstration levels with a tooltip of each.
#pragma once

#include <array>
#include <vector>

#include "ui/ui_object.h"

namespace orvan {

class facebookSdk : public Component {
  ORV_COMPONENT(facebookSdk, Component)
  int SceneNum = 0;
  std::array<std::string, 4> sc{"Orvan_Demo_FixedPath", "Orvan_Demo_Maze", "Orvan_Demo_Maze_Loop", "Orvan_Demo_Maze_Terrain"};
  void DescribeFields(FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void InitCallback();
  void OnHideGame(bool isGameShown);
};

class DemoMenu : public Component {
  ORV_COMPONENT(DemoMenu, Component)
  std::vector<std::string> displayedNameList, levelNameList, levelDespList;
  SceneObject buttonTemplate;
  std::vector<UIButton> buttonList;
  SceneObject frame;
  Ref<Text> labelTooltip;
  // The scene of the menu itself (levels return to it).
  static constexpr const char* kScene = "menu/Orvan_DemoMenu";

  void OnButton(SceneObject button, int pointerID);
  void OnHoverButton(SceneObject button);
  void OnExitButton(SceneObject button);
  void DescribeFields(FieldVisitor& v) override;
  void Start() override;

 private:
  int IndexOf(SceneObject button) const;
};

}  // namespace orvan

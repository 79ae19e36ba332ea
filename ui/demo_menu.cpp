/*
 * Two independent components. The first starts the social SDK as it awakes and, without waiting
 * for the SDK's answer, loads a scene picked by index when it starts. The second builds a button
 * for each demo level and keeps the buttons in the same order as its lists of names, scenes and
 * descriptions, so a pointer event is answered by finding the button's index and reading that
 * position in a list.
 */
#include "ui/demo_menu.h"

#include <fmt/format.h>

namespace orvan {

ORV_REGISTER_COMPONENT(facebookSdk);
ORV_REGISTER_COMPONENT(DemoMenu);

void facebookSdk::DescribeFields(FieldVisitor& v) { ORV_FIELD(SceneNum); }

void facebookSdk::Awake() {
  if (SocialSdk::IsInitialized()) SocialSdk::ActivateApp();
  else SocialSdk::Init([this] { InitCallback(); }, [this](bool shown) { OnHideGame(shown); });
}

void facebookSdk::Start() {
  // An index outside 0 to 3 loads nothing and the current scene stays; 2 opens
  // Orvan_Demo_Maze_Loop.
  if (SceneNum >= 0 && SceneNum < static_cast<int>(sc.size())) SceneManager::LoadScene(sc[static_cast<size_t>(SceneNum)]);
}

void facebookSdk::InitCallback() {
  if (SocialSdk::IsInitialized()) SocialSdk::ActivateApp();
  else Log::Message("Failed to Initialize the Facebook SDK");
}

// Showing the game again sets the scale to 1, not to the value it had before it was hidden.
void facebookSdk::OnHideGame(bool isGameShown) { Time::SetTimeScale(isGameShown ? 1.0f : 0.0f); }

void DemoMenu::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(buttonTemplate);
  ORV_FIELD(frame);
  ORV_FIELD(labelTooltip);
}

void DemoMenu::Start() {
  // Both parts are used below without a further test, so if one is missing the setup ends here and
  // no button is made.
  if (!UI::CheckParts(*this, {{"buttonTemplate", bool(buttonTemplate)}, {"labelTooltip", bool(labelTooltip)}})) return;
  displayedNameList = {"Demo FixedPath", "Demo Maze", "Demo Maze (Loop)", "Demo Maze (Terrain)"};
  levelNameList = {"Orvan_Demo_FixedPath", "Orvan_Demo_Maze", "Orvan_Demo_Maze_Loop", "Orvan_Demo_Maze_Terrain"};
  levelDespList = {
      "A simple level with 2 possible linear paths for incoming creeps.\n",
      "A level that uses series of build platforms as path's waypoint. Player can build tower formation on the platforms to "
      "create maze for slowing down incoming creeps.\n",
      "Like previous level 'Orvan_Demo_Maze' except the path loops. Creep will carry on looping along the path until they "
      "are destroyed.\n",
      "A simple 'mazing' level showing how a natural terrain can be integrated with the toolkit.\n"};
  buttonList.clear();
  for (size_t i = 0; i < levelNameList.size(); ++i) {
    // The first level takes the template itself and the others take clones named Button2 to
    // Button4, so no spare template is left over.
    UIButton b = i == 0 ? UIButton(buttonTemplate) : UIButton::Clone(buttonTemplate, fmt::format("Button{}", i + 1));
    if (b.label) b.label->text = displayedNameList[i];
    b.SetCallback([this](SceneObject o) { OnHoverButton(o); }, [this](SceneObject o) { OnExitButton(o); },
                  [this](SceneObject o, int id) { OnButton(o, id); }, nullptr);
    buttonList.push_back(b);
  }
  labelTooltip->text = "";
  labelTooltip->gameObject().SetActive(false);
}

// Gives -1 for an object that is not in the list; the callers then do nothing.
int DemoMenu::IndexOf(SceneObject button) const {
  for (size_t i = 0; i < buttonList.size(); ++i)
    if (buttonList[i].rootObj == button) return static_cast<int>(i);
  return -1;
}

void DemoMenu::OnButton(SceneObject button, int) {
  int i = IndexOf(button);
  if (i >= 0) SceneManager::LoadScene(levelNameList[static_cast<size_t>(i)]);
}

void DemoMenu::OnHoverButton(SceneObject button) {
  int i = IndexOf(button);
  if (i < 0) return;
  labelTooltip->text = levelDespList[static_cast<size_t>(i)];
  labelTooltip->gameObject().SetActive(true);
}

void DemoMenu::OnExitButton(SceneObject) {
  labelTooltip->text = "";
  labelTooltip->gameObject().SetActive(false);
}

}  // namespace orvan

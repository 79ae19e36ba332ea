/*
 * Wraps elements of the layout so that panels can reach their images, labels and buttons without
 * searching for them each time. Init looks the parts up once by child name and leaves a reference
 * null when there is no such part, so users test a part before touching it. Pointer events travel
 * from the toolkit to UIItemCallback and on to the function a panel set. The UI helpers cover
 * cloning, clicks, ray casts and the check of a panel's parts.
 */
#include "ui/ui_object.h"

namespace orvan {

ORV_REGISTER_COMPONENT(UIItemCallback);

namespace {
template <class T>
T* ChildComponent(SceneObject parent, std::string_view childName) {
  // Only direct children are searched. The first one with the name decides: if it lacks the
  // component the result is null, even when a later child of that name has it.
  for (int i = 0; i < parent.childCount(); ++i) {
    SceneObject c = parent.GetChild(i);
    if (c.name() == childName) return c.GetComponent<T>();
  }
  return nullptr;
}
}  // namespace

void UIObject::Init() {
  rootT = rootObj;
  rectT = rootObj.GetComponent<Widget>();
  imgRoot = rootObj.GetComponent<Image>();
  imgIcon = ChildComponent<Image>(rootObj, "Image");
  label = ChildComponent<Text>(rootObj, "Text");
}

void UIObject::SetCallback(Callback enter, Callback exit, CallbackInputDependent down, CallbackInputDependent up) {
  if (!rootObj) return;
  auto* cb = rootObj.AddComponent<UIItemCallback>();
  cb->enterCB = std::move(enter);
  cb->exitCB = std::move(exit);
  cb->downCB = std::move(down);
  cb->upCB = std::move(up);
  itemCallback = cb;
}

UIObject UIObject::Clone(SceneObject srcObj, std::string_view name, Vec3 posOffset) {
  return UIObject(UI::Clone(srcObj, name, posOffset));
}

void UIButton::Init() {
  // The base step fills the shared parts first. Init is not virtual, so UIButton's constructor
  // sets rootObj and calls this version itself.
  UIObject::Init();
  button = rootObj.GetComponent<Button>();
  labelAlt = ChildComponent<Text>(rootObj, "TextAlt");
  labelAlt2 = ChildComponent<Text>(rootObj, "TextAlt2");
  imgHighlight = ChildComponent<Image>(rootObj, "Highlight");
  imgHoverHighlight = ChildComponent<Image>(rootObj, "HoverHighlight");
  imgDisHighlight = ChildComponent<Image>(rootObj, "DisableHighlight");
}

UIButton UIButton::Clone(SceneObject srcObj, std::string_view name, Vec3 posOffset) {
  return UIButton(UI::Clone(srcObj, name, posOffset));
}

void UIButton::SetActive(bool flag) const {
  if (flag) {
    // A highlight left on when the button was hidden would otherwise show again with it, though
    // the pointer may be elsewhere by now.
    if (imgHoverHighlight) imgHoverHighlight->gameObject().SetActive(false);
    if (imgDisHighlight) imgDisHighlight->gameObject().SetActive(false);
  }
  SceneObject(rootObj).SetActive(flag);
}

void UIButton::SetHighlight(bool on) const {
  if (imgHighlight) imgHighlight->gameObject().SetActive(on);
}

void UIItemCallback::OnPointerEnter(int) {
  // An event without a function set is ignored, so a panel may pass an empty one for those it does
  // not need.
  if (enterCB) enterCB(thisObj);
}
void UIItemCallback::OnPointerExit(int) {
  if (exitCB) exitCB(thisObj);
}
void UIItemCallback::OnPointerDown(int id) {
  if (downCB) downCB(thisObj, id);
}
void UIItemCallback::OnPointerUp(int id) {
  if (upCB) upCB(thisObj, id);
}

bool UI::IsCursorOnUI(int inputID) { return Input::IsPointerOverUI(inputID); }

SceneObject UI::GetHoveredUIElement(Vec3 cursorPos) {
  // The ray cast works on laid-out rectangles, so the layout is brought up to date first, in case
  // elements moved this frame.
  plat::Widgets::Layout();
  Widget* w = plat::Widgets::Raycast({cursorPos.x, cursorPos.y});
  return w ? w->gameObject() : SceneObject();
}

SceneObject UI::Clone(SceneObject srcObj, std::string_view name, Vec3 posOffset) {
  if (!srcObj) return {};
  SceneObject copy = Instantiate(srcObj, srcObj.position(), srcObj.rotation(), srcObj.parent());
  copy.SetName(name.empty() ? srcObj.name() : name);
  // The offset counts from the source's local position: a source at x = 10 with an offset of 50
  // puts the copy at 60. An offset of zero puts it right on top of its source.
  copy.SetLocalPosition(srcObj.localPosition() + posOffset);
  copy.SetLocalScale({1, 1, 1});
  return copy;
}

void UI::OnClick(Component& owner, SceneObject obj, std::function<void()> fn) {
  if (auto* b = obj.GetComponent<Button>()) owner.Listen(b->onClick(), std::move(fn));
}

WidgetGroup* UI::GroupOf(SceneObject obj) {
  if (!obj) return nullptr;
  auto* g = obj.GetComponent<WidgetGroup>();
  return g ? g : obj.AddComponent<WidgetGroup>();
}

bool UI::CheckParts(Component& panel, std::initializer_list<Part> parts) {
  bool ok = true;
  for (const Part& p : parts) {
    // The loop goes on after a missing part, so one run reports them all. The panel is switched
    // off once, after the loop, and the caller keeps the result to skip its own later work.
    if (p.present) continue;
    Log::Warning(std::string("interface: ") + panel.Type().name + " on \"" + std::string(panel.gameObject().name()) +
                     "\" has no " + p.name + " in its layout; the panel is left out",
                 panel.objectId());
    ok = false;
  }
  if (!ok) panel.gameObject().SetActive(false);
  return ok;
}

}  // namespace orvan

// The wrappers every panel uses over the widget toolkit: UIObject (an element with its image,
// icon and label found by the child names "Image" and "Text"), UIButton (adds "TextAlt",
// "TextAlt2", "Highlight", "HoverHighlight", "DisableHighlight" and the button), UIItemCallback
// (pointer events turned into calls) and the UI helpers (pointer over the interface, the
// element under a point, cloning an element next to its source).
#pragma once

#include <functional>
#include <initializer_list>

#include "core/common.h"
#include "platform/widget.h"

namespace orvan {

using plat::Button;
using plat::Image;
using plat::Text;
using plat::Widget;
using plat::WidgetGroup;

class UIItemCallback;

class UIObject {
 public:
  UIObject() = default;
  explicit UIObject(SceneObject obj) : rootObj(obj) { Init(); }
  SceneObject rootObj;
  SceneObject rootT;
  Ref<Widget> rectT;
  Ref<Image> imgRoot;
  Ref<Image> imgIcon;
  Ref<Text> label;
  Ref<UIItemCallback> itemCallback;

  void Init();
  using Callback = std::function<void(SceneObject uiObj)>;
  using CallbackInputDependent = std::function<void(SceneObject uiObj, int pointerID)>;
  void SetCallback(Callback enter, Callback exit, CallbackInputDependent down, CallbackInputDependent up);
  static UIObject Clone(SceneObject srcObj, std::string_view name = "", Vec3 posOffset = {});
  void SetActive(bool flag) const { SceneObject(rootObj).SetActive(flag); }
  bool IsValid() const { return rootObj.IsValid(); }
};

class UIButton : public UIObject {
 public:
  UIButton() = default;
  explicit UIButton(SceneObject obj) { rootObj = obj; Init(); }
  Ref<Text> labelAlt;
  Ref<Text> labelAlt2;
  Ref<Image> imgHoverHighlight;
  Ref<Image> imgDisHighlight;
  Ref<Image> imgHighlight;
  Ref<Button> button;

  void Init();
  static UIButton Clone(SceneObject srcObj, std::string_view name = "", Vec3 posOffset = {});
  // Shows or hides the button; showing first hides its hover and disabled highlights.
  void SetActive(bool flag) const;
  void SetHighlight(bool on) const;
};

// Pointer events of one element turned into calls. A copy of the element has no callbacks.
class UIItemCallback : public plat::PointerTarget {
  ORV_COMPONENT(UIItemCallback, plat::PointerTarget)
  UIItemCallback() = default;
  UIItemCallback(const UIItemCallback& o) : plat::PointerTarget(o) {}
  SceneObject thisObj;
  UIObject::Callback enterCB, exitCB;
  UIObject::CallbackInputDependent downCB, upCB;

  void SetEnterCallback(UIObject::Callback cb) { enterCB = std::move(cb); }
  void SetExitCallback(UIObject::Callback cb) { exitCB = std::move(cb); }
  void SetDownCallback(UIObject::CallbackInputDependent cb) { downCB = std::move(cb); }
  void SetUpCallback(UIObject::CallbackInputDependent cb) { upCB = std::move(cb); }
  void Awake() override { thisObj = gameObject(); }
  void OnPointerEnter(int id) override;
  void OnPointerExit(int id) override;
  void OnPointerDown(int id) override;
  void OnPointerUp(int id) override;
};

class UI {
 public:
  // Pointer `inputID` (-1 the mouse, 0 and up a finger) is over an interface element.
  static bool IsCursorOnUI(int inputID = -1);
  // The first element hit by the interface's ray cast at a screen point, or an empty handle.
  static SceneObject GetHoveredUIElement(Vec3 cursorPos);
  // A copy of srcObj under the same parent, named `name` (or the source's name), at the
  // source's local position + posOffset, with local scale 1.
  static SceneObject Clone(SceneObject srcObj, std::string_view name = "", Vec3 posOffset = {});

  // Calls `fn` on each click of the button on `obj` (nothing without one) while `owner` is
  // active: call it from OnEnable.
  static void OnClick(Component& owner, SceneObject obj, std::function<void()> fn);
  // The element's group, added when it has none.
  static WidgetGroup* GroupOf(SceneObject obj);

  // A panel's check of the parts its layout must give it: each missing one is reported with the
  // panel's kind and object, and a panel missing any is left out (deactivated). True when all are there.
  struct Part {
    const char* name;
    bool present;
  };
  static bool CheckParts(Component& panel, std::initializer_list<Part> parts);
};

}  // namespace orvan

// Scene objects, components and the handles through which the game refers to them.
// A `SceneObject` is a handle: once its object is destroyed every handle to it reads as empty
// (name "", inactive, position zero) and writes through it are ignored. `Ref<T>` does the same
// for a component.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/math.h"
#include "platform/object_id.h"
#include "platform/slot_table.h"
#include "platform/subscription.h"

namespace plat {

class Component;
class Collider;
class FieldVisitor;
namespace internal {
struct Lifecycle;
}
struct ComponentType;
struct RoutinePromise;
class Routine;

// One object in the scene (or a template asset). The game never holds a pointer to it
// beyond the current frame; it holds `SceneObject` handles.
struct ObjectNode {
  ObjId id;
  std::string name;
  std::string tag = "Untagged";
  int layer = 0;
  bool activeSelf = true;
  bool activeInHierarchy = false;
  bool isAsset = false;    // template: never ticks, survives scene loads
  bool destroyed = false;
  bool physicsQueued = false;
  uint16_t colliderCount = 0;
  Collider* soleCollider = nullptr;  // the registered collider while there is exactly one
  ObjectNode* parent = nullptr;
  std::vector<ObjectNode*> children;
  std::vector<std::unique_ptr<Component>> components;
  RoutinePromise* routines = nullptr;  // intrusive list of the routines this object owns

  Vec3 localPosition;
  Quat localRotation;
  Vec3 localScale{1, 1, 1};

  // World transform, recomputed on demand.
  const Vec3& WorldPosition() { if (worldDirty) UpdateWorld(); return worldPosition_; }
  const Quat& WorldRotation() { if (worldDirty) UpdateWorld(); return worldRotation_; }
  const Vec3& WorldScale() { if (worldDirty) UpdateWorld(); return worldScale_; }
  void MarkDirty();
  void UpdateWorld();
  bool worldDirty = true;

  // One-entry cache for GetComponent.
  const ComponentType* cachedType = nullptr;
  Component* cachedComponent = nullptr;

 private:
  Vec3 worldPosition_;
  Quat worldRotation_;
  Vec3 worldScale_{1, 1, 1};
};

// Looks up live objects by id. Slots of destroyed objects change generation at once, so an id
// of a destroyed object never matches its slot again. (The object table's slots, published
// by the engine after every change of the table.)
namespace detail {
extern const SlotTable<ObjectNode*>::Slot* objectSlots;
extern uint32_t objectSlotCount;
}  // namespace detail
inline ObjectNode* ResolveNode(ObjId id) {
  if (id.index >= detail::objectSlotCount) return nullptr;
  const auto& s = detail::objectSlots[id.index];
  return (s.gen == id.gen && s.value) ? s.value : nullptr;
}

class SceneObject {
 public:
  SceneObject() = default;
  SceneObject(ObjId id) : id_(id) {}  // NOLINT: handles convert freely from ids
  static SceneObject Of(const Component* c);

  // Creates an empty active object in the current scene.
  static SceneObject Create(std::string_view name, SceneObject parent = {});

  ObjId id() const { return id_; }
  operator ObjId() const { return id_; }  // NOLINT
  ObjectNode* node() const { return ResolveNode(id_); }
  bool IsValid() const { return node() != nullptr; }
  explicit operator bool() const { return IsValid(); }
  bool operator==(const SceneObject& o) const { return id_ == o.id_; }

  std::string_view name() const;
  void SetName(std::string_view n);
  const std::string& tag() const;
  void SetTag(std::string_view t);
  int layer() const;
  void SetLayer(int layer);
  void SetLayerRecursively(int layer);
  bool activeSelf() const;
  bool activeInHierarchy() const;
  void SetActive(bool active);
  bool IsAsset() const;

  // Transform.
  Vec3 position() const;
  void SetPosition(Vec3 p);
  Quat rotation() const;
  void SetRotation(Quat q);
  Vec3 eulerAngles() const { return rotation().EulerAngles(); }
  void SetEulerAngles(Vec3 e) { SetRotation(Quat::Euler(e)); }
  Vec3 localPosition() const;
  void SetLocalPosition(Vec3 p);
  Quat localRotation() const;
  void SetLocalRotation(Quat q);
  Vec3 localEulerAngles() const { return localRotation().EulerAngles(); }
  void SetLocalEulerAngles(Vec3 e) { SetLocalRotation(Quat::Euler(e)); }
  Vec3 localScale() const;
  void SetLocalScale(Vec3 s);
  Vec3 lossyScale() const;
  void SetPositionAndRotation(Vec3 p, Quat q);
  Vec3 forward() const { return rotation() * Vec3::Forward(); }
  Vec3 right() const { return rotation() * Vec3::Right(); }
  Vec3 up() const { return rotation() * Vec3::Up(); }
  void Translate(Vec3 worldDelta) { SetPosition(position() + worldDelta); }
  void Rotate(Vec3 axis, float degrees, bool worldSpace = false);
  void LookAt(Vec3 worldPoint, Vec3 up = Vec3::Up());
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  Vec3 TransformDirection(Vec3 local) const { return rotation() * local; }
  Vec3 InverseTransformDirection(Vec3 world) const { return rotation().Inverse() * world; }

  // Hierarchy.
  SceneObject parent() const;
  // Keeps the world transform when worldPositionStays, else keeps the local one.
  void SetParent(SceneObject parent, bool worldPositionStays = true);
  int childCount() const;
  SceneObject GetChild(int i) const;
  SceneObject Find(std::string_view childName) const;  // direct child, or a path "a/b"
  SceneObject root() const;
  bool IsChildOf(SceneObject ancestor) const;  // true for itself too

  // Components.
  Component* AddComponent(std::unique_ptr<Component> c);
  template <class T, class... A> T* AddComponent(A&&... args);
  template <class T> T* GetComponent() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  template <class T> T* GetComponentInParent() const;
  Component* GetComponent(const ComponentType& type) const;
  // The object's components (null for an empty handle); valid until a component is added or the
  // object is freed at the end of the frame it was destroyed in.
  const std::vector<std::unique_ptr<Component>>* Components() const;

 private:
  ObjId id_;
};

// Describes one component class: name for data files, base class, factory, and which
// per-step hooks it overrides (components without them are never visited each frame).
struct ComponentType {
  const char* name;
  const ComponentType* base;
  std::unique_ptr<Component> (*create)();
  bool hasUpdate, hasFixedUpdate, hasLateUpdate;
  bool IsA(const ComponentType& other) const {
    for (const ComponentType* t = this; t; t = t->base)
      if (t == &other) return true;
    return false;
  }
};

class ComponentRegistry {
 public:
  static bool Add(const ComponentType& type);
  static const ComponentType* Find(std::string_view name);
  static std::vector<const ComponentType*> All();
};

struct RoutineId {
  uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
  bool operator==(const RoutineId&) const = default;
};

class Collider;

class Component {
 public:
  Component() = default;
  Component(const Component& o) : enabled_(o.enabled_) {}
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  virtual std::unique_ptr<Component> Clone() const = 0;
  virtual const ComponentType& Type() const = 0;
  // Lists the fields that data files set and that copying must remap. Call the base first.
  virtual void DescribeFields(FieldVisitor& v) {}

  // Lifecycle, called by the engine.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& other) {}
  virtual void OnTriggerExit(Collider& other) {}
  // Components that must exist for the others' creation steps (colliders: a level's set-up
  // casts rays at its platforms) are enabled before any creation step of their hierarchy runs.
  virtual bool EnablesEarly() const { return false; }

  SceneObject gameObject() const { return node_ ? SceneObject(node_->id) : SceneObject(); }
  ObjId objectId() const { return node_ ? node_->id : ObjId{}; }
  ObjectNode* node() const { return node_; }
  bool enabled() const { return enabled_; }
  void SetEnabled(bool e);
  bool isActiveAndEnabled() const { return node_ && enabled_ && node_->activeInHierarchy && !node_->destroyed; }
  bool IsAlive() const { return node_ && !node_->destroyed; }

  // Routines owned by this component's object: they end when the object is deactivated or destroyed.
  RoutineId StartRoutine(Routine&& r);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

  template <class T> T* GetComponent() const { return gameObject().GetComponent<T>(); }

  // Subscribes `fn` to `event` until this component is deactivated or destroyed: call it in
  // OnEnable, and nothing needs removing (platform/event.h).
  template <class... Args, class Fn> void Listen(Sink<Args...>& event, Fn&& fn);

 private:
  friend struct internal::Lifecycle;
  friend class SceneObject;
  ObjectNode* node_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableCalled_ = false;
  bool destroyCalled_ = false;
  int listSlot_[3] = {-1, -1, -1};  // positions in the engine's update lists
  SubscriptionSet listening_;       // ended on deactivation
};

namespace detail {
template <class D>
constexpr bool Overrides(void (D::*)()) { return true; }
constexpr bool Overrides(void (Component::*)()) { return false; }
}  // namespace detail

template <class T>
const ComponentType& TypeOf() {
  static const ComponentType type{
      T::TypeName(),
      &TypeOf<typename T::BaseComponent>(),
      // Abstract kinds have no factory: data files cannot name them.
      std::is_abstract_v<T> ? nullptr : +[]() -> std::unique_ptr<Component> {
        if constexpr (std::is_abstract_v<T>) return nullptr;
        else return std::make_unique<T>();
      },
      detail::Overrides(&T::Update), detail::Overrides(&T::FixedUpdate), detail::Overrides(&T::LateUpdate)};
  return type;
}
template <>
inline const ComponentType& TypeOf<Component>() {
  static const ComponentType type{"Component", nullptr, nullptr, false, false, false};
  return type;
}

// Put inside every component class: ORV_COMPONENT(UnitTower, Unit)
#define ORV_COMPONENT(Class, Base)                                                        \
 public:                                                                                  \
  static const char* TypeName() { return #Class; }                                        \
  using BaseComponent [[maybe_unused]] = Base;                                            \
  std::unique_ptr<::plat::Component> Clone() const override {                             \
    if constexpr (std::is_abstract_v<Class>) return nullptr;                              \
    else return std::make_unique<Class>(*this);                                           \
  }                                                                                       \
  const ::plat::ComponentType& Type() const override { return ::plat::TypeOf<Class>(); } \
                                                                                          \
 public:

// The one rule for registering: every component kind that data files may name is registered
// once, at the top of the .cpp that implements it: ORV_REGISTER_COMPONENT(UnitTower);
#define ORV_REGISTER_COMPONENT(Class) \
  [[maybe_unused]] static const bool orv_registered_##Class = ::plat::ComponentRegistry::Add(::plat::TypeOf<Class>())

// A handle to a component: empty once the component's object is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT
  Ref(T* p) : p_(p), id_(p ? static_cast<const Component*>(p)->objectId() : ObjId{}) {}  // NOLINT
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Ref(const Ref<U>& o) : Ref(o.get()) {}  // NOLINT
  T* get() const { return (p_ && ResolveNode(id_)) ? p_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  operator T*() const { return get(); }  // NOLINT
  ObjId objectId() const { return id_; }
  void reset() { p_ = nullptr; id_ = {}; }
  // Raw access for the field machinery (remapping on copy, resolving references on load).
  T*& rawPtr() { return p_; }
  ObjId& rawId() { return id_; }

 private:
  T* p_ = nullptr;
  ObjId id_;
};

template <class T, class U>
bool operator==(const Ref<T>& a, const Ref<U>& b) { return a.get() == b.get(); }
template <class T, class U>
bool operator==(const Ref<T>& a, const U* b) { return a.get() == b; }

// Object lifetime.
SceneObject Instantiate(SceneObject tmpl, Vec3 pos, Quat rot, SceneObject parent = {});
SceneObject Instantiate(SceneObject tmpl);
void Destroy(SceneObject obj);
void Destroy(SceneObject obj, float delaySeconds);
template <class T> T* Instantiate(const T* tmpl, Vec3 pos, Quat rot, SceneObject parent = {});

// All live components of a kind in the current scene, in creation order.
void FindComponents(const ComponentType& type, std::vector<Component*>& out, bool includeInactive);
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  std::vector<Component*> all;
  FindComponents(TypeOf<T>(), all, includeInactive);
  std::vector<T*> out;
  out.reserve(all.size());
  for (Component* c : all) out.push_back(static_cast<T*>(c));
  return out;
}
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  std::vector<Component*> all;
  FindComponents(TypeOf<T>(), all, includeInactive);
  return all.empty() ? nullptr : static_cast<T*>(all.front());
}
SceneObject FindObject(std::string_view name);  // first active scene object with this name

// ---- templates ----

template <class T>
T* SceneObject::GetComponent() const {
  ObjectNode* n = node();
  if (!n) return nullptr;
  const ComponentType& want = TypeOf<T>();
  if (n->cachedType == &want) return static_cast<T*>(n->cachedComponent);
  for (auto& c : n->components) {
    if (c->Type().IsA(want)) {
      n->cachedType = &want;
      n->cachedComponent = c.get();
      return static_cast<T*>(c.get());
    }
  }
  return nullptr;
}

template <class T, class... A>
T* SceneObject::AddComponent(A&&... args) {
  return static_cast<T*>(AddComponent(std::make_unique<T>(std::forward<A>(args)...)));
}

namespace detail {
inline void CollectNodes(ObjectNode* n, std::vector<ObjectNode*>& out, bool includeInactive) {
  if (!includeInactive && !n->activeInHierarchy && !n->isAsset) return;
  out.push_back(n);
  for (ObjectNode* c : n->children) CollectNodes(c, out, includeInactive);
}
// The components of kind `want` on `n` and below, object by object in the order CollectNodes
// lists the objects.
template <class T>
void CollectComponents(ObjectNode* n, const ComponentType& want, std::vector<T*>& out, bool includeInactive) {
  if (!includeInactive && !n->activeInHierarchy && !n->isAsset) return;
  for (auto& c : n->components)
    if (c->Type().IsA(want)) out.push_back(static_cast<T*>(c.get()));
  for (ObjectNode* c : n->children) CollectComponents(c, want, out, includeInactive);
}
}  // namespace detail

template <class T>
void SceneObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  out.clear();
  ObjectNode* n = node();
  if (!n) return;
  detail::CollectComponents(n, TypeOf<T>(), out, includeInactive);
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
  std::vector<T*> all;
  GetComponentsInChildren(all, includeInactive);
  return all.empty() ? nullptr : all.front();
}

template <class T>
T* SceneObject::GetComponentInParent() const {
  for (ObjectNode* n = node(); n; n = n->parent)
    if (T* c = SceneObject(n->id).GetComponent<T>()) return c;
  return nullptr;
}

template <class T>
T* Instantiate(const T* tmpl, Vec3 pos, Quat rot, SceneObject parent) {
  if (!tmpl) return nullptr;
  SceneObject src = tmpl->gameObject();
  ObjectNode* sn = src.node();
  if (!sn) return nullptr;
  size_t idx = 0;
  for (; idx < sn->components.size(); ++idx)
    if (sn->components[idx].get() == tmpl) break;
  SceneObject copy = Instantiate(src, pos, rot, parent);
  ObjectNode* cn = copy.node();
  if (!cn || idx >= cn->components.size()) return nullptr;
  return static_cast<T*>(cn->components[idx].get());
}

}  // namespace plat

// Scene objects and their hierarchy, components and their lifecycle, and the step lists the
// frame loop walks.
#include "platform/scene_object.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "platform/engine.h"
#include "platform/engine_internal.h"
#include "platform/fields.h"
#include "platform/log.h"
#include "platform/routine.h"
#include "platform/slot_table.h"

namespace plat {

namespace detail {
// A raw view of the slot array for code that resolves ids without calling into this module.
// NewNode republishes it through PublishSlots after every added slot, so readers don't keep an
// address or count from before the table grew.
const SlotTable<ObjectNode*>::Slot* objectSlots = nullptr;
uint32_t objectSlotCount = 0;
}  // namespace detail

namespace internal {

namespace {

struct ObjectTable {
  // Slot 0 is never used, so the index of every object id is at least 1.
  SlotTable<ObjectNode*> slots{"scene objects", 1};
  std::vector<ObjectNode*> graveyard;  // destroyed this frame, freed at its end
  // One node list per nesting depth of activation (an activation step may activate more).
  std::deque<std::vector<ObjectNode*>> scratch;
  // Index of the next free list in `scratch`, raised while ActivateMany walks its own. The lists
  // sit in a deque because appending to one leaves references to its elements valid, so an outer
  // activation keeps its list when a nested one adds another.
  int scratchDepth = 0;
  // Components with something to do every step, in the order they joined.
  HoleyList<Component> steps[3];
  // Enabled components whose first frame has not run yet.
  std::vector<std::pair<Component*, ObjId>> pendingFirstFrame;
  // Run at the start of DestroySceneObjects and kept afterwards, so each hook runs again at every
  // later reset.
  std::vector<std::function<void()>> sceneResetHooks;
};

ObjectTable& Objects() {
  static ObjectTable* t = new ObjectTable();  // never destroyed: static destructors must not free live objects
  return *t;
}

void PublishSlots() {
  detail::objectSlots = Objects().slots.data();
  detail::objectSlotCount = Objects().slots.size();
}

}  // namespace

// The engine's side of a component: creation, activation, first frame, deactivation and
// destruction, and membership of the step lists.
struct Lifecycle {
  // Takes ownership of the component but runs none of its steps; the caller follows with an
  // activation or EnableComponent. cachedType is dropped because the component list has changed.
  static Component* Attach(ObjectNode* n, std::unique_ptr<Component> c) {
    c->node_ = n;
    n->components.push_back(std::move(c));
    n->cachedType = nullptr;
    return n->components.back().get();
  }

  // ---- step lists ----
  static void JoinSteps(Component* c) {
    // A negative listSlot_ means the component is not on that list, so joining twice adds nothing.
    // List 0 is Update, 1 is FixedUpdate and 2 is LateUpdate, the same numbering that the free
    // function RunSteps uses.
    const ComponentType& t = c->Type();
    bool want[3] = {t.hasUpdate, t.hasFixedUpdate, t.hasLateUpdate};
    for (int k = 0; k < 3; ++k)
      if (want[k] && c->listSlot_[k] < 0) c->listSlot_[k] = Objects().steps[k].Add(c);
  }
  static void LeaveSteps(Component* c) {
    for (int k = 0; k < 3; ++k) {
      if (c->listSlot_[k] < 0) continue;
      Objects().steps[k].Leave(c->listSlot_[k]);
      c->listSlot_[k] = -1;
    }
  }
  // Compacting moves entries, so each component's new position is written back to listSlot_;
  // otherwise a later LeaveSteps would remove the wrong entry.
  static void CompactSteps(int k) {
    Objects().steps[k].Compact([k](Component* c, int32_t pos) { c->listSlot_[k] = pos; });
  }
  template <class Fn>
  static void RunSteps(int k, Fn fn) {
    // A component that leaves during the walk only leaves a hole, so compaction waits until no
    // walk is under way: once before it and once after.
    CompactSteps(k);
    Objects().steps[k].Walk([&](Component* c, size_t) { fn(c); });
    CompactSteps(k);
  }

  // ---- enabling ----
  static void EnableComponent(Component* c) {
    // Callers may ask without checking first: a component that is already enabled, switched off,
    // or on an inactive or destroyed node is left alone. ActivateMany depends on this when its
    // last pass meets components that the first pass already brought up.
    if (c->enableCalled_ || !c->enabled_ || !c->node_->activeInHierarchy || c->node_->destroyed) return;
    if (!c->awoken_) {
      c->awoken_ = true;
      c->Awake();
      // Awake may have disabled this component, or deactivated or destroyed its node, so the
      // conditions are tested again. awoken_ stays set, so a later enabling goes straight to
      // OnEnable.
      if (!c->enabled_ || !c->node_->activeInHierarchy || c->node_->destroyed) return;
    }
    // Set before OnEnable runs, so that a component which disables itself in there passes the
    // check in DisableComponent and gets its OnDisable.
    c->enableCalled_ = true;
    // Step lists hold only components whose first frame has run.
    if (c->started_)
      JoinSteps(c);
    else
      Objects().pendingFirstFrame.emplace_back(c, c->node_->id);
    c->OnEnable();
  }
  // Undoes EnableComponent, and does nothing if that never completed. Clearing the flag first
  // makes a nested call return at once, and listeners end only after OnDisable. started_ is kept,
  // so enabling again rejoins the step lists without another Start.
  static void DisableComponent(Component* c) {
    if (!c->enableCalled_) return;
    c->enableCalled_ = false;
    LeaveSteps(c);
    c->OnDisable();
    c->listening_.EndAll();
  }

  // ---- activation ----
  static std::vector<ObjectNode*>& Scratch() {
    ObjectTable& t = Objects();
    if (static_cast<int>(t.scratch.size()) <= t.scratchDepth) t.scratch.resize(t.scratchDepth + 1);
    auto& v = t.scratch[t.scratchDepth];
    v.clear();
    return v;
  }
  // Marks and lists nodes parent first, skipping whole branches that stay inactive. If A has a
  // child B with activeSelf false, and B has a child C, only A is listed. All flags are set before
  // any component step runs, so an Awake already sees the whole branch as active.
  static void CollectBecomingActive(ObjectNode* n, bool parentActive, std::vector<ObjectNode*>& out) {
    bool now = parentActive && n->activeSelf && !n->destroyed && !n->isAsset;
    if (!now || n->activeInHierarchy) return;  // already active: its children are settled too
    n->activeInHierarchy = true;
    out.push_back(n);
    for (size_t i = 0; i < n->children.size(); ++i) CollectBecomingActive(n->children[i], true, out);
  }
  // Brings `n` (whose parent is active or absent) and its active descendants up:
  // creation steps of all of them first, then their activation steps.
  static void ActivateFrom(ObjectNode* n) { ActivateMany(&n, 1); }
  // Three passes over the collected nodes: components that enable early are brought up completely,
  // then the rest get Awake, then OnEnable. For a parent P and child C with ordinary components
  // the order is P.Awake, C.Awake, P.OnEnable, C.OnEnable. Loops go by index and reread sizes
  // because these steps may add components.
  static void ActivateMany(ObjectNode* const* roots, size_t count) {
    auto& nodes = Scratch();
    // Raised before any component code runs, so an activation started from an Awake or OnEnable
    // takes another list instead of clearing this one.
    ++Objects().scratchDepth;
    for (size_t r = 0; r < count; ++r) {
      ObjectNode* n = roots[r];
      bool parentActive = !n->parent || n->parent->activeInHierarchy;
      CollectBecomingActive(n, parentActive, nodes);
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
      ObjectNode* o = nodes[i];
      for (size_t k = 0; k < o->components.size(); ++k) {
        Component* c = o->components[k].get();
        if (c->EnablesEarly()) EnableComponent(c);
      }
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
      ObjectNode* o = nodes[i];
      for (size_t k = 0; k < o->components.size(); ++k) {
        Component* c = o->components[k].get();
        // Checked per component because an earlier Awake may have disabled it, or deactivated or
        // destroyed its node. The pointers in the list stay usable even then, since a destroyed
        // node is freed only by FreeGraveyard.
        if (!c->awoken_ && c->enabled_ && o->activeInHierarchy && !o->destroyed) {
          c->awoken_ = true;
          c->Awake();
        }
      }
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
      ObjectNode* o = nodes[i];
      for (size_t k = 0; k < o->components.size(); ++k) EnableComponent(o->components[k].get());
    }
    --Objects().scratchDepth;
  }
  // Works parent first, and clears the flag before any OnDisable, so those steps already see the
  // node as inactive. An inactive node ends the descent because nothing below it can be active.
  static void DeactivateFrom(ObjectNode* n) {
    if (!n->activeInHierarchy) return;
    n->activeInHierarchy = false;
    CancelRoutines(n);
    for (size_t k = 0; k < n->components.size(); ++k) DisableComponent(n->components[k].get());
    for (size_t i = 0; i < n->children.size(); ++i) DeactivateFrom(n->children[i]);
  }
  static void SetActive(ObjectNode* n, bool active) {
    if (n->activeSelf == active) return;
    // The node's own flag is recorded even under an inactive parent. ActivateFrom then finds
    // nothing to bring up, and the flag takes effect when the parent is activated.
    n->activeSelf = active;
    if (active)
      ActivateFrom(n);
    else
      DeactivateFrom(n);
  }
  static void SetEnabled(Component* c, bool e) {
    if (c->enabled_ == e) return;
    c->enabled_ = e;
    if (e)
      EnableComponent(c);
    else
      DisableComponent(c);
  }

  // ---- destruction ----
  static void MarkDestroyed(ObjectNode* n) {
    // OnDestroy goes only to components that had their Awake, and runs before the node's id is
    // retired. The node then waits in the graveyard, so pointers held further up the call stack
    // stay valid for now.
    for (size_t k = 0; k < n->components.size(); ++k) {
      Component* c = n->components[k].get();
      LeaveSteps(c);
      if (c->awoken_ && !c->destroyCalled_) {
        c->destroyCalled_ = true;
        c->OnDestroy();
      }
    }
    n->destroyed = true;
    ObjectTable& t = Objects();
    t.slots.Retire(n->id.index);
    t.graveyard.push_back(n);
    for (size_t i = 0; i < n->children.size(); ++i) MarkDestroyed(n->children[i]);
  }
  static void Destroy(ObjectNode* n) {
    // An empty handle or a second request for the same node ends here, so a node enters the
    // graveyard once.
    if (!n || n->destroyed) return;
    DeactivateFrom(n);
    // DeactivateFrom returns early on inactive nodes, so this sweep covers routines on the nodes
    // it skipped, and any started from an OnDisable.
    CancelRoutinesTree(n);
    // Only the top of the destroyed branch is unlinked, so the surviving parent keeps no pointer
    // to a node about to be freed. The nodes below stay linked, because MarkDestroyed descends
    // through those links.
    if (n->parent) {
      auto& ch = n->parent->children;
      ch.erase(std::remove(ch.begin(), ch.end(), n), ch.end());
      n->parent = nullptr;
    }
    MarkDestroyed(n);
  }
  static void CancelRoutinesTree(ObjectNode* n) {
    CancelRoutines(n);
    for (ObjectNode* c : n->children) CancelRoutinesTree(c);
  }
  static void FreeGraveyard() {
    ObjectTable& t = Objects();
    // Deleting a node runs its components' destructors, which may destroy further nodes. Swapping
    // the list out lets those gather in a fresh one, and the loop continues until none are added.
    while (!t.graveyard.empty()) {
      std::vector<ObjectNode*> g;
      g.swap(t.graveyard);
      for (ObjectNode* n : g) {
        // The slots of the whole batch are cleared before the first delete, so a destructor that
        // looks up another node of the batch finds null and not freed memory.
        t.slots[n->id.index] = nullptr;
        t.slots.Free(n->id.index);
      }
      for (ObjectNode* n : g) {
        n->children.clear();
        delete n;
      }
    }
    // Step lists may still hold holes for freed components.
    for (int k = 0; k < 3; ++k) CompactSteps(k);
  }

  // Start may enable more components, which are appended and get their first frame in this same
  // pass. Hence the index loop, and the copy of each entry: the vector may reallocate during the
  // call.
  static void RunFirstFrames() {
    auto& pending = Objects().pendingFirstFrame;
    for (size_t i = 0; i < pending.size(); ++i) {
      auto [c, id] = pending[i];
      // The id is tested first because c may point to freed memory once its node is gone. started_
      // filters duplicates: a component enabled, disabled and enabled again before its first frame
      // is queued twice. One that is off now is dropped here and queued again when next enabled.
      if (!ResolveNode(id) || c->started_ || !c->isActiveAndEnabled()) continue;
      c->started_ = true;
      c->Start();
      // Start may have disabled the component or destroyed its node, so it joins the step lists
      // only if still enabled. If it was switched off and on again it has already joined, and
      // JoinSteps does nothing.
      if (c->enableCalled_ && ResolveNode(id)) JoinSteps(c);
    }
    pending.clear();
  }
};

// ---- object table ----

ObjectNode* NewNode(std::string_view name, bool isAsset) {
  ObjectTable& t = Objects();
  uint32_t index = t.slots.Add();
  PublishSlots();
  auto* n = new ObjectNode();
  n->id = ObjId{index, t.slots.generation(index)};
  n->name = std::string(name);
  n->isAsset = isAsset;
  t.slots[index] = n;
  return n;
}

Component* AttachComponent(ObjectNode* n, std::unique_ptr<Component> c) { return Lifecycle::Attach(n, std::move(c)); }

void Activate(ObjectNode* root) { Lifecycle::ActivateFrom(root); }
void ActivateAll(const std::vector<ObjectNode*>& roots) { Lifecycle::ActivateMany(roots.data(), roots.size()); }
void DestroyNode(ObjectNode* n) { Lifecycle::Destroy(n); }
void FreeGraveyard() { Lifecycle::FreeGraveyard(); }
void RunFirstFrames() { Lifecycle::RunFirstFrames(); }
void DropPendingFirstFrames() { Objects().pendingFirstFrame.clear(); }

void RunSteps(Step step) {
  switch (step) {
    case Step::Update: return Lifecycle::RunSteps(0, [](Component* c) { c->Update(); });
    case Step::FixedUpdate: return Lifecycle::RunSteps(1, [](Component* c) { c->FixedUpdate(); });
    case Step::LateUpdate: return Lifecycle::RunSteps(2, [](Component* c) { c->LateUpdate(); });
  }
}

// Visits nodes in slot order, which is not hierarchy order, and includes assets and inactive
// nodes. The size is reread, so nodes that `fn` creates in later slots are visited too.
void ForEachNode(const std::function<void(ObjectNode*)>& fn) {
  ObjectTable& t = Objects();
  for (uint32_t i = 1; i < t.slots.size(); ++i) {
    ObjectNode* n = t.slots[i];
    if (n && !n->destroyed) fn(n);
  }
}

size_t LiveNodeCount() { return Objects().slots.LiveCount(); }

void DestroySceneObjects() {
  RunSceneResetHooks();
  ObjectTable& t = Objects();
  for (uint32_t i = 1; i < t.slots.size(); ++i) {
    ObjectNode* n = t.slots[i];
    // Only roots are picked, since Destroy takes everything below them. Assets survive a scene
    // reset and go through DestroyAssets.
    if (n && !n->destroyed && !n->isAsset && !n->parent) Lifecycle::Destroy(n);
  }
  t.pendingFirstFrame.clear();
  Lifecycle::FreeGraveyard();
}

void DestroyAssets() {
  ObjectTable& t = Objects();
  for (uint32_t i = 1; i < t.slots.size(); ++i) {
    ObjectNode* n = t.slots[i];
    if (n && !n->destroyed && n->isAsset && !n->parent) Lifecycle::Destroy(n);
  }
  Lifecycle::FreeGraveyard();
}

void AddSceneResetHook(std::function<void()> hook) { Objects().sceneResetHooks.push_back(std::move(hook)); }
void RunSceneResetHooks() {
  for (auto& h : Objects().sceneResetHooks) h();
}

// Returns null for a node outside the copied tree, and for null itself because the table holds no
// null source. ComponentRef relies on this before it reads `from`.
ObjectNode* RemapTable::Map(ObjectNode* from) const {
  for (auto& [a, b] : nodes)
    if (a == from) return b;
  return nullptr;
}

namespace {
// Redirects references within a copied tree to the copy and leaves the others alone. If A with
// child B is copied to A' and B', a field of A' that named B now names B', while one that named an
// outside object Z still names Z.
class RemapVisitor final : public NullFieldVisitor {
 public:
  explicit RemapVisitor(const RemapTable& t) : t_(t) {}
  void Object(const char*, ObjId& id) override {
    if (ObjectNode* to = t_.Map(ResolveNode(id))) id = to->id;
  }
  void ComponentRef(const char*, Component*& ptr, ObjId& id, const ComponentType&) override {
    ObjectNode* from = ResolveNode(id);
    ObjectNode* to = t_.Map(from);
    if (!to || !ptr) return;
    // The counterpart is found by position: the component at index k of the source maps to index k
    // of the copy. This requires both lists to have the same order. A pointer not found on the
    // source node is left unchanged.
    for (size_t k = 0; k < from->components.size() && k < to->components.size(); ++k) {
      if (from->components[k].get() == ptr) {
        ptr = to->components[k].get();
        id = to->id;
        return;
      }
    }
  }

 private:
  const RemapTable& t_;
};

// Copies a node and its subtree, recording each pair in the table. Children are linked directly,
// without SetParent, so no component step runs. The caller activates the finished copy.
ObjectNode* CopyNodes(ObjectNode* src, bool asAsset, RemapTable& table) {
  ObjectNode* dst = NewNode(src->name, asAsset);
  table.nodes.emplace_back(src, dst);
  dst->tag = src->tag;
  dst->layer = src->layer;
  dst->activeSelf = src->activeSelf;
  dst->localPosition = src->localPosition;
  dst->localRotation = src->localRotation;
  dst->localScale = src->localScale;
  for (auto& c : src->components) {
    std::unique_ptr<Component> copy = c->Clone();
    if (copy) AttachComponent(dst, std::move(copy));
  }
  for (ObjectNode* ch : src->children) {
    ObjectNode* cc = CopyNodes(ch, asAsset, table);
    cc->parent = dst;
    dst->children.push_back(cc);
  }
  return dst;
}
}  // namespace

void RemapReferences(Component& c, const RemapTable& table) {
  RemapVisitor v(table);
  c.DescribeFields(v);
}

ObjectNode* CopyHierarchy(ObjectNode* src, bool asAsset) {
  RemapTable table;
  ObjectNode* root = CopyNodes(src, asAsset, table);
  // A second pass, because a field may refer to a node that is copied later than the component
  // holding it. Only once the table is complete can every internal reference be found.
  for (auto& [from, to] : table.nodes)
    for (auto& c : to->components) RemapReferences(*c, table);
  return root;
}


}  // namespace internal

std::string LogContextName(ObjId id) {
  ObjectNode* n = ResolveNode(id);
  return n ? n->name : std::string("destroyed object");
}

// ---- transforms ----

void ObjectNode::MarkDirty() {
  // Nodes with colliders are queued for physics once, until physicsQueued is cleared. The descent
  // runs even if this node was already dirty, but it stops at dirty children, whose own branches
  // were marked along with them.
  if (!worldDirty) {
    worldDirty = true;
    if (colliderCount > 0 && !physicsQueued) {
      physicsQueued = true;
      internal::QueuePhysicsSync(this);
    }
  }
  for (ObjectNode* c : children)
    if (!c->worldDirty) c->MarkDirty();
}

void ObjectNode::UpdateWorld() {
  if (parent) {
    const Vec3& pp = parent->WorldPosition();
    const Quat& pr = parent->WorldRotation();
    const Vec3& ps = parent->WorldScale();
    // The local offset is scaled, then rotated, then moved. With an unrotated parent at (10,0,0)
    // of scale 2, a local position of (1,0,0) becomes (2,0,0) and then (12,0,0).
    worldPosition_ = pp + pr * Vec3::Scale(ps, localPosition);
    worldRotation_ = pr * localRotation;
    // Scales are multiplied axis by axis, so the skew of a rotated child under an unevenly scaled
    // parent is not represented.
    worldScale_ = Vec3::Scale(ps, localScale);
  } else {
    worldPosition_ = localPosition;
    worldRotation_ = localRotation;
    worldScale_ = localScale;
  }
  worldDirty = false;
}

// ---- SceneObject ----

namespace {
const std::string kEmpty;
const std::string kUntagged = "Untagged";
}  // namespace

SceneObject SceneObject::Of(const Component* c) { return c ? c->gameObject() : SceneObject(); }

SceneObject SceneObject::Create(std::string_view name, SceneObject parent) {
  ObjectNode* n = internal::NewNode(name, false);
  SceneObject obj(n->id);
  if (parent) obj.SetParent(parent, false);
  internal::Activate(n);
  return obj;
}

std::string_view SceneObject::name() const {
  ObjectNode* n = node();
  return n ? std::string_view(n->name) : std::string_view();
}
void SceneObject::SetName(std::string_view nm) {
  if (ObjectNode* n = node()) n->name = std::string(nm);
}
const std::string& SceneObject::tag() const {
  ObjectNode* n = node();
  // The result is a reference, so an empty handle needs a string that outlives the call.
  return n ? n->tag : kUntagged;
}
void SceneObject::SetTag(std::string_view t) {
  if (ObjectNode* n = node()) n->tag = std::string(t);
}
int SceneObject::layer() const {
  ObjectNode* n = node();
  return n ? n->layer : 0;
}
void SceneObject::SetLayer(int l) {
  ObjectNode* n = node();
  // Layers run from 0 to 31; a value outside that range is ignored, not clamped. An unchanged
  // layer returns early and spares physics the notice.
  if (!n || l < 0 || l > 31 || n->layer == l) return;
  n->layer = l;
  if (n->colliderCount) internal::PhysicsLayerChanged(n);
}
void SceneObject::SetLayerRecursively(int l) {
  SetLayer(l);
  for (int i = 0; i < childCount(); ++i) GetChild(i).SetLayerRecursively(l);
}
bool SceneObject::activeSelf() const {
  ObjectNode* n = node();
  return n && n->activeSelf;
}
bool SceneObject::activeInHierarchy() const {
  ObjectNode* n = node();
  return n && n->activeInHierarchy;
}
void SceneObject::SetActive(bool active) {
  if (ObjectNode* n = node()) internal::Lifecycle::SetActive(n, active);
}
bool SceneObject::IsAsset() const {
  ObjectNode* n = node();
  return n && n->isAsset;
}

Vec3 SceneObject::position() const {
  ObjectNode* n = node();
  return n ? n->WorldPosition() : Vec3{};
}
void SceneObject::SetPosition(Vec3 p) {
  ObjectNode* n = node();
  if (!n) return;
  // The stored position is relative to the parent, so the world point is converted back. Under an
  // unrotated parent at (10,0,0) of scale 2, world (12,0,0) is stored as (1,0,0).
  n->localPosition = n->parent ? SceneObject(n->parent->id).InverseTransformPoint(p) : p;
  n->MarkDirty();
}
Quat SceneObject::rotation() const {
  ObjectNode* n = node();
  return n ? n->WorldRotation() : Quat{};
}
void SceneObject::SetRotation(Quat q) {
  ObjectNode* n = node();
  if (!n) return;
  // Normalizing keeps rounding errors from building up over repeated conversions.
  n->localRotation = n->parent ? (n->parent->WorldRotation().Inverse() * q).Normalized() : q;
  n->MarkDirty();
}
Vec3 SceneObject::localPosition() const {
  ObjectNode* n = node();
  return n ? n->localPosition : Vec3{};
}
void SceneObject::SetLocalPosition(Vec3 p) {
  if (ObjectNode* n = node()) {
    n->localPosition = p;
    n->MarkDirty();
  }
}
Quat SceneObject::localRotation() const {
  ObjectNode* n = node();
  return n ? n->localRotation : Quat{};
}
void SceneObject::SetLocalRotation(Quat q) {
  if (ObjectNode* n = node()) {
    n->localRotation = q;
    n->MarkDirty();
  }
}
Vec3 SceneObject::localScale() const {
  ObjectNode* n = node();
  return n ? n->localScale : Vec3::One();
}
void SceneObject::SetLocalScale(Vec3 s) {
  if (ObjectNode* n = node()) {
    n->localScale = s;
    n->MarkDirty();
  }
}
Vec3 SceneObject::lossyScale() const {
  ObjectNode* n = node();
  return n ? n->WorldScale() : Vec3::One();
}
void SceneObject::SetPositionAndRotation(Vec3 p, Quat q) {
  SetPosition(p);
  SetRotation(q);
}
void SceneObject::Rotate(Vec3 axis, float degrees, bool worldSpace) {
  ObjectNode* n = node();
  if (!n) return;
  Quat r = Quat::AngleAxis(degrees, axis);
  // Multiplying on the left turns about a world axis; multiplying on the right turns about the
  // object's own axis.
  if (worldSpace)
    SetRotation((r * rotation()).Normalized());
  else
    SetLocalRotation((n->localRotation * r).Normalized());
}
void SceneObject::LookAt(Vec3 p, Vec3 up) {
  Vec3 d = p - position();
  // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it was.
  if (d.SqrMagnitude() < 1e-12f) return;
  SetRotation(Quat::LookRotation(d, up));
}
Vec3 SceneObject::TransformPoint(Vec3 local) const {
  ObjectNode* n = node();
  if (!n) return local;
  if (local.x == 0 && local.y == 0 && local.z == 0) return n->WorldPosition();
  return n->WorldPosition() + n->WorldRotation() * Vec3::Scale(n->WorldScale(), local);
}
Vec3 SceneObject::InverseTransformPoint(Vec3 world) const {
  ObjectNode* n = node();
  if (!n) return world;
  // Undoes TransformPoint in reverse order: move, rotate, then scale.
  Vec3 d = n->WorldRotation().Inverse() * (world - n->WorldPosition());
  Vec3 s = n->WorldScale();
  // An axis scaled to zero has lost its coordinate, so it yields 0 where a division would give
  // infinity. With scale (2,0,1), an offset d of (4,3,5) gives (2,0,5).
  auto inv = [](float v) { return std::fabs(v) < 1e-12f ? 0.0f : 1.0f / v; };
  return {d.x * inv(s.x), d.y * inv(s.y), d.z * inv(s.z)};
}

SceneObject SceneObject::parent() const {
  ObjectNode* n = node();
  return (n && n->parent) ? SceneObject(n->parent->id) : SceneObject();
}
void SceneObject::SetParent(SceneObject parentObj, bool worldPositionStays) {
  ObjectNode* n = node();
  if (!n) return;
  // An empty handle gives null here, which makes the object a root.
  ObjectNode* p = parentObj.node();
  if (p == n->parent) return;
  for (ObjectNode* a = p; a; a = a->parent)
    if (a == n) return;  // would make a cycle
  // Read before relinking, because afterwards the world pose would be computed from the new
  // parent.
  Vec3 wp = n->WorldPosition();
  Quat wr = n->WorldRotation();
  if (n->parent) {
    auto& ch = n->parent->children;
    ch.erase(std::remove(ch.begin(), ch.end(), n), ch.end());
  }
  n->parent = p;
  if (p) p->children.push_back(n);
  if (worldPositionStays) {
    // Only position and rotation are preserved. localScale is kept as it is, so the world scale
    // can change with the new parent.
    n->localPosition = p ? SceneObject(p->id).InverseTransformPoint(wp) : wp;
    n->localRotation = p ? (p->WorldRotation().Inverse() * wr).Normalized() : wr;
  }
  n->worldDirty = false;  // force MarkDirty to propagate
  n->MarkDirty();
  if (n->isAsset) return;
  // Moving between active and inactive parents changes the effective state, so the branch is
  // brought up or down to match. Assets returned earlier and are never activated.
  bool shouldBeActive = n->activeSelf && (!p || p->activeInHierarchy);
  if (shouldBeActive && !n->activeInHierarchy)
    internal::Lifecycle::ActivateFrom(n);
  else if (!shouldBeActive && n->activeInHierarchy)
    internal::Lifecycle::DeactivateFrom(n);
}
int SceneObject::childCount() const {
  ObjectNode* n = node();
  return n ? static_cast<int>(n->children.size()) : 0;
}
SceneObject SceneObject::GetChild(int i) const {
  ObjectNode* n = node();
  if (!n || i < 0 || i >= static_cast<int>(n->children.size())) return {};
  return SceneObject(n->children[i]->id);
}
// Follows names separated by '/' through direct children, taking the first match at each level.
// For "A/B", the first round looks for "A" and leaves "B"; the second finds no slash and uses all
// that is left. An empty path returns this object, and inactive children are found too.
SceneObject SceneObject::Find(std::string_view path) const {
  ObjectNode* n = node();
  while (n && !path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    ObjectNode* next = nullptr;
    for (ObjectNode* c : n->children)
      if (c->name == part) {
        next = c;
        break;
      }
    n = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return n ? SceneObject(n->id) : SceneObject();
}
SceneObject SceneObject::root() const {
  ObjectNode* n = node();
  if (!n) return {};
  while (n->parent) n = n->parent;
  return SceneObject(n->id);
}
// An object counts as a child of itself. An empty ancestor gives false, as the loop never compares
// a null node.
bool SceneObject::IsChildOf(SceneObject ancestor) const {
  ObjectNode* a = ancestor.node();
  for (ObjectNode* n = node(); n; n = n->parent)
    if (n == a) return true;
  return false;
}

Component* SceneObject::AddComponent(std::unique_ptr<Component> c) {
  ObjectNode* n = node();
  if (!n || !c) return nullptr;
  Component* added = internal::AttachComponent(n, std::move(c));
  // On an active object Awake and OnEnable run before this returns, while Start waits for
  // RunFirstFrames. On an inactive one everything waits for activation.
  if (n->activeInHierarchy) internal::Lifecycle::EnableComponent(added);
  return added;
}
Component* SceneObject::GetComponent(const ComponentType& type) const {
  ObjectNode* n = node();
  if (!n) return nullptr;
  for (auto& c : n->components)
    if (c->Type().IsA(type)) return c.get();
  return nullptr;
}
const std::vector<std::unique_ptr<Component>>* SceneObject::Components() const {
  ObjectNode* n = node();
  return n ? &n->components : nullptr;
}

// ---- component ----

void Component::SetEnabled(bool e) { internal::Lifecycle::SetEnabled(this, e); }
RoutineId Component::StartRoutine(Routine&& r) { return internal::StartRoutine(this, std::move(r)); }
void Component::StopRoutine(RoutineId id) { internal::StopRoutine(this, id); }
void Component::StopAllRoutines() {
  // Routines belong to the scene object, so this also ends those started by other components on
  // it.
  if (node_) internal::CancelRoutines(node_);
}

// ---- registry ----

namespace {
// Created on first use, so types can register during static initialization, whatever the order of
// the source files.
std::vector<const ComponentType*>& Registry() {
  static auto* r = new std::vector<const ComponentType*>();
  return *r;
}
}  // namespace

bool ComponentRegistry::Add(const ComponentType& type) {
  // Duplicates are recognized by address, not by name. Find returns the type registered first
  // under a name.
  for (auto* t : Registry())
    if (t == &type) return true;
  Registry().push_back(&type);
  return true;
}
const ComponentType* ComponentRegistry::Find(std::string_view name) {
  for (auto* t : Registry())
    if (name == t->name) return t;
  return nullptr;
}
std::vector<const ComponentType*> ComponentRegistry::All() { return Registry(); }

// ---- object lifetime ----

SceneObject Instantiate(SceneObject tmpl, Vec3 pos, Quat rot, SceneObject parent) {
  ObjectNode* src = tmpl.node();
  if (!src) {
    Log::Warning("Instantiate: the template is empty");
    return {};
  }
  ObjectNode* root = internal::CopyHierarchy(src, false);
  SceneObject obj(root->id);
  if (parent) {
    // Linked directly because SetParent could activate the copy at once. This way its pose is set
    // before any Awake runs.
    root->parent = parent.node();
    root->parent->children.push_back(root);
  }
  // The pose is in world space, so it is applied after linking, when the parent can be used for
  // the conversion.
  obj.SetPosition(pos);
  obj.SetRotation(rot);
  internal::Activate(root);
  return obj;
}

SceneObject Instantiate(SceneObject tmpl) {
  ObjectNode* src = tmpl.node();
  if (!src) return Instantiate(tmpl, {}, {});
  // The template's local pose is passed on as a world pose. A template at local (1,0,0) under a
  // parent at (10,0,0) gives a copy at world (1,0,0).
  return Instantiate(tmpl, src->localPosition, src->localRotation);
}

void Destroy(SceneObject obj) { internal::DestroyNode(obj.node()); }

namespace {
// Delayed destruction runs as a routine on a small helper object.
class DelayedDestroyer final : public Component {
  ORV_COMPONENT(DelayedDestroyer, Component)
  Routine Run(SceneObject target, float delay) {
    // Counts game time, so the delay does not advance while the time scale is 0.
    co_await Seconds(delay);
    Destroy(target);
    // Comes last because destroying the helper also ends this routine.
    Destroy(gameObject());
  }
};
}  // namespace

void Destroy(SceneObject obj, float delaySeconds) {
  if (delaySeconds <= 0) return Destroy(obj);
  if (!obj) return;
  // The countdown lives on its own object, so deactivating the target does not cancel it.
  SceneObject helper = SceneObject::Create("DelayedDestroy");
  auto* d = helper.AddComponent<DelayedDestroyer>();
  d->StartRoutine(d->Run(obj, delaySeconds));
}

void FindComponents(const ComponentType& type, std::vector<Component*>& out, bool includeInactive) {
  // Previous contents are discarded. Results follow slot order, and an object with several
  // matching components contributes each of them.
  out.clear();
  // The walk of ForEachNode, written out: bots and cameras look objects up often.
  internal::ObjectTable& t = internal::Objects();
  for (uint32_t i = 1; i < t.slots.size(); ++i) {
    ObjectNode* n = t.slots[i];
    if (!n || n->destroyed || n->isAsset) continue;
    if (!includeInactive && !n->activeInHierarchy) continue;
    for (auto& c : n->components)
      if (c->Type().IsA(type)) out.push_back(c.get());
  }
}

SceneObject FindObject(std::string_view name) {
  SceneObject found;
  internal::ForEachNode([&](ObjectNode* n) {
    // Takes the first match in slot order and ignores the rest of the walk. Inactive objects and
    // assets are not found.
    if (!found && !n->isAsset && n->activeInHierarchy && n->name == name) found = SceneObject(n->id);
  });
  return found;
}

}  // namespace plat

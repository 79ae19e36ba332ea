/*
 * Ties collider components to the physics world. Enabling a collider registers a shape and
 * disabling removes it, while moved objects are queued by id and brought up to date in batches;
 * Physics::World empties that queue first, so queries made through it see current positions. Each
 * shape carries its collider's address as a user value, by which hits, overlaps and trigger events
 * find the component again. Step runs from the fixed-step hook and turns contact changes into
 * enter and exit calls. A load check refuses levels whose shapes the world could not hold.
 */
#include "platform/colliders.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "platform/engine.h"
#include "platform/engine_internal.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/scratch.h"

namespace plat {

ORV_REGISTER_COMPONENT(SphereCollider);
ORV_REGISTER_COMPONENT(BoxCollider);
ORV_REGISTER_COMPONENT(TerrainCollider);

namespace {
bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Size(Vec3 v) { return Finite(v) && v.x >= 0 && v.y >= 0 && v.z >= 0; }
Vec3 AbsOf(Vec3 s) { return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}; }

// A collider the physics cannot hold (an endless or negative size, a place beyond the numbers)
// would leave a hole in the level, and a terrain without its heights no ground at all: the
// file is refused instead.
void CheckColliders(const std::vector<SceneObject>& objects, bool, LoadCheckReport& report) {
  auto bad = [&](const SceneObject& o, const char* what, Vec3 at, Vec3 size) {
    report.Add(o, "components",
               fmt::format("the {} collider is {} x {} x {} in the world at ({}, {}, {}); it needs a finite size of at "
                           "least 0 at a finite place",
                           what, size.x, size.y, size.z, at.x, at.y, at.z));
  };
  for (const SceneObject& o : objects) {
    if (BoxCollider* b = o.GetComponent<BoxCollider>()) {
      // Measured as Register does it: a mirrored object with scale -2 and size 1 counts as 2 and
      // passes, while a negative size stays negative and is refused.
      Vec3 size = Vec3::Scale(AbsOf(o.lossyScale()), b->size), at = o.TransformPoint(b->center);
      if (!Size(size) || !Finite(at)) bad(o, "box", at, size);
    }
    if (SphereCollider* s = o.GetComponent<SphereCollider>()) {
      // The diameter is reported, so the message reads like that of a box; a negative radius gives
      // a negative size and fails.
      float d = 2 * s->WorldRadius();
      Vec3 at = o.TransformPoint(s->center);
      if (!Size({d, d, d}) || !Finite(at)) bad(o, "sphere", at, {d, d, d});
    }
    if (TerrainCollider* t = o.GetComponent<TerrainCollider>()) {
      // The count is tested first, so the height field test runs only on a grid whose heights are
      // all present.
      if (!t->SamplesMatch())
        report.Add(o, "components",
                   fmt::format("a terrain of {} x {} samples (at least 2 x 2) needs as many heights; it has {}",
                               t->samplesX, t->samplesZ, t->heights.size()));
      else if (std::string why = PhysicsWorld::HeightFieldProblem(o.TransformPoint(Vec3{}) + t->center, t->samplesX,
                                                                  t->samplesZ, t->cellSizeX, t->cellSizeZ, t->heights);
               !why.empty())
        report.Add(o, "components", fmt::format("the terrain collider cannot be part of the ground: {}", why));
    }
  }
}
// The variable exists for its initialiser, which registers the check at program start.
[[maybe_unused]] const bool g_colliderCheck = Resources::AddLoadCheck(CheckColliders);
}  // namespace

namespace {
// The users, hits and events vectors are scratch buffers that keep their capacity between calls.
// The world sits behind a pointer so that a reset can swap in a new one.
struct PhysicsState {
  std::unique_ptr<PhysicsWorld> world = std::make_unique<PhysicsWorld>();
  std::vector<ObjId> dirty;  // ids, not nodes: a queued object may be destroyed before the next query
  std::vector<uint64_t> users;
  std::vector<RayHit> hits;
  std::vector<TriggerEvent> events;
};
PhysicsState& ThePhysics() {
  // First use also installs the fixed-step hook. The state is not deleted, so colliders that go
  // away late in shutdown still find it.
  static PhysicsState* p = [] {
    auto* s = new PhysicsState();
    Engine::SetFixedStepHook([] { Physics::Step(); });
    return s;
  }();
  return *p;
}
// A new run starts with an empty world: default grid, no ignored layer pairs, no contacts.
ORV_ON_ENGINE_RESET("physics", [] {
  PhysicsState& p = ThePhysics();
  p.dirty.clear();
  p.world = std::make_unique<PhysicsWorld>();
});

// The result may be used only while the collider exists, since the number is its plain address.
Collider* ColliderOf(uint64_t user) { return reinterpret_cast<Collider*>(static_cast<uintptr_t>(user)); }
uint64_t UserOf(Collider* c) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(c)); }
float MaxAbs(Vec3 s) { return std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}); }
Vec3 Abs(Vec3 s) { return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}; }

bool ToHit(const RayHit& h, RaycastHit& out) {
  // Checked before the user value becomes a pointer, because a collider that has left the world
  // may be gone from memory. `out` stays untouched then.
  if (!ThePhysics().world->Valid(h.collider)) return false;
  out.collider = ColliderOf(h.user);
  out.point = h.point;
  out.normal = h.normal;
  out.distance = h.distance;
  return true;
}
}  // namespace

namespace internal {
// Objects moved a moment ago are still in the cache: bringing their colliders up to date in
// small batches as play moves them costs far less than one pass over all of them before the
// next query, by when a big wave has pushed them out. (The batch is synced before `n` joins
// it: `n` is being changed right now.)
void QueuePhysicsSync(ObjectNode* n) {
  constexpr size_t kSyncBatch = 32;
  PhysicsState& p = ThePhysics();
  if (p.dirty.size() >= kSyncBatch) Physics::Sync();
  // Sync passes over an object whose physicsQueued flag is not set, and this function does not set
  // it, so that is left to the caller.
  p.dirty.push_back(n->id);
}
// Layers go straight to the world, because SyncShape does not carry them. A collider without an id
// is skipped and brings its layer along when it registers.
void PhysicsLayerChanged(ObjectNode* n) {
  for (auto& c : n->components)
    if (c->Type().IsA(TypeOf<Collider>())) {
      auto* col = static_cast<Collider*>(c.get());
      if (col->id()) ThePhysics().world->SetLayer(col->id(), n->layer);
    }
}
}  // namespace internal

void Collider::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(isTrigger);
  ORV_FIELD(center);
}

namespace {
// Keeps ObjectNode::soleCollider in step with the object's registered colliders.
void NoteColliders(ObjectNode* n) {
  // With exactly one registered collider, Sync can go straight to it; with none or several, the
  // null sends it through the component list. The id test matters when an object has two colliders
  // and only one is enabled.
  n->soleCollider = nullptr;
  if (n->colliderCount != 1) return;
  for (auto& c : n->components)
    if (c->Type().IsA(TypeOf<Collider>()) && static_cast<Collider*>(c.get())->id()) {
      n->soleCollider = static_cast<Collider*>(c.get());
      return;
    }
}
}  // namespace

void Collider::OnEnable() {
  // A second registration would overwrite the id and leave the first shape in the world with
  // nothing to remove it by.
  if (id_) return;
  id_ = Register();
  // Register may refuse, as for a terrain with the wrong number of heights. The collider is then
  // not counted, and OnDisable returns early for it too, so the count stays balanced.
  if (!id_) return;
  node()->colliderCount++;
  NoteColliders(node());
}

void Collider::OnDisable() {
  if (!id_) return;
  ThePhysics().world->Remove(id_);
  // Cleared before NoteColliders runs, which would otherwise still take this collider for a
  // registered one.
  id_ = {};
  if (node()->colliderCount > 0) node()->colliderCount--;
  NoteColliders(node());
}

void Collider::SetTrigger(bool trigger) {
  isTrigger = trigger;
  // The shape is changed in place and keeps its id; without one, Register passes the flag on
  // later.
  if (id_) ThePhysics().world->SetTrigger(id_, trigger);
}

void SphereCollider::DescribeFields(FieldVisitor& v) {
  Collider::DescribeFields(v);
  ORV_FIELD_MIN(radius, 0);
}
// A sphere cannot stretch, so the largest axis decides: radius 0.5 at scale (1, -3, 2) gives 1.5.
float SphereCollider::WorldRadius() const { return radius * MaxAbs(gameObject().lossyScale()); }
ColliderId SphereCollider::Register() {
  SceneObject o = gameObject();
  return ThePhysics().world->AddSphere(UserOf(this), o.layer(), o.TransformPoint(center), WorldRadius(), isTrigger);
}
void SphereCollider::SyncShape() {
  if (!id_) return;
  ObjectNode* n = node();
  // A centre at the origin needs only the object's position, which saves the full transform for
  // the common moving sphere.
  const Vec3 c = (center.x == 0 && center.y == 0 && center.z == 0) ? n->WorldPosition() : gameObject().TransformPoint(center);
  const Vec3 scale = n->WorldScale();
  // The world radius changes only with the radius or the scale, far less often than the object moves.
  if (std::memcmp(&scale, &syncedScale_, sizeof scale) != 0 || std::memcmp(&radius, &syncedRadius_, sizeof radius) != 0) {
    // The test above compares bits, so a NaN that stays the same does not force a new calculation
    // each time, and a change from 0 to -0 merely costs one.
    syncedScale_ = scale;
    syncedRadius_ = radius;
    worldRadius_ = radius * MaxAbs(scale);
  }
  ThePhysics().world->SetSphere(id_, c, worldRadius_);
}
void SphereCollider::SetRadius(float r) {
  radius = r;
  // Pushes the new radius to the world at once; writing the field alone would take effect only at
  // the next sync of this object.
  SyncShape();
}

void BoxCollider::DescribeFields(FieldVisitor& v) {
  Collider::DescribeFields(v);
  ORV_FIELD(size);
}
ColliderId BoxCollider::Register() {
  SceneObject o = gameObject();
  // The world takes half extents: size (2, 1, 4) at scale (1, 2, 1) gives (1, 1, 2). The absolute
  // scale keeps them from turning negative on a mirrored object.
  Vec3 half = Vec3::Scale(Abs(o.lossyScale()), size) * 0.5f;
  return ThePhysics().world->AddBox(UserOf(this), o.layer(), o.TransformPoint(center), o.rotation(), half, isTrigger);
}
void BoxCollider::SyncShape() {
  if (!id_) return;
  SceneObject o = gameObject();
  Vec3 half = Vec3::Scale(Abs(o.lossyScale()), size) * 0.5f;
  ThePhysics().world->SetBox(id_, o.TransformPoint(center), o.rotation(), half);
}

void TerrainCollider::DescribeFields(FieldVisitor& v) {
  Collider::DescribeFields(v);
  ORV_FIELD(samplesX);
  ORV_FIELD(samplesZ);
  ORV_FIELD(cellSizeX);
  ORV_FIELD(cellSizeZ);
  ORV_FIELD(heights);
}
// At least 2 x 2 samples, one height each (counted wide: data may give any sample counts).
bool TerrainCollider::SamplesMatch() const {
  return samplesX >= 2 && samplesZ >= 2 &&
         static_cast<long long>(heights.size()) == static_cast<long long>(samplesX) * samplesZ;
}
ColliderId TerrainCollider::Register() {
  SceneObject o = gameObject();
  if (!SamplesMatch()) {
    Log::Warning("TerrainCollider: needs samplesX * samplesZ heights (at least 2 x 2)", o);
    return {};
  }
  // Only the position and centre place a terrain. The object's rotation and scale are not passed
  // on, and SampleHeight leaves them out as well.
  return ThePhysics().world->AddHeightField(UserOf(this), o.layer(), o.position() + center, samplesX, samplesZ, cellSizeX,
                                  cellSizeZ, heights);
}
void TerrainCollider::SyncShape() {
  // Moves the origin only. Changed heights or cell sizes reach the world when the collider
  // registers again.
  if (id_) ThePhysics().world->SetHeightFieldOrigin(id_, gameObject().position() + center);
}
float TerrainCollider::SampleHeight(Vec3 world, float fallback) const {
  Vec3 origin = gameObject().position() + center;
  float fx = (world.x - origin.x) / cellSizeX, fz = (world.z - origin.z) / cellSizeZ;
  if (!SamplesMatch()) return fallback;
  if (fx < 0 || fz < 0 || fx > samplesX - 1 || fz > samplesZ - 1) return fallback;
  // On the far edge of 5 samples fx is 4; the cell is held at 3 with u = 1, so the lookup of ix +
  // 1 stays inside the heights.
  int ix = std::min(static_cast<int>(fx), samplesX - 2), iz = std::min(static_cast<int>(fz), samplesZ - 2);
  float u = fx - ix, w = fz - iz;
  // Heights are stored row by row, with x running fastest.
  auto H = [&](int x, int z) { return heights[z * samplesX + x]; };
  // With h00 = 0, h10 = 2, h11 = 4, u = 0.75 and w = 0.25, the first triangle gives 0 + 1.5 + 0.5
  // = 2. Both formulas agree where u equals w, so the surface has no step along the diagonal.
  float h00 = H(ix, iz), h10 = H(ix + 1, iz), h01 = H(ix, iz + 1), h11 = H(ix + 1, iz + 1);
  // Two triangles per cell, split along the (0,0)-(1,1) diagonal.
  float h = (u >= w) ? h00 + (h10 - h00) * u + (h11 - h10) * w : h00 + (h11 - h01) * u + (h01 - h00) * w;
  return origin.y + h;
}

PhysicsWorld& Physics::World() {
  // Callers should not keep the returned reference, since an engine reset replaces the world.
  Sync();
  return *ThePhysics().world;
}

void Physics::Sync() {
  PhysicsState& p = ThePhysics();
  // Walked by index with the size read anew each round, so the loop holds even if the queue grows
  // meanwhile.
  for (size_t i = 0; i < p.dirty.size(); ++i) {
    ObjectNode* n = ResolveNode(p.dirty[i]);
    // A destroyed object resolves to null, and a cleared flag means an earlier entry already
    // brought this object up to date.
    if (!n || !n->physicsQueued) continue;
    n->physicsQueued = false;
    if (n->soleCollider) {
      n->soleCollider->SyncShape();
      continue;
    }
    for (auto& c : n->components)
      if (c->Type().IsA(TypeOf<Collider>())) static_cast<Collider*>(c.get())->SyncShape();
  }
  p.dirty.clear();
}

// `hit` is written only when the result is true.
bool Physics::Raycast(Vec3 origin, Vec3 dir, RaycastHit& hit, float maxDistance, LayerSet mask) {
  RayHit h;
  if (!World().Raycast(origin, dir, maxDistance, mask, &h, true)) return false;
  return ToHit(h, hit);
}
bool Physics::Raycast(Vec3 origin, Vec3 dir, float maxDistance, LayerSet mask) {
  return World().Raycast(origin, dir, maxDistance, mask, nullptr, true);
}
void Physics::RaycastAll(Vec3 origin, Vec3 dir, std::vector<RaycastHit>& out, float maxDistance, LayerSet mask) {
  out.clear();
  PhysicsState& p = ThePhysics();
  World().RaycastAll(origin, dir, maxDistance, mask, p.hits, true);
  // The shared buffer is copied out at once, before another query can refill it.
  for (const RayHit& h : p.hits) {
    RaycastHit r;
    if (ToHit(h, r)) out.push_back(r);
  }
}
bool Physics::Linecast(Vec3 from, Vec3 to, LayerSet mask, RaycastHit* hit) {
  RayHit h;
  if (!World().Linecast(from, to, mask, &h)) return false;
  if (hit) ToHit(h, *hit);
  return true;
}
bool Physics::SphereCast(Vec3 origin, float radius, Vec3 dir, RaycastHit& hit, float maxDistance, LayerSet mask) {
  RayHit h;
  if (!World().SphereCast(origin, radius, dir, maxDistance, mask, &h, true)) return false;
  return ToHit(h, hit);
}
void Physics::OverlapSphere(Vec3 center, float radius, LayerSet mask, std::vector<Collider*>& out) {
  out.clear();
  PhysicsState& p = ThePhysics();
  World().OverlapSphereUsers(center, radius, mask, p.users, true);
  ReserveFor(out, p.users.size());
  // These are bare pointers, good only while the colliders exist.
  for (uint64_t u : p.users) out.push_back(ColliderOf(u));
}
std::vector<Collider*> Physics::OverlapSphere(Vec3 center, float radius, LayerSet mask) {
  // Makes a new vector per call; frequent callers can keep one and use the overload above.
  std::vector<Collider*> out;
  OverlapSphere(center, radius, mask, out);
  return out;
}
// Layer pairs do not depend on positions, so the queue need not be synced first.
void Physics::IgnoreLayerCollision(int a, int b, bool ignore) { ThePhysics().world->IgnoreLayerCollision(a, b, ignore); }
bool Physics::GetIgnoreLayerCollision(int a, int b) { return ThePhysics().world->GetIgnoreLayerCollision(a, b); }

void Physics::Step() {
  PhysicsState& p = ThePhysics();
  // Contacts have to be judged at the places the objects have now, so waiting moves go in before
  // the world steps.
  Sync();
  p.events.clear();
  p.world->Step(p.events);
  for (size_t i = 0; i < p.events.size(); ++i) {
    // A copy, so the event stays intact whatever the handlers cause to happen to the shared list.
    TriggerEvent e = p.events[i];
    // Contacts of colliders that left the world end silently.
    if (!p.world->Valid(e.a) || !p.world->Valid(e.b)) continue;
    Collider* a = ColliderOf(e.userA);
    Collider* b = ColliderOf(e.userB);
    // Taken before any handler runs: the first notify may destroy either object, and the second
    // can then test the ids instead of reading through a dead pointer.
    ObjId ida = a->objectId(), idb = b->objectId();
    auto notify = [&](Collider* self, ObjId selfId, Collider* other, ObjId otherId) {
      ObjectNode* n = ResolveNode(selfId);
      // The order matters: other->id() may be read only once its object is known to exist.
      if (!n || !ResolveNode(otherId) || !p.world->Valid(other->id())) return;
      // Every active component on the object is told, not just the collider. The size is read anew
      // each round because a handler may add or remove components.
      for (size_t k = 0; k < n->components.size(); ++k) {
        Component* c = n->components[k].get();
        if (!c->isActiveAndEnabled()) continue;
        if (e.kind == TriggerEvent::Enter)
          c->OnTriggerEnter(*other);
        else
          c->OnTriggerExit(*other);
      }
    };
    notify(a, ida, b, idb);
    // Side b hears second, and not at all if a handler of side a destroyed one of the objects or
    // took collider a out of the world.
    notify(b, idb, a, ida);
  }
}

}  // namespace plat

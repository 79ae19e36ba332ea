// Collision queries for the game: sphere, oriented-box and height-field colliders on 32 layers,
// sphere overlaps, rays, line tests, sphere casts and trigger contacts, over a uniform grid.
// The world knows nothing of scene objects: each collider carries an opaque `user` value that
// the engine's collider components set and read back from query results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "platform/slot_table.h"

namespace plat {

constexpr int kLayerCount = 32;

// Bit set of physics layers; bit `1 << layer`.
struct LayerSet {
  uint32_t bits = 0;

  // An empty set for a layer outside 0..31.
  static constexpr LayerSet Of(int layer) {
    return LayerSet{(layer >= 0 && layer < kLayerCount) ? (1u << layer) : 0u};
  }
  static constexpr LayerSet All() { return LayerSet{0xFFFFFFFFu}; }
  static constexpr LayerSet None() { return LayerSet{0u}; }
  constexpr bool contains(int layer) const { return (bits & Of(layer).bits) != 0; }
  constexpr bool empty() const { return bits == 0; }
  constexpr LayerSet operator|(LayerSet o) const { return LayerSet{bits | o.bits}; }
  constexpr LayerSet operator&(LayerSet o) const { return LayerSet{bits & o.bits}; }
  constexpr LayerSet operator~() const { return LayerSet{~bits}; }
  LayerSet& operator|=(LayerSet o) { bits |= o.bits; return *this; }
  constexpr bool operator==(const LayerSet&) const = default;
};

enum class ShapeKind : uint8_t { Sphere, Box, HeightField };
class DebugDraw;

// Handle to a collider. A removed collider's handle stays invalid even when its slot is reused.
struct ColliderId {
  uint32_t index = 0;
  uint32_t gen = 0;  // 0: no collider
  explicit operator bool() const { return gen != 0; }
  constexpr bool operator==(const ColliderId&) const = default;
};

struct RayHit {
  ColliderId collider;
  uint64_t user = 0;
  Vec3 point;       // contact point on the collider's surface
  Vec3 normal;      // surface normal at the contact, unit length, facing the caster
  float distance = 0;  // along the normalised direction (for sphere casts: how far the centre moved)
};

struct TriggerEvent {
  enum Kind { Enter, Exit } kind = Enter;
  ColliderId a, b;  // a.index < b.index
  uint64_t userA = 0, userB = 0;
};

// The broadphase is a loose grid over x and z: each collider is listed in the one cell holding
// its bounding sphere's centre, on the finest level whose cells are at least twice as wide as
// that sphere. Level l has cells of cellSize * 8^l. Colliders too big for the last level, and
// height fields, are tested by every query. Each level's cells are stored one after another
// in a single array. A collider moving to a cell a few places on in that order moves its entry
// there at once; one moving farther waits in a list that every query tests, and the array is
// rebuilt by the first query after enough colliders wait there (or have left the world); a
// level spanning more than 2^gridBits cells (or far more cells than colliders) along x or z
// uses proportionally wider cells.
struct PhysicsConfig {
  float cellSize = 4.0f;  // finest cell edge in world units
  int gridBits = 8;       // at most 2^gridBits cells along x and along z on each level
  int levels = 3;         // 0 turns the grid off: every collider is tested by every query
};

// Collision world. Single-threaded; queries are const but reuse internal scratch state and
// rebuild the grid when it is due, so one world must not be queried from two threads at once.
//
// Rules shared by every query:
// - disabled colliders are never reported; only layers in `mask` are;
// - overlap results are in ascending collider index order; cast results by distance, ties by
//   index; the same sequence of calls gives the same results (free slots are reused last-freed
//   first);
// - touching counts as overlapping, and a ray or cast that just grazes a shape hits it;
// - a ray or sphere cast that starts inside (or, for a sphere, already overlapping) a collider
//   does not report that collider; starting exactly on the surface and moving inwards hits at 0;
// - a height field is a two-sided surface with no inside: a ray from below hits its underside.
class PhysicsWorld {
 public:
  explicit PhysicsWorld(PhysicsConfig config = {});
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Pre-sizes internal storage for `colliders` colliders.
  void Reserve(size_t colliders);

  // Adding with bad arguments (layer outside 0..31, negative or non-finite sizes) logs an error
  // and returns an empty id.
  ColliderId AddSphere(uint64_t user, int layer, Vec3 center, float radius, bool trigger = false);
  ColliderId AddBox(uint64_t user, int layer, Vec3 center, Quat rotation, Vec3 halfExtents,
                    bool trigger = false);
  // Heights are row-major, heights[z * samplesX + x]; the sample (x, z) is at world
  // (origin.x + x * cellSizeX, origin.y + height, origin.z + z * cellSizeZ). Each cell is split
  // into two triangles along the diagonal from its (x, z) corner to its (x + 1, z + 1) corner.
  // What keeps a height field out of the world ("" when it can be added): sample counts,
  // heights per sample, cell sizes, finite numbers. The level loader asks it too.
  static std::string HeightFieldProblem(Vec3 origin, int samplesX, int samplesZ, float cellSizeX, float cellSizeZ,
                                        const std::vector<float>& heights);
  ColliderId AddHeightField(uint64_t user, int layer, Vec3 origin, int samplesX, int samplesZ,
                            float cellSizeX, float cellSizeZ, std::vector<float> heights,
                            bool trigger = false);

  void Remove(ColliderId id);  // ignores an invalid id
  bool Valid(ColliderId id) const;
  uint64_t User(ColliderId id) const;   // 0 for an invalid id
  int Layer(ColliderId id) const;       // -1 for an invalid id
  ShapeKind Kind(ColliderId id) const;  // Sphere for an invalid id
  bool Enabled(ColliderId id) const;
  bool IsTrigger(ColliderId id) const;

  // Setters on an invalid id log a warning and do nothing.
  void SetEnabled(ColliderId id, bool enabled);
  void SetLayer(ColliderId id, int layer);
  void SetTrigger(ColliderId id, bool trigger);
  void SetUser(ColliderId id, uint64_t user);
  // Cheap while the collider stays within the same grid cells.
  void SetSphere(ColliderId id, Vec3 center, float radius);
  void SetBox(ColliderId id, Vec3 center, Quat rotation, Vec3 halfExtents);
  void SetHeightFieldOrigin(ColliderId id, Vec3 origin);

  // Every collider touching the sphere (distance to its surface <= radius). Clears `out`.
  void OverlapSphere(Vec3 center, float radius, LayerSet mask, std::vector<ColliderId>& out,
                     bool includeTriggers = true) const;
  // The same query handing out the colliders' user values, in the same order.
  void OverlapSphereUsers(Vec3 center, float radius, LayerSet mask, std::vector<uint64_t>& out,
                          bool includeTriggers = true) const;
  // Nearest hit within maxDistance (may be +inf). `dir` need not be unit length.
  bool Raycast(Vec3 origin, Vec3 dir, float maxDistance, LayerSet mask, RayHit* hit = nullptr,
               bool includeTriggers = false) const;
  // Every collider the ray hits (its nearest hit each), by distance then index. Clears `out`.
  void RaycastAll(Vec3 origin, Vec3 dir, float maxDistance, LayerSet mask, std::vector<RayHit>& out,
                  bool includeTriggers = false) const;
  // A ray from `from` to `to`, ignoring triggers; false when from == to.
  bool Linecast(Vec3 from, Vec3 to, LayerSet mask, RayHit* hit = nullptr) const;
  bool SphereCast(Vec3 origin, float radius, Vec3 dir, float maxDistance, LayerSet mask,
                  RayHit* hit = nullptr, bool includeTriggers = false) const;

  // Only trigger contacts read this table; queries select layers by their mask.
  void IgnoreLayerCollision(int a, int b, bool ignore = true);
  bool GetIgnoreLayerCollision(int a, int b) const;

  // Finds the current trigger contacts (pairs where at least one collider is a trigger, both
  // are enabled, they overlap and their layer pair is not ignored), compares them with those of
  // the previous Step and appends Exit events, then Enter events, each in ascending (a, b)
  // index order. A removed or disabled collider's contacts end at the next Step.
  void Step(std::vector<TriggerEvent>& events);

  // Hands every collider on `layers` (disabled ones too) and the broadphase grid to `draw`, in
  // a fixed order; changes nothing (platform/physics_draw.h).
  void Draw(DebugDraw& draw, LayerSet layers = LayerSet::All()) const;

  size_t Count() const { return count_; }

  // Internal records, named here so the implementation's helpers can see them.
  struct Slot;
  struct Candidate;
  struct Pair {
    ColliderId a, b;
    uint64_t userA, userB;
  };

 private:
  // Where a collider is listed: nowhere (removed), the always-tested list, its grid cell, or
  // the list of colliders that changed cell too far (or off the level) since the grid was
  // built (also tested by every query until the next build).
  enum class Where : uint8_t { None, Big, Grid, Loose };
  struct Place {
    Where where = Where::None;
    uint8_t level = 0;
    int32_t cx = 0, cz = 0;  // its cell on that level, while in the grid
    uint32_t pos = 0;        // in the grid's entries, the big list or the loose list
  };
  // One level of the grid as last built: cells [ox, ox + nx) x [oz, oz + nz) of edge `cell`.
  // Each layer with colliders on the level has a block of its own of these cells, the blocks by
  // layer from cellStart_[start]: a query for some layers never reads the entries of the
  // others. Within a block the cells run in lines along the level's narrower side (along x
  // unless fewer cells lie along z), so that a collider stepping into any neighbouring cell
  // moves its entry past a few cells at most.
  struct Level {
    bool built = false;
    float cell = 1, inv = 1;
    int32_t ox = 0, oz = 0, nx = 0, nz = 0;
    uint32_t start = 0;
    uint32_t layers = 0;  // the layers with a block
    uint32_t area = 0;    // nx * nz
    bool zLines = false;  // lines run along z: cell (x, z) is x * nz + z in its block
    // A cell's place in its block, from its cell numbers within the level.
    uint32_t Cell(int64_t x, int64_t z) const {
      return static_cast<uint32_t>(zLines ? x * nz + z : z * nx + x);
    }
    // The first cell of a layer's block (the layer must have one).
    uint32_t Block(uint32_t layerBit) const {
      return start + static_cast<uint32_t>(__builtin_popcount(layers & (layerBit - 1))) * area;
    }
    float maxR = 0;  // no entry's bounding radius is larger
    Vec3 lo, hi;     // every entry's centre is within
    // The cells (from 0, clamped to the level) along x, or z, whose coordinates can lie in
    // [lo, hi]; false when none.
    bool Span(float lo, float hi, bool alongZ, int32_t& a, int32_t& b) const;
  };
  bool Check(ColliderId id, const char* op) const;
  ColliderId NewSlot(uint64_t user, int layer, bool trigger, ShapeKind kind);
  void UpdateBounds(uint32_t index);
  bool MoveEntry(uint32_t index, int32_t cx, int32_t cz);
  void MakeLoose(uint32_t index);
  void SyncMeta(uint32_t index) const;
  void Unlink(uint32_t index) const;
  void EnsureGrid() const;
  void Rebuild() const;
  template <class Emit>
  void ScanRowForSphere(uint32_t begin, uint32_t end, Vec3 center, float radius, uint32_t maskBits, uint32_t skipWord,
                        uint64_t* found, uint64_t* foundWords, size_t& n, Emit&& emit) const;
  template <class Fn> void ForEachEntry(Vec3 lo, Vec3 hi, uint32_t mask, Fn&& fn) const;
  template <class Fn>
  void ForEachRun(const Level& g, uint32_t block, int64_t x0, int64_t x1, int64_t z0, int64_t z1, Fn&& fn) const;
  template <class Fn> void WalkRay(Vec3 o, Vec3 d, float maxT, float radius, uint32_t mask, float& best, Fn&& fn) const;
  template <class T, class Make>
  void Overlap(Vec3 center, float radius, LayerSet mask, std::vector<T>& out, bool includeTriggers, Make make) const;
  bool Cast(Vec3 origin, Vec3 dir, float radius, float maxDistance, LayerSet mask, RayHit* hit,
            bool includeTriggers, const char* op) const;
  uint32_t NextStamp() const;

  static constexpr int kMaxLevels = 4;
  PhysicsConfig cfg_;
  float levelCell_[kMaxLevels] = {}, levelReach_[kMaxLevels] = {};
  mutable std::vector<Candidate> candidates_;  // what the broadphase reads, packed; queries write its stamps
  SlotTable<Slot> slots_;  // handles and each collider's shape; candidates_, users_, place_ run beside it
  std::vector<uint64_t> users_;
  // The grid (rebuilt lazily by queries, hence mutable) and the lists tested by every query.
  mutable Level grid_[kMaxLevels];
  mutable std::vector<Place> place_;   // per collider
  // The grid's entries in cell order: the bounding sphere (one record, so that moving a collider
  // writes one cache line), and in arrays of their own the layer bit (0 while the collider is
  // disabled or gone, so that no mask selects it) and the collider's index with its trigger and
  // not-a-sphere flags on top. Three unused entries follow the last, so that groups of four may
  // run past it.
  struct alignas(16) EntrySphere {
    float x = 0, y = 0, z = 0, r = 0;
  };
  mutable std::vector<EntrySphere> esphere_;
  mutable std::vector<uint32_t> elayer_, eword_;
  mutable uint32_t entries_ = 0;
  mutable std::vector<uint32_t> cellStart_;
  mutable std::vector<uint32_t> big_, loose_;
  mutable std::vector<uint64_t> found_, foundWords_;  // an overlap query's matches, by index
  mutable uint32_t dead_ = 0;          // grid entries of colliders no longer there
  mutable uint32_t stamp_ = 0;
  uint32_t ignore_[kLayerCount] = {};
  size_t count_ = 0;
  size_t triggers_ = 0;  // colliders flagged as triggers
  std::vector<Pair> pairs_, prevPairs_;
};

}  // namespace plat

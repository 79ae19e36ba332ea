#include "platform/physics.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/log.h"
#include "platform/physics_records.h"
#include "platform/physics_shapes.h"

namespace plat {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr uint32_t kMaxColliders = 1u << 30;
constexpr float kLevelScale = 8.0f;  // each grid level's cells are this much wider than the last

bool Finite(float v) { return std::isfinite(v); }
bool Finite(Vec3 v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }

// Cell coordinate of a world coordinate; clamped so that huge or infinite query bounds stay
// representable (they then cover the whole wrapped grid anyway).
inline int32_t CellOf(float v, float invCell) {
  const float c = v * invCell;
  if (!(c > -1e9f)) return -1000000000;
  if (c > 1e9f) return 1000000000;
  const int32_t t = static_cast<int32_t>(c);  // towards zero, then down for negatives
  return t - (c < static_cast<float>(t));
}

// Clips the ray o + t d to the box [lo, hi]; t0/t1 in, narrowed range out.
bool ClipToBox(Vec3 o, Vec3 d, Vec3 lo, Vec3 hi, float& t0, float& t1) {
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0.0f) {
      if (o[i] < lo[i] || o[i] > hi[i]) return false;
      continue;
    }
    float a = (lo[i] - o[i]) / d[i], b = (hi[i] - o[i]) / d[i];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  return true;
}

// Visits, in order along the ray, the cells of a 2-D grid (cell (i, j) covers
// [ox + i*cx, ox + (i+1)*cx) x [oz + j*cz, ...)) that the ray p + t d crosses for t in [t0, t1].
// visit(i, j, tEnter) returns false to stop. t1 must be finite.
template <class F>
void WalkCells(float px, float pz, float dx, float dz, float ox, float oz, float cx, float cz,
               float t0, float t1, F&& visit) {
  float sx = px + dx * t0, sz = pz + dz * t0;
  auto cell = [](float v) {
    float c = std::floor(v);
    return static_cast<int32_t>(std::clamp(c, -1e9f, 1e9f));
  };
  int32_t i = cell((sx - ox) / cx), j = cell((sz - oz) / cz);
  int32_t stepI = dx > 0 ? 1 : (dx < 0 ? -1 : 0), stepJ = dz > 0 ? 1 : (dz < 0 ? -1 : 0);
  float tMaxI = dx > 0 ? (ox + static_cast<float>(i + 1) * cx - px) / dx
                       : dx < 0 ? (ox + static_cast<float>(i) * cx - px) / dx : kInf;
  float tMaxJ = dz > 0 ? (oz + static_cast<float>(j + 1) * cz - pz) / dz
                       : dz < 0 ? (oz + static_cast<float>(j) * cz - pz) / dz : kInf;
  float tDeltaI = dx != 0 ? cx / std::fabs(dx) : kInf;
  float tDeltaJ = dz != 0 ? cz / std::fabs(dz) : kInf;
  float tEnter = t0;
  for (int guard = 0; guard < (1 << 22); ++guard) {
    if (!visit(i, j, tEnter)) return;
    if (std::min(tMaxI, tMaxJ) >= t1) return;
    if (tMaxI <= tMaxJ) {
      i += stepI;
      tEnter = tMaxI;
      tMaxI += tDeltaI;
    } else {
      j += stepJ;
      tEnter = tMaxJ;
      tMaxJ += tDeltaJ;
    }
  }
}

}  // namespace

// Flags on top of a grid entry's collider index.
constexpr uint32_t kMetaTrigger = 1u << 30, kMetaShape = 1u << 31, kMetaIndex = kMetaTrigger - 1;
constexpr uint8_t kBitCount[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

namespace {

using Slot = PhysicsWorld::Slot;

// strict: only a distance below r counts (a cast starting there is "already overlapping").
bool SphereHeightField(const Slot& s, Vec3 c, float r, bool strict) {
  if (c.y - r > s.origin.y + s.hMax || c.y + r < s.origin.y + s.hMin) return false;
  int x0, x1, z0, z1;
  if (!s.HfCells(c.x - r, c.x + r, c.z - r, c.z + r, x0, x1, z0, z1)) return false;
  float rr = r * r;
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x)
      for (int w = 0; w < 2; ++w) {
        shapes::Tri t = s.HfTri(x, z, w);
        float d = (shapes::ClosestOnTri(t, c) - c).SqrMagnitude();
        if (strict ? d < rr : d <= rr) return true;
      }
  return false;
}

bool BoxHeightField(const Slot& s, const shapes::Box& b, Vec3 lo, Vec3 hi) {
  if (lo.y > s.origin.y + s.hMax || hi.y < s.origin.y + s.hMin) return false;
  int x0, x1, z0, z1;
  if (!s.HfCells(lo.x, hi.x, lo.z, hi.z, x0, x1, z0, z1)) return false;
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x)
      for (int w = 0; w < 2; ++w)
        if (shapes::BoxTri(b, s.HfTri(x, z, w))) return true;
  return false;
}

bool CastHeightField(const Slot& s, Vec3 o, Vec3 d, float r, float maxT, shapes::Hit& hit) {
  if (r > 0.0f && SphereHeightField(s, o, r, true)) return false;
  Vec3 pad{r, r, r};
  float t0 = 0.0f, t1 = maxT;
  if (!ClipToBox(o, d, s.lo - pad, s.hi + pad, t0, t1)) return false;
  int kx = r > 0.0f ? static_cast<int>(std::ceil(r / s.cellX)) : 0;
  int kz = r > 0.0f ? static_cast<int>(std::ceil(r / s.cellZ)) : 0;
  kx = std::min(kx, s.sx);
  kz = std::min(kz, s.sz);
  float best = maxT;
  bool found = false;
  WalkCells(o.x, o.z, d.x, d.z, s.origin.x, s.origin.z, s.cellX, s.cellZ, t0, t1,
            [&](int32_t i, int32_t j, float tEnter) {
              if (tEnter > best) return false;
              // A point on the footprint's far edge belongs to the last cell.
              int ci = std::clamp(i, 0, s.sx - 2), cj = std::clamp(j, 0, s.sz - 2);
              int x0 = std::max(ci - kx, 0), x1 = std::min(ci + kx, s.sx - 2);
              int z0 = std::max(cj - kz, 0), z1 = std::min(cj + kz, s.sz - 2);
              for (int z = z0; z <= z1; ++z)
                for (int x = x0; x <= x1; ++x)
                  for (int w = 0; w < 2; ++w) {
                    shapes::Hit h;
                    if (shapes::CastTri(o, d, r, best, s.HfTri(x, z, w), h) && (!found || h.t < best)) {
                      best = h.t;
                      hit = h;
                      found = true;
                    }
                  }
              return true;
            });
  return found;
}

using Candidate = PhysicsWorld::Candidate;

bool CastSlot(const Candidate& h, const Slot& s, Vec3 o, Vec3 d, float r, float maxT, shapes::Hit& hit) {
  switch (h.kind) {
    case ShapeKind::Sphere: return shapes::CastSphere(o, d, r, maxT, h.c, h.r, hit);
    case ShapeKind::Box: return shapes::CastBox(o, d, r, maxT, s.box, hit);
    case ShapeKind::HeightField: return CastHeightField(s, o, d, r, maxT, hit);
  }
  return false;
}

bool OverlapSphereSlot(const Candidate& h, const Slot& s, Vec3 c, float r) {
  switch (h.kind) {
    case ShapeKind::Sphere: {
      float rr = h.r + r;
      return (h.c - c).SqrMagnitude() <= rr * rr;
    }
    case ShapeKind::Box: return shapes::SphereBox(c, r, s.box);
    case ShapeKind::HeightField: return SphereHeightField(s, c, r, false);
  }
  return false;
}

bool OverlapSlots(const Candidate& ha, const Slot& a, const Candidate& hb, const Slot& b) {
  if (ha.kind > hb.kind) return OverlapSlots(hb, b, ha, a);
  if (ha.kind == ShapeKind::Sphere) return OverlapSphereSlot(hb, b, ha.c, ha.r);
  if (ha.kind == ShapeKind::Box) {
    if (hb.kind == ShapeKind::Box) return shapes::BoxBox(a.box, b.box);
    return BoxHeightField(b, a.box, a.lo, a.hi);
  }
  return false;  // two height fields never touch
}

bool PairLess(const PhysicsWorld::Pair& x, const PhysicsWorld::Pair& y) {
  if (x.a.index != y.a.index) return x.a.index < y.a.index;
  if (x.a.gen != y.a.gen) return x.a.gen < y.a.gen;
  if (x.b.index != y.b.index) return x.b.index < y.b.index;
  return x.b.gen < y.b.gen;
}

}  // namespace

PhysicsWorld::PhysicsWorld(PhysicsConfig config) : cfg_(config), slots_("colliders") {
  if (!(cfg_.cellSize > 0.0f) || !Finite(cfg_.cellSize)) {
    Log::Error(fmt::format("physics: grid cell size {} is not a positive number; using 4", cfg_.cellSize));
    cfg_.cellSize = 4.0f;
  }
  if (cfg_.gridBits < 1 || cfg_.gridBits > 10) {
    Log::Error(fmt::format("physics: grid size 2^{} is outside 2^1..2^10; using 2^8", cfg_.gridBits));
    cfg_.gridBits = 8;
  }
  if (cfg_.levels < 0 || cfg_.levels > kMaxLevels) {
    Log::Error(fmt::format("physics: {} grid levels is outside 0..{}; using 3", cfg_.levels, kMaxLevels));
    cfg_.levels = 3;
  }
  float cell = cfg_.cellSize;
  for (int l = 0; l < cfg_.levels; ++l, cell *= kLevelScale) {
    levelCell_[l] = cell;
    levelReach_[l] = cell * 0.5f;
  }
}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::Reserve(size_t colliders) {
  slots_.Reserve(colliders);
  candidates_.reserve(colliders);
  users_.reserve(colliders);
  place_.reserve(colliders);
  esphere_.reserve(colliders + 4);
  for (auto* v : {&elayer_, &eword_}) v->reserve(colliders + 4);
  loose_.reserve(colliders);
}

bool PhysicsWorld::Valid(ColliderId id) const {
  if (id.gen == 0 || id.index >= candidates_.size()) return false;
  const Candidate& h = candidates_[id.index];
  return h.gen == id.gen && (h.flags & kAlive);
}

bool PhysicsWorld::Check(ColliderId id, const char* op) const {
  if (Valid(id)) return true;
  Log::Warning(fmt::format("physics: {} on a collider that does not exist (index {}, generation {})", op,
                           id.index, id.gen));
  return false;
}

uint64_t PhysicsWorld::User(ColliderId id) const { return Valid(id) ? users_[id.index] : 0; }
int PhysicsWorld::Layer(ColliderId id) const { return Valid(id) ? slots_[id.index].layer : -1; }
ShapeKind PhysicsWorld::Kind(ColliderId id) const { return Valid(id) ? candidates_[id.index].kind : ShapeKind::Sphere; }
bool PhysicsWorld::Enabled(ColliderId id) const { return Valid(id) && (candidates_[id.index].flags & kEnabled); }
bool PhysicsWorld::IsTrigger(ColliderId id) const { return Valid(id) && (candidates_[id.index].flags & kTrigger); }

ColliderId PhysicsWorld::NewSlot(uint64_t user, int layer, bool trigger, ShapeKind kind) {
  if (slots_.LiveCount() >= kMaxColliders) {
    Log::Error(fmt::format("physics: more than {} colliders; collider not added", kMaxColliders));
    return {};
  }
  uint32_t index = slots_.Add();
  if (index >= candidates_.size()) {
    candidates_.emplace_back();
    users_.emplace_back();
    place_.emplace_back();
  }
  Slot& s = slots_[index];
  users_[index] = user;
  s.layer = layer;
  Candidate& h = candidates_[index];
  h.layerBit = 1u << layer;
  h.flags = kAlive | kEnabled | (trigger ? kTrigger : 0);
  triggers_ += trigger;
  h.kind = kind;
  h.gen = slots_.generation(index);
  ++count_;
  return {index, slots_.generation(index)};
}

static bool CheckLayer(int layer, const char* op) {
  if (layer >= 0 && layer < kLayerCount) return true;
  Log::Error(fmt::format("physics: {}: layer {} is outside 0..31", op, layer));
  return false;
}

[[gnu::cold, gnu::noinline]] static void ReportBadSphere(Vec3 c, float r, const char* op) {
  Log::Error(fmt::format("physics: {}: sphere at ({}, {}, {}) radius {} is not a finite non-negative size", op,
                         c.x, c.y, c.z, r));
}

// Asked on every move of every sphere: the message is kept out of the way.
static inline bool CheckSphere(Vec3 c, float r, const char* op) {
  if (Finite(c) && Finite(r) && r >= 0.0f) [[likely]] return true;
  ReportBadSphere(c, r, op);
  return false;
}

static bool CheckBox(Vec3 c, Quat q, Vec3 h, const char* op) {
  if (Finite(c) && Finite(h) && h.x >= 0 && h.y >= 0 && h.z >= 0 && Finite(q.x) && Finite(q.y) &&
      Finite(q.z) && Finite(q.w))
    return true;
  Log::Error(fmt::format("physics: {}: box at ({}, {}, {}) half extents ({}, {}, {}) is not a finite "
                         "non-negative size with a finite rotation", op, c.x, c.y, c.z, h.x, h.y, h.z));
  return false;
}

ColliderId PhysicsWorld::AddSphere(uint64_t user, int layer, Vec3 center, float radius, bool trigger) {
  if (!CheckLayer(layer, "AddSphere") || !CheckSphere(center, radius, "AddSphere")) return {};
  ColliderId id = NewSlot(user, layer, trigger, ShapeKind::Sphere);
  if (!id) return id;
  Candidate& h = candidates_[id.index];
  h.c = center;
  h.r = radius;
  UpdateBounds(id.index);
  return id;
}

ColliderId PhysicsWorld::AddBox(uint64_t user, int layer, Vec3 center, Quat rotation, Vec3 halfExtents,
                                bool trigger) {
  if (!CheckLayer(layer, "AddBox") || !CheckBox(center, rotation, halfExtents, "AddBox")) return {};
  ColliderId id = NewSlot(user, layer, trigger, ShapeKind::Box);
  if (!id) return id;
  slots_[id.index].box = shapes::MakeBox(center, rotation, halfExtents);
  UpdateBounds(id.index);
  return id;
}

std::string PhysicsWorld::HeightFieldProblem(Vec3 origin, int samplesX, int samplesZ, float cellSizeX, float cellSizeZ,
                                             const std::vector<float>& heights) {
  std::string problem;
  if (samplesX < 2 || samplesZ < 2 || samplesX > (1 << 15) || samplesZ > (1 << 15))
    problem = fmt::format("{} x {} samples (each side needs 2..32768)", samplesX, samplesZ);
  else if (heights.size() != static_cast<size_t>(samplesX) * static_cast<size_t>(samplesZ))
    problem = fmt::format("{} heights for {} x {} samples", heights.size(), samplesX, samplesZ);
  else if (!(cellSizeX > 0.0f) || !(cellSizeZ > 0.0f) || !Finite(cellSizeX) || !Finite(cellSizeZ))
    problem = fmt::format("cell size {} x {} is not positive", cellSizeX, cellSizeZ);
  else if (!Finite(origin))
    problem = "origin is not finite";
  else if (!std::all_of(heights.begin(), heights.end(), [](float h) { return std::isfinite(h); }))
    problem = "a height is not finite";
  return problem;
}

ColliderId PhysicsWorld::AddHeightField(uint64_t user, int layer, Vec3 origin, int samplesX, int samplesZ,
                                        float cellSizeX, float cellSizeZ, std::vector<float> heights,
                                        bool trigger) {
  if (!CheckLayer(layer, "AddHeightField")) return {};
  std::string problem = HeightFieldProblem(origin, samplesX, samplesZ, cellSizeX, cellSizeZ, heights);
  if (!problem.empty()) {
    Log::Error(fmt::format("physics: AddHeightField: {}; collider not added", problem));
    return {};
  }
  ColliderId id = NewSlot(user, layer, trigger, ShapeKind::HeightField);
  if (!id) return id;
  Slot& s = slots_[id.index];
  s.origin = origin;
  s.sx = samplesX;
  s.sz = samplesZ;
  s.cellX = cellSizeX;
  s.cellZ = cellSizeZ;
  auto [mn, mx] = std::minmax_element(heights.begin(), heights.end());
  s.hMin = *mn;
  s.hMax = *mx;
  s.heights = std::move(heights);
  UpdateBounds(id.index);
  return id;
}

void PhysicsWorld::Remove(ColliderId id) {
  if (!Valid(id)) return;
  Unlink(id.index);
  Slot& s = slots_[id.index];
  triggers_ -= (candidates_[id.index].flags & kTrigger) != 0;
  candidates_[id.index].flags = 0;
  std::vector<float>().swap(s.heights);
  slots_.Remove(id.index);
  --count_;
}

void PhysicsWorld::SetEnabled(ColliderId id, bool enabled) {
  if (!Check(id, "SetEnabled")) return;
  uint8_t& f = candidates_[id.index].flags;
  f = enabled ? (f | kEnabled) : (f & ~kEnabled);
  SyncMeta(id.index);
}

void PhysicsWorld::SetTrigger(ColliderId id, bool trigger) {
  if (!Check(id, "SetTrigger")) return;
  uint8_t& f = candidates_[id.index].flags;
  triggers_ += static_cast<size_t>(trigger) - static_cast<size_t>((f & kTrigger) != 0);
  f = trigger ? (f | kTrigger) : (f & ~kTrigger);
  SyncMeta(id.index);
}

void PhysicsWorld::SetLayer(ColliderId id, int layer) {
  if (!Check(id, "SetLayer") || !CheckLayer(layer, "SetLayer")) return;
  slots_[id.index].layer = layer;
  Candidate& h = candidates_[id.index];
  if (h.layerBit == 1u << layer) return;
  h.layerBit = 1u << layer;
  // Its grid entry is in the old layer's block: it waits in the loose list for the next build.
  if (place_[id.index].where == Where::Grid) MakeLoose(id.index);
}

void PhysicsWorld::SetUser(ColliderId id, uint64_t user) {
  if (Check(id, "SetUser")) users_[id.index] = user;
}

void PhysicsWorld::SetSphere(ColliderId id, Vec3 center, float radius) {
  if (!Check(id, "SetSphere")) return;
  if (candidates_[id.index].kind != ShapeKind::Sphere) {
    Log::Warning("physics: SetSphere on a collider that is not a sphere");
    return;
  }
  if (!CheckSphere(center, radius, "SetSphere")) return;
  Candidate& h = candidates_[id.index];
  h.c = center;
  h.r = radius;
  UpdateBounds(id.index);
}

void PhysicsWorld::SetBox(ColliderId id, Vec3 center, Quat rotation, Vec3 halfExtents) {
  if (!Check(id, "SetBox")) return;
  if (candidates_[id.index].kind != ShapeKind::Box) {
    Log::Warning("physics: SetBox on a collider that is not a box");
    return;
  }
  if (!CheckBox(center, rotation, halfExtents, "SetBox")) return;
  slots_[id.index].box = shapes::MakeBox(center, rotation, halfExtents);
  UpdateBounds(id.index);
}

void PhysicsWorld::SetHeightFieldOrigin(ColliderId id, Vec3 origin) {
  if (!Check(id, "SetHeightFieldOrigin")) return;
  if (candidates_[id.index].kind != ShapeKind::HeightField) {
    Log::Warning("physics: SetHeightFieldOrigin on a collider that is not a height field");
    return;
  }
  if (!Finite(origin)) {
    Log::Error("physics: SetHeightFieldOrigin: origin is not finite");
    return;
  }
  slots_[id.index].origin = origin;
  UpdateBounds(id.index);
}

// A sphere's candidate already holds its shape (set by the caller); the other shapes' bounds
// and bounding spheres follow from their records.
void PhysicsWorld::UpdateBounds(uint32_t index) {
  Candidate& h = candidates_[index];
  switch (h.kind) {
    case ShapeKind::Sphere: break;
    case ShapeKind::Box: {
      Slot& s = slots_[index];
      Vec3 e = shapes::BoxAabbHalf(s.box);
      s.lo = s.box.c - e;
      s.hi = s.box.c + e;
      h.c = s.box.c;
      h.r = s.box.h.Magnitude();
      break;
    }
    case ShapeKind::HeightField: {
      Slot& s = slots_[index];
      s.lo = {s.origin.x, s.origin.y + s.hMin, s.origin.z};
      s.hi = {s.origin.x + static_cast<float>(s.sx - 1) * s.cellX, s.origin.y + s.hMax,
              s.origin.z + static_cast<float>(s.sz - 1) * s.cellZ};
      h.c = (s.lo + s.hi) * 0.5f;
      h.r = (s.hi - s.lo).Magnitude() * 0.5f;
      break;
    }
  }
  // The finest level whose cells are at least twice the bounding radius; beyond the last, or
  // for a height field, the list that every query tests.
  int level = 0;
  while (level < cfg_.levels && h.r > levelReach_[level]) ++level;
  Place& p = place_[index];
  if (h.kind == ShapeKind::HeightField || level == cfg_.levels) {
    if (p.where == Where::Big) return;
    Unlink(index);
    p.where = Where::Big;
    p.pos = static_cast<uint32_t>(big_.size());
    big_.push_back(index);
    return;
  }
  if (p.where == Where::Loose) {
    p.level = static_cast<uint8_t>(level);
    return;
  }
  if (p.where == Where::Grid && p.level == level) {
    Level& g = grid_[level];
    const int32_t cx = CellOf(h.c.x, g.inv), cz = CellOf(h.c.z, g.inv);
    // Still in its cell, or moved to one close by in the level's cell order: its entry is
    // refreshed there.
    if ((cx == p.cx && cz == p.cz) || MoveEntry(index, cx, cz)) {
      esphere_[p.pos] = {h.c.x, h.c.y, h.c.z, h.r};
      g.maxR = std::max(g.maxR, h.r);
      g.lo = Vec3::Min(g.lo, h.c);
      g.hi = Vec3::Max(g.hi, h.c);
      return;
    }
  }
  // A new cell: tested by every query until the grid is next built.
  p.level = static_cast<uint8_t>(level);
  MakeLoose(index);
}

void PhysicsWorld::MakeLoose(uint32_t index) {
  Unlink(index);
  Place& p = place_[index];
  p.where = Where::Loose;
  p.pos = static_cast<uint32_t>(loose_.size());
  loose_.push_back(index);
}

// A level's cells lie one after another in the entry arrays, so an entry moves to a cell k
// places later by k swaps: it trades places with the last entry of its cell, and the boundary
// to the next cell moves down over it, until it is the first entry of the cell it wants (and
// the same way back for an earlier cell). The order of entries within a cell means nothing to
// any query. Refused (the caller lists the collider as loose) for a cell outside the level as
// built or too many cells away.
bool PhysicsWorld::MoveEntry(uint32_t index, int32_t cx, int32_t cz) {
  constexpr int64_t kMostSwaps = 64;
  Place& p = place_[index];
  const Level& g = grid_[p.level];
  if (cx < g.ox || cz < g.oz || int64_t{cx} - g.ox >= g.nx || int64_t{cz} - g.oz >= g.nz) return false;
  const uint32_t block = g.Block(candidates_[index].layerBit);
  auto cellIndex = [&](int32_t x, int32_t z) { return block + g.Cell(int64_t{x} - g.ox, int64_t{z} - g.oz); };
  const uint32_t from = cellIndex(p.cx, p.cz), to = cellIndex(cx, cz);
  if (std::abs(int64_t{to} - int64_t{from}) > kMostSwaps) return false;
  // Trades the entries at a and b; the other entry's owner (when it still owns it: a dead
  // entry names a collider that is gone or listed elsewhere) learns its new place.
  uint32_t at = p.pos;
  auto swapTo = [&](uint32_t b) {
    if (b == at) return;
    const uint32_t other = eword_[b] & kMetaIndex;
    std::swap(esphere_[at], esphere_[b]);
    std::swap(elayer_[at], elayer_[b]);
    std::swap(eword_[at], eword_[b]);
    Place& q = place_[other];
    if (q.where == Where::Grid && q.pos == b) q.pos = at;
    at = b;
  };
  if (to > from) {
    for (uint32_t c = from; c < to; ++c) {
      swapTo(cellStart_[c + 1] - 1);
      --cellStart_[c + 1];
    }
  } else {
    for (uint32_t c = from; c > to; --c) {
      swapTo(cellStart_[c]);
      ++cellStart_[c];
    }
  }
  p.pos = at;
  p.cx = cx;
  p.cz = cz;
  return true;
}

void PhysicsWorld::SyncMeta(uint32_t index) const {
  const Place& p = place_[index];
  if (p.where != Where::Grid) return;
  const Candidate& h = candidates_[index];
  elayer_[p.pos] = (h.flags & kLive) == kLive ? h.layerBit : 0u;
  eword_[p.pos] = index | ((h.flags & kTrigger) ? kMetaTrigger : 0u) | (h.kind != ShapeKind::Sphere ? kMetaShape : 0u);
}

void PhysicsWorld::Unlink(uint32_t index) const {
  Place& p = place_[index];
  switch (p.where) {
    case Where::None: return;
    case Where::Grid:
      elayer_[p.pos] = 0;  // stays as a dead entry until the next build
      ++dead_;
      break;
    case Where::Big:
    case Where::Loose: {
      std::vector<uint32_t>& list = p.where == Where::Big ? big_ : loose_;
      uint32_t last = list.back();
      list[p.pos] = last;
      place_[last].pos = p.pos;
      list.pop_back();
      break;
    }
  }
  p.where = Where::None;
}

bool PhysicsWorld::Level::Span(float lo, float hi, bool alongZ, int32_t& a, int32_t& b) const {
  const int64_t o = alongZ ? oz : ox, n = alongZ ? nz : nx;
  const int64_t i0 = CellOf(lo, inv) - o, i1 = CellOf(hi, inv) - o;
  if (i1 < 0 || i0 >= n || i0 > i1) return false;
  a = static_cast<int32_t>(std::max<int64_t>(i0, 0));
  b = static_cast<int32_t>(std::min<int64_t>(i1, n - 1));
  return true;
}

// The loose list costs every query a little; rebuilding costs one pass over all colliders.
void PhysicsWorld::EnsureGrid() const {
  if (loose_.size() + dead_ > 64 + count_ / 128) Rebuild();
  const size_t words = (candidates_.size() + 63) / 64;
  if (found_.size() < words) {
    found_.resize(words);
    foundWords_.resize((words + 63) / 64);
  }
}

// Lists every gridded collider in its cell, cells row by row, each cell's colliders by index:
// a counting sort over the cells, with no per-cell storage.
void PhysicsWorld::Rebuild() const {
  struct Extent {
    Vec3 lo{kInf, kInf, kInf}, hi{-kInf, -kInf, -kInf};
    float maxR = 0;
    uint32_t n = 0, layers = 0;
  };
  Extent ext[kMaxLevels];
  const uint32_t count = static_cast<uint32_t>(place_.size());
  for (uint32_t i = 0; i < count; ++i) {
    const Place& p = place_[i];
    if (p.where != Where::Grid && p.where != Where::Loose) continue;
    const Candidate& h = candidates_[i];
    Extent& e = ext[p.level];
    e.lo = Vec3::Min(e.lo, h.c);
    e.hi = Vec3::Max(e.hi, h.c);
    e.maxR = std::max(e.maxR, h.r);
    e.layers |= h.layerBit;
    ++e.n;
  }
  uint32_t cells = 0, entries = 0;
  for (int l = 0; l < cfg_.levels; ++l) {
    Level& g = grid_[l];
    const Extent& e = ext[l];
    g.built = e.n > 0;
    if (!g.built) continue;
    // Wider cells while the colliders spread over more cells than allowed (or so far out that
    // cell numbers would be clamped).
    const int64_t maxSide = int64_t{1} << cfg_.gridBits;
    const int64_t maxCells = std::max<int64_t>(1024, 4 * static_cast<int64_t>(e.n));
    float cell = levelCell_[l];
    for (;;) {
      const float inv = 1.0f / cell;
      const int64_t x0 = CellOf(e.lo.x, inv), x1 = CellOf(e.hi.x, inv);
      const int64_t z0 = CellOf(e.lo.z, inv), z1 = CellOf(e.hi.z, inv);
      const int64_t nx = x1 - x0 + 1, nz = z1 - z0 + 1;
      const bool inRange = std::max({-x0, x1, -z0, z1}) < 900000000;
      // (An infinite cell, reached only for centres near the float limit, is one cell.)
      if (inRange && nx <= maxSide && nz <= maxSide && nx * nz <= maxCells) {
        g.cell = cell;
        g.inv = inv;
        g.ox = static_cast<int32_t>(x0);
        g.oz = static_cast<int32_t>(z0);
        g.nx = static_cast<int32_t>(nx);
        g.nz = static_cast<int32_t>(nz);
        break;
      }
      cell *= 2.0f;
    }
    g.start = cells;
    g.layers = e.layers;
    g.area = static_cast<uint32_t>(g.nx) * static_cast<uint32_t>(g.nz);
    g.zLines = g.nz < g.nx;
    g.maxR = e.maxR;
    g.lo = e.lo;
    g.hi = e.hi;
    cells += static_cast<uint32_t>(__builtin_popcount(g.layers)) * g.area;
    entries += e.n;
  }
  // Headroom, so that colliders spreading a row or two wider later need no new block.
  if (cellStart_.capacity() < cells + 1) cellStart_.reserve(cells + 1 + cells / 4 + 64);
  cellStart_.assign(cells + 1, 0);
  entries_ = entries;
  esphere_.resize(entries + 4);
  std::fill(esphere_.end() - 4, esphere_.end(), EntrySphere{});
  for (auto* v : {&elayer_, &eword_}) {
    v->resize(entries + 4);
    std::fill(v->end() - 4, v->end(), 0u);
  }
  for (uint32_t i = 0; i < count; ++i) {
    Place& p = place_[i];
    if (p.where != Where::Grid && p.where != Where::Loose) continue;
    const Level& g = grid_[p.level];
    const Candidate& h = candidates_[i];
    // Within the level's cells: they were sized from these very centres.
    p.cx = CellOf(h.c.x, g.inv);
    p.cz = CellOf(h.c.z, g.inv);
    p.pos = g.Block(h.layerBit) + g.Cell(int64_t{p.cx} - g.ox, int64_t{p.cz} - g.oz);
    ++cellStart_[p.pos + 1];
  }
  for (uint32_t k = 1; k <= cells; ++k) cellStart_[k] += cellStart_[k - 1];
  for (uint32_t i = 0; i < count; ++i) {
    Place& p = place_[i];
    if (p.where != Where::Grid && p.where != Where::Loose) continue;
    const uint32_t k = cellStart_[p.pos]++;
    const Candidate& h = candidates_[i];
    p.pos = k;
    p.where = Where::Grid;
    esphere_[k] = {h.c.x, h.c.y, h.c.z, h.r};
    elayer_[k] = (h.flags & kLive) == kLive ? h.layerBit : 0u;
    eword_[k] = i | ((h.flags & kTrigger) ? kMetaTrigger : 0u) | (h.kind != ShapeKind::Sphere ? kMetaShape : 0u);
  }
  // Each cell's cursor now stands at the next cell's start.
  for (uint32_t k = cells; k > 0; --k) cellStart_[k] = cellStart_[k - 1];
  cellStart_[0] = 0;
  loose_.clear();
  dead_ = 0;
}

uint32_t PhysicsWorld::NextStamp() const {
  if (++stamp_ == 0) {
    for (Candidate& h : candidates_) h.stamp = 0;
    stamp_ = 1;
  }
  return stamp_;
}

// Calls fn(begin, end) for the runs of entries of the cells [x0, x1] x [z0, z1] (numbered
// within the level) of a block, one run per line of cells.
template <class Fn>
void PhysicsWorld::ForEachRun(const Level& g, uint32_t block, int64_t x0, int64_t x1, int64_t z0, int64_t z1,
                              Fn&& fn) const {
  if (x0 > x1 || z0 > z1) return;
  if (g.zLines) {
    for (int64_t x = x0; x <= x1; ++x) {
      const uint32_t line = block + g.Cell(x, 0);
      fn(cellStart_[line + z0], cellStart_[line + z1 + 1]);
    }
  } else {
    for (int64_t z = z0; z <= z1; ++z) {
      const uint32_t line = block + g.Cell(0, z);
      fn(cellStart_[line + x0], cellStart_[line + x1 + 1]);
    }
  }
}

// Calls fn(entry position) for every grid entry on a layer in `mask` whose bounding sphere's
// centre lies in a cell that could hold a sphere reaching into [lo, hi]. Each collider is in
// one cell only, so nobody is met twice. Big and loose colliders are left to the caller.
template <class Fn>
void PhysicsWorld::ForEachEntry(Vec3 lo, Vec3 hi, uint32_t mask, Fn&& fn) const {
  for (int l = 0; l < cfg_.levels; ++l) {
    const Level& g = grid_[l];
    if (!g.built) continue;
    const float reach = g.maxR * 1.001f + 1e-4f;
    int32_t x0, x1, z0, z1;
    if (!g.Span(lo.x - reach, hi.x + reach, false, x0, x1) || !g.Span(lo.z - reach, hi.z + reach, true, z0, z1))
      continue;
    for (uint32_t m = mask & g.layers; m; m &= m - 1)
      ForEachRun(g, g.Block(m & (~m + 1)), x0, x1, z0, z1, [&](uint32_t begin, uint32_t end) {
        for (uint32_t k = begin; k < end; ++k)
          if (elayer_[k] & mask) fn(k);
      });
  }
}


// Calls fn(index) for the gridded colliders near the swept sphere o + t d (t in [0, maxT],
// radius `radius`), cell by cell along the ray, stopping once the next cell starts beyond
// `best` (which fn may lower). Each collider is passed once. Big and loose colliders are left
// to the caller.
template <class Fn>
void PhysicsWorld::WalkRay(Vec3 o, Vec3 d, float maxT, float radius, uint32_t mask, float& best, Fn&& fn) const {
  const uint32_t stamp = NextStamp();
  Candidate* cand = candidates_.data();
  for (int l = 0; l < cfg_.levels; ++l) {
    const Level& g = grid_[l];
    if (!g.built) continue;
    // Every entry's sphere lies within its centre's bounds widened by the largest radius, and
    // by some rounding of coordinates this large (nothing for a level near the origin).
    const float mag = std::max({std::fabs(o.x), std::fabs(o.z), std::fabs(g.lo.x), std::fabs(g.hi.x),
                                std::fabs(g.lo.z), std::fabs(g.hi.z)});
    const float round = mag * 1e-6f;
    const float pad = (g.maxR + radius) * 1.001f + 1e-4f + round;
    const Vec3 padV{pad, pad, pad};
    float t0 = 0.0f, t1 = maxT;
    if (!ClipToBox(o, d, g.lo - padV, g.hi + padV, t0, t1)) continue;
    // A collider's centre lies within the level's largest bounding radius of its surface, so
    // cells this many steps aside of the ray's own can hold something it touches.
    const float cell = g.cell;
    const int32_t k = static_cast<int32_t>(
        std::min(std::ceil(pad / cell + 1e-4f), static_cast<float>(std::max(g.nx, g.nz))));
    bool first = true;
    int32_t pi = 0, pj = 0;
    WalkCells(o.x, o.z, d.x, d.z, 0.0f, 0.0f, cell, cell, t0, t1, [&](int32_t ci, int32_t cj, float tEnter) {
      if (tEnter > best) return false;
      // The cells within k of this one: all of them at the first cell, then only the line of
      // them that this step brought within reach. The walk moves one cell at a time and never
      // back, so the cells met before hold the rest, and no cell is read twice.
      int64_t x0 = int64_t{ci} - k, x1 = int64_t{ci} + k, z0 = int64_t{cj} - k, z1 = int64_t{cj} + k;
      if (!first) {
        if (ci != pi) x0 = x1 = ci > pi ? x1 : x0;
        else z0 = z1 = cj > pj ? z1 : z0;
      }
      first = false;
      pi = ci;
      pj = cj;
      x0 = std::max<int64_t>(x0 - g.ox, 0);
      x1 = std::min<int64_t>(x1 - g.ox, g.nx - 1);
      z0 = std::max<int64_t>(z0 - g.oz, 0);
      z1 = std::min<int64_t>(z1 - g.oz, g.nz - 1);
      for (uint32_t m = mask & g.layers; m; m &= m - 1)
        ForEachRun(g, g.Block(m & (~m + 1)), x0, x1, z0, z1, [&](uint32_t begin, uint32_t end) {
          for (uint32_t j = begin; j < end; ++j) {
            if (!(elayer_[j] & mask)) continue;
            // Cheap reject before touching the collider: its bounding sphere misses the sweep.
            const EntrySphere& e = esphere_[j];
            const Vec3 c{e.x, e.y, e.z};
            float tc = std::clamp(Vec3::Dot(c - o, d), 0.0f, best);
            float rr = e.r + radius + round;
            if ((o + d * tc - c).SqrMagnitude() > rr * rr) continue;
            const uint32_t i = eword_[j] & kMetaIndex;
            if (cand[i].stamp == stamp) continue;
            cand[i].stamp = stamp;
            fn(i);
          }
        });
      return true;
    });
  }
}

// The hot loop of a sphere overlap: one row's run of grid entries [begin, end) against the
// sphere. Every entry is tested and written out, the count moving on only for a match, so that
// the mix of layers and distances costs no mispredicted branches. Sphere matches are marked at
// once in the found sets; matches of other shapes go to emit(entry) for the exact test.
template <class Emit>
void PhysicsWorld::ScanRowForSphere(uint32_t begin, uint32_t end, Vec3 center, float radius, uint32_t maskBits,
                                    uint32_t skipWord, uint64_t* found, uint64_t* foundWords, size_t& n,
                                    Emit&& emit) const {
#if defined(__SSE2__)
  // Four entries at a time, with the same arithmetic as one at a time.
  const __m128 cx = _mm_set1_ps(center.x), cy = _mm_set1_ps(center.y), cz = _mm_set1_ps(center.z);
  const __m128 rad = _mm_set1_ps(radius);
  const __m128i layers = _mm_set1_epi32(static_cast<int>(maskBits));
  const __m128i skipped = _mm_set1_epi32(static_cast<int>(skipWord)), zero = _mm_setzero_si128();
  auto shapeBits = [&](uint32_t j) {
    return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(&eword_[j])))));  // kMetaShape is the sign bit
  };
  for (uint32_t j = begin; j < end; j += 4) {
    __m128 x4 = _mm_load_ps(&esphere_[j].x), y4 = _mm_load_ps(&esphere_[j + 1].x);
    __m128 z4 = _mm_load_ps(&esphere_[j + 2].x), r4 = _mm_load_ps(&esphere_[j + 3].x);
    _MM_TRANSPOSE4_PS(x4, y4, z4, r4);
    const __m128 dx = _mm_sub_ps(x4, cx);
    const __m128 dy = _mm_sub_ps(y4, cy);
    const __m128 dz4 = _mm_sub_ps(z4, cz);
    const __m128 rr = _mm_add_ps(r4, rad);
    const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz4, dz4));
    const __m128 near = _mm_cmple_ps(d2, _mm_mul_ps(rr, rr));
    const __m128i off = _mm_or_si128(
        _mm_cmpeq_epi32(_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&elayer_[j])), layers), zero),
        _mm_cmpgt_epi32(_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&eword_[j])), skipped), zero));
    unsigned bits = static_cast<unsigned>(_mm_movemask_ps(_mm_andnot_ps(_mm_castsi128_ps(off), near)));
    if (end - j < 4) bits &= (1u << (end - j)) - 1;
    if (bits & shapeBits(j)) {
      for (; bits; bits &= bits - 1) emit(j + static_cast<uint32_t>(__builtin_ctz(bits)));
      continue;
    }
    // Only spheres matched: mark all four without branching, a lane adding nothing when
    // it did not match (a lane past the row's end still names some collider's slot).
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t i = eword_[j + k] & kMetaIndex;
      const uint64_t hit = (bits >> k) & 1u;
      found[i >> 6] |= hit << (i & 63);
      foundWords[i >> 12] |= hit << ((i >> 6) & 63);
    }
    n += kBitCount[bits];
  }
#else
  for (uint32_t j = begin; j < end; ++j) {
    const EntrySphere& e = esphere_[j];
    const float dx = e.x - center.x, dy = e.y - center.y, dz1 = e.z - center.z;
    const float rr = e.r + radius;
    if ((elayer_[j] & maskBits) && !(eword_[j] & skipWord) && dx * dx + dy * dy + dz1 * dz1 <= rr * rr) emit(j);
  }
#endif
}

void PhysicsWorld::OverlapSphere(Vec3 center, float radius, LayerSet mask, std::vector<ColliderId>& out,
                                 bool includeTriggers) const {
  Overlap(center, radius, mask, out, includeTriggers,
          [this](uint32_t i) { return ColliderId{i, candidates_[i].gen}; });
}

void PhysicsWorld::OverlapSphereUsers(Vec3 center, float radius, LayerSet mask, std::vector<uint64_t>& out,
                                      bool includeTriggers) const {
  Overlap(center, radius, mask, out, includeTriggers, [this](uint32_t i) { return users_[i]; });
}

// A sphere overlap writing make(index) for each match, in index order.
template <class T, class Make>
void PhysicsWorld::Overlap(Vec3 center, float radius, LayerSet mask, std::vector<T>& out, bool includeTriggers,
                           Make make) const {
  out.clear();
  if (!Finite(center) || !(radius >= 0.0f)) {
    Log::Warning(fmt::format("physics: OverlapSphere at ({}, {}, {}) radius {}: not a valid sphere", center.x,
                             center.y, center.z, radius));
    return;
  }
  EnsureGrid();
  // Matches are marked in a bit set of collider indices (and which of its words are in use),
  // then read back in index order: far cheaper than sorting a few dozen scattered indices.
  uint64_t* found = found_.data();
  uint64_t* foundWords = foundWords_.data();
  size_t n = 0;
  auto mark = [&](uint32_t i) {
    found[i >> 6] |= uint64_t{1} << (i & 63);
    foundWords[i >> 12] |= uint64_t{1} << ((i >> 6) & 63);
    ++n;
  };
  const uint8_t skip = includeTriggers ? 0 : kTrigger;
  auto consider = [&](uint32_t i) {
    const Candidate& h = candidates_[i];
    if (!(h.layerBit & mask.bits) || (h.flags & (kLive | skip)) != kLive) return;
    float rr = h.r + radius;
    if ((h.c - center).SqrMagnitude() > rr * rr) return;
    if (h.kind != ShapeKind::Sphere && !OverlapSphereSlot(h, slots_[i], center, radius)) return;
    mark(i);
  };
  for (uint32_t i : big_) consider(i);
  for (uint32_t i : loose_) consider(i);
  // The grid: each row's run of cells within reach is scanned front to back.
  const uint32_t skipWord = includeTriggers ? 0u : kMetaTrigger;
  // A match among the grid's entries: the exact test for boxes, then out.
  auto emit = [&](uint32_t j) {
    const uint32_t w = eword_[j], i = w & kMetaIndex;
    if (!(w & kMetaShape) || OverlapSphereSlot(candidates_[i], slots_[i], center, radius)) mark(i);
  };
  for (int l = 0; l < cfg_.levels; ++l) {
    const Level& g = grid_[l];
    if (!g.built) continue;
    const float reach = (radius + g.maxR) * 1.001f + 1e-4f;
    // Across the level's lines of cells (a for across, b for along them).
    const bool zLines = g.zLines;
    const float ca = zLines ? center.x : center.z, cb = zLines ? center.z : center.x;
    const int32_t oa = zLines ? g.ox : g.oz;
    const uint32_t stride = static_cast<uint32_t>(zLines ? g.nz : g.nx);
    int32_t a0, a1;
    if (!g.Span(ca - reach, ca + reach, !zLines, a0, a1)) continue;
    // Slack for rounding in the cell bounds below, far above it and far below a cell.
    const float slack = (std::fabs(center.x) + std::fabs(center.z) + reach + g.cell) * 1e-5f;
    for (int32_t a = a0; a <= a1; ++a) {
      // Distance across from the centre to this line of cells, and so the reach along it.
      const float ra0 = static_cast<float>(oa + a) * g.cell, ra1 = ra0 + g.cell;
      float da = ca < ra0 ? ra0 - ca : (ca > ra1 ? ca - ra1 : 0.0f);
      da = std::max(da - slack, 0.0f);
      const float half = std::sqrt(std::max(reach * reach - da * da, 0.0f)) + slack;
      int32_t b0, b1;
      if (!g.Span(cb - half, cb + half, zLines, b0, b1)) continue;
      for (uint32_t m = mask.bits & g.layers; m; m &= m - 1) {
        const uint32_t line = g.Block(m & (~m + 1)) + static_cast<uint32_t>(a) * stride;
        const uint32_t begin = cellStart_[line + b0], end = cellStart_[line + b1 + 1];
        ScanRowForSphere(begin, end, center, radius, mask.bits, skipWord, found, foundWords, n, emit);
      }
    }
  }
  try {
    out.resize(n);
  } catch (...) {
    std::fill(found_.begin(), found_.end(), 0);
    std::fill(foundWords_.begin(), foundWords_.end(), 0);
    throw;
  }
  T* o = out.data();
  for (size_t s = 0, ns = foundWords_.size(); s < ns && n > 0; ++s) {
    for (uint64_t sw = foundWords[s]; sw; sw &= sw - 1) {
      const size_t w = s * 64 + static_cast<size_t>(__builtin_ctzll(sw));
      for (uint64_t bits = found[w]; bits; bits &= bits - 1) {
        const uint32_t i = static_cast<uint32_t>(w * 64 + static_cast<size_t>(__builtin_ctzll(bits)));
        *o++ = make(i);
        --n;
      }
      found[w] = 0;
    }
    foundWords[s] = 0;
  }
}

// Distance from c to the segment o + t d, t in [0, maxT], is within r.
static bool NearSegment(Vec3 o, Vec3 d, float maxT, Vec3 c, float r) {
  float t = std::clamp(Vec3::Dot(c - o, d), 0.0f, maxT);
  return (o + d * t - c).SqrMagnitude() <= r * r;
}

bool PhysicsWorld::Cast(Vec3 origin, Vec3 dir, float radius, float maxDistance, LayerSet mask, RayHit* hit,
                        bool includeTriggers, const char* op) const {
  float len = dir.Magnitude();
  if (!Finite(origin) || !Finite(dir) || !(len > 1e-12f) || !(radius >= 0.0f) || !Finite(radius)) {
    Log::Warning(fmt::format("physics: {} from ({}, {}, {}) along ({}, {}, {}) radius {}: needs a finite origin, "
                             "a non-zero direction and a finite radius", op, origin.x, origin.y, origin.z, dir.x,
                             dir.y, dir.z, radius));
    return false;
  }
  if (!(maxDistance >= 0.0f)) return false;
  const Vec3 d = dir / len;
  const uint8_t skip = includeTriggers ? 0 : kTrigger;
  float best = maxDistance;
  uint32_t bestIdx = UINT32_MAX;
  shapes::Hit bestHit{};
  auto test = [&](uint32_t i) {
    const Candidate& h = candidates_[i];
    if ((h.flags & (kLive | skip)) != kLive || !(h.layerBit & mask.bits)) return;
    if (h.kind != ShapeKind::Sphere && !NearSegment(origin, d, best, h.c, h.r + radius)) return;
    shapes::Hit sh;
    if (!CastSlot(h, slots_[i], origin, d, radius, best, sh)) return;
    if (bestIdx == UINT32_MAX || sh.t < best || (sh.t == best && i < bestIdx)) {
      best = sh.t;
      bestIdx = i;
      bestHit = sh;
    }
  };
  EnsureGrid();
  for (uint32_t i : big_) test(i);
  for (uint32_t i : loose_) test(i);
  WalkRay(origin, d, maxDistance, radius, mask.bits, best, test);
  if (bestIdx == UINT32_MAX) return false;
  if (hit) *hit = {{bestIdx, candidates_[bestIdx].gen}, users_[bestIdx], bestHit.point, bestHit.normal, bestHit.t};
  return true;
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 dir, float maxDistance, LayerSet mask, RayHit* hit,
                           bool includeTriggers) const {
  return Cast(origin, dir, 0.0f, maxDistance, mask, hit, includeTriggers, "Raycast");
}

bool PhysicsWorld::SphereCast(Vec3 origin, float radius, Vec3 dir, float maxDistance, LayerSet mask, RayHit* hit,
                              bool includeTriggers) const {
  return Cast(origin, dir, radius, maxDistance, mask, hit, includeTriggers, "SphereCast");
}

bool PhysicsWorld::Linecast(Vec3 from, Vec3 to, LayerSet mask, RayHit* hit) const {
  Vec3 d = to - from;
  float len = d.Magnitude();
  if (!(len > 0.0f)) return false;
  return Cast(from, d, 0.0f, len, mask, hit, false, "Linecast");
}

void PhysicsWorld::RaycastAll(Vec3 origin, Vec3 dir, float maxDistance, LayerSet mask, std::vector<RayHit>& out,
                              bool includeTriggers) const {
  out.clear();
  float len = dir.Magnitude();
  if (!Finite(origin) || !Finite(dir) || !(len > 1e-12f)) {
    Log::Warning(fmt::format("physics: RaycastAll from ({}, {}, {}) along ({}, {}, {}): needs a finite origin and "
                             "a non-zero direction", origin.x, origin.y, origin.z, dir.x, dir.y, dir.z));
    return;
  }
  if (!(maxDistance >= 0.0f)) return;
  const Vec3 d = dir / len;
  const uint8_t skip = includeTriggers ? 0 : kTrigger;
  float best = maxDistance;  // never lowered: every hit counts
  auto test = [&](uint32_t i) {
    const Candidate& h = candidates_[i];
    if ((h.flags & (kLive | skip)) != kLive || !(h.layerBit & mask.bits)) return;
    if (h.kind != ShapeKind::Sphere && !NearSegment(origin, d, maxDistance, h.c, h.r)) return;
    shapes::Hit sh;
    if (!CastSlot(h, slots_[i], origin, d, 0.0f, maxDistance, sh)) return;
    out.push_back({{i, h.gen}, users_[i], sh.point, sh.normal, sh.t});
  };
  EnsureGrid();
  for (uint32_t i : big_) test(i);
  for (uint32_t i : loose_) test(i);
  WalkRay(origin, d, maxDistance, 0.0f, mask.bits, best, test);
  std::sort(out.begin(), out.end(), [](const RayHit& a, const RayHit& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.collider.index < b.collider.index;
  });
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (!CheckLayer(a, "IgnoreLayerCollision") || !CheckLayer(b, "IgnoreLayerCollision")) return;
  if (ignore) {
    ignore_[a] |= 1u << b;
    ignore_[b] |= 1u << a;
  } else {
    ignore_[a] &= ~(1u << b);
    ignore_[b] &= ~(1u << a);
  }
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
  return (ignore_[a] >> b) & 1u;
}

void PhysicsWorld::Step(std::vector<TriggerEvent>& events) {
  EnsureGrid();
  pairs_.clear();
  // Contacts need a trigger: a world without one skips the pass over every collider.
  for (uint32_t i = 0; triggers_ > 0 && i < slots_.size(); ++i) {
    const Candidate& hi = candidates_[i];
    if ((hi.flags & (kLive | kTrigger)) != (kLive | kTrigger)) continue;
    const Slot& si = slots_[i];
    const uint32_t ignored = ignore_[si.layer];
    Vec3 loI, hiI;
    BoundsOf(hi, si, loI, hiI);
    auto consider = [&](uint32_t j) {
      if (j == i) return;
      const Candidate& hj = candidates_[j];
      if ((hj.flags & kLive) != kLive || (ignored & hj.layerBit)) return;
      if ((hj.flags & kTrigger) && j < i) return;  // that trigger's own pass records the pair
      const Slot& sj = slots_[j];
      Vec3 loJ, hiJ;
      BoundsOf(hj, sj, loJ, hiJ);
      if (loJ.x > hiI.x || hiJ.x < loI.x || loJ.y > hiI.y || hiJ.y < loI.y || loJ.z > hiI.z || hiJ.z < loI.z) return;
      if (!OverlapSlots(candidates_[i], si, hj, sj)) return;
      ColliderId ci{i, candidates_[i].gen}, cj{j, hj.gen};
      if (i < j) pairs_.push_back({ci, cj, users_[i], users_[j]});
      else pairs_.push_back({cj, ci, users_[j], users_[i]});
    };
    for (uint32_t j : big_) consider(j);
    for (uint32_t j : loose_) consider(j);
    ForEachEntry(loI, hiI, ~ignored, [&](uint32_t k) { consider(eword_[k] & kMetaIndex); });
  }
  std::sort(pairs_.begin(), pairs_.end(), PairLess);
  auto emit = [&](const std::vector<Pair>& from, const std::vector<Pair>& other, TriggerEvent::Kind kind) {
    size_t k = 0;
    for (const Pair& p : from) {
      while (k < other.size() && PairLess(other[k], p)) ++k;
      if (k < other.size() && !PairLess(p, other[k])) continue;  // in both
      events.push_back({kind, p.a, p.b, p.userA, p.userB});
    }
  };
  emit(prevPairs_, pairs_, TriggerEvent::Exit);
  emit(pairs_, prevPairs_, TriggerEvent::Enter);
  std::swap(pairs_, prevPairs_);
}

}  // namespace plat

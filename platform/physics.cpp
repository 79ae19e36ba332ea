#include "platform/physics.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/log.h"
#include "platform/physics_shapes.h"

namespace plat {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr uint8_t kAlive = 1, kEnabled = 2, kTrigger = 4;
constexpr uint8_t kLive = kAlive | kEnabled;

bool Finite(float v) { return std::isfinite(v); }
bool Finite(Vec3 v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }

// Cell coordinate of a world coordinate; clamped so that huge or infinite query bounds stay
// representable (they then cover the whole wrapped grid anyway).
inline int32_t CellOf(float v, float invCell) {
  float c = std::floor(v * invCell);
  if (!(c > -1e9f)) return -1000000000;
  if (c > 1e9f) return 1000000000;
  return static_cast<int32_t>(c);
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

struct PhysicsWorld::Hot {
  Vec3 c;     // bounding sphere; exact for sphere colliders
  float r = 0;
  uint32_t layerBit = 0;
  uint8_t flags = 0;
  ShapeKind kind = ShapeKind::Sphere;
};

struct PhysicsWorld::Slot {
  uint32_t gen = 1;
  int layer = 0;
  uint64_t user = 0;
  Vec3 lo, hi;  // world-aligned bounds
  bool linked = false, isBig = false;
  int32_t cx0 = 0, cz0 = 0, cx1 = -1, cz1 = -1;  // grid cells it is listed in
  uint32_t bigPos = 0;
  // Sphere
  Vec3 center;
  float radius = 0;
  // Box
  shapes::Box box;
  // Height field
  Vec3 origin;
  int sx = 0, sz = 0;
  float cellX = 1, cellZ = 1, hMin = 0, hMax = 0;
  std::vector<float> heights;

  float H(int x, int z) const { return heights[static_cast<size_t>(z) * sx + x]; }
  Vec3 HfPoint(int x, int z) const {
    return {origin.x + static_cast<float>(x) * cellX, origin.y + H(x, z), origin.z + static_cast<float>(z) * cellZ};
  }
  // Cell (x, z), triangle 0 or 1; both share the diagonal (x, z)-(x+1, z+1).
  shapes::Tri HfTri(int x, int z, int which) const {
    Vec3 p00 = HfPoint(x, z), p11 = HfPoint(x + 1, z + 1);
    if (which == 0) return {p00, HfPoint(x, z + 1), p11};
    return {p00, p11, HfPoint(x + 1, z)};
  }
  // Cells of the footprint whose x/z range meets [lo, hi] (inclusive); false when none.
  bool HfCells(float loX, float hiX, float loZ, float hiZ, int& x0, int& x1, int& z0, int& z1) const {
    float fx = static_cast<float>(sx - 1) * cellX, fz = static_cast<float>(sz - 1) * cellZ;
    if (hiX < origin.x || loX > origin.x + fx || hiZ < origin.z || loZ > origin.z + fz) return false;
    auto idx = [](float v, int n) {
      float c = std::floor(v);
      if (!(c > 0.0f)) return 0;
      if (c > static_cast<float>(n)) return n;
      return static_cast<int>(c);
    };
    x0 = idx((loX - origin.x) / cellX, sx - 2);
    x1 = idx((hiX - origin.x) / cellX, sx - 2);
    z0 = idx((loZ - origin.z) / cellZ, sz - 2);
    z1 = idx((hiZ - origin.z) / cellZ, sz - 2);
    return true;
  }
};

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

bool CastSlot(const Slot& s, ShapeKind kind, Vec3 o, Vec3 d, float r, float maxT, shapes::Hit& hit) {
  switch (kind) {
    case ShapeKind::Sphere: return shapes::CastSphere(o, d, r, maxT, s.center, s.radius, hit);
    case ShapeKind::Box: return shapes::CastBox(o, d, r, maxT, s.box, hit);
    case ShapeKind::HeightField: return CastHeightField(s, o, d, r, maxT, hit);
  }
  return false;
}

bool OverlapSphereSlot(const Slot& s, ShapeKind kind, Vec3 c, float r) {
  switch (kind) {
    case ShapeKind::Sphere: {
      float rr = s.radius + r;
      return (s.center - c).SqrMagnitude() <= rr * rr;
    }
    case ShapeKind::Box: return shapes::SphereBox(c, r, s.box);
    case ShapeKind::HeightField: return SphereHeightField(s, c, r, false);
  }
  return false;
}

bool OverlapSlots(const Slot& a, ShapeKind ka, const Slot& b, ShapeKind kb) {
  if (ka > kb) return OverlapSlots(b, kb, a, ka);
  if (ka == ShapeKind::Sphere) return OverlapSphereSlot(b, kb, a.center, a.radius);
  if (ka == ShapeKind::Box) {
    if (kb == ShapeKind::Box) return shapes::BoxBox(a.box, b.box);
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

PhysicsWorld::PhysicsWorld(PhysicsConfig config) : cfg_(config) {
  if (!(cfg_.cellSize > 0.0f) || !Finite(cfg_.cellSize)) {
    Log::Error(fmt::format("physics: grid cell size {} is not a positive number; using 4", cfg_.cellSize));
    cfg_.cellSize = 4.0f;
  }
  if (cfg_.gridBits < 1 || cfg_.gridBits > 12) {
    Log::Error(fmt::format("physics: grid size 2^{} is outside 2^1..2^12; using 2^6", cfg_.gridBits));
    cfg_.gridBits = 6;
  }
  cfg_.bigCells = std::max(cfg_.bigCells, 0);
  invCell_ = 1.0f / cfg_.cellSize;
  gridMask_ = (1u << cfg_.gridBits) - 1;
  buckets_.resize(size_t{1} << (2 * cfg_.gridBits));
}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::Reserve(size_t colliders) {
  slots_.reserve(colliders);
  hot_.reserve(colliders);
  stamps_.reserve(colliders);
  freeList_.reserve(colliders);
}

bool PhysicsWorld::Valid(ColliderId id) const {
  return id.gen != 0 && id.index < slots_.size() && slots_[id.index].gen == id.gen &&
         (hot_[id.index].flags & kAlive);
}

bool PhysicsWorld::Check(ColliderId id, const char* op) const {
  if (Valid(id)) return true;
  Log::Warning(fmt::format("physics: {} on a collider that does not exist (index {}, generation {})", op,
                           id.index, id.gen));
  return false;
}

uint64_t PhysicsWorld::User(ColliderId id) const { return Valid(id) ? slots_[id.index].user : 0; }
int PhysicsWorld::Layer(ColliderId id) const { return Valid(id) ? slots_[id.index].layer : -1; }
ShapeKind PhysicsWorld::Kind(ColliderId id) const { return Valid(id) ? hot_[id.index].kind : ShapeKind::Sphere; }
bool PhysicsWorld::Enabled(ColliderId id) const { return Valid(id) && (hot_[id.index].flags & kEnabled); }
bool PhysicsWorld::IsTrigger(ColliderId id) const { return Valid(id) && (hot_[id.index].flags & kTrigger); }

ColliderId PhysicsWorld::NewSlot(uint64_t user, int layer, bool trigger, ShapeKind kind) {
  uint32_t index;
  if (!freeList_.empty()) {
    index = freeList_.back();
    freeList_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
    hot_.emplace_back();
    stamps_.push_back(0);
  }
  Slot& s = slots_[index];
  s.user = user;
  s.layer = layer;
  s.linked = false;
  s.isBig = false;
  Hot& h = hot_[index];
  h.layerBit = 1u << layer;
  h.flags = kAlive | kEnabled | (trigger ? kTrigger : 0);
  h.kind = kind;
  ++count_;
  return {index, s.gen};
}

static bool CheckLayer(int layer, const char* op) {
  if (layer >= 0 && layer < kLayerCount) return true;
  Log::Error(fmt::format("physics: {}: layer {} is outside 0..31", op, layer));
  return false;
}

static bool CheckSphere(Vec3 c, float r, const char* op) {
  if (Finite(c) && Finite(r) && r >= 0.0f) return true;
  Log::Error(fmt::format("physics: {}: sphere at ({}, {}, {}) radius {} is not a finite non-negative size", op,
                         c.x, c.y, c.z, r));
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
  Slot& s = slots_[id.index];
  s.center = center;
  s.radius = radius;
  UpdateBounds(id.index);
  return id;
}

ColliderId PhysicsWorld::AddBox(uint64_t user, int layer, Vec3 center, Quat rotation, Vec3 halfExtents,
                                bool trigger) {
  if (!CheckLayer(layer, "AddBox") || !CheckBox(center, rotation, halfExtents, "AddBox")) return {};
  ColliderId id = NewSlot(user, layer, trigger, ShapeKind::Box);
  slots_[id.index].box = shapes::MakeBox(center, rotation, halfExtents);
  UpdateBounds(id.index);
  return id;
}

ColliderId PhysicsWorld::AddHeightField(uint64_t user, int layer, Vec3 origin, int samplesX, int samplesZ,
                                        float cellSizeX, float cellSizeZ, std::vector<float> heights,
                                        bool trigger) {
  if (!CheckLayer(layer, "AddHeightField")) return {};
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
  if (!problem.empty()) {
    Log::Error(fmt::format("physics: AddHeightField: {}; collider not added", problem));
    return {};
  }
  ColliderId id = NewSlot(user, layer, trigger, ShapeKind::HeightField);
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
  hot_[id.index].flags = 0;
  std::vector<float>().swap(s.heights);
  if (++s.gen == 0) s.gen = 1;
  freeList_.push_back(id.index);
  --count_;
}

void PhysicsWorld::SetEnabled(ColliderId id, bool enabled) {
  if (!Check(id, "SetEnabled")) return;
  uint8_t& f = hot_[id.index].flags;
  f = enabled ? (f | kEnabled) : (f & ~kEnabled);
}

void PhysicsWorld::SetTrigger(ColliderId id, bool trigger) {
  if (!Check(id, "SetTrigger")) return;
  uint8_t& f = hot_[id.index].flags;
  f = trigger ? (f | kTrigger) : (f & ~kTrigger);
}

void PhysicsWorld::SetLayer(ColliderId id, int layer) {
  if (!Check(id, "SetLayer") || !CheckLayer(layer, "SetLayer")) return;
  slots_[id.index].layer = layer;
  hot_[id.index].layerBit = 1u << layer;
}

void PhysicsWorld::SetUser(ColliderId id, uint64_t user) {
  if (Check(id, "SetUser")) slots_[id.index].user = user;
}

void PhysicsWorld::SetSphere(ColliderId id, Vec3 center, float radius) {
  if (!Check(id, "SetSphere")) return;
  if (hot_[id.index].kind != ShapeKind::Sphere) {
    Log::Warning("physics: SetSphere on a collider that is not a sphere");
    return;
  }
  if (!CheckSphere(center, radius, "SetSphere")) return;
  Slot& s = slots_[id.index];
  s.center = center;
  s.radius = radius;
  UpdateBounds(id.index);
}

void PhysicsWorld::SetBox(ColliderId id, Vec3 center, Quat rotation, Vec3 halfExtents) {
  if (!Check(id, "SetBox")) return;
  if (hot_[id.index].kind != ShapeKind::Box) {
    Log::Warning("physics: SetBox on a collider that is not a box");
    return;
  }
  if (!CheckBox(center, rotation, halfExtents, "SetBox")) return;
  slots_[id.index].box = shapes::MakeBox(center, rotation, halfExtents);
  UpdateBounds(id.index);
}

void PhysicsWorld::SetHeightFieldOrigin(ColliderId id, Vec3 origin) {
  if (!Check(id, "SetHeightFieldOrigin")) return;
  if (hot_[id.index].kind != ShapeKind::HeightField) {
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

void PhysicsWorld::UpdateBounds(uint32_t index) {
  Slot& s = slots_[index];
  Hot& h = hot_[index];
  switch (h.kind) {
    case ShapeKind::Sphere: {
      Vec3 r{s.radius, s.radius, s.radius};
      s.lo = s.center - r;
      s.hi = s.center + r;
      h.c = s.center;
      h.r = s.radius;
      break;
    }
    case ShapeKind::Box: {
      Vec3 e = shapes::BoxAabbHalf(s.box);
      s.lo = s.box.c - e;
      s.hi = s.box.c + e;
      h.c = s.box.c;
      h.r = s.box.h.Magnitude();
      break;
    }
    case ShapeKind::HeightField: {
      s.lo = {s.origin.x, s.origin.y + s.hMin, s.origin.z};
      s.hi = {s.origin.x + static_cast<float>(s.sx - 1) * s.cellX, s.origin.y + s.hMax,
              s.origin.z + static_cast<float>(s.sz - 1) * s.cellZ};
      h.c = (s.lo + s.hi) * 0.5f;
      h.r = (s.hi - s.lo).Magnitude() * 0.5f;
      break;
    }
  }
  // Pad the cell range a little so that a point computed on a collider's boundary by a query
  // never falls into a neighbouring cell the collider is not listed in.
  float ext = std::max({std::fabs(s.lo.x), std::fabs(s.lo.z), std::fabs(s.hi.x), std::fabs(s.hi.z)});
  float pad = 1e-4f * (1.0f + ext);
  int32_t cx0 = CellOf(s.lo.x - pad, invCell_), cx1 = CellOf(s.hi.x + pad, invCell_);
  int32_t cz0 = CellOf(s.lo.z - pad, invCell_), cz1 = CellOf(s.hi.z + pad, invCell_);
  int64_t cells = (int64_t{cx1} - cx0 + 1) * (int64_t{cz1} - cz0 + 1);
  bool big = h.kind == ShapeKind::HeightField || cells > cfg_.bigCells;
  if (s.linked && big == s.isBig && (big || (cx0 == s.cx0 && cx1 == s.cx1 && cz0 == s.cz0 && cz1 == s.cz1)))
    return;  // same cells: nothing to relink
  Unlink(index);
  s.isBig = big;
  s.cx0 = cx0;
  s.cx1 = cx1;
  s.cz0 = cz0;
  s.cz1 = cz1;
  Link(index);
}

void PhysicsWorld::Link(uint32_t index) {
  Slot& s = slots_[index];
  s.linked = true;
  if (s.isBig) {
    s.bigPos = static_cast<uint32_t>(big_.size());
    big_.push_back(index);
    return;
  }
  for (int32_t z = s.cz0; z <= s.cz1; ++z)
    for (int32_t x = s.cx0; x <= s.cx1; ++x) {
      auto& b = buckets_[((static_cast<uint32_t>(z) & gridMask_) << cfg_.gridBits) | (static_cast<uint32_t>(x) & gridMask_)];
      if (b.capacity() == 0) b.reserve(16);
      b.push_back(index);
    }
  Vec3 pad{cfg_.cellSize, cfg_.cellSize, cfg_.cellSize};
  if (gridLo_.x > gridHi_.x) {
    gridLo_ = s.lo - pad;
    gridHi_ = s.hi + pad;
  } else {
    gridLo_ = Vec3::Min(gridLo_, s.lo - pad);
    gridHi_ = Vec3::Max(gridHi_, s.hi + pad);
  }
}

void PhysicsWorld::Unlink(uint32_t index) {
  Slot& s = slots_[index];
  if (!s.linked) return;
  s.linked = false;
  if (s.isBig) {
    uint32_t last = big_.back();
    big_[s.bigPos] = last;
    slots_[last].bigPos = s.bigPos;
    big_.pop_back();
    return;
  }
  for (int32_t z = s.cz0; z <= s.cz1; ++z)
    for (int32_t x = s.cx0; x <= s.cx1; ++x) {
      auto& b = buckets_[((static_cast<uint32_t>(z) & gridMask_) << cfg_.gridBits) | (static_cast<uint32_t>(x) & gridMask_)];
      auto it = std::find(b.begin(), b.end(), index);
      if (it != b.end()) {
        *it = b.back();
        b.pop_back();
      }
    }
}

uint32_t PhysicsWorld::NextStamp() const {
  if (++stamp_ == 0) {
    std::fill(stamps_.begin(), stamps_.end(), 0u);
    stamp_ = 1;
  }
  return stamp_;
}

// Calls fn(index) once for every collider listed in a grid cell that [lo, hi] touches, and for
// every big collider.
template <class Fn>
void PhysicsWorld::ForEachInAabb(Vec3 lo, Vec3 hi, Fn&& fn) const {
  for (uint32_t i : big_) fn(i);
  const uint32_t stamp = NextStamp();
  const int32_t w = static_cast<int32_t>(gridMask_) + 1;
  int32_t x0 = CellOf(lo.x, invCell_), x1 = CellOf(hi.x, invCell_);
  int32_t z0 = CellOf(lo.z, invCell_), z1 = CellOf(hi.z, invCell_);
  x1 = std::min(x1, x0 + w - 1);  // the grid wraps: one lap covers every bucket
  z1 = std::min(z1, z0 + w - 1);
  uint32_t* stamps = stamps_.data();
  for (int32_t z = z0; z <= z1; ++z) {
    const uint32_t row = (static_cast<uint32_t>(z) & gridMask_) << cfg_.gridBits;
    for (int32_t x = x0; x <= x1; ++x) {
      for (uint32_t i : buckets_[row | (static_cast<uint32_t>(x) & gridMask_)]) {
        if (stamps[i] == stamp) continue;
        stamps[i] = stamp;
        fn(i);
      }
    }
  }
}

// Calls fn(index) for the colliders near the swept sphere o + t d (t in [0, maxT], radius
// `radius`), cell by cell along the ray, stopping once the next cell starts beyond `best`
// (which fn may lower). Big colliders are left to the caller.
template <class Fn>
void PhysicsWorld::WalkRay(Vec3 o, Vec3 d, float maxT, float radius, float& best, Fn&& fn) const {
  if (gridLo_.x > gridHi_.x) return;  // nothing was ever put in the grid
  Vec3 pad{radius, radius, radius};
  float t0 = 0.0f, t1 = maxT;
  if (!ClipToBox(o, d, gridLo_ - pad, gridHi_ + pad, t0, t1)) return;
  const int32_t w = static_cast<int32_t>(gridMask_) + 1;
  const int32_t k = radius > 0.0f ? static_cast<int32_t>(std::min(std::ceil(radius * invCell_), static_cast<float>(w))) : 0;
  const int32_t span = std::min(2 * k + 1, w);
  const uint32_t stamp = NextStamp();
  uint32_t* stamps = stamps_.data();
  WalkCells(o.x, o.z, d.x, d.z, 0.0f, 0.0f, cfg_.cellSize, cfg_.cellSize, t0, t1,
            [&](int32_t ci, int32_t cj, float tEnter) {
              if (tEnter > best) return false;
              for (int32_t z = cj - k; z < cj - k + span; ++z) {
                const uint32_t row = (static_cast<uint32_t>(z) & gridMask_) << cfg_.gridBits;
                for (int32_t x = ci - k; x < ci - k + span; ++x)
                  for (uint32_t i : buckets_[row | (static_cast<uint32_t>(x) & gridMask_)]) {
                    if (stamps[i] == stamp) continue;
                    stamps[i] = stamp;
                    fn(i);
                  }
              }
              return true;
            });
}

void PhysicsWorld::OverlapSphere(Vec3 center, float radius, LayerSet mask, std::vector<ColliderId>& out,
                                 bool includeTriggers) const {
  out.clear();
  if (!Finite(center) || !(radius >= 0.0f)) {
    Log::Warning(fmt::format("physics: OverlapSphere at ({}, {}, {}) radius {}: not a valid sphere", center.x,
                             center.y, center.z, radius));
    return;
  }
  const uint8_t skip = includeTriggers ? 0 : kTrigger;
  Vec3 r{radius, radius, radius};
  ForEachInAabb(center - r, center + r, [&](uint32_t i) {
    const Hot& h = hot_[i];
    if ((h.flags & (kLive | skip)) != kLive || !(h.layerBit & mask.bits)) return;
    float rr = h.r + radius;
    if ((h.c - center).SqrMagnitude() > rr * rr) return;
    if (h.kind != ShapeKind::Sphere && !OverlapSphereSlot(slots_[i], h.kind, center, radius)) return;
    out.push_back({i, slots_[i].gen});
  });
  std::sort(out.begin(), out.end(), [](ColliderId a, ColliderId b) { return a.index < b.index; });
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
    const Hot& h = hot_[i];
    if ((h.flags & (kLive | skip)) != kLive || !(h.layerBit & mask.bits)) return;
    if (h.kind != ShapeKind::Sphere && !NearSegment(origin, d, best, h.c, h.r + radius)) return;
    shapes::Hit sh;
    if (!CastSlot(slots_[i], h.kind, origin, d, radius, best, sh)) return;
    if (bestIdx == UINT32_MAX || sh.t < best || (sh.t == best && i < bestIdx)) {
      best = sh.t;
      bestIdx = i;
      bestHit = sh;
    }
  };
  for (uint32_t i : big_) test(i);
  WalkRay(origin, d, maxDistance, radius, best, test);
  if (bestIdx == UINT32_MAX) return false;
  if (hit) *hit = {{bestIdx, slots_[bestIdx].gen}, slots_[bestIdx].user, bestHit.point, bestHit.normal, bestHit.t};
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
    const Hot& h = hot_[i];
    if ((h.flags & (kLive | skip)) != kLive || !(h.layerBit & mask.bits)) return;
    if (h.kind != ShapeKind::Sphere && !NearSegment(origin, d, maxDistance, h.c, h.r)) return;
    shapes::Hit sh;
    if (!CastSlot(slots_[i], h.kind, origin, d, 0.0f, maxDistance, sh)) return;
    out.push_back({{i, slots_[i].gen}, slots_[i].user, sh.point, sh.normal, sh.t});
  };
  for (uint32_t i : big_) test(i);
  WalkRay(origin, d, maxDistance, 0.0f, best, test);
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
  pairs_.clear();
  for (uint32_t i = 0; i < slots_.size(); ++i) {
    const Hot& hi = hot_[i];
    if ((hi.flags & (kLive | kTrigger)) != (kLive | kTrigger)) continue;
    const Slot& si = slots_[i];
    const uint32_t ignored = ignore_[si.layer];
    ForEachInAabb(si.lo, si.hi, [&](uint32_t j) {
      if (j == i) return;
      const Hot& hj = hot_[j];
      if ((hj.flags & kLive) != kLive || (ignored & hj.layerBit)) return;
      if ((hj.flags & kTrigger) && j < i) return;  // that trigger's own pass records the pair
      const Slot& sj = slots_[j];
      if (sj.lo.x > si.hi.x || sj.hi.x < si.lo.x || sj.lo.y > si.hi.y || sj.hi.y < si.lo.y ||
          sj.lo.z > si.hi.z || sj.hi.z < si.lo.z)
        return;
      if (!OverlapSlots(si, hi.kind, sj, hj.kind)) return;
      ColliderId ci{i, si.gen}, cj{j, sj.gen};
      if (i < j) pairs_.push_back({ci, cj, si.user, sj.user});
      else pairs_.push_back({cj, ci, sj.user, si.user});
    });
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

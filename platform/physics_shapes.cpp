#include "platform/physics_shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plat::shapes {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

inline float Dot(Vec3 a, Vec3 b) { return Vec3::Dot(a, b); }
inline Vec3 Cross(Vec3 a, Vec3 b) { return Vec3::Cross(a, b); }

// Entry of the ray o + t d (unit d) into the sphere (c, r); false when it starts strictly inside,
// moves away, or misses. A ray exactly tangent to the sphere enters at the touching point.
bool SphereEntry(Vec3 o, Vec3 d, Vec3 c, float r, float& tOut) {
  Vec3 m = o - c;
  float b = Dot(m, d);
  float cc = Dot(m, m) - r * r;
  if (cc < 0.0f) return false;
  if (b > 0.0f) return false;
  float disc = b * b - cc;
  if (disc < 0.0f) return false;
  float t = -b - std::sqrt(disc);
  tOut = t < 0.0f ? 0.0f : t;
  return true;
}

// Entry through the side of the cylinder of radius r around segment p-q (caps not included:
// callers add spheres at the ends). False when the ray starts inside the infinite cylinder.
bool CylinderEntry(Vec3 o, Vec3 d, Vec3 p, Vec3 q, float r, float& tOut) {
  Vec3 e = q - p;
  float ee = Dot(e, e);
  if (ee < 1e-12f) return false;
  Vec3 m = o - p;
  Vec3 dp = d - e * (Dot(d, e) / ee);
  Vec3 mp = m - e * (Dot(m, e) / ee);
  float a = Dot(dp, dp);
  if (a < 1e-12f) return false;
  float b = Dot(mp, dp);
  float c = Dot(mp, mp) - r * r;
  if (c < 0.0f || b > 0.0f) return false;
  float disc = b * b - a * c;
  if (disc < 0.0f) return false;
  float t = (-b - std::sqrt(disc)) / a;
  if (t < 0.0f) t = 0.0f;
  float s = Dot(m + d * t, e) / ee;
  if (s < 0.0f || s > 1.0f) return false;
  tOut = t;
  return true;
}

// Point p assumed in the triangle's plane (n its unit normal). Points on an edge count, with a
// tolerance of a few float steps at p's magnitude, so that a ray through a vertex or along the
// edge two triangles share is not lost to rounding between them.
bool InTriangle(const Tri& tr, Vec3 n, Vec3 p) {
  float tol = 2e-6f * (1.0f + std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}));
  const Vec3 v[3] = {tr.a, tr.b, tr.c};
  for (int i = 0; i < 3; ++i) {
    Vec3 e = v[(i + 1) % 3] - v[i];
    // |e| times the signed distance of p from the edge's line, inside positive.
    if (Dot(Cross(e, p - v[i]), n) < -tol * e.Magnitude()) return false;
  }
  return true;
}

float RadiusOnAxis(const Box& b, Vec3 axis) {
  return b.h.x * std::fabs(Dot(b.ax[0], axis)) + b.h.y * std::fabs(Dot(b.ax[1], axis)) +
         b.h.z * std::fabs(Dot(b.ax[2], axis));
}

}  // namespace

Box MakeBox(Vec3 center, Quat rotation, Vec3 half) {
  Quat q = rotation.Normalized();
  Box b;
  b.c = center;
  b.ax[0] = q * Vec3::Right();
  b.ax[1] = q * Vec3::Up();
  b.ax[2] = q * Vec3::Forward();
  b.h = {std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)};
  return b;
}

Vec3 BoxAabbHalf(const Box& b) {
  Vec3 r;
  for (int i = 0; i < 3; ++i)
    r[i] = std::fabs(b.ax[0][i]) * b.h.x + std::fabs(b.ax[1][i]) * b.h.y + std::fabs(b.ax[2][i]) * b.h.z;
  return r;
}

Vec3 ClosestOnBox(const Box& b, Vec3 p) {
  Vec3 l = b.ToLocal(p);
  Vec3 c{std::clamp(l.x, -b.h.x, b.h.x), std::clamp(l.y, -b.h.y, b.h.y), std::clamp(l.z, -b.h.z, b.h.z)};
  return b.ToWorld(c);
}

// Closest point on a triangle, by Voronoi regions (Ericson, Real-Time Collision Detection 5.1.5).
Vec3 ClosestOnTri(const Tri& t, Vec3 p) {
  Vec3 ab = t.b - t.a, ac = t.c - t.a, ap = p - t.a;
  float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
  if (d1 <= 0.0f && d2 <= 0.0f) return t.a;
  Vec3 bp = p - t.b;
  float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
  if (d3 >= 0.0f && d4 <= d3) return t.b;
  float vc = d1 * d4 - d3 * d2;
  if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return t.a + ab * (d1 / (d1 - d3));
  Vec3 cp = p - t.c;
  float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
  if (d6 >= 0.0f && d5 <= d6) return t.c;
  float vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return t.a + ac * (d2 / (d2 - d6));
  float va = d3 * d6 - d5 * d4;
  if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
    return t.b + (t.c - t.b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  float denom = 1.0f / (va + vb + vc);
  return t.a + ab * (vb * denom) + ac * (vc * denom);
}

// In the box's frame, so that a point inside measures exactly zero.
bool SphereBox(Vec3 c, float r, const Box& b) {
  Vec3 l = b.ToLocal(c);
  Vec3 cl{std::clamp(l.x, -b.h.x, b.h.x), std::clamp(l.y, -b.h.y, b.h.y), std::clamp(l.z, -b.h.z, b.h.z)};
  return (l - cl).SqrMagnitude() <= r * r;
}

bool SphereTri(Vec3 c, float r, const Tri& t) { return (ClosestOnTri(t, c) - c).SqrMagnitude() <= r * r; }

// Separating axes: three faces of each box and the nine edge-pair crosses. Touching overlaps.
bool BoxBox(const Box& a, const Box& b) {
  Vec3 d = b.c - a.c;
  auto separated = [&](Vec3 axis) {
    return std::fabs(Dot(d, axis)) > RadiusOnAxis(a, axis) + RadiusOnAxis(b, axis);
  };
  for (int i = 0; i < 3; ++i)
    if (separated(a.ax[i]) || separated(b.ax[i])) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      Vec3 axis = Cross(a.ax[i], b.ax[j]);
      if (axis.SqrMagnitude() < 1e-10f) continue;  // parallel edges: the face axes decide
      if (separated(axis)) return false;
    }
  return true;
}

// Separating axes in the box's frame: box faces, triangle normal, edge crosses.
bool BoxTri(const Box& b, const Tri& t) {
  Vec3 v[3] = {b.ToLocal(t.a), b.ToLocal(t.b), b.ToLocal(t.c)};
  Vec3 h = b.h;
  for (int i = 0; i < 3; ++i) {
    float lo = std::min({v[0][i], v[1][i], v[2][i]});
    float hi = std::max({v[0][i], v[1][i], v[2][i]});
    if (lo > h[i] || hi < -h[i]) return false;
  }
  auto separated = [&](Vec3 axis) {
    float p0 = Dot(v[0], axis), p1 = Dot(v[1], axis), p2 = Dot(v[2], axis);
    float r = h.x * std::fabs(axis.x) + h.y * std::fabs(axis.y) + h.z * std::fabs(axis.z);
    return std::min({p0, p1, p2}) > r || std::max({p0, p1, p2}) < -r;
  };
  Vec3 e[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
  Vec3 n = Cross(e[0], e[1]);
  if (n.SqrMagnitude() > 0.0f && separated(n)) return false;
  const Vec3 u[3] = {Vec3::Right(), Vec3::Up(), Vec3::Forward()};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      Vec3 axis = Cross(u[i], e[j]);
      if (axis.SqrMagnitude() < 1e-12f) continue;
      if (separated(axis)) return false;
    }
  return true;
}

bool CastSphere(Vec3 o, Vec3 d, float r, float maxT, Vec3 c, float radius, Hit& hit) {
  float t;
  if (!SphereEntry(o, d, c, radius + r, t) || t > maxT) return false;
  Vec3 p = o + d * t;
  Vec3 n = (p - c).Normalized();
  if (n.SqrMagnitude() == 0.0f) n = -d;  // zero-size sphere hit dead centre by a ray
  hit = {t, c + n * radius, n};
  return true;
}

bool CastBox(Vec3 o, Vec3 d, float r, float maxT, const Box& b, Hit& hit) {
  Vec3 lo = b.ToLocal(o), ld = b.DirToLocal(d);
  const Vec3 h = b.h;
  if (r == 0.0f) {
    // Slabs, inclusive so that grazing a face or an edge hits.
    float tNear = -kInf, tFar = kInf;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
      if (ld[i] == 0.0f) {
        if (lo[i] < -h[i] || lo[i] > h[i]) return false;
        continue;
      }
      float t1 = (-h[i] - lo[i]) / ld[i], t2 = (h[i] - lo[i]) / ld[i];
      if (t1 > t2) std::swap(t1, t2);
      if (t1 > tNear) { tNear = t1; axis = i; }
      tFar = std::min(tFar, t2);
    }
    if (tNear > tFar || tNear < 0.0f || tNear > maxT) return false;  // tNear < 0: starts inside
    Vec3 ln;
    ln[axis] = ld[axis] > 0.0f ? -1.0f : 1.0f;
    hit = {tNear, o + d * tNear, b.DirToWorld(ln)};
    return true;
  }

  // Sphere against the box rounded by r: six pushed-out faces, twelve edge cylinders, eight
  // corner spheres; the earliest entry wins.
  Vec3 cl{std::clamp(lo.x, -h.x, h.x), std::clamp(lo.y, -h.y, h.y), std::clamp(lo.z, -h.z, h.z)};
  if ((lo - cl).SqrMagnitude() < r * r) return false;  // already overlapping
  float best = kInf;
  for (int i = 0; i < 3; ++i) {
    int j = (i + 1) % 3, k = (i + 2) % 3;
    for (float s : {-1.0f, 1.0f}) {
      if (ld[i] * s >= 0.0f) continue;
      float t = (s * (h[i] + r) - lo[i]) / ld[i];
      if (t < 0.0f || t >= best) continue;
      Vec3 p = lo + ld * t;
      if (std::fabs(p[j]) <= h[j] && std::fabs(p[k]) <= h[k]) best = t;
    }
    for (float sj : {-1.0f, 1.0f})
      for (float sk : {-1.0f, 1.0f}) {
        Vec3 p, q;
        p[i] = -h[i]; q[i] = h[i];
        p[j] = q[j] = sj * h[j];
        p[k] = q[k] = sk * h[k];
        float t;
        if (CylinderEntry(lo, ld, p, q, r, t) && t < best) best = t;
      }
  }
  for (int corner = 0; corner < 8; ++corner) {
    Vec3 c{(corner & 1) ? h.x : -h.x, (corner & 2) ? h.y : -h.y, (corner & 4) ? h.z : -h.z};
    float t;
    if (SphereEntry(lo, ld, c, r, t) && t < best) best = t;
  }
  if (best == kInf || best > maxT) return false;  // no feature hit, or too far
  Vec3 pc = lo + ld * best;
  Vec3 contact{std::clamp(pc.x, -h.x, h.x), std::clamp(pc.y, -h.y, h.y), std::clamp(pc.z, -h.z, h.z)};
  Vec3 n = (pc - contact).Normalized();
  if (n.SqrMagnitude() == 0.0f) n = -ld;
  hit = {best, b.ToWorld(contact), b.DirToWorld(n)};
  return true;
}

bool CastTri(Vec3 o, Vec3 d, float r, float maxT, const Tri& tr, Hit& hit) {
  Vec3 n = Cross(tr.b - tr.a, tr.c - tr.a).Normalized();
  if (n.SqrMagnitude() == 0.0f) return false;  // degenerate
  if (r == 0.0f) {
    float dn = Dot(n, d);
    if (dn == 0.0f) return false;
    float t = Dot(n, tr.a - o) / dn;
    if (t < 0.0f || t > maxT) return false;
    Vec3 p = o + d * t;
    if (!InTriangle(tr, n, p)) return false;
    hit = {t, p, dn > 0.0f ? -n : n};
    return true;
  }

  if ((ClosestOnTri(tr, o) - o).SqrMagnitude() < r * r) return false;  // already overlapping
  float best = kInf;
  float dist0 = Dot(n, o - tr.a), dn = Dot(n, d);
  for (float s : {-1.0f, 1.0f}) {
    if (s * dn >= 0.0f) continue;
    float t = (s * r - dist0) / dn;
    if (t < 0.0f || t >= best) continue;
    if (InTriangle(tr, n, o + d * t - n * (s * r))) best = t;
  }
  const Vec3 v[3] = {tr.a, tr.b, tr.c};
  for (int i = 0; i < 3; ++i) {
    float t;
    if (CylinderEntry(o, d, v[i], v[(i + 1) % 3], r, t) && t < best) best = t;
    if (SphereEntry(o, d, v[i], r, t) && t < best) best = t;
  }
  if (best == kInf || best > maxT) return false;  // no feature hit, or too far
  Vec3 pc = o + d * best;
  Vec3 contact = ClosestOnTri(tr, pc);
  Vec3 nn = (pc - contact).Normalized();
  if (nn.SqrMagnitude() == 0.0f) nn = dn > 0.0f ? -n : n;
  hit = {best, contact, nn};
  return true;
}

}  // namespace plat::shapes

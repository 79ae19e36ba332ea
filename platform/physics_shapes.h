// Exact shape tests behind the physics world: overlaps, rays and swept spheres against spheres,
// oriented boxes and triangles. Internal to platform/physics*.cpp.
#pragma once

#include "platform/math.h"

namespace plat::shapes {

struct Box {
  Vec3 c;
  Vec3 ax[3];  // unit axes (rotation columns)
  Vec3 h;      // half extents
  Vec3 ToLocal(Vec3 p) const {
    Vec3 r = p - c;
    return {Vec3::Dot(r, ax[0]), Vec3::Dot(r, ax[1]), Vec3::Dot(r, ax[2])};
  }
  Vec3 DirToLocal(Vec3 d) const { return {Vec3::Dot(d, ax[0]), Vec3::Dot(d, ax[1]), Vec3::Dot(d, ax[2])}; }
  Vec3 ToWorld(Vec3 p) const { return c + ax[0] * p.x + ax[1] * p.y + ax[2] * p.z; }
  Vec3 DirToWorld(Vec3 d) const { return ax[0] * d.x + ax[1] * d.y + ax[2] * d.z; }
};

struct Tri {
  Vec3 a, b, c;
};

// A cast result: `t` along the unit direction, contact point and normal on the shape.
struct Hit {
  float t;
  Vec3 point;
  Vec3 normal;
};

Box MakeBox(Vec3 center, Quat rotation, Vec3 half);
// Half extents of the world-aligned box around `b`.
Vec3 BoxAabbHalf(const Box& b);

Vec3 ClosestOnBox(const Box& b, Vec3 p);
Vec3 ClosestOnTri(const Tri& t, Vec3 p);

bool SphereBox(Vec3 c, float r, const Box& b);
bool SphereTri(Vec3 c, float r, const Tri& t);
bool BoxBox(const Box& a, const Box& b);
bool BoxTri(const Box& b, const Tri& t);

// Casts of a sphere of radius r (0: a ray) from o along unit d, up to maxT. Each fails when the
// cast starts inside the shape (strictly overlapping), so callers get the engine rule for free.
bool CastSphere(Vec3 o, Vec3 d, float r, float maxT, Vec3 c, float radius, Hit& hit);
bool CastBox(Vec3 o, Vec3 d, float r, float maxT, const Box& b, Hit& hit);
// Triangles have no inside; a sphere cast starting within r of the triangle fails.
bool CastTri(Vec3 o, Vec3 d, float r, float maxT, const Tri& t, Hit& hit);

}  // namespace plat::shapes

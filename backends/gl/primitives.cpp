/*
 * Builds indexed triangle meshes for the primitive shapes on the CPU. MakePrimitive picks the
 * shape and appends parts to one MeshData: flat faces, surfaces turned about y, and end discs. A
 * part first notes how many vertices are already there and offsets its 16-bit indices by that, so
 * parts can be joined in sequence as long as a mesh stays within 65536 vertices. Curved shapes are
 * first described as a profile of rings, which is then swept around the axis.
 */
#include "backends/gl/primitives.h"

#include <cmath>

namespace plat::gl {

namespace {

constexpr int kSegments = 20;

// c is the centre and u and v are half edges, so the face measures 2u by 2v. The normal is passed
// in, not worked out from u and v.
void Quad(MeshData& m, Vec3 c, Vec3 u, Vec3 v, Vec3 n) {
  auto base = static_cast<uint16_t>(m.vertices.size());
  Vec3 p[4] = {c - u - v, c + u - v, c + u + v, c - u + v};
  float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) m.vertices.push_back({p[i].x, p[i].y, p[i].z, n.x, n.y, n.z, uv[i][0], uv[i][1]});
  for (uint16_t i : {0, 1, 2, 0, 2, 3}) m.indices.push_back(static_cast<uint16_t>(base + i));
}

// Faces share no corners, giving 24 vertices, because a corner needs a different normal on each of
// its three faces.
void Box(MeshData& m) {
  const float h = 0.5f;
  Quad(m, {0, h, 0}, {h, 0, 0}, {0, 0, h}, {0, 1, 0});     // top: u along x, v along z
  Quad(m, {0, -h, 0}, {h, 0, 0}, {0, 0, -h}, {0, -1, 0});
  Quad(m, {h, 0, 0}, {0, 0, h}, {0, h, 0}, {1, 0, 0});
  Quad(m, {-h, 0, 0}, {0, 0, -h}, {0, h, 0}, {-1, 0, 0});
  Quad(m, {0, 0, h}, {-h, 0, 0}, {0, h, 0}, {0, 0, 1});
  Quad(m, {0, 0, -h}, {h, 0, 0}, {0, h, 0}, {0, 0, -1});
}

// A surface of revolution about y through rings of (radius, height, normal radius, normal y).
struct Ring {
  float r, y, nr, ny;
};
// Needs at least two rings, since the v coordinate divides by rings.size() - 1. Neighbouring rings
// are joined by two triangles per segment.
void Lathe(MeshData& m, const std::vector<Ring>& rings) {
  auto base = static_cast<uint16_t>(m.vertices.size());
  for (size_t i = 0; i < rings.size(); ++i) {
    // The first and last vertex of a ring coincide, so that u can run from 0 to 1 without wrapping
    // back at the seam.
    for (int s = 0; s <= kSegments; ++s) {
      float a = static_cast<float>(s) / kSegments * 2 * kPi;
      float c = std::cos(a), sn = std::sin(a);
      const Ring& r = rings[i];
      float nl = std::sqrt(r.nr * r.nr + r.ny * r.ny);
      // A ring given a zero normal keeps it, instead of dividing by zero.
      nl = nl > 0 ? nl : 1;
      m.vertices.push_back({r.r * c, r.y, r.r * sn, r.nr * c / nl, r.ny / nl, r.nr * sn / nl,
                            static_cast<float>(s) / kSegments, static_cast<float>(i) / static_cast<float>(rings.size() - 1)});
    }
  }
  const int row = kSegments + 1;
  for (size_t i = 0; i + 1 < rings.size(); ++i)
    for (int s = 0; s < kSegments; ++s) {
      auto a = static_cast<uint16_t>(base + i * row + s), b = static_cast<uint16_t>(a + 1);
      auto c = static_cast<uint16_t>(a + row), d = static_cast<uint16_t>(c + 1);
      for (uint16_t k : {a, c, b, b, c, d}) m.indices.push_back(k);
    }
}

// A fan around the centre. The last triangle ends on the repeated rim vertex, centre + 21, so no
// index has to wrap.
void Disc(MeshData& m, float y, float r, float ny) {
  auto centre = static_cast<uint16_t>(m.vertices.size());
  m.vertices.push_back({0, y, 0, 0, ny, 0, 0.5f, 0.5f});
  for (int s = 0; s <= kSegments; ++s) {
    float a = static_cast<float>(s) / kSegments * 2 * kPi;
    m.vertices.push_back({r * std::cos(a), y, r * std::sin(a), 0, ny, 0, 0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
  }
  for (int s = 0; s < kSegments; ++s) {
    m.indices.push_back(centre);
    m.indices.push_back(static_cast<uint16_t>(centre + 1 + s));
    m.indices.push_back(static_cast<uint16_t>(centre + 2 + s));
  }
}

// Rings of a sphere cap of radius r centred at height cy, from polar angle a0 to a1.
void SphereRings(std::vector<Ring>& rings, float r, float cy, float a0, float a1, int steps) {
  // Angle 0 is the bottom pole and pi the top, so rings come out in rising height; steps must be
  // above 0.
  for (int i = 0; i <= steps; ++i) {
    float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(steps);
    float nr = std::sin(a), ny = -std::cos(a);
    rings.push_back({r * nr, cy + r * ny, nr, ny});
  }
}

}  // namespace

MeshData MakePrimitive(MeshShape shape) {
  MeshData m;
  switch (shape) {
    case MeshShape::Box:
    // Count is not a shape, but asking for it yields a box, not an empty mesh.
    case MeshShape::Count:
      Box(m);
      break;
    case MeshShape::Quad:
      Quad(m, {0, 0, 0}, {0.5f, 0, 0}, {0, 0, 0.5f}, {0, 1, 0});
      break;
    case MeshShape::Sphere: {
      std::vector<Ring> rings;
      SphereRings(rings, 0.5f, 0, 0, kPi, 12);
      Lathe(m, rings);
      break;
    }
    case MeshShape::Cylinder:
      Lathe(m, {{0.5f, -0.5f, 1, 0}, {0.5f, 0.5f, 1, 0}});
      Disc(m, 0.5f, 0.5f, 1);
      Disc(m, -0.5f, 0.5f, -1);
      break;
    case MeshShape::Cone:
      // Side normals lean up by the slope (radius 0.5 over height 1).
      Lathe(m, {{0.5f, -0.5f, 1, 0.5f}, {0.0f, 0.5f, 1, 0.5f}});
      Disc(m, -0.5f, 0.5f, -1);
      break;
    case MeshShape::Capsule: {
      // Height 1, diameter 1 at the middle: two half spheres of radius 0.25 on a short tube would
      // look thin, so the ends are radius 0.5 caps squashed to the height.
      std::vector<Ring> rings;
      SphereRings(rings, 0.5f, -0.0f, 0, kPi / 2, 6);
      // Squashes the lower cap from -0.5..0 to -0.5..-0.25. The upper one becomes 0.25..0.5, and
      // Lathe joins the two middle rings into the tube between them.
      for (Ring& r : rings) r.y = r.y * 0.5f - 0.25f;
      std::vector<Ring> top;
      SphereRings(top, 0.5f, 0.0f, kPi / 2, kPi, 6);
      for (Ring& r : top) r.y = r.y * 0.5f + 0.25f;
      rings.insert(rings.end(), top.begin(), top.end());
      Lathe(m, rings);
      break;
    }
  }
  return m;
}

}  // namespace plat::gl

// Exact answers of the physics queries against single shapes: overlaps, rays, sphere casts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/physics.h"

using namespace plat;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kTol = 1e-4f;
const float kSqrt2 = std::sqrt(2.0f);

void ExpectVecNear(Vec3 a, Vec3 b, float tol, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

enum class Shape { UnitSphere, Box123, Cube45, UnitCube };

// One collider at the origin: a unit sphere, an axis-aligned box of half extents (1, 2, 3), a
// unit cube turned 45 degrees about y (its vertical edges reach x = +-sqrt 2), or a unit cube.
ColliderId AddShape(PhysicsWorld& w, Shape s) {
  switch (s) {
    case Shape::UnitSphere: return w.AddSphere(7, 0, {0, 0, 0}, 1.0f);
    case Shape::Box123: return w.AddBox(7, 0, {0, 0, 0}, Quat::Identity(), {1, 2, 3});
    case Shape::Cube45: return w.AddBox(7, 0, {0, 0, 0}, Quat::Euler(0, 45, 0), {1, 1, 1});
    case Shape::UnitCube: return w.AddBox(7, 0, {0, 0, 0}, Quat::Identity(), {1, 1, 1});
  }
  return {};
}

struct CastCase {
  const char* name;
  Shape shape;
  float radius;  // 0: a ray
  Vec3 origin, dir;
  float maxDistance;
  bool hit;
  float distance;
  Vec3 point, normal;
};

class CastTable : public ::testing::TestWithParam<CastCase> {};

TEST_P(CastTable, DistancePointAndNormal) {
  const CastCase& c = GetParam();
  PhysicsWorld w;
  ColliderId id = AddShape(w, c.shape);
  RayHit hit;
  bool got = c.radius == 0.0f ? w.Raycast(c.origin, c.dir, c.maxDistance, LayerSet::All(), &hit)
                              : w.SphereCast(c.origin, c.radius, c.dir, c.maxDistance, LayerSet::All(), &hit);
  ASSERT_EQ(got, c.hit);
  if (!got) return;
  EXPECT_EQ(hit.collider, id);
  EXPECT_EQ(hit.user, 7u);
  EXPECT_NEAR(hit.distance, c.distance, kTol);
  ExpectVecNear(hit.point, c.point, kTol, "point");
  ExpectVecNear(hit.normal, c.normal, kTol, "normal");
}

const float kCornerDx = std::sqrt(0.25f - 0.18f);  // sphere 0.5 passing 0.3/0.3 off a box corner

INSTANTIATE_TEST_SUITE_P(
    Physics, CastTable,
    ::testing::Values(
        // Rays against a sphere.
        CastCase{"sphere_front", Shape::UnitSphere, 0, {-5, 0, 0}, {2, 0, 0}, kInf, true, 4, {-1, 0, 0}, {-1, 0, 0}},
        CastCase{"sphere_graze", Shape::UnitSphere, 0, {-5, 1, 0}, {1, 0, 0}, 10, true, 5, {0, 1, 0}, {0, 1, 0}},
        CastCase{"sphere_just_off", Shape::UnitSphere, 0, {-5, 1.001f, 0}, {1, 0, 0}, 10, false, 0, {}, {}},
        CastCase{"sphere_start_inside", Shape::UnitSphere, 0, {0, 0, 0}, {1, 0, 0}, 10, false, 0, {}, {}},
        CastCase{"sphere_behind", Shape::UnitSphere, 0, {5, 0, 0}, {1, 0, 0}, kInf, false, 0, {}, {}},
        CastCase{"sphere_exact_reach", Shape::UnitSphere, 0, {-5, 0, 0}, {1, 0, 0}, 4, true, 4, {-1, 0, 0}, {-1, 0, 0}},
        CastCase{"sphere_short", Shape::UnitSphere, 0, {-5, 0, 0}, {1, 0, 0}, 3.99f, false, 0, {}, {}},
        CastCase{"sphere_on_surface_inwards", Shape::UnitSphere, 0, {-1, 0, 0}, {1, 0, 0}, 5, true, 0, {-1, 0, 0}, {-1, 0, 0}},
        CastCase{"sphere_on_surface_outwards", Shape::UnitSphere, 0, {-1, 0, 0}, {-1, 0, 0}, 5, false, 0, {}, {}},
        // Rays against boxes.
        CastCase{"box_face", Shape::Box123, 0, {0, 0, -10}, {0, 0, 3}, kInf, true, 7, {0, 0, -3}, {0, 0, -1}},
        CastCase{"box_face_from_above", Shape::Box123, 0, {0.5f, 9, 1}, {0, -1, 0}, kInf, true, 7, {0.5f, 2, 1}, {0, 1, 0}},
        CastCase{"box_start_inside", Shape::Box123, 0, {0, 0, 0}, {0, 0, 1}, kInf, false, 0, {}, {}},
        CastCase{"box_graze_top_face", Shape::UnitCube, 0, {-5, 1, 0}, {1, 0, 0}, kInf, true, 4, {-1, 1, 0}, {-1, 0, 0}},
        CastCase{"box_graze_vertical_edge", Shape::UnitCube, 0, {0, 0, -2}, {1, 0, 1}, kInf, true, kSqrt2, {1, 0, -1}, {0, 0, -1}},
        CastCase{"box_miss_past_edge", Shape::UnitCube, 0, {0.01f, 0, -2}, {1, 0, 1}, kInf, false, 0, {}, {}},
        CastCase{"box_rotated_face", Shape::Cube45, 0, {-10, 0, -0.3f}, {1, 0, 0}, kInf, true, 10.3f - kSqrt2, {0.3f - kSqrt2, 0, -0.3f}, {-1 / kSqrt2, 0, -1 / kSqrt2}},
        CastCase{"box_rotated_miss", Shape::Cube45, 0, {-10, 0, 1.5f}, {1, 0, 0}, kInf, false, 0, {}, {}},
        // Sphere casts: distance is how far the centre travelled, the point is on the shape.
        CastCase{"cast_sphere_front", Shape::UnitSphere, 0.5f, {-5, 0, 0}, {1, 0, 0}, kInf, true, 3.5f, {-1, 0, 0}, {-1, 0, 0}},
        CastCase{"cast_sphere_graze", Shape::UnitSphere, 0.5f, {-5, 1.5f, 0}, {1, 0, 0}, kInf, true, 5, {0, 1, 0}, {0, 1, 0}},
        CastCase{"cast_sphere_overlapping", Shape::UnitSphere, 0.5f, {-1.4f, 0, 0}, {1, 0, 0}, kInf, false, 0, {}, {}},
        CastCase{"cast_box_face", Shape::UnitCube, 0.5f, {-5, 0.2f, 0.3f}, {1, 0, 0}, kInf, true, 3.5f, {-1, 0.2f, 0.3f}, {-1, 0, 0}},
        CastCase{"cast_box_edge", Shape::UnitCube, 0.5f, {-5, 1.3f, 0}, {1, 0, 0}, kInf, true, 3.6f, {-1, 1, 0}, {-0.8f, 0.6f, 0}},
        CastCase{"cast_box_corner", Shape::UnitCube, 0.5f, {-5, 1.3f, 1.3f}, {1, 0, 0}, kInf, true, 4 - kCornerDx, {-1, 1, 1}, Vec3{-kCornerDx, 0.3f, 0.3f} / 0.5f},
        CastCase{"cast_box_past_corner", Shape::UnitCube, 0.5f, {-5, 1.36f, 1.36f}, {1, 0, 0}, kInf, false, 0, {}, {}},
        CastCase{"cast_box_graze_edge", Shape::UnitCube, 0.5f, {-5, 1.5f, 0}, {1, 0, 0}, kInf, true, 4, {-1, 1, 0}, {0, 1, 0}},
        CastCase{"cast_box_rotated_edge", Shape::Cube45, 0.5f, {-10, 0, 0}, {1, 0, 0}, kInf, true, 10 - kSqrt2 - 0.5f, {-kSqrt2, 0, 0}, {-1, 0, 0}},
        CastCase{"cast_box_overlapping", Shape::UnitCube, 0.5f, {-1.2f, 0, 0}, {1, 0, 0}, kInf, false, 0, {}, {}},
        CastCase{"cast_box_short", Shape::UnitCube, 0.5f, {-5, 0, 0}, {1, 0, 0}, 3.4f, false, 0, {}, {}}),
    [](const ::testing::TestParamInfo<CastCase>& info) { return std::string(info.param.name); });

// Heights of a 3 x 3 field with 2-unit cells whose cells are far from planar, so a wrong
// diagonal or bilinear blending gives a visibly different height.
const std::vector<float> kField = {0, 1, 0,
                                   2, 5, 1,
                                   0, 3, 4};
const Vec3 kFieldOrigin{10, -1, 20};

// Height of the two-triangle surface, worked out by hand from the cell corners.
float FieldHeight(float x, float z) {
  float fx = (x - kFieldOrigin.x) / 2, fz = (z - kFieldOrigin.z) / 2;
  int i = std::min(static_cast<int>(fx), 1), j = std::min(static_cast<int>(fz), 1);
  float u = fx - i, v = fz - j;
  auto h = [](int x, int z) { return kField[z * 3 + x]; };
  float h00 = h(i, j), h10 = h(i + 1, j), h01 = h(i, j + 1), h11 = h(i + 1, j + 1);
  float y = v >= u ? h00 + u * (h11 - h01) + v * (h01 - h00) : h00 + u * (h10 - h00) + v * (h11 - h10);
  return kFieldOrigin.y + y;
}

TEST(PhysicsHeightField, VerticalRaysHitTheTriangulatedSurface) {
  PhysicsWorld w;
  ColliderId id = w.AddHeightField(3, 26, kFieldOrigin, 3, 3, 2, 2, kField);
  ASSERT_TRUE(id);
  // Points on both sides of each cell's diagonal, on the shared diagonal, on cell borders and
  // on the footprint's far corner.
  const float pts[][2] = {{10.5f, 21.5f}, {11.5f, 20.5f}, {11, 21}, {12, 21}, {13.7f, 23.1f},
                          {13.1f, 23.7f}, {10, 20}, {14, 24}, {12, 22}, {11.9f, 23.9f}};
  for (auto& p : pts) {
    RayHit hit;
    ASSERT_TRUE(w.Raycast({p[0], 50, p[1]}, Vec3::Down(), kInf, LayerSet::Of(26), &hit)) << p[0] << "," << p[1];
    EXPECT_EQ(hit.collider, id);
    EXPECT_NEAR(hit.point.y, FieldHeight(p[0], p[1]), 1e-4f) << p[0] << "," << p[1];
    EXPECT_NEAR(hit.distance, 50 - FieldHeight(p[0], p[1]), 1e-4f);
    EXPECT_GT(hit.normal.y, 0.0f);
    // From below the surface is hit too, with the normal facing down towards the caster.
    ASSERT_TRUE(w.Raycast({p[0], -50, p[1]}, Vec3::Up(), kInf, LayerSet::Of(26), &hit));
    EXPECT_NEAR(hit.point.y, FieldHeight(p[0], p[1]), 1e-4f);
    EXPECT_LT(hit.normal.y, 0.0f);
  }
  // Outside the footprint: nothing, however close.
  for (auto& p : {Vec3{9.99f, 50, 21}, Vec3{14.01f, 50, 21}, Vec3{12, 50, 19.99f}, Vec3{12, 50, 24.01f}})
    EXPECT_FALSE(w.Raycast(p, Vec3::Down(), kInf, LayerSet::All())) << p.x << "," << p.z;
  // Wrong mask, and a ray stopping short of the surface.
  EXPECT_FALSE(w.Raycast({11, 50, 21}, Vec3::Down(), kInf, LayerSet::Of(25)));
  EXPECT_FALSE(w.Raycast({11, 50, 21}, Vec3::Down(), 50 - FieldHeight(11, 21) - 0.01f, LayerSet::All()));
}

TEST(PhysicsHeightField, SlantedRayFindsTheFirstCrossing) {
  PhysicsWorld w;
  w.AddHeightField(3, 26, kFieldOrigin, 3, 3, 2, 2, kField);
  // Fly in low along z = 22 from beyond the footprint: the field's edge there is at 1, below
  // the ray, and the height rises as 1 + 3 (x - 10) / 2, reaching 1.5 at x = 10 + 1/3.
  Vec3 o{0, 1.5f, 22};
  RayHit hit;
  ASSERT_TRUE(w.Raycast(o, {1, 0, 0}, kInf, LayerSet::All(), &hit));
  EXPECT_NEAR(hit.point.x, 10 + 1 / 3.0f, 1e-4f);
  EXPECT_NEAR(hit.distance, 10 + 1 / 3.0f, 1e-4f);
  EXPECT_NEAR(hit.point.y, FieldHeight(hit.point.x, hit.point.z), 1e-4f);
  // A ray passing over every peak misses.
  EXPECT_FALSE(w.Raycast({0, 4.01f, 22}, {1, 0, 0}, kInf, LayerSet::All()));
}

TEST(PhysicsHeightField, SphereCastOnASlopeTouchesTheFaceAtTheRightHeight) {
  // A planar slope y = 0.5 x + 0.25 z split into triangles: the sphere must come to rest r away
  // from the plane, above the point where its centre line meets it.
  const int n = 5;
  std::vector<float> h(n * n);
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) h[z * n + x] = 0.5f * x + 0.25f * z;
  PhysicsWorld w;
  ColliderId id = w.AddHeightField(1, 26, {0, 0, 0}, n, n, 1, 1, h);
  const float r = 0.4f;
  Vec3 nrm = Vec3{-0.5f, 1, -0.25f}.Normalized();
  for (Vec3 o : {Vec3{1.3f, 10, 2.2f}, Vec3{2.5f, 10, 1.5f}}) {
    RayHit hit;
    ASSERT_TRUE(w.SphereCast(o, r, Vec3::Down(), kInf, LayerSet::All(), &hit));
    EXPECT_EQ(hit.collider, id);
    float ground = 0.5f * o.x + 0.25f * o.z;
    EXPECT_NEAR(hit.distance, o.y - ground - r / nrm.y, 1e-4f);
    Vec3 centre = o + Vec3::Down() * hit.distance;
    ExpectVecNear(hit.point, centre - nrm * r, 1e-4f, "contact");
    ExpectVecNear(hit.normal, nrm, 1e-4f, "normal");
  }
  // A cast that starts already touching the field does not report it.
  EXPECT_FALSE(w.SphereCast({2, 0.5f * 2 + 0.25f * 2 + 0.3f, 2}, r, Vec3::Down(), kInf, LayerSet::All()));
}

TEST(PhysicsOverlap, TouchingCountsForEveryShape) {
  PhysicsWorld w;
  ColliderId sphere = w.AddSphere(1, 0, {0, 0, 0}, 1);
  ColliderId cube45 = w.AddBox(2, 0, {20, 0, 0}, Quat::Euler(0, 45, 0), {1, 1, 1});
  ColliderId flat = w.AddHeightField(3, 0, {40, 2, 0}, 2, 2, 4, 4, {0, 0, 0, 0});  // y = 2 over [40, 44]^2
  std::vector<ColliderId> out;
  struct Case {
    Vec3 c;
    float r;
    ColliderId expect;  // empty: nothing
  } cases[] = {
      {{3, 0, 0}, 2.0f, sphere},  // exactly touching
      {{3, 0, 0}, 1.999f, {}},
      {{0, 0, 0}, 0.0f, sphere},  // a point inside
      {{20 - kSqrt2 - 1, 0, 0}, 1.0001f, cube45},  // reaches the turned box's edge
      {{20 - kSqrt2 - 1, 0, 0}, 0.999f, {}},
      {{21.2f, 0, 0.2f}, 0.0f, cube45},  // inside the turned box, outside its unturned shape
      {{20.9f, 0, 0.9f}, 0.0f, {}},      // inside the unturned shape, outside the turned box
      {{42, 2.5f, 2}, 0.5f, flat},  // resting on the surface
      {{42, 2.5f, 2}, 0.49f, {}},
      {{42, 1.5f, 2}, 0.5f, flat},  // from below
      {{38.5f, 2, 2}, 1.5f, flat},  // against the footprint's edge from the side
      {{38.5f, 2, 2}, 1.49f, {}},
  };
  for (const Case& c : cases) {
    w.OverlapSphere(c.c, c.r, LayerSet::All(), out);
    if (c.expect) {
      ASSERT_EQ(out.size(), 1u) << c.c.x << "," << c.c.y << "," << c.c.z << " r " << c.r;
      EXPECT_EQ(out[0], c.expect);
    } else {
      EXPECT_TRUE(out.empty()) << c.c.x << "," << c.c.y << "," << c.c.z << " r " << c.r;
    }
  }
}

TEST(PhysicsOverlap, MaskTriggersDisabledAndOrder) {
  PhysicsWorld w;
  ColliderId a = w.AddSphere(10, 31, {0, 0, 0}, 0.5f);
  ColliderId b = w.AddSphere(11, 30, {1, 0, 0}, 0.5f);
  ColliderId c = w.AddSphere(12, 31, {2, 0, 0}, 0.5f, /*trigger=*/true);
  ColliderId d = w.AddBox(13, 31, {-2, 0, 0}, Quat::Identity(), {0.5f, 0.5f, 0.5f});
  std::vector<ColliderId> out;
  w.OverlapSphere({0, 0, 0}, 10, LayerSet::Of(31) | LayerSet::Of(30), out);
  EXPECT_EQ(out, (std::vector<ColliderId>{a, b, c, d}));
  w.OverlapSphere({0, 0, 0}, 10, LayerSet::Of(31), out, /*includeTriggers=*/false);
  EXPECT_EQ(out, (std::vector<ColliderId>{a, d}));
  w.SetEnabled(a, false);
  w.OverlapSphere({0, 0, 0}, 10, LayerSet::All(), out);
  EXPECT_EQ(out, (std::vector<ColliderId>{b, c, d}));
  w.SetEnabled(a, true);
  w.SetLayer(b, 31);
  w.OverlapSphere({0, 0, 0}, 10, LayerSet::Of(31), out);
  EXPECT_EQ(out.size(), 4u);
  w.OverlapSphere({0, 0, 0}, 10, LayerSet::None(), out);
  EXPECT_TRUE(out.empty());
  // Disabled and trigger colliders stay out of casts as well.
  RayHit hit;
  ASSERT_TRUE(w.Raycast({5, 0, 0}, {-1, 0, 0}, kInf, LayerSet::All(), &hit));
  EXPECT_EQ(hit.collider, b);  // the trigger at x = 2 is skipped
  ASSERT_TRUE(w.Raycast({5, 0, 0}, {-1, 0, 0}, kInf, LayerSet::All(), &hit, /*includeTriggers=*/true));
  EXPECT_EQ(hit.collider, c);
  w.SetEnabled(b, false);
  ASSERT_TRUE(w.Raycast({5, 0, 0}, {-1, 0, 0}, kInf, LayerSet::All(), &hit));
  EXPECT_EQ(hit.collider, a);
}

TEST(PhysicsCasts, RaycastAllSortsByDistanceThenIndexAndLinecastStops) {
  PhysicsWorld w;
  ColliderId far = w.AddSphere(1, 0, {10, 0, 0}, 1);
  ColliderId twinA = w.AddSphere(2, 0, {5, 0, 0}, 1);
  ColliderId twinB = w.AddSphere(3, 0, {5, 0, 0}, 1);
  ColliderId box = w.AddBox(4, 0, {2, 0, 0}, Quat::Identity(), {0.5f, 0.5f, 0.5f});
  w.AddSphere(5, 0, {5, 5, 0}, 1);  // off the line
  std::vector<RayHit> hits;
  w.RaycastAll({0, 0, 0}, {3, 0, 0}, kInf, LayerSet::All(), hits);
  ASSERT_EQ(hits.size(), 4u);
  EXPECT_EQ(hits[0].collider, box);
  EXPECT_EQ(hits[1].collider, twinA);
  EXPECT_EQ(hits[2].collider, twinB);
  EXPECT_EQ(hits[3].collider, far);
  EXPECT_NEAR(hits[0].distance, 1.5f, kTol);
  EXPECT_NEAR(hits[3].distance, 9.0f, kTol);
  w.RaycastAll({0, 0, 0}, {1, 0, 0}, 4.5f, LayerSet::All(), hits);
  EXPECT_EQ(hits.size(), 3u);

  RayHit hit;
  ASSERT_TRUE(w.Raycast({0, 0, 0}, {1, 0, 0}, kInf, LayerSet::All(), &hit));
  EXPECT_EQ(hit.collider, box);
  w.Remove(box);
  ASSERT_TRUE(w.Raycast({0, 0, 0}, {1, 0, 0}, kInf, LayerSet::All(), &hit));
  EXPECT_EQ(hit.collider, twinA);  // equal distance: lower index

  EXPECT_TRUE(w.Linecast({0, 0, 0}, {4.5f, 0, 0}, LayerSet::All(), &hit));
  EXPECT_NEAR(hit.distance, 4.0f, kTol);
  EXPECT_FALSE(w.Linecast({0, 0, 0}, {3.9f, 0, 0}, LayerSet::All()));
  EXPECT_FALSE(w.Linecast({0, 0, 0}, {0, 0, 0}, LayerSet::All()));
  w.SetTrigger(twinA, true);
  w.SetTrigger(twinB, true);
  ASSERT_TRUE(w.Linecast({0, 0, 0}, {20, 0, 0}, LayerSet::All(), &hit));
  EXPECT_EQ(hit.collider, far);  // line tests pass through triggers
}

TEST(PhysicsCasts, BadArgumentsAreReportedAndFindNothing) {
  PhysicsWorld w;
  w.AddSphere(1, 0, {0, 0, 0}, 1);
  LogCapture log;
  std::vector<ColliderId> out{ColliderId{5, 5}};
  EXPECT_FALSE(w.Raycast({-5, 0, 0}, {0, 0, 0}, kInf, LayerSet::All()));
  EXPECT_FALSE(w.Raycast({NAN, 0, 0}, {1, 0, 0}, kInf, LayerSet::All()));
  EXPECT_FALSE(w.SphereCast({-5, 0, 0}, -1, {1, 0, 0}, kInf, LayerSet::All()));
  w.OverlapSphere({0, 0, 0}, NAN, LayerSet::All(), out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(log.Count(LogLevel::Warning), 4);
  // A negative or NaN reach is simply nothing to find.
  EXPECT_FALSE(w.Raycast({-5, 0, 0}, {1, 0, 0}, -1, LayerSet::All()));
  EXPECT_FALSE(w.Raycast({-5, 0, 0}, {1, 0, 0}, NAN, LayerSet::All()));
  // A huge query sphere finds everything.
  w.OverlapSphere({0, 0, 0}, kInf, LayerSet::All(), out);
  EXPECT_EQ(out.size(), 1u);
}

}  // namespace

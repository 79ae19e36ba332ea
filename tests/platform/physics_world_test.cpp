// Collider bookkeeping, the grid against a brute-force world, and trigger contacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "platform/log.h"
#include "platform/physics.h"

using namespace plat;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Every hit of the ray in `grid` against those in `ref` (a world without the grid).
::testing::AssertionResult SameHits(PhysicsWorld& ref, PhysicsWorld& grid, Vec3 from, Vec3 dir, float maxD,
                                    LayerSet mask) {
  // Both worlds append to or fill a fresh vector, and hits are compared by position. The two
  // worlds must therefore agree on the order of the hits as well as on the set. The size check
  // comes first because the loop indexes both vectors with the same `i`.
  std::vector<RayHit> allRef, all;
  ref.RaycastAll(from, dir, maxD, mask, allRef);
  grid.RaycastAll(from, dir, maxD, mask, all);
  if (all.size() != allRef.size())
    return ::testing::AssertionFailure() << all.size() << " hits instead of " << allRef.size();
  for (size_t i = 0; i < all.size(); ++i)
    if (!(all[i].collider == allRef[i].collider)) return ::testing::AssertionFailure() << "hit " << i << " differs";
  return ::testing::AssertionSuccess();
}

// One step's trigger contacts in `grid` against those in `ref`.
::testing::AssertionResult SameContacts(PhysicsWorld& ref, PhysicsWorld& grid) {
  // Step moves a world's contact state forward as well as reporting on it, so a caller has to run
  // this once per round for the pair. An extra Step on one world alone would swallow its enter or
  // exit events and make the next comparison fail.
  std::vector<TriggerEvent> evRef, ev;
  ref.Step(evRef);
  grid.Step(ev);
  if (ev.size() != evRef.size())
    return ::testing::AssertionFailure() << ev.size() << " contact events instead of " << evRef.size();
  for (size_t i = 0; i < ev.size(); ++i)
    if (!(ev[i].a == evRef[i].a)) return ::testing::AssertionFailure() << "event " << i << " differs";
  return ::testing::AssertionSuccess();
}

TEST(PhysicsWorld, IdsStayInvalidAfterRemovalAndSlotsAreReusedLastFreedFirst) {
  PhysicsWorld w;
  // The three ids are kept for the whole test, because the later checks depend on which slot each
  // collider held: `a` is freed first and `c` second, while `b` stays in place throughout.
  ColliderId a = w.AddSphere(100, 1, {0, 0, 0}, 1);
  ColliderId b = w.AddSphere(101, 2, {5, 0, 0}, 1);
  ColliderId c = w.AddBox(102, 3, {9, 0, 0}, Quat::Identity(), {1, 1, 1}, true);
  EXPECT_EQ(w.Count(), 3u);
  EXPECT_EQ(w.User(b), 101u);
  EXPECT_EQ(w.Layer(c), 3);
  EXPECT_EQ(w.Kind(c), ShapeKind::Box);
  EXPECT_TRUE(w.IsTrigger(c));
  EXPECT_FALSE(ColliderId{});

  w.Remove(a);
  w.Remove(c);
  w.Remove(a);  // twice: ignored
  // Three were added and two removed, so the repeated Remove of `a` must not lower the count
  // again. The queries below show what a dead id yields: user value 0 and layer -1, which differs
  // from the valid layer 0.
  EXPECT_EQ(w.Count(), 1u);
  EXPECT_FALSE(w.Valid(a));
  EXPECT_EQ(w.User(a), 0u);
  EXPECT_EQ(w.Layer(a), -1);

  // Freed slots come back like a stack. `c` was freed last, so `d` takes its slot, and `e` then
  // takes the slot of `a`.
  ColliderId d = w.AddSphere(103, 0, {0, 0, 0}, 1);
  ColliderId e = w.AddSphere(104, 0, {0, 0, 0}, 1);
  EXPECT_EQ(d.index, c.index);
  EXPECT_EQ(e.index, a.index);
  // `e` and `a` share an index yet compare unequal, so an id holds more than its slot number. That
  // is what lets the world tell a stale id from the slot's present owner.
  EXPECT_NE(e, a);
  EXPECT_FALSE(w.Valid(a));
  EXPECT_TRUE(w.Valid(e));
  EXPECT_FALSE(w.IsTrigger(d));  // nothing of the old collider survives in its slot
  w.Remove(a);                   // the stale id must not remove the new collider
  EXPECT_TRUE(w.Valid(e));

  std::vector<ColliderId> out;
  // `d` was added before `e`, but the expected order is `e`, `d`: results follow the slots, not
  // the time of adding. The sphere `b` at x = 5 with radius 1 is well out of reach of a query of
  // radius 0.5.
  w.OverlapSphere({0, 0, 0}, 0.5f, LayerSet::All(), out);
  EXPECT_EQ(out, (std::vector<ColliderId>{e, d}));
}

TEST(PhysicsWorld, BadArgumentsAreRefusedWithAMessage) {
  PhysicsWorld w;
  LogCapture log;
  // Layers run from 0 to 31, so 32 and -1 are the nearest values on either side that must be
  // refused. A refused Add returns an id that tests false.
  EXPECT_FALSE(w.AddSphere(1, 32, {0, 0, 0}, 1));
  EXPECT_FALSE(w.AddSphere(1, -1, {0, 0, 0}, 1));
  EXPECT_FALSE(w.AddSphere(1, 0, {0, 0, 0}, -1));
  EXPECT_FALSE(w.AddSphere(1, 0, {NAN, 0, 0}, 1));
  EXPECT_FALSE(w.AddBox(1, 0, {0, 0, 0}, Quat::Identity(), {1, -1, 1}));
  EXPECT_FALSE(w.AddBox(1, 0, {0, 0, 0}, Quat{NAN, 0, 0, 1}, {1, 1, 1}));
  // A 3 by 3 field needs 9 heights and gets 8. The next three calls try a field with a single
  // sample along one side, a spacing of zero and an infinite height.
  EXPECT_FALSE(w.AddHeightField(1, 0, {}, 3, 3, 1, 1, std::vector<float>(8)));
  EXPECT_FALSE(w.AddHeightField(1, 0, {}, 1, 3, 1, 1, std::vector<float>(3)));
  EXPECT_FALSE(w.AddHeightField(1, 0, {}, 2, 2, 0, 1, std::vector<float>(4)));
  EXPECT_FALSE(w.AddHeightField(1, 0, {}, 2, 2, 1, 1, {0, 0, INFINITY, 0}));
  // Four spheres, two boxes and four height fields were refused, which makes ten errors, one for
  // each call.
  EXPECT_EQ(log.Count(LogLevel::Error), 10);
  // A sum of 1 means that one of the two counts appears in the messages and that it does so once,
  // whichever of them the wording names.
  EXPECT_EQ(log.Count("9 heights") + log.Count("8 heights"), 1);
  EXPECT_EQ(w.Count(), 0u);

  ColliderId box = w.AddBox(1, 0, {0, 0, 0}, Quat::Identity(), {1, 1, 1});
  ColliderId gone = w.AddSphere(2, 0, {0, 0, 0}, 1);
  w.Remove(gone);
  // Clearing drops the ten errors from above, so the counts below belong to the setters alone. A
  // wrong kind and two uses of a dead id give three warnings, whereas a layer out of range is an
  // error.
  log.Clear();
  w.SetSphere(box, {5, 0, 0}, 1);  // wrong kind
  w.SetSphere(gone, {5, 0, 0}, 1);
  w.SetEnabled(gone, false);
  w.SetLayer(box, 40);
  EXPECT_EQ(log.Count(LogLevel::Warning), 3);
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_EQ(w.Layer(box), 0);
  std::vector<ColliderId> out;
  // The refused SetSphere asked for x = 5. Finding the box with a tiny query at the origin shows
  // that the call left its position and shape alone.
  w.OverlapSphere({0, 0, 0}, 0.1f, LayerSet::All(), out);
  EXPECT_EQ(out, std::vector<ColliderId>{box});
}

// Random world operations applied to several grid layouts and to a world with the grid turned
// off (every collider tested by every query); every query must agree with the latter.
class GridAgreesWithBruteForce : public ::testing::Test {
 protected:
  static constexpr int kWorlds = 3;
  PhysicsWorld worlds[kWorlds] = {PhysicsWorld(PhysicsConfig{.levels = 0}),  // reference
                                  PhysicsWorld(),
                                  // 4 x 4 buckets of 1.5 and 12 units: heavy wrap-around sharing,
                                  // most boxes on the coarse level, big ones in the tested-by-all list
                                  PhysicsWorld(PhysicsConfig{.cellSize = 1.5f, .gridBits = 2, .levels = 2})};
  struct Body {
    bool box;
    Vec3 c;
    float r;
    Quat q;
    Vec3 h;
  };
  std::vector<Body> bodies;  // entry 0 is the height field
  // `ids[k][i]` is the collider that stands for `bodies[i]` in world `k`. Every insertion and
  // removal has to touch `bodies` and all the id lists at the same position, or the worlds would
  // be told to change different colliders.
  std::vector<ColliderId> ids[kWorlds];
  // A fixed seed makes a failure repeatable on the same standard library. The engine's output is
  // fixed by the C++ standard, but the distributions' results are not, so another library may play
  // a different sequence.
  std::mt19937 rng{12345};

  float U(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
  int I(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  Vec3 P() { return {U(-40, 40), U(-3, 3), U(-40, 40)}; }
  Quat Q() { return Quat::Euler(U(0, 360), U(0, 360), U(0, 360)); }

  // Random values must be drawn before calling this and captured by the lambda. A draw inside `f`
  // would run once per world and give each world a different value.
  template <class F> void All(F&& f) {
    for (int k = 0; k < kWorlds; ++k) f(worlds[k], ids[k]);
  }
  // Pushes the stored pose of body `i` to all worlds, so change `bodies[i]` first. It isn't meant
  // for entry 0, whose Body is an empty placeholder for the height field.
  void Place(size_t i) {
    const Body& b = bodies[i];
    All([&](PhysicsWorld& w, auto& v) {
      if (b.box) w.SetBox(v[i], b.c, b.q, b.h);
      else w.SetSphere(v[i], b.c, b.r);
    });
  }
  void Mutate(int round, int op) {
    // One draw from 0 to 99 picks the operation: 12 in 100 add, 6 remove, 4 enable or disable, 3
    // change the layer, 2 the trigger flag, 2 shift the height field, and the remaining 71 move
    // something.
    int kind = I(0, 99);
    size_t n = bodies.size();
    // Below six entries the operation is an addition whatever was drawn. This also guarantees that
    // the pick further down, from 1 to n - 1, has a range that isn't empty.
    if (kind < 12 || n < 6) {
      int layer = I(0, 3);
      bool trig = I(0, 4) == 0;
      // With 20 operations a round the value is unique: round 3, operation 7 gives 307. The height
      // field's 999 would need operation 99 of round 9, which does not occur.
      uint64_t user = static_cast<uint64_t>(round * 100 + op);
      // Both a radius and half extents are drawn for either shape, and the unused one is just
      // carried along. Draws inside braces are evaluated from left to right, so their order is
      // fixed.
      Body b{I(0, 2) == 0, P(), U(0.05f, 2.5f), Q(), {U(0.1f, 3), U(0.1f, 3), U(0.1f, 3)}};
      if (b.box && I(0, 10) == 0) b.h = b.h * 8;  // big enough for the always-tested list
      bodies.push_back(b);
      All([&](PhysicsWorld& w, auto& v) {
        v.push_back(b.box ? w.AddBox(user, layer, b.c, b.q, b.h, trig) : w.AddSphere(user, layer, b.c, b.r, trig));
      });
      return;
    }
    size_t pick = static_cast<size_t>(I(1, static_cast<int>(n) - 1));  // never the height field
    if (kind < 18) {
      bodies.erase(bodies.begin() + static_cast<long>(pick));
      All([&](PhysicsWorld& w, auto& v) {
        // The world needs the id, so Remove comes before the erase that drops it from the list.
        // Erasing shifts the later entries down by one, exactly as it did in `bodies`.
        w.Remove(v[pick]);
        v.erase(v.begin() + static_cast<long>(pick));
      });
    } else if (kind < 22) {
      // The new state is drawn without looking at the old one, so calls that set the state a
      // collider already has are covered as well.
      bool en = I(0, 1);
      All([&](PhysicsWorld& w, auto& v) { w.SetEnabled(v[pick], en); });
    } else if (kind < 25) {
      int layer = I(0, 3);
      All([&](PhysicsWorld& w, auto& v) { w.SetLayer(v[pick], layer); });
    } else if (kind < 27) {
      bool t = I(0, 1);
      All([&](PhysicsWorld& w, auto& v) { w.SetTrigger(v[pick], t); });
    } else if (kind < 29) {
      Vec3 o{U(-25, -15), U(-2, 0), U(-12, -8)};
      All([&](PhysicsWorld& w, auto& v) { w.SetHeightFieldOrigin(v[0], o); });
    } else {
      // Mostly small steps that often stay within a cell, sometimes a jump; boxes also turn.
      Body& b = bodies[pick];
      // `b` is a reference into `bodies`, so the new pose is stored there and Place then sends it
      // on. A jump has a chance of one in ten and may cross the whole area.
      if (I(0, 9) == 0) b.c = P();
      else b.c += Vec3{U(-0.7f, 0.7f), U(-0.2f, 0.2f), U(-0.7f, 0.7f)};
      if (b.box && I(0, 1)) b.q = Q();
      if (I(0, 4) == 0) b.r = std::clamp(b.r * U(0.8f, 1.25f), 0.05f, 3.0f);
      Place(pick);
    }
  }
};

TEST_F(GridAgreesWithBruteForce, OverlapsCastsAndContacts) {
  std::vector<float> hf(9 * 7);
  for (float& h : hf) h = U(-2, 2);
  // The empty body keeps index 0 in step with the height field's id. Mutate picks from index 1
  // upwards and reaches the field through `v[0]`.
  bodies.push_back({});
  All([&](PhysicsWorld& w, auto& v) { v.push_back(w.AddHeightField(999, 26, {-20, -1, -10}, 9, 7, 5, 3, hf)); });

  // `out` and `all` are reused for both grid worlds while the reference is queried once, so the
  // comparison relies on a query replacing the old contents. The event vectors are cleared by hand
  // before each Step.
  std::vector<ColliderId> outRef, out;
  std::vector<RayHit> allRef, all;
  std::vector<TriggerEvent> evRef, ev;
  size_t enters = 0;
  for (int round = 0; round < 200; ++round) {
    for (int op = 0; op < 20; ++op) Mutate(round, op);

    for (int qn = 0; qn < 10; ++qn) {
      Vec3 c = P();
      // The first query of a round has a radius of 20 to 60, a large part of the 80 by 80 area.
      // The others stay at 8 or less and touch few cells.
      float r = qn == 0 ? U(20, 60) : U(0, 8);
      // The draw starts at 1 so that the mask is not empty. Values up to 15 use four bits, as many
      // as there are layers for Mutate to hand out.
      LayerSet mask{static_cast<uint32_t>(I(1, 15))};
      bool trig = I(0, 1);
      worlds[0].OverlapSphere(c, r, mask, outRef, trig);
      for (int k = 1; k < kWorlds; ++k) {
        worlds[k].OverlapSphere(c, r, mask, out, trig);
        ASSERT_EQ(out, outRef) << "world " << k << " round " << round;
      }

      // Scaling by 1.5 puts origins up to 60 units out while body centres stay mostly within 40,
      // so some rays start outside the crowd and have to travel in. The direction is passed
      // without being normalised.
      Vec3 o = P() * 1.5f;
      Vec3 d = Vec3{U(-1, 1), U(-0.3f, 0.3f), U(-1, 1)};
      if (qn == 1) d = Vec3::Down();
      float maxD = qn % 3 == 0 ? kInf : U(5, 80);
      // Odd queries sweep a sphere and even ones cast a thin ray, with 0 as the marker for the
      // latter. Queries 0, 3, 6 and 9 have no distance limit, so both kinds also run unbounded.
      float sr = qn % 2 ? U(0.1f, 3) : 0.0f;
      RayHit hitRef{}, hit{};
      bool gotRef = sr > 0 ? worlds[0].SphereCast(o, sr, d, maxD, mask, &hitRef, trig)
                           : worlds[0].Raycast(o, d, maxD, mask, &hitRef, trig);
      worlds[0].RaycastAll(o, d, maxD, mask, allRef, trig);
      for (int k = 1; k < kWorlds; ++k) {
        bool got = sr > 0 ? worlds[k].SphereCast(o, sr, d, maxD, mask, &hit, trig)
                          : worlds[k].Raycast(o, d, maxD, mask, &hit, trig);
        ASSERT_EQ(got, gotRef) << "world " << k << " round " << round << " query " << qn;
        if (got) {
          EXPECT_EQ(hit.collider, hitRef.collider);
          // Distances must match exactly, with no tolerance. The grid may decide which colliders
          // get tested, but the result for a collider has to be the same computation in all
          // worlds.
          EXPECT_EQ(hit.distance, hitRef.distance);
        }
        worlds[k].RaycastAll(o, d, maxD, mask, all, trig);
        ASSERT_EQ(all.size(), allRef.size()) << "world " << k << " round " << round;
        for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].collider, allRef[i].collider);
      }
      // RaycastAll must list the nearest hit first, so its first entry is the collider a single
      // ray reports. Sphere casts are left out because RaycastAll follows a thin line and may meet
      // something else.
      if (gotRef && sr == 0) {
        ASSERT_FALSE(allRef.empty());
        EXPECT_EQ(allRef[0].collider, hitRef.collider);
      }
    }

    evRef.clear();
    // All worlds step once per round, after the same changes. Since events describe the difference
    // from the previous step, a skipped Step would show up as a mismatch in a later round.
    worlds[0].Step(evRef);
    for (auto& e : evRef) enters += e.kind == TriggerEvent::Enter;
    for (int k = 1; k < kWorlds; ++k) {
      ev.clear();
      worlds[k].Step(ev);
      ASSERT_EQ(ev.size(), evRef.size()) << "world " << k << " round " << round;
      for (size_t i = 0; i < ev.size(); ++i) {
        EXPECT_EQ(ev[i].kind, evRef[i].kind);
        EXPECT_EQ(ev[i].a, evRef[i].a);
        EXPECT_EQ(ev[i].b, evRef[i].b);
      }
    }
  }
  // Guards against a run that passes because the worlds were nearly empty.
  EXPECT_GT(worlds[0].Count(), 20u);
  EXPECT_GT(enters, 20u);  // the contact comparison saw real traffic
}

// Clusters of colliders far apart, out to the float limit, so that the grid must widen its
// cells rather than clamp cell numbers (and rays must allow for rounding at 1e7 and beyond); and enough movement between queries that colliders
// change cell, wait in the list every query tests, and get rebuilt into the grid. Every query
// must agree with a world without the grid.
TEST(PhysicsGrid, FarFlungClustersAgreeWithBruteForce) {
  // Float spacing is 1 at 1e7, so offsets there round to whole units. At 1e15 it is 67108864, so a
  // whole cluster collapses onto its spot. The last value lies just below the largest finite
  // float.
  for (float far : {300.0f, 1e7f, 1e15f, 3e38f}) {
    SCOPED_TRACE(far);
    PhysicsWorld ref(PhysicsConfig{.levels = 0}), grid;
    PhysicsWorld* worlds[2] = {&ref, &grid};
    std::mt19937 rng(99);
    auto U = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    const Vec3 spots[] = {{0, 0, 0}, {far, 0, 0}, {-far, 2, far}, {far * 0.5f, -1, -far}, {7, 0, -far}};
    struct Body {
      Vec3 spot, offset;
      float r;
    };
    std::vector<Body> bodies;
    std::vector<ColliderId> ids[2];
    // Five clusters of 60 make 300 bodies. Shape, layer and trigger flag come from `i` modulo 5, 3
    // and 7, which share no factor, so they mix freely. User values repeat from cluster to
    // cluster, so the comparisons go by id.
    for (const Vec3& spot : spots)
      for (int i = 0; i < 60; ++i) {
        Body b{spot, {U(-6, 6), U(-1, 1), U(-6, 6)}, U(0.2f, 2.5f)};
        const int layer = i % 3;
        const bool trigger = i % 7 == 0;
        for (int k = 0; k < 2; ++k)
          ids[k].push_back(i % 5 == 0 ? worlds[k]->AddBox(static_cast<uint64_t>(i), layer, b.spot + b.offset,
                                                          Quat::Euler(0, 30, 0), {b.r, b.r, b.r * 0.5f}, trigger)
                                      : worlds[k]->AddSphere(static_cast<uint64_t>(i), layer, b.spot + b.offset, b.r,
                                                             trigger));
        bodies.push_back(b);
      }
    std::vector<ColliderId> outRef, out;
    for (int round = 0; round < 12; ++round) {
      for (const Vec3& spot : spots) {
        // A radius of 0 asks which shapes contain a single point, 3 covers part of a cluster and 9
        // reaches most of it.
        for (float r : {0.0f, 3.0f, 9.0f}) {
          for (LayerSet mask : {LayerSet::All(), LayerSet::Of(1)}) {
            ref.OverlapSphere(spot, r, mask, outRef, round % 2 == 0);
            grid.OverlapSphere(spot, r, mask, out, round % 2 == 0);
            ASSERT_EQ(out, outRef) << "round " << round << " radius " << r;
          }
        }
        // Rays out at the float limit overflow their own arithmetic; overlaps still hold there.
        if (far > 1e30f) continue;
        // The ray starts 15 units before the cluster and runs 40 along x, far enough to cross all
        // offsets from -8 to 8 and come out on the other side.
        const Vec3 from = spot + Vec3{-15, 0.3f, U(-3, 3)};
        for (float cast : {0.0f, 0.7f}) {
          RayHit hitRef{}, hit{};
          const bool gotRef = cast > 0 ? ref.SphereCast(from, cast, {1, 0, 0.1f}, 40, LayerSet::All(), &hitRef)
                                       : ref.Raycast(from, {1, 0, 0.1f}, 40, LayerSet::All(), &hitRef);
          const bool got = cast > 0 ? grid.SphereCast(from, cast, {1, 0, 0.1f}, 40, LayerSet::All(), &hit)
                                    : grid.Raycast(from, {1, 0, 0.1f}, 40, LayerSet::All(), &hit);
          ASSERT_EQ(got, gotRef) << "round " << round;
          if (got) {
            EXPECT_EQ(hit.collider, hitRef.collider);
          }
        }
        ASSERT_TRUE(SameHits(ref, grid, from, {1, 0, 0.1f}, 40, LayerSet::All())) << "round " << round;
      }
      // An infinite radius must return all 300 bodies however far out they lie. The triggers are
      // among them, although no argument asks for them here.
      ref.OverlapSphere({}, kInf, LayerSet::All(), outRef);
      grid.OverlapSphere({}, kInf, LayerSet::All(), out);
      EXPECT_EQ(out.size(), bodies.size());
      EXPECT_EQ(out, outRef);
      ASSERT_TRUE(SameContacts(ref, grid)) << "round " << round;
      // Everyone drifts by up to a cell; every tenth one jumps to another cluster.
      for (size_t i = 0; i < bodies.size(); ++i) {
        Body& b = bodies[i];
        // The bodies chosen in one round share the same value of `i` modulo 10, so they all land
        // on one spot. In round 3, bodies 3, 13, 23 and so on go to `spots[1]`, and 30 colliders
        // crowd into one cluster at once.
        if (i % 10 == static_cast<size_t>(round % 10)) b.spot = spots[(i + static_cast<size_t>(round)) % 5];
        b.offset += Vec3{U(-2, 2), U(-0.5f, 0.5f), U(-2, 2)};
        // Keeps the random walk within 8 units of the spot, so that after twelve rounds the
        // queries and rays aimed at the spots still meet the bodies.
        b.offset = Vec3::Max(Vec3{-8, -2, -8}, Vec3::Min(Vec3{8, 2, 8}, b.offset));
        for (int k = 0; k < 2; ++k) {
          // The worlds hold the shape kind, as Body does not store it. Asking matters because a
          // setter for the wrong kind is refused with a warning and would leave the collider where
          // it was.
          if (worlds[k]->Kind(ids[k][i]) == ShapeKind::Box)
            worlds[k]->SetBox(ids[k][i], b.spot + b.offset, Quat::Euler(0, 30.0f * round, 0), {b.r, b.r, b.r * 0.5f});
          else
            worlds[k]->SetSphere(ids[k][i], b.spot + b.offset, b.r);
        }
      }
    }
  }
}

// A crowd marching along a long, narrow road (along x, then along z), stepping into the next
// cells ahead and beside, a few jumping far or changing layer, with queries between the
// steps: every query agrees with a world without the grid.
TEST(PhysicsGrid, ACrowdMarchingAlongARoadAgreesWithBruteForce) {
  for (bool alongX : {true, false}) {
    SCOPED_TRACE(alongX ? "road along x" : "road along z");
    PhysicsWorld ref(PhysicsConfig{.levels = 0}), grid;
    PhysicsWorld* worlds[2] = {&ref, &grid};
    std::mt19937 rng(5);
    auto U = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    // Distance along the road and across it, to world coordinates.
    auto at = [&](float along, float y, float across) {
      return alongX ? Vec3{along, y, across} : Vec3{across, y, along};
    };
    struct Body {
      float along, across, r;
    };
    std::vector<Body> bodies;
    std::vector<ColliderId> ids[2];
    for (int i = 0; i < 300; ++i) {
      Body b{U(0, 400), U(-6, 6), U(0.2f, 0.7f)};
      for (int k = 0; k < 2; ++k)
        ids[k].push_back(i % 10 == 0 ? worlds[k]->AddBox(static_cast<uint64_t>(i), i % 3, at(b.along, 0, b.across),
                                                         Quat::Euler(0, 20, 0), {b.r, b.r, b.r}, i % 7 == 0)
                                     : worlds[k]->AddSphere(static_cast<uint64_t>(i), i % 3, at(b.along, 0, b.across),
                                                            b.r, i % 7 == 0));
      bodies.push_back(b);
    }
    std::vector<ColliderId> outRef, out;
    for (int round = 0; round < 80; ++round) {
      for (size_t i = 0; i < bodies.size(); ++i) {
        Body& b = bodies[i];
        // Movement along the road is forward only, by 0.75 a round on average, or about 60 units
        // over the 80 rounds. The step across is clamped to the road's 12 unit width.
        b.along += U(0, 1.5f);
        b.across = std::clamp(b.across + U(-1, 1), -6.0f, 6.0f);
        // Around eight of the 300 bodies jump each round, those whose index matches the round
        // modulo 37. The draw happens before the loop over the worlds, so both get the same new
        // place.
        if (i % 37 == static_cast<size_t>(round % 37)) b.along = U(0, 500);
        for (int k = 0; k < 2; ++k) {
          if (i % 53 == static_cast<size_t>(round % 53)) worlds[k]->SetLayer(ids[k][i], round % 3);
          if (worlds[k]->Kind(ids[k][i]) == ShapeKind::Box)
            worlds[k]->SetBox(ids[k][i], at(b.along, 0, b.across), Quat::Euler(0, 20, 0), {b.r, b.r, b.r});
          else
            worlds[k]->SetSphere(ids[k][i], at(b.along, 0, b.across), b.r);
        }
      }
      for (int q = 0; q < 8; ++q) {
        const Vec3 c = at(U(0, 500), U(-1, 1), U(-8, 8));
        const float r = q == 0 ? U(10, 40) : U(0, 6);
        // Masks run from 1 to 7 and start over, which covers all combinations of the three layers
        // in use: query 0 has mask 1, query 6 has mask 7 and query 7 has mask 1 again.
        const LayerSet mask{static_cast<uint32_t>(q % 7 + 1)};
        ref.OverlapSphere(c, r, mask, outRef, q % 2 == 0);
        grid.OverlapSphere(c, r, mask, out, q % 2 == 0);
        ASSERT_EQ(out, outRef) << "round " << round << " query " << q;
        // Along the road, across it and slanted; lines, casts and every hit.
        const Vec3 from = at(U(0, 500), 0.1f, U(-8, 8));
        // Queries 0, 3 and 6 look almost straight down the road and pass many cells in a row.
        // Queries 1, 4 and 7 cross its narrow side, and the other two take a random slant.
        const Vec3 dir = q % 3 == 0 ? at(1, 0, 0.05f) : q % 3 == 1 ? at(0.02f, 0, 1) : at(U(-1, 1), 0, U(-1, 1));
        const float maxD = q % 4 == 0 ? kInf : U(5, 60);
        const float cast = q % 2 ? U(0.1f, 2) : 0.0f;
        RayHit hitRef{}, hit{};
        const bool gotRef = cast > 0 ? ref.SphereCast(from, cast, dir, maxD, mask, &hitRef)
                                     : ref.Raycast(from, dir, maxD, mask, &hitRef);
        const bool got = cast > 0 ? grid.SphereCast(from, cast, dir, maxD, mask, &hit)
                                  : grid.Raycast(from, dir, maxD, mask, &hit);
        ASSERT_EQ(got, gotRef) << "round " << round << " query " << q;
        if (got) {
          EXPECT_EQ(hit.collider, hitRef.collider);
          EXPECT_EQ(hit.distance, hitRef.distance);
        }
        ASSERT_TRUE(SameHits(ref, grid, from, dir, maxD, mask)) << "round " << round << " query " << q;
      }
      ASSERT_TRUE(SameContacts(ref, grid)) << "round " << round;
    }
  }
}

// A cast's reported distance agrees with the overlap test: the swept sphere touches the shape
// there and is clear of it just before.
TEST(PhysicsCasts, SphereCastDistanceMatchesOverlapForTurnedBoxesAndTerrain) {
  std::mt19937 rng(7);
  auto U = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  std::vector<float> hf(6 * 6);
  for (float& h : hf) h = U(-1.5f, 1.5f);
  int hits = 0;
  for (int n = 0; n < 300; ++n) {
    PhysicsWorld w;
    // Odd cases test a randomly turned box and even ones a height field. Each case has a world
    // with one collider, so a hit or an overlap can only come from that shape.
    ColliderId id = n % 2 ? w.AddBox(1, 0, {0, 0, 0}, Quat::Euler(U(0, 360), U(0, 360), U(0, 360)),
                                     {U(0.2f, 2), U(0.2f, 2), U(0.2f, 2)})
                          : w.AddHeightField(1, 0, {-5, 0, -5}, 6, 6, 2, 2, hf);
    float r = U(0.1f, 1.5f);
    Vec3 o{U(-8, 8), U(3, 6), U(-8, 8)};
    Vec3 target{U(-3, 3), U(-1, 1), U(-3, 3)};
    // The direction has unit length, so `o + d * hit.distance` below is the centre of the sphere
    // at the moment of contact.
    Vec3 d = (target - o).Normalized();
    std::vector<ColliderId> out;
    w.OverlapSphere(o, r, LayerSet::All(), out);
    if (!out.empty()) continue;  // starts overlapping: not this test's business
    RayHit hit;
    if (!w.SphereCast(o, r, d, kInf, LayerSet::All(), &hit)) {
      // A miss: the sphere never touches along a fine walk of the path.
      for (float t = 0; t < 30; t += 0.02f) {
        w.OverlapSphere(o + d * t, r * 0.999f, LayerSet::All(), out);
        ASSERT_TRUE(out.empty()) << "case " << n << " t " << t;
      }
      continue;
    }
    ++hits;
    ASSERT_EQ(hit.collider, id);
    Vec3 c = o + d * hit.distance;
    // A slightly larger sphere at the reported centre must touch, and below it the full sphere
    // 0.01 earlier must not. Together they pin the distance from both sides. The step back stops
    // at 0 so as not to go behind the start.
    w.OverlapSphere(c, r * 1.001f + 1e-4f, LayerSet::All(), out);
    EXPECT_EQ(out.size(), 1u) << "case " << n << ": not touching at the reported distance";
    w.OverlapSphere(o + d * std::max(0.0f, hit.distance - 0.01f), r, LayerSet::All(), out);
    EXPECT_TRUE(out.empty()) << "case " << n << ": already touching before the reported distance";
    // The contact point lies on the surface of the swept sphere, so its distance from the centre
    // is the radius.
    EXPECT_NEAR((hit.point - c).Magnitude(), r, 1e-3f) << "case " << n;
    EXPECT_NEAR(hit.normal.Magnitude(), 1.0f, 1e-4f);
    EXPECT_LT(Vec3::Dot(hit.normal, d), 1e-4f);  // faces the caster
  }
  // Cases that start in overlap or miss are not counted, so this makes sure that over a third of
  // the 300 did check a reported distance.
  EXPECT_GT(hits, 100);
}

class PhysicsTriggers : public ::testing::Test {
 protected:
  PhysicsWorld w;
  std::vector<TriggerEvent> ev;
  std::vector<TriggerEvent> Step() {
    // The vector is emptied first so that the result holds the events of this step alone.
    ev.clear();
    w.Step(ev);
    return ev;
  }
};

TEST_F(PhysicsTriggers, EnterOnceExitOnceThroughMovesFlagsLayersAndRemoval) {
  ColliderId t = w.AddSphere(50, 28, {0, 0, 0}, 1, /*trigger=*/true);
  ColliderId s = w.AddSphere(60, 31, {5, 0, 0}, 0.5f);
  EXPECT_TRUE(Step().empty());

  // Runs a Step itself, so each call uses up one change: change something once, then call it. The
  // ASSERT inside returns from the lambda only, and a failure there does not end the test.
  auto expectOne = [&](TriggerEvent::Kind kind, ColliderId other, uint64_t otherUser) {
    auto e = Step();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].kind, kind);
    EXPECT_EQ(e[0].a, t);
    EXPECT_EQ(e[0].b, other);
    EXPECT_EQ(e[0].userA, 50u);
    EXPECT_EQ(e[0].userB, otherUser);
  };
  // The radii add up to 1 + 0.5 = 1.5, exactly the distance between the centres, and this counts
  // as contact. At 1.6 further down the spheres are apart.
  w.SetSphere(s, {1.5f, 0, 0}, 0.5f);  // touching
  expectOne(TriggerEvent::Enter, s, 60);
  EXPECT_TRUE(Step().empty());  // still in contact: no repeat
  w.SetSphere(s, {1.2f, 0, 0}, 0.5f);
  EXPECT_TRUE(Step().empty());
  w.SetSphere(s, {1.6f, 0, 0}, 0.5f);
  expectOne(TriggerEvent::Exit, s, 60);

  w.SetSphere(s, {1, 0, 0}, 0.5f);
  expectOne(TriggerEvent::Enter, s, 60);
  // Nothing moves from here to the removal. Each exit and enter comes from a flag or a layer rule
  // alone, on either side of the pair.
  w.SetEnabled(s, false);
  expectOne(TriggerEvent::Exit, s, 60);
  w.SetEnabled(s, true);
  expectOne(TriggerEvent::Enter, s, 60);
  w.SetEnabled(t, false);
  expectOne(TriggerEvent::Exit, s, 60);
  w.SetEnabled(t, true);
  expectOne(TriggerEvent::Enter, s, 60);

  // The rule is set for (31, 28), read as (28, 31), then lifted in the other order, so the order
  // of the two layers must not matter.
  w.IgnoreLayerCollision(31, 28);
  EXPECT_TRUE(w.GetIgnoreLayerCollision(28, 31));
  expectOne(TriggerEvent::Exit, s, 60);
  w.IgnoreLayerCollision(28, 31, false);
  EXPECT_FALSE(w.GetIgnoreLayerCollision(31, 28));
  expectOne(TriggerEvent::Enter, s, 60);
  w.SetTrigger(t, false);  // two plain colliders have no trigger contact
  expectOne(TriggerEvent::Exit, s, 60);
  w.SetTrigger(t, true);
  expectOne(TriggerEvent::Enter, s, 60);

  // Removed: the exit still names the old collider and its user value, and a collider that
  // reuses the slot is a new contact.
  w.Remove(s);
  ColliderId s2 = w.AddSphere(61, 31, {1, 0, 0}, 0.5f);
  ASSERT_EQ(s2.index, s.index);
  auto e = Step();
  // One step reports both, the exit of the old collider before the enter of the new one. Matching
  // by slot alone would see one unbroken contact and report nothing.
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].kind, TriggerEvent::Exit);
  EXPECT_EQ(e[0].b, s);
  EXPECT_EQ(e[0].userB, 60u);
  EXPECT_EQ(e[1].kind, TriggerEvent::Enter);
  EXPECT_EQ(e[1].b, s2);
  EXPECT_EQ(e[1].userB, 61u);
  w.Remove(t);
  e = Step();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].kind, TriggerEvent::Exit);
  EXPECT_EQ(e[0].a, t);
  EXPECT_TRUE(Step().empty());
}

TEST_F(PhysicsTriggers, PairsOfEveryShapeAreReportedOnceInOrder) {
  // A shot-like trigger sphere resting on terrain, a turned trigger box over a creep, two
  // touching triggers and two touching plain spheres.
  std::vector<float> flat(4, 0.0f);
  ColliderId ground = w.AddHeightField(1, 26, {-10, 0, -10}, 2, 2, 20, 20, flat);
  ColliderId shot = w.AddSphere(2, 28, {0, 0.5f, 0}, 0.5f, true);
  ColliderId zone = w.AddBox(3, 0, {30, 0, 0}, Quat::Euler(0, 45, 0), {1, 1, 1}, true);
  // Turned by 45 degrees, the box reaches about 1.414 along z, so the creep's centre at 1.3 is
  // inside. Unturned it would end at 1, and the creep, which starts at 1.2, would be clear of it.
  ColliderId creep = w.AddSphere(4, 31, {30, 0, 1.3f}, 0.1f);  // inside the turned box only
  ColliderId t1 = w.AddSphere(5, 0, {60, 0, 0}, 1, true);
  ColliderId t2 = w.AddSphere(6, 0, {62, 0, 0}, 1, true);
  // These two plain spheres overlap, but neither is a trigger, so they must add nothing to the
  // four events expected.
  w.AddSphere(7, 0, {90, 0, 0}, 1);
  w.AddSphere(8, 0, {91, 0, 0}, 1);
  ColliderId boxA = w.AddBox(9, 0, {120, 0, 0}, Quat::Euler(30, 20, 10), {1, 1, 1}, true);
  ColliderId boxB = w.AddBox(10, 0, {121.3f, 0.5f, 0}, Quat::Identity(), {0.5f, 0.5f, 0.5f});
  w.AddBox(11, 0, {0, -3, 0}, Quat::Identity(), {1, 1, 1}, true);  // under the flat ground, clear of it

  auto e = Step();
  ASSERT_EQ(e.size(), 4u);
  for (auto& x : e) EXPECT_EQ(x.kind, TriggerEvent::Enter);
  // In all four pairs `a` is the collider that was added first, whether or not it is the trigger:
  // the ground is a plain collider and the shot is the trigger.
  EXPECT_EQ(e[0].a, ground);
  EXPECT_EQ(e[0].b, shot);
  EXPECT_EQ(e[1].a, zone);
  EXPECT_EQ(e[1].b, creep);
  EXPECT_EQ(e[2].a, t1);
  EXPECT_EQ(e[2].b, t2);
  EXPECT_EQ(e[3].a, boxA);
  EXPECT_EQ(e[3].b, boxB);

  // Everything leaves at once: exits come in the same order.
  w.SetSphere(shot, {0, 1.01f, 0}, 0.5f);
  // The creep now starts at 1.6 - 0.1 = 1.5, past the turned box's corner at 1.414. Likewise `t2`
  // starts at 62.1 while `t1` ends at 61, and `boxB` starts at 122.5, beyond any corner of `boxA`.
  w.SetSphere(creep, {30, 0, 1.6f}, 0.1f);
  w.SetSphere(t2, {62.5f, 0, 0}, 0.4f);
  w.SetBox(boxB, {123, 0.5f, 0}, Quat::Identity(), {0.5f, 0.5f, 0.5f});
  // The ground sinks to -0.5, still above the top of the trigger box at -2, so no new contact
  // joins the four exits.
  w.SetHeightFieldOrigin(ground, {-10, -0.5f, -10});  // the ground sinks as well
  e = Step();
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].b, shot);
  EXPECT_EQ(e[1].b, creep);
  EXPECT_EQ(e[2].b, t2);
  EXPECT_EQ(e[3].b, boxB);
  for (auto& x : e) EXPECT_EQ(x.kind, TriggerEvent::Exit);
}

}  // namespace

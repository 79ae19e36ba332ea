// Shots: launch pitch, homing after 3.5 s, missile swerve, beams, instant effects, arrival
// distance, area attacks with their own rolls, and the return to the pool.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/object_pool.h"
#include "tests/units/unit_fixture.h"
#include "units/shoot_object.h"
#include "units/unit_animation.h"

namespace orvtest {
namespace {

using T = ShootObject::_ShootObjectType;

class ShootObjectTest : public UnitTest {
 protected:
  plat::SceneObject Template(T type, const std::function<void(ShootObject&)>& cfg = {}) {
    plat::Resources::Provide("Shots/T", R"({"name":"Shot","components":[{"type":"ShootObject"}]})");
    plat::SceneObject t = plat::Resources::Load("Shots/T");
    ShootObject* so = t.GetComponent<ShootObject>();
    so->type = type;
    if (cfg) cfg(*so);
    return t;
  }
  ShootObject* Fire(plat::SceneObject tmpl, Unit* src, Unit* tgt, plat::Vec3 from = {0, 0, 0}) {
    AttackInstance a(src, tgt);
    a.Process();
    plat::SceneObject sp = plat::SceneObject::Create("sp");
    sp.SetPosition(from);
    plat::SceneObject o = ObjectPoolManager::Spawn(tmpl, from, plat::Quat::Identity());
    ShootObject* so = o.GetComponent<ShootObject>();
    so->Shoot(a, sp);
    return so;
  }
  Unit* Src(float dmg = 10, float aoe = 0) {
    return Shooter({0, 0, 0}, [&](Unit& u) {
      u.stats[0].damageMin = u.stats[0].damageMax = dmg;
      u.stats[0].aoeRadius = aoe;
    });
  }
};

TEST_F(ShootObjectTest, ProjectileLeavesPitchedByDistanceAndArrives) {
  plat::SceneObject tmpl = Template(T::Projectile, [](ShootObject& s) {
    s.maxShootRange = 20;
    s.maxShootAngle = 30;
    s.speed = 10;
  });
  Unit* src = Src();
  struct Case { float dist, pitch; };
  for (Case c : {Case{10, 15}, Case{40, 30}}) {
    Unit* tgt = Creep({0, 0, c.dist}, 1000);
    ShootObject* so = Fire(tmpl, src, tgt);
    // The routine ran to its first wait, facing along its launch direction.
    plat::Vec3 f = so->gameObject().forward();
    float launch = std::atan2(f.y, f.z) * plat::kRad2Deg;
    EXPECT_NEAR(launch, c.pitch, 1.0f) << c.dist;
    plat::SceneObject o = so->gameObject();
    GameSeconds(c.dist / 4 + 2);  // the arc and the per-resume step make it slower than speed
    EXPECT_LT(tgt->HP, 1000) << c.dist;
    EXPECT_FALSE(o.activeSelf());  // back in the pool
  }
}

TEST_F(ShootObjectTest, ProjectileHomesStraightAfterThreeAndAHalfSeconds) {
  plat::SceneObject tmpl = Template(T::Projectile, [](ShootObject& s) {
    s.maxShootRange = 1;
    s.maxShootAngle = 80;
    s.speed = 1;
  });
  Unit* src = Src();
  Unit* tgt = Creep({0, 0, 10}, 1000);
  ShootObject* so = Fire(tmpl, src, tgt);
  GameSeconds(3.6f);
  plat::Vec3 fwd = so->gameObject().forward();
  plat::Vec3 want = (tgt->gameObject().position() - so->gameObject().position()).Normalized();
  EXPECT_GT(plat::Vec3::Dot(fwd, want), 0.999f);
}

TEST_F(ShootObjectTest, ArrivalDistanceIsAtLeastATenth) {
  plat::SceneObject tmpl = Template(T::Effect);
  Unit* src = Src();
  Unit* tgt = Creep({0, 0, 3}, 1000, [](Unit& u) { u.hitThreshold = 0.05f; });
  ShootObject* so = Fire(tmpl, src, tgt);
  EXPECT_FLOAT_EQ(so->hitThreshold, 0.1f);
}

TEST_F(ShootObjectTest, EffectHitsAfterAnEighthOfASecond) {
  plat::SceneObject tmpl = Template(T::Effect);
  Unit* src = Src();
  Unit* tgt = Creep({0, 0, 3}, 1000);
  backend.SetFrameSeconds(0.005f);
  Fire(tmpl, src, tgt);
  GameSeconds(0.12f);
  EXPECT_FLOAT_EQ(tgt->HP, 1000);
  GameSeconds(0.02f);
  EXPECT_FLOAT_EQ(tgt->HP, 990);
}

TEST_F(ShootObjectTest, InstantShotFlashesItsLinesFromTheMuzzleToTheStrikeUntilItHits) {
  plat::Resources::Provide("Shots/Rail", R"({"name":"Rail","components":[
      {"type":"ShootObject","shootType":"Effect"},{"type":"LineRenderer"}],
      "children":[{"name":"Glow","components":[{"type":"LineRenderer"}]}]})");
  Unit* src = Src();
  Unit* tgt = Creep({2, 0, 3}, 1000);
  plat::Vec3 aim = tgt->GetTargetT().position();
  ShootObject* so = Fire(plat::Resources::Load("Shots/Rail"), src, tgt, {0, 1, 0});
  ASSERT_EQ(so->lineList.size(), 2u);
  for (const plat::Ref<plat::LineRenderer>& line : so->lineList) {
    ASSERT_EQ(line->positionCount(), 2);
    EXPECT_EQ(line->positions[0], plat::Vec3(0, 1, 0));
    EXPECT_EQ(line->positions[1], aim);  // where the damage lands, though the target walks on
  }
  auto drawn = [] { return plat::Presentation::lineRenderers().size(); };
  EXPECT_EQ(drawn(), 2u);
  GameSeconds(0.2f);
  EXPECT_FLOAT_EQ(tgt->HP, 990);
  EXPECT_EQ(drawn(), 0u);  // gone with the shot
}

// The shipped shots drawn as lines follow the two conventions: a unit's shot draws in world
// space (the routine sets the points), a first-person beam in its own space along its facing.
TEST_F(ShootObjectTest, ShippedBeamShotsHaveVisibleLinesInTheirKindsSpace) {
  plat::Resources::SetAssetRoot(ORVAN_ASSET_DIR);
  struct Restore {
    ~Restore() { plat::Resources::SetAssetRoot(std::string(ORVAN_TEST_DATA) + "/no_assets"); }
  } restore;
  int checked = 0;
  for (const auto& f : std::filesystem::directory_iterator(std::string(ORVAN_ASSET_DIR) + "/Resources/Shots")) {
    const std::string name = "Shots/" + f.path().stem().string();
    plat::SceneObject t = plat::Resources::Load(name);
    ASSERT_TRUE(t) << name;
    ShootObject* so = t.GetComponent<ShootObject>();
    ASSERT_NE(so, nullptr) << name;
    std::vector<plat::LineRenderer*> lines;
    t.GetComponentsInChildren(lines, true);
    bool beam = so->type == T::Beam || so->type == T::FPSBeam;
    if (!beam && !(so->type == T::Effect && !lines.empty())) continue;
    ++checked;
    EXPECT_FALSE(lines.empty()) << name;
    for (const plat::LineRenderer* l : lines) {
      EXPECT_GT(std::min(l->startWidth, l->endWidth), 0.0f) << name;
      EXPECT_GT(l->color.a, 0.0f) << name;
      EXPECT_EQ(l->useWorldSpace, so->type != T::FPSBeam) << name;
    }
  }
  EXPECT_GE(checked, 2);  // the railgun's shot and the lance at least
}

TEST_F(ShootObjectTest, BeamDrawsEveryLineFromTheShootPointToItsMovingTargetAndDamagesOnceAtTheEnd) {
  // Lines on the shot and on an inactive child are found at creation.
  plat::Resources::Provide("Shots/Beam", R"({"name":"Beam","components":[
      {"type":"ShootObject","shootType":"Beam","beamDuration":0.5},{"type":"LineRenderer"}],
      "children":[{"name":"Glow","active":false,"components":[{"type":"LineRenderer"}]}]})");
  plat::SceneObject tmpl = plat::Resources::Load("Shots/Beam");
  Unit* src = Src();
  Unit* tgt = Creep({0, 0, 4}, 1000);
  ShootObject* so = Fire(tmpl, src, tgt, {0, 1, 0});
  ASSERT_EQ(so->lineList.size(), 2u);
  EXPECT_EQ(so->lineList[0].get(), so->gameObject().GetComponent<plat::LineRenderer>());
  int hits = 0;
  Subscription counting = Orvan::onUnitDamagedE.Subscribe([&](Unit*) { ++hits; });
  GameSeconds(0.2f);
  tgt->gameObject().SetPosition({0, 1, 6});
  Frames(1);
  for (const plat::Ref<plat::LineRenderer>& line : so->lineList) {
    ASSERT_EQ(line->positionCount(), 2);
    EXPECT_EQ(line->positions[0], plat::Vec3(0, 1, 0));
    EXPECT_NEAR(line->positions[1].z, 6 - so->hitThreshold, 1e-4f);  // short of the aim point
    EXPECT_NEAR(line->positions[1].y, 1, 1e-4f);
  }
  EXPECT_EQ(hits, 0);
  GameSeconds(0.4f);
  EXPECT_EQ(hits, 1);
  GameSeconds(0.5f);
  EXPECT_EQ(hits, 1);
  // Without the search only the lines the template names are drawn.
  plat::Resources::Provide("Shots/Named", R"({"name":"Named","components":[
      {"type":"ShootObject","shootType":"Beam","autoSearchLineRenderer":false,"lineList":["#core"]},{"type":"LineRenderer"}],
      "children":[{"name":"Core","id":"core","components":[{"type":"LineRenderer"}]}]})");
  ShootObject* named = Fire(plat::Resources::Load("Shots/Named"), src, tgt);
  ASSERT_EQ(named->lineList.size(), 1u);
  plat::SceneObject core = named->gameObject().GetChild(0);
  EXPECT_EQ(named->lineList[0].get(), core.GetComponent<plat::LineRenderer>());
  Frames(1);
  EXPECT_EQ(core.GetComponent<plat::LineRenderer>()->positionCount(), 2);
  EXPECT_EQ(named->gameObject().GetComponent<plat::LineRenderer>()->positionCount(), 0);
}

TEST_F(ShootObjectTest, MissileSwervesAndReachesItsTarget) {
  plat::SceneObject tmpl = Template(T::Missile, [](ShootObject& s) { s.speed = 8; });
  Unit* src = Src();
  Unit* tgt = Creep({0, 0, 8}, 1000);
  DrawLog draws;
  ShootObject* so = Fire(tmpl, src, tgt);
  EXPECT_EQ(draws.size(), 5u + 4u);  // the attack's five, then swerve x, swerve y, side, turn rate
  EXPECT_LT(so->missileSpeedModifier, 0.1f);  // eases up to full speed
  GameSeconds(0.5f);
  plat::Vec3 p = so->gameObject().position();
  EXPECT_GT(std::abs(p.x) + p.y, 0.05f);  // off the straight line
  GameSeconds(3);
  EXPECT_LT(tgt->HP, 1000);
}

TEST_F(ShootObjectTest, AreaHitGivesOthersTheirOwnRollsAndSkipsATargetOutsideIt) {
  plat::SceneObject tmpl = Template(T::Effect);
  Unit* src = Src(10, 2);
  src->stats[0].damageMin = 1;
  src->stats[0].damageMax = 100;
  Unit* tgt = Creep({0, 0, 5}, 1000);
  Unit* near = Creep({1, 0, 5}, 1000);
  Unit* farAway = Creep({0, 0, 9}, 1000);
  Fire(tmpl, src, tgt);
  tgt->gameObject().SetPosition({0, 0, 5.05f});  // still in the area
  GameSeconds(0.2f);
  EXPECT_LT(tgt->HP, 1000);
  EXPECT_LT(near->HP, 1000);
  EXPECT_NE(tgt->HP, near->HP);  // independent damage rolls
  EXPECT_FLOAT_EQ(farAway->HP, 1000);

  // A target that leaves the area before impact is not hit: the shot aims at where it was.
  Unit* runner = Creep({0, 0, -5}, 1000);
  ShootObject* so = Fire(tmpl, src, runner);
  so->target = nullptr;  // stop following
  runner->gameObject().SetPosition({0, 0, -12});
  GameSeconds(0.2f);
  EXPECT_FLOAT_EQ(runner->HP, 1000);
}

// The impact's effect comes from its pool, as large as the area (its template is made for a
// radius of 1), back at the template's size on a single target's impact, and it draws nothing
// from the game's random generator.
TEST_F(ShootObjectTest, HitEffectIsPooledAndSizedByTheArea) {
  plat::Resources::Provide("Effects/Boom", R"({"name":"Boom","scale":[1.5,1.5,1.5],"components":[
      {"type":"ParticleEmitter","playOnAwake":false,"emissionRate":0,"burst":6,"startSpeed":2,"spread":2}]})");
  plat::SceneObject boom = plat::Resources::Load("Effects/Boom");
  plat::Resources::Provide("Shots/Plain", R"({"name":"Plain","components":[{"type":"ShootObject","shootType":"Effect"}]})");
  plat::SceneObject plain = plat::Resources::Load("Shots/Plain");
  plat::SceneObject tmpl = Template(T::Effect, [&](ShootObject& s) { s.hitEffect = boom; });
  Unit* area = Src(10, 2.5f);
  Unit* single = Src(10, 0);
  auto draws = [&](plat::SceneObject shot, float x) {
    Unit* tgt = Creep({x, 0, 3}, 1000);
    plat::Random::Seed(7);
    DrawLog log;
    Fire(shot, area, tgt);
    GameSeconds(0.2f);
    return log.values;
  };
  EXPECT_EQ(draws(plain, 20), draws(tmpl, 0));
  Pool& pool = ObjectPoolManager::instance->poolList[ObjectPoolManager::instance->GetPoolID(boom)];
  ASSERT_EQ(pool.activeList.size(), 1u);
  plat::SceneObject fx = pool.activeList.front();
  EXPECT_NEAR(fx.localScale().x, 1.5f * 2.5f, 1e-5f);
  EXPECT_NEAR(fx.position().z, 3, 0.01f);
  EXPECT_EQ(fx.GetComponent<plat::ParticleEmitter>()->AliveCount(), 6);  // this blast's, none left from warming up
  Fire(tmpl, area, Creep({-20, 0, 3}, 1000));
  GameSeconds(1.8f);  // both blasts are back in the pool
  EXPECT_EQ(pool.activeList.size(), 0u);
  Fire(tmpl, single, Creep({40, 0, 3}, 1000));
  GameSeconds(0.2f);
  ASSERT_EQ(pool.activeList.size(), 1u);
  EXPECT_EQ(pool.activeList.front(), fx);  // the first blast's copy again, at the template's size
  EXPECT_NEAR(fx.localScale().x, 1.5f, 1e-5f);
}

TEST_F(ShootObjectTest, ShotWithoutTargetGoesStraightBackToThePool) {
  plat::SceneObject tmpl = Template(T::Projectile);
  Unit* src = Src();
  Unit* tgt = Creep({0, 0, 5});
  KillObject(tgt->gameObject());
  Frames(1);
  ShootObject* so = Fire(tmpl, src, nullptr);
  EXPECT_FALSE(so->gameObject().activeSelf());
  const auto& pool = ObjectPoolManager::instance->poolList.at(0).inactiveList;
  EXPECT_NE(std::find(pool.begin(), pool.end(), so->gameObject()), pool.end());
}

TEST_F(ShootObjectTest, AnimationCuesAsData) {
  Unit* bare = Creep({0, 0, 0});
  EXPECT_EQ(bare->PlayAnimDestroyed(), 0);
  EXPECT_EQ(bare->PlayAnimAttack(), 0);
  plat::LogCapture cap;
  Unit* u = MakeUnit<Unit>({1, 0, 0}, Orvan::GetLayerCreep(), [](Unit& x) {
    plat::SceneObject o = x.gameObject();
    auto* a = o.AddComponent<plat::Animator>();
    auto* ua = o.AddComponent<UnitAnimation>();
    ua->animator = a;
    ua->clipDestroyed = {"Die", 1.25f};
    ua->clipHit = {"Hit", 0.2f};
    ua->attackDelay = 0.3f;
  });
  auto* a = u->gameObject().GetComponent<plat::Animator>();
  EXPECT_FLOAT_EQ(u->PlayAnimDestroyed(), 1.25f);
  EXPECT_TRUE(a->GetBool("Destroyed"));
  EXPECT_FLOAT_EQ(u->PlayAnimDestination(), 0);
  EXPECT_FLOAT_EQ(u->PlayAnimAttack(), 0.3f);  // also without an attack clip
  EXPECT_EQ(a->TriggerCount("Attack"), 0);
  u->PlayAnimHit();
  u->PlayAnimMove(2.5f);
  EXPECT_EQ(a->TriggerCount("Hit"), 1);
  EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 2.5f);
  ASSERT_NE(a->GetOverride("DummyDestroyed"), nullptr);
  EXPECT_EQ(a->GetOverride("DummyDestroyed")->name, "Die");
  u->gameObject().SetActive(false);
  u->gameObject().SetActive(true);
  EXPECT_FALSE(a->GetBool("Destroyed"));
  // Without a player the component only warns.
  MakeUnit<Unit>({2, 0, 0}, Orvan::GetLayerCreep(), [](Unit& x) { x.gameObject().AddComponent<UnitAnimation>(); });
  EXPECT_EQ(cap.Count("Animator component is not assigned for UnitAnimation"), 1);
}

}  // namespace
}  // namespace orvtest

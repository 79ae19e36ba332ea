// Target choice, minimum range, the scan cone, line of sight past towers, re-targeting after
// each attack, the attack cycle's timing and the support routine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/units/unit_fixture.h"
#include "units/shoot_object.h"
#include "units/unit_animation.h"

namespace orvtest {
namespace {

// A creep that reports a distance to the destination, for the "First" priority.
class PathUnit : public Unit {
  ORV_COMPONENT(PathUnit, Unit)
  float dist = 0;
  float GetDistFromDestination() override { return dist; }
};

class TargetingTest : public UnitTest {
 protected:
  plat::Vec3 At(float dist, float deg) {
    float r = deg * plat::kDeg2Rad;
    return {dist * std::sin(r), 0, dist * std::cos(r)};
  }
};

TEST_F(TargetingTest, PrioritiesAndTheirTies) {
  using P = Unit::_TargetPriority;
  // Three creeps at exactly 5, 3 and 3 from the shooter. `tied` names the creeps that share the
  // best value: the one of them that comes first in the candidate list must win.
  struct Case {
    P priority;
    float hp[3], fromEnd[3];
    std::vector<int> tied;
  } cases[] = {
      {P::Nearest, {50, 20, 80}, {9, 7, 2}, {1, 2}},
      {P::Nearest, {50, 50, 50}, {9, 9, 9}, {1, 2}},
      {P::Weakest, {20, 50, 20}, {9, 7, 2}, {0, 2}},
      {P::Weakest, {50, 20, 80}, {9, 7, 2}, {1}},
      {P::Toughest, {80, 20, 80}, {9, 7, 2}, {0, 2}},
      {P::Toughest, {50, 20, 80}, {9, 7, 2}, {2}},
      {P::Toughest, {0, 0, 0}, {9, 7, 2}, {}},  // only above 0
      {P::First, {50, 20, 80}, {7, 7, 9}, {0, 1}},
      {P::First, {50, 20, 80}, {9, 7, 2}, {2}},
  };
  const plat::Vec3 at[] = {{5, 0, 0}, {0, 0, 3}, {0, 0, -3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "priority " << static_cast<int>(c.priority) << ", hp " << c.hp[0] << " " << c.hp[1]
                                    << " " << c.hp[2] << ", from end " << c.fromEnd[0] << " " << c.fromEnd[1] << " "
                                    << c.fromEnd[2]);
    for (Unit* old : plat::FindObjectsOfType<Unit>()) KillObject(old->gameObject());
    Frames(1);
    Unit* s = Shooter({0, 0, 0}, [&](Unit& u) { u.targetPriority = c.priority; });
    std::vector<Unit*> creeps;
    for (int i = 0; i < 3; ++i)
      creeps.push_back(MakeUnit<PathUnit>(at[i], Orvan::GetLayerCreep(), [&](PathUnit& u) {
        u.HP = c.hp[i];
        u.dist = c.fromEnd[i];
      }));
    std::vector<Unit*> candidates;
    Orvan::GetUnitInRange({0, 0, 0}, s->GetRange(), 0, s->maskTarget, candidates);
    ASSERT_EQ(candidates.size(), 3u);
    Unit* want = nullptr;
    for (Unit* u : candidates)
      for (int i : c.tied)
        if (!want && u == creeps[static_cast<size_t>(i)]) want = u;
    s->ScanForTarget();
    EXPECT_EQ(s->GetTarget(), want);
  }
}

TEST_F(TargetingTest, RandomPicksAmongAllAndAloneAlwaysThatOne) {
  Unit* s = Shooter({0, 0, 0});
  Unit* a = Creep({2, 0, 0});
  Unit* b = Creep({-2, 0, 0});
  int picks = 0;
  for (int i = 0; i < 200; ++i) {
    s->target = nullptr;
    s->ScanForTarget();
    picks += s->GetTarget() == a;
  }
  EXPECT_GT(picks, 60);
  EXPECT_LT(picks, 140);
  KillObject(b->gameObject());
  Frames(1);
  s->target = nullptr;
  s->ScanForTarget();
  EXPECT_EQ(s->GetTarget(), a);
}

TEST_F(TargetingTest, MinimumRangeOnlyWhenPicking) {
  Unit* s = Shooter({0, 0, 0}, [](Unit& u) { u.stats[0].minRange = 2; });
  Unit* c = Creep({1.5f, 0, 0});
  s->ScanForTarget();
  EXPECT_EQ(s->GetTarget(), nullptr);
  c->gameObject().SetPosition({3, 0, 0});
  s->ScanForTarget();
  ASSERT_EQ(s->GetTarget(), c);
  c->gameObject().SetPosition({1.5f, 0, 0});
  s->ScanForTarget();
  EXPECT_EQ(s->GetTarget(), c);
  c->gameObject().SetPosition({10.5f, 0, 0});  // beyond the range: dropped
  s->ScanForTarget();
  EXPECT_EQ(s->GetTarget(), nullptr);
}

TEST_F(TargetingTest, ConePicksAtHalfWidthAndKeepsUpToSixTenths) {
  auto shooter = [&] {
    return Shooter({0, 0, 0}, [](Unit& u) {
      u.directionalTargeting = true;
      u.dirScanFOV = 60;
    });
  };
  {
    Unit* s = shooter();
    Unit* outside = Creep(At(5, 31));
    s->ScanForTarget();
    EXPECT_EQ(s->GetTarget(), nullptr);
    KillObject(outside->gameObject());
    Frames(1);
    Unit* in = Creep(At(5, 29));
    s->ScanForTarget();
    ASSERT_EQ(s->GetTarget(), in);
    in->gameObject().SetPosition(At(5, 32));
    s->ScanForTarget();
    EXPECT_EQ(s->GetTarget(), in);
    in->gameObject().SetPosition(At(5, 36.5f));
    s->ScanForTarget();
    EXPECT_EQ(s->GetTarget(), nullptr);
  }
}

TEST_F(TargetingTest, TowerOnTheLineDropsTheTarget) {
  Unit* s = Shooter({0, 0, 0});
  Unit* c = Creep({6, 0, 0});
  s->ScanForTarget();
  ASSERT_EQ(s->GetTarget(), c);
  s->ScanForTarget();
  EXPECT_EQ(s->GetTarget(), c);  // the shooter's own collider does not count
  Shooter({3, 0, 0});            // a tower in between
  s->ScanForTarget();
  EXPECT_EQ(s->GetTarget(), nullptr);
}

TEST_F(TargetingTest, IteratePriorityWraps) {
  Unit* s = Shooter({0, 0, 0});
  s->IterateTargetPriority(1);
  EXPECT_EQ(s->targetPriority, Unit::_TargetPriority::Nearest);
  s->IterateTargetPriority(-1);
  EXPECT_EQ(s->targetPriority, Unit::_TargetPriority::Random);
}

// The elevation of a direction above the horizontal plane, in degrees.
float Elevation(plat::Vec3 d) { return std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * plat::kRad2Deg; }

TEST_F(TargetingTest, TurretAndBarrelTurnTowardsTheTarget) {
  // A lobbed shot: up to 30 degrees above the line, full at 10 units.
  plat::Resources::Provide("Shots/Lob", R"({"name":"Lob","components":[{"type":"ShootObject","shootType":"Projectile",
      "maxShootAngle":30,"maxShootRange":10}]})");
  ShootObject* lob = plat::Resources::Load<ShootObject>("Shots/Lob");
  struct Case {
    const char* name;
    bool barrel, aimInX, lobbed;
    bool turretFlat;  // the turret stays level
  } cases[] = {
      {"turret and barrel", true, true, false, true},
      {"turret and barrel, lobbed", true, true, true, true},
      {"turret aiming in x", false, true, false, false},
      {"turret aiming in x, lobbed", false, true, true, false},
      {"turret aiming flat", false, false, true, true},
      {"turret and barrel aiming flat", true, false, false, true},
  };
  const plat::Vec3 aimAt{4, 3, 4};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (Unit* old : plat::FindObjectsOfType<Unit>()) KillObject(old->gameObject());
    Frames(1);
    plat::SceneObject turret, barrel;
    Unit* s = Shooter({0, 0, 0}, [&](Unit& u) {
      turret = plat::SceneObject::Create("Turret", u.gameObject());
      turret.SetLocalPosition({0, 1, 0});
      u.turretObject = turret;
      if (c.barrel) {
        barrel = plat::SceneObject::Create("Barrel", turret);
        barrel.SetLocalPosition({0, 0.2f, 0.3f});
        u.barrelObject = barrel;
      }
      u.rotateTurretAimInXAxis = c.aimInX;
      if (c.lobbed) u.localShootObject = lob;
    });
    Unit* t = Creep(aimAt);
    s->target = t;
    GameSeconds(1);
    EXPECT_TRUE(s->targetInLOS);
    plat::Vec3 f = turret.forward();
    // The turret always faces the target's bearing.
    EXPECT_NEAR(std::atan2(f.x, f.z) * plat::kRad2Deg, 45, 0.5f);
    float direct = Elevation(aimAt - turret.position());
    float dist = plat::Vec3::Distance(turret.position(), aimAt);
    float tilt = c.lobbed ? std::min(1.0f, dist / 10) * 30 : 0;
    if (c.turretFlat) EXPECT_NEAR(f.y, 0, 1e-3f);
    else EXPECT_NEAR(Elevation(f), direct + tilt, 0.5f);
    if (c.barrel && c.aimInX) {
      // The barrel pitches from where it sits, tilted up for a lobbed shot.
      float fromBarrel = Elevation(aimAt - barrel.position());
      EXPECT_NEAR(Elevation(barrel.forward()), fromBarrel + tilt, 0.5f);
    } else if (c.barrel) {
      EXPECT_NEAR(barrel.forward().y, 0, 1e-3f);  // carried level by the turret
    }
  }
}

TEST_F(TargetingTest, CreepTurretTurnsBackWithoutATargetAndTowersDoNot) {
  auto withTurret = [&](Unit* u) {
    plat::SceneObject turret = plat::SceneObject::Create("Turret", u->gameObject());
    turret.SetLocalRotation(plat::Quat::AngleAxis(90, plat::Vec3::Up()));
    u->turretObject = turret;
    return turret;
  };
  Unit* creep = Creep({0, 0, 0});
  plat::SceneObject creepTurret = withTurret(creep);
  Unit* stunned = Creep({3, 0, 0});
  plat::SceneObject stunnedTurret = withTurret(stunned);
  stunned->ApplyStun(100);
  Unit* tower = Shooter({6, 0, 0});
  plat::SceneObject towerTurret = withTurret(tower);

  // Each fixed step slerps a quarter as fast as aiming does towards no rotation at all.
  const float t = creep->turretRotateSpeed * plat::Time::fixedDeltaTime() * 0.25f;
  uint64_t step = plat::Time::fixedStepCount();
  while (plat::Time::fixedStepCount() == step) Frames(1);
  EXPECT_NEAR(plat::Quat::Angle(creepTurret.localRotation(), plat::Quat::Identity()), 90 * (1 - t), 0.05f);
  GameSeconds(3);
  EXPECT_LT(plat::Quat::Angle(creepTurret.localRotation(), plat::Quat::Identity()), 0.5f);
  EXPECT_NEAR(plat::Quat::Angle(stunnedTurret.localRotation(), plat::Quat::Identity()), 90, 0.01f);
  EXPECT_NEAR(plat::Quat::Angle(towerTurret.localRotation(), plat::Quat::Identity()), 90, 0.01f);
}

TEST_F(TargetingTest, ChangeScanAngleTurnsTheConeAndAnIdleTurret) {
  plat::SceneObject turret;
  Unit* s = Shooter({0, 0, 0}, [&](Unit& u) {
    u.directionalTargeting = true;
    u.dirScanFOV = 60;
    turret = plat::SceneObject::Create("Turret", u.gameObject());
    u.turretObject = turret;
  });
  s->gameObject().SetRotation(plat::Quat::AngleAxis(90, plat::Vec3::Up()));  // facing +x
  Unit* behind = Creep(At(5, 180));  // the creep is at bearing 180 (towards -z)
  s->ScanForTarget();
  EXPECT_EQ(s->GetTarget(), nullptr);
  s->ChangeScanAngle(90);  // 90 + 90: the cone now looks towards -z
  EXPECT_FLOAT_EQ(s->dirScanAngle, 90);
  EXPECT_LT(plat::Quat::Angle(s->dirScanRot, plat::Quat::AngleAxis(180, plat::Vec3::Up())), 0.01f);
  EXPECT_LT(plat::Quat::Angle(turret.localRotation(), plat::Quat::AngleAxis(90, plat::Vec3::Up())), 0.01f);
  s->ScanForTarget();
  EXPECT_EQ(s->GetTarget(), behind);
  // A turret that holds a target is left where it aims.
  turret.SetLocalRotation(plat::Quat::Identity());
  s->ChangeScanAngle(-90);
  EXPECT_LT(plat::Quat::Angle(turret.localRotation(), plat::Quat::Identity()), 0.01f);
  EXPECT_LT(plat::Quat::Angle(s->dirScanRot, plat::Quat::Identity()), 0.01f);
}

// A shot template whose copies hit at once: an Effect shot lands 0.125 s after firing.
class CycleTest : public TargetingTest {
 protected:
  plat::SceneObject ShotTemplate(ShootObject::_ShootObjectType type = ShootObject::_ShootObjectType::Effect) {
    const char* kind = type == ShootObject::_ShootObjectType::Effect ? "Effect" : "Projectile";
    plat::Resources::Provide("Shots/Test", Json(R"({"name": "Shot", "components": [
                                                     {"type": "ShootObject", "shootType": "$kind"}]})",
                                                {{"kind", kind}}));
    return plat::Resources::Load("Shots/Test");
  }
};

TEST_F(CycleTest, VolleyTimingAcrossShootPointsAndNextAttackAtTheCooldown) {
  LevelWithControl(false);
  backend.SetFrameSeconds(0.005f);
  plat::SceneObject tmpl = ShotTemplate();
  std::vector<double> fired;
  Unit* s = Shooter({0, 0, 0}, [&](Unit& u) {
    u.stats[0].cooldown = 1;
    u.stats[0].damageMin = u.stats[0].damageMax = 9;
    u.stats[0].shootObject = tmpl.GetComponent<ShootObject>();
    u.delayBetweenShootPoint = 0.1f;
    u.targetPriority = Unit::_TargetPriority::Nearest;
    for (int i = 0; i < 3; ++i) u.shootPoints.push_back(plat::SceneObject::Create("sp"));
  });
  plat::SceneObject animObj = s->gameObject();
  // Attack animation delay 0.2 s on the unit's animation component.
  auto* anim = animObj.AddComponent<plat::Animator>();
  auto* ua = animObj.AddComponent<UnitAnimation>();
  ua->animator = anim;
  ua->attackDelay = 0.2f;
  ua->clipAttack = {"Shoot", 0.5f};
  ua->Awake();
  Unit* c = Creep({3, 0, 0}, 1000);
  std::vector<float> hp;
  Subscription damaged = Orvan::onUnitDamagedE.Subscribe([&](Unit*) { hp.push_back(c->HP); });

  s->ScanForTarget();
  ASSERT_EQ(s->GetTarget(), c);
  double t0 = plat::Time::timeAsDouble();
  s->StartRoutine(s->TurretRoutine());
  // Shots spawn in the world; record when each appears.
  size_t lastCount = 0;
  backend.RunUntil([&] {
    size_t n = plat::FindObjectsOfType<ShootObject>().size();
    // Effect shots live 0.125 s; count new ones by the spawn moments.
    if (n > lastCount) fired.push_back(plat::Time::timeAsDouble() - t0);
    lastCount = n;
    return plat::Time::timeAsDouble() - t0 > 1.25;
  }, 100000);
  ASSERT_GE(fired.size(), 4u);
  // The first aim needs one fixed step; then 0.2 s of animation, then a shot every 0.1 s.
  double start = fired[0] - 0.2;
  EXPECT_NEAR(fired[1] - fired[0], 0.1, 0.011);
  EXPECT_NEAR(fired[2] - fired[0], 0.2, 0.011);
  EXPECT_NEAR(fired[3] - start, 1.0 + 0.2, 0.02);  // next attack begins at 1.0 s, fires 0.2 s later
  EXPECT_EQ(anim->TriggerCount("Attack"), 2);
  // Each of the three shots carried a third of the rolled 9.
  ASSERT_GE(hp.size(), 3u);
  EXPECT_FLOAT_EQ(hp[0], 997);
  EXPECT_FLOAT_EQ(hp[1], 994);
  EXPECT_FLOAT_EQ(hp[2], 991);
}

TEST_F(CycleTest, ResetTargetAfterShootReTargetsAfterEveryAttack) {
  LevelWithControl(true);
  plat::SceneObject tmpl = ShotTemplate();
  Unit* s = Shooter({0, 0, 0}, [&](Unit& u) {
    u.stats[0].cooldown = 0.5f;
    u.stats[0].damageMin = u.stats[0].damageMax = 1;
    u.stats[0].shootObject = tmpl.GetComponent<ShootObject>();
    u.targetPriority = Unit::_TargetPriority::Nearest;
  });
  Unit* far = Creep({6, 0, 0}, 1000);
  s->StartRoutine(s->ScanForTargetRoutine());
  s->StartRoutine(s->TurretRoutine());
  GameSeconds(0.3f);
  EXPECT_EQ(s->GetTarget(), far);
  Unit* near = Creep({2, 0, 0}, 1000);
  GameSeconds(0.6f);
  EXPECT_EQ(s->GetTarget(), near);
}

TEST_F(CycleTest, StunnedUnitHoldsFireAndMissingShootPointsAreReplaced) {
  LevelWithControl(false);
  plat::SceneObject tmpl = ShotTemplate();
  plat::SceneObject gone = plat::SceneObject::Create("gone");
  Unit* s = Shooter({0, 0, 0}, [&](Unit& u) {
    u.unitName = "Cannon";
    u.stats[0].shootObject = tmpl.GetComponent<ShootObject>();
    u.stats[0].damageMin = u.stats[0].damageMax = 1;
    u.shootPoints = {gone};
  });
  KillObject(gone);
  Frames(1);
  Unit* c = Creep({3, 0, 0}, 1000);
  plat::LogCapture cap;
  s->ScanForTarget();
  s->ApplyStun(1);
  s->StartRoutine(s->TurretRoutine());
  EXPECT_EQ(cap.Count("ShootPoint not assigned for unit - Cannon, auto assigned"), 1);
  GameSeconds(0.9f);
  EXPECT_FLOAT_EQ(c->HP, 1000);
  EXPECT_EQ(s->GetTarget(), c);
  GameSeconds(0.5f);
  EXPECT_FLOAT_EQ(c->HP, 999);
}

TEST_F(CycleTest, SupportBuffsUnitsInRangeAndNeverItsOwnRange) {
  Unit* support = Shooter({0, 0, 0}, [](Unit& u) {
    u.stats[0].range = 5;
    u.stats[0].buff.damageBuff = 0.25f;
    u.stats[0].buff.rangeBuff = 0.5f;
    u.maskTarget = plat::LayerSet::Of(Orvan::GetLayerTower());
  });
  Unit* a = Shooter({3, 0, 0});
  Unit* b = Shooter({0, 0, 4});
  Unit* out = Shooter({9, 0, 0});
  support->StartRoutine(support->SupportRoutine());
  GameSeconds(0.12f);
  EXPECT_FLOAT_EQ(a->damageBuffMul, 0.25f);
  EXPECT_FLOAT_EQ(b->rangeBuffMul, 0.5f);
  EXPECT_FLOAT_EQ(out->damageBuffMul, 0);
  EXPECT_FLOAT_EQ(support->damageBuffMul, 0.25f);  // its own layer is in the mask
  EXPECT_FLOAT_EQ(support->rangeBuffMul, 0);
  a->gameObject().SetPosition({20, 0, 0});
  GameSeconds(0.11f);
  EXPECT_FLOAT_EQ(a->damageBuffMul, 0);
  // A destroyed support unit takes its buff back from everyone.
  support->Destroyed(0);
  EXPECT_FLOAT_EQ(b->damageBuffMul, 0);
}

}  // namespace
}  // namespace orvtest

namespace orvtest {
ORV_REGISTER_COMPONENT(PathUnit);
}

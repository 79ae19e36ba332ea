// Attack resolution: the order and number of draws, the shield and hit-point split, kills,
// instant kills, immunities and the copies of the effects.
#include <gtest/gtest.h>

#include "tests/units/unit_fixture.h"
#include "units/attack_instance.h"

namespace orvtest {
namespace {

// Resolves single attacks between a prepared shooter and creep, then compares the flags, damage
// figures and effect copies that Process leaves in the AttackInstance. The usual order is to set
// the attacker's stats in a callback, adjust the target, build the instance from both units and
// process it once. Where draws are counted, the DrawLog is opened after the units exist, so it
// records only the attack's own rolls. The number and order of rolls matter because they come from
// one seeded generator: one roll more or less shifts every result after it.
class AttackTest : public UnitTest {};

// The outcome decides how far the rolling goes. A miss ends after one draw, a surviving target
// takes five, or six when the attacker can stun, and a kill returns before the remaining rolls.
// The kill case has a stun as well, so its four draws against six show that a dead target is never
// rolled for stun.
TEST_F(AttackTest, DrawCountsFollowTheOutcome) {
  struct Case {
    const char* name;
    float hit, shield, targetHP;
    bool stun;
    bool instantKill;
    size_t draws;
    bool missed, destroy;
  };
  const Case cases[] = {
      // hit chance 0 - dodge: r > 0 misses unless r is exactly 0
      {"miss uses one draw", 0.0f, 0, 100, false, false, 1, true, false},
      {"whole way without stun", 1, 0, 100, false, false, 5, false, false},
      {"whole way with stun", 1, 0, 100, true, false, 6, false, false},
      {"kill at the split stops after four", 1, 0, 1, true, false, 4, false, true},
      {"instant kill below threshold draws once more", 1, 0, 10, false, true, 2, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Unit* src = Shooter({0, 0, 0}, [&](Unit& u) {
      u.stats[0].hit = c.hit;
      u.stats[0].damageMin = u.stats[0].damageMax = 5;
      if (c.stun) u.stats[0].stun = Stun(0.5f, 1);
      if (c.instantKill) u.stats[0].instantKill = InstantKill(1, 0.3f);
    });
    Unit* tgt = Creep({1, 0, 0}, 100);
    // Lowered after creation, so the maximum stays 100. In the instant kill case 10 of 100 is a
    // tenth, under the 0.3 threshold.
    tgt->HP = c.targetHP;
    plat::LogCapture cap;
    DrawLog draws;
    AttackInstance a(src, tgt);
    a.Process();
    EXPECT_EQ(draws.size(), c.draws);
    EXPECT_EQ(a.missed, c.missed);
    EXPECT_EQ(a.destroy, c.destroy);
    // The capture was opened just before the attack, so exactly one warning per processed attack
    // is expected here.
    if (c.hit <= 0) {
      EXPECT_EQ(cap.Count("Attacking unit (unit) has default hitChance of 0%, is this intended?"), 1);
    }
  }
}

TEST_F(AttackTest, ImmunityToCriticalHitsStillConsumesTheDraw) {
  auto run = [&](bool immune) {
    // Both runs start from the same seed, so a difference between them can only come from the
    // immunity flag.
    plat::Random::Seed(42);
    Unit* src = Shooter({0, 0, 0}, [](Unit& u) {
      u.stats[0].damageMin = 10;
      u.stats[0].damageMax = 20;
      u.stats[0].crit.chance = 1;
      // The multiplier is added on top of the normal damage: with 1, a roll of 15 becomes 30,
      // which is why the plain run must deal twice the immune one.
      u.stats[0].crit.dmgMultiplier = 1;
      u.stats[0].shieldPierce = 0.5f;
      u.stats[0].shieldBreak = 0.5f;
      u.stats[0].stun = Stun(0.5f, 2);
    });
    // The 1000 hit points outlast the largest possible hit, 20 doubled to 40, so neither run ends
    // early in a kill and both reach the sixth draw. The shield of 5 gives the pierce and break
    // rolls something to act on.
    Unit* tgt = Creep({1, 0, 0}, 1000, [&](Unit& u) {
      u.immuneToCrit = immune;
      u.defaultShield = u.shield = 5;
    });
    DrawLog draws;
    AttackInstance a(src, tgt);
    a.Process();
    return std::make_pair(draws.values, a);
  };
  auto [plainDraws, plain] = run(false);
  auto [immuneDraws, immune] = run(true);
  EXPECT_EQ(plainDraws, immuneDraws);  // same draws, in the same order
  ASSERT_EQ(plainDraws.size(), 6u);
  EXPECT_TRUE(plain.critical);
  EXPECT_FALSE(immune.critical);
  EXPECT_FLOAT_EQ(plain.damage, 2 * immune.damage);
  // Everything after the critical roll came out the same.
  EXPECT_EQ(plain.pierceShield, immune.pierceShield);
  EXPECT_EQ(plain.breakShield, immune.breakShield);
  EXPECT_EQ(plain.stunned, immune.stunned);
}

TEST_F(AttackTest, SameSeedSameOutcomes) {
  auto volley = [&] {
    plat::Random::Seed(7);
    Unit* src = Shooter({0, 0, 0}, [](Unit& u) {
      u.stats[0].hit = 0.6f;
      u.stats[0].damageMin = 1;
      u.stats[0].damageMax = 50;
      u.stats[0].crit.chance = 0.3f;
      u.stats[0].crit.dmgMultiplier = 0.5f;
      u.stats[0].stun = Stun(0.4f, 1);
    });
    // Even 50 critical hits of 75 add up to only 3750, so no kill can cut the sequence of draws
    // short.
    Unit* tgt = Creep({1, 0, 0}, 1e6f);
    std::vector<std::tuple<bool, bool, bool, float>> out;
    for (int i = 0; i < 50; ++i) {
      // A fresh instance per shot is required, since a processed one ignores further calls to
      // Process.
      AttackInstance a(src, tgt);
      a.Process();
      out.emplace_back(a.missed, a.critical, a.stunned, a.damage);
    }
    return out;
  };
  auto first = volley();
  EXPECT_EQ(first, volley());
}

// Without pierce the shield absorbs up to its own value and the rest reaches the hit points: 30
// against a shield of 10 gives 10 and 20. A pierced shield takes nothing and the hit points take
// all 30. The total in damage stays 30 in every case, even where shield-only damage finds no
// shield and both parts are 0. Damage equal to the remaining hit points already kills.
TEST_F(AttackTest, ShieldSplitPierceAndShieldOnly) {
  struct Case {
    const char* name;
    float damage, shield, hp;
    float pierce;  // 1: always pierces, 0: never
    bool shieldOnly;
    float wantHP, wantShield;
    bool pierced, destroy;
  };
  const Case cases[] = {
      {"more damage than shield", 30, 10, 100, 0, false, 20, 10, false, false},
      {"pierced", 30, 10, 100, 1, false, 30, 0, true, false},
      {"less damage than shield", 30, 50, 100, 0, false, 0, 30, false, false},
      {"no shield: pierce roll without effect", 30, 0, 100, 1, false, 30, 0, false, false},
      {"shield only never kills", 30, 0, 1, 0, true, 0, 0, false, false},
      {"kill", 30, 0, 30, 0, false, 30, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Unit* src = Shooter({0, 0, 0}, [&](Unit& u) {
      u.stats[0].damageMin = u.stats[0].damageMax = c.damage;
      u.stats[0].shieldPierce = c.pierce;
      u.stats[0].damageShieldOnly = c.shieldOnly;
    });
    Unit* tgt = Creep({1, 0, 0}, 100);
    tgt->HP = c.hp;
    tgt->shield = c.shield;
    AttackInstance a(src, tgt);
    a.Process();
    EXPECT_FLOAT_EQ(a.damage, c.damage);
    EXPECT_FLOAT_EQ(a.damageHP, c.wantHP);
    EXPECT_FLOAT_EQ(a.damageShield, c.wantShield);
    EXPECT_EQ(a.pierceShield, c.pierced);
    EXPECT_EQ(a.destroy, c.destroy);
  }
}

TEST_F(AttackTest, InstantKillTakesTheTargetsHitPointsWithoutDamageRoll) {
  Unit* src = Shooter({0, 0, 0}, [](Unit& u) { u.stats[0].instantKill = InstantKill(1, 0.3f); });
  Unit* tgt = Creep({1, 0, 0}, 100);
  // A quarter of the full 100, below the 0.3 threshold. The reported damage is then these 25
  // points, whatever the attacker's damage range says.
  tgt->HP = 25;
  DrawLog draws;
  AttackInstance a(src, tgt);
  a.Process();
  EXPECT_TRUE(a.instantKill);
  EXPECT_TRUE(a.destroy);
  EXPECT_FLOAT_EQ(a.damage, 25);
  EXPECT_FLOAT_EQ(a.damageHP, 25);
  EXPECT_EQ(draws.size(), 2u);  // hit, instant kill
}

TEST_F(AttackTest, DamageSplitsOverShootPointsAndArmourApplies) {
  // Only armour 1 against damage type 1 has a modifier other than 1, so a factor of 0.5 in the
  // result proves that this pair was looked up.
  plat::Resources::Provide("DB_Orvan/DamageTableDB", R"({"name":"DamageTableDB","components":[{"type":"DamageTableDB",
    "armorTypeList":[{"ID":0,"name":"Light","modifiers":[1,1]},{"ID":1,"name":"Heavy","modifiers":[1,0.5]}],
    "damageTypeList":[{"ID":0,"name":"Normal"},{"ID":1,"name":"Pierce"}]}]})");
  DamageTable::LoadTable();
  Unit* src = Shooter({0, 0, 0}, [](Unit& u) {
    u.stats[0].damageMin = u.stats[0].damageMax = 10;
    u.damageType = 1;
  });
  src->shootPoints.push_back(src->gameObject());  // two shoot points
  Unit* tgt = Creep({1, 0, 0}, 100, [](Unit& u) { u.armorType = 1; });
  AttackInstance a(src, tgt);
  a.Process();
  EXPECT_FLOAT_EQ(a.damage, 2.5f);  // 10 / 2 points x 0.5 armour
}

TEST_F(AttackTest, EffectsAreCopiedAndImmunitiesRespected) {
  Unit* src = Shooter({0, 0, 0}, [](Unit& u) {
    u.stats[0].damageMin = u.stats[0].damageMax = 1;
    u.stats[0].stun = Stun(1, 2);
    u.stats[0].slow = Slow(0.5f, 3);
    u.stats[0].dot = Dot(3, 1, 5);
  });
  Unit* plainTgt = Creep({1, 0, 0}, 100);
  Unit* immuneTgt = Creep({2, 0, 0}, 100, [](Unit& u) { u.immuneToStun = u.immuneToSlow = true; });
  // Both attacks use the same attacker, so any difference in the effects comes from the targets'
  // immunities.
  AttackInstance a(src, plainTgt), b(src, immuneTgt);
  a.Process();
  b.Process();
  ASSERT_TRUE(a.stunned && a.slowed && a.dotted);
  ASSERT_TRUE(a.stun && a.slow && a.dot);
  EXPECT_FLOAT_EQ(a.slow->slowMultiplier, 0.5f);
  a.slow->slowMultiplier = 0.1f;  // the attack's copy, not the attacker's record
  EXPECT_FLOAT_EQ(src->stats[0].slow.slowMultiplier, 0.5f);
  EXPECT_FALSE(b.stunned);
  EXPECT_FALSE(b.slowed);
  EXPECT_TRUE(b.dotted);  // no immunity to damage over time
  // Processing twice changes nothing.
  AttackInstance again = a;
  // The log starts after the first Process, so it must stay empty if the second call returns at
  // once.
  DrawLog draws;
  a.Process();
  EXPECT_EQ(draws.size(), 0u);
  EXPECT_EQ(a.damage, again.damage);
}

// An attack without an attacker still marks itself processed, but rolls nothing and does not count
// as a miss.
TEST_F(AttackTest, WithoutSourceNothingHappens) {
  Unit* tgt = Creep({1, 0, 0}, 100);
  DrawLog draws;
  AttackInstance a;
  a.tgtUnit = tgt;
  a.Process();
  EXPECT_TRUE(a.processed);
  EXPECT_EQ(draws.size(), 0u);
  EXPECT_FALSE(a.missed);
}

}  // namespace
}  // namespace orvtest

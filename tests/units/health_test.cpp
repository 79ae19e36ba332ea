// Health, shield, stagger, regeneration, status effects, buffs and the effective values.
#include <gtest/gtest.h>

#include "progression/perk_manager.h"
#include "tests/units/unit_fixture.h"
#include "units/unit_stat.h"

namespace orvtest {
namespace {

// Puts single units through hits, status effects and buffs, then reads back HP, shield,
// multipliers and the text shown. Most hits are AttackInstance records filled in by hand and given
// to ApplyEffect, so the amounts are fixed before they land. Timed effects advance with
// GameSeconds, and many checks sit just before and just after the expected moment to leave room
// for the frame length. Later tests add a DamageTable or a PerkManager, whose static getters
// answer neutrally while there is none.
class HealthTest : public UnitTest {};

TEST_F(HealthTest, RecordsAndTheirQueries) {
  UnitStat s;
  s.cost = {1, 2};
  UnitStat c = s.Clone();
  c.cost.push_back(3);
  EXPECT_EQ(s.cost.size(), 2u);
  s.effectObject = plat::SceneObject::Create("fx");
  // A clone gets its own cost list, but the effect object and the custom flag stay behind with the
  // original.
  s.useCustomDesp = true;
  EXPECT_FALSE(s.Clone().effectObject);
  EXPECT_FALSE(s.Clone().useCustomDesp);
  // 3 s at one tick per 0.5 s is 6 ticks, times 4 damage makes 24.
  EXPECT_FLOAT_EQ(Dot(3, 0.5f, 4).GetTotalDamage(), 24);
  EXPECT_TRUE(Slow(1, 2).IsValid());
  EXPECT_FALSE(Slow(0, 2).IsValid());
  // An effect that cannot apply must not use up a random draw, or later rolls would shift. Zero
  // duration and 31 of 100 HP against a 0.3 threshold are both refused before the roll; exactly 30
  // of 100 qualifies and draws once.
  DrawLog draws;
  EXPECT_FALSE(Stun(1, 0).IsApplicable());
  EXPECT_FALSE(InstantKill(1, 0.3f).IsApplicable(31, 100));
  EXPECT_EQ(draws.size(), 0u);
  EXPECT_TRUE(InstantKill(1, 0.3f).IsApplicable(30, 100));
  EXPECT_EQ(draws.size(), 1u);
}

TEST_F(HealthTest, BaseStatsOfAUnitWithoutStatBlocksAreTheDefaults) {
  Unit* bare = Creep({0, 0, 0});
  ASSERT_TRUE(bare->stats.empty());
  EXPECT_FLOAT_EQ(bare->GetBaseStats().damageMin, UnitStat().damageMin);
  EXPECT_FLOAT_EQ(bare->GetBaseStats().range, UnitStat().range);
  EXPECT_TRUE(bare->GetBaseStats().cost.empty());
  Unit* s = Shooter({2, 0, 0}, [](Unit& u) { u.stats.resize(2); u.currentActiveStat = 1; });
  EXPECT_EQ(&s->GetBaseStats(), &s->stats[0]);  // the first level, whatever the current one
}

TEST_F(HealthTest, DamageTableLooksUp) {
  EXPECT_FLOAT_EQ(DamageTable::GetModifier(0, 0), 1);  // empty table
  plat::Resources::Provide("DB_Orvan/DamageTableDB", R"({"name":"DamageTableDB","components":[{"type":"DamageTableDB",
    "armorTypeList":[{"modifiers":[0.7,1,1]},{"modifiers":[1,0.5,2]},{"modifiers":[3]}],
    "damageTypeList":[{"ID":0},{"ID":1},{"ID":2}]}]})");
  ASSERT_TRUE(Level({R"({"name":"Table","components":[{"type":"DamageTable"}]})"}));
  struct Case { int a, d; float want; };
  // The armor type picks the row and the damage type the column, so (1, 2) gives 2. A negative
  // armor type falls back to row 0, giving 0.7. A row or column past the end gives the neutral 1,
  // as does (2, 1), whose row holds a single entry.
  for (Case c : {Case{1, 2, 2}, Case{-3, 0, 0.7f}, Case{3, 0, 1}, Case{0, 3, 1}, Case{2, 1, 1}})
    EXPECT_FLOAT_EQ(DamageTable::GetModifier(c.a, c.d), c.want) << c.a << "," << c.d;
}

TEST_F(HealthTest, MissingDamageTableIsReportedAndKeepsTheOldTable) {
  plat::LogCapture cap;
  DamageTable::LoadTable();
  EXPECT_GE(cap.Count("DB_Orvan/DamageTableDB"), 1);
  EXPECT_FLOAT_EQ(DamageTable::GetModifier(0, 0), 1);
}

TEST_F(HealthTest, TwoShotsOfOneVolleyNeverTakeTheShieldBelowEmpty) {
  Unit* u = Creep({0, 0, 0}, 50, [](Unit& x) { x.defaultShield = x.shield = 10; });
  // Both shots were resolved while the shield was full, each taking all of it.
  AttackInstance a;
  // The first hit leaves shield 0 and HP 48. The second finds no shield left: the shield stops at
  // 0, and the 10 it could not take is not passed on to HP, which loses only its own 2.
  a.damage = 12;
  a.damageShield = 10;
  a.damageHP = 2;
  u->ApplyEffect(a);
  u->ApplyEffect(a);
  EXPECT_FLOAT_EQ(u->shield, 0);
  EXPECT_FLOAT_EQ(u->HP, 46);
}

TEST_F(HealthTest, ApplyEffectSplitsAndShowsTheTotal) {
  TextLog texts;
  int damaged = 0;
  Subscription counting = Orvan::onUnitDamagedE.Subscribe([&](Unit*) { ++damaged; });
  Unit* u = Creep({0, 0, 0}, 20, [](Unit& x) { x.defaultShield = x.shield = 10; });
  AttackInstance a;
  a.damage = 15;
  a.damageShield = 10;
  a.damageHP = 5;
  u->ApplyEffect(a);
  EXPECT_FLOAT_EQ(u->shield, 0);
  EXPECT_FLOAT_EQ(u->HP, 15);
  // One hit split between shield and HP shows a single text with the combined 15, not one for each
  // part.
  ASSERT_EQ(texts.entries.size(), 1u);
  EXPECT_EQ(texts.entries[0].text, "15");
  EXPECT_EQ(texts.entries[0].color, (plat::Color{1, 1, 1, 1}));
  EXPECT_EQ(damaged, 1);
  // Whole numbers, halves away from zero: direct damage, damage over time, healing.
  u->DamageHP(2.5f);
  u->ApplyDamage(0.5f);
  u->RestoreHP(4.5f);
  ASSERT_EQ(texts.entries.size(), 4u);
  EXPECT_EQ(texts.entries[1].text, "3");
  EXPECT_EQ(texts.entries[2].text, "1");
  EXPECT_EQ(texts.entries[3].text, "5");
  EXPECT_EQ(texts.entries[3].color, (plat::Color{0, 1, 0.4f, 1}));
}

TEST_F(HealthTest, StaggerPausesRegenerationAndEveryHitRestartsIt) {
  Unit* u = Creep({0, 0, 0}, 100, [](Unit& x) {
    x.HPRegenRate = 1;
    x.HPStaggerDuration = 10;
  });
  // Starts below full so that regeneration has room to show.
  u->HP = 50;
  AttackInstance hit;
  hit.damageHP = 1;
  u->ApplyEffect(hit);  // t = 0
  GameSeconds(5);
  EXPECT_FLOAT_EQ(u->HP, 49);
  u->ApplyEffect(hit);  // t = 5: regeneration waits until t = 15
  // This is t = 14.9. Had the second hit not restarted the wait, healing would have begun at t =
  // 10 and HP would be near 53.
  GameSeconds(9.9f);
  EXPECT_FLOAT_EQ(u->HP, 48);
  // At t = 17 two seconds of regeneration at 1 per second have passed since t = 15.
  GameSeconds(2.1f);
  EXPECT_NEAR(u->HP, 48 + 2, 0.1f);
}

TEST_F(HealthTest, BrokenShieldNeverComesBack) {
  Unit* u = Creep({0, 0, 0}, 100, [](Unit& x) { x.defaultShield = x.shield = 20; });
  AttackInstance a;
  // Five points alone would leave 15 of 20. breakShield empties the rest and zeroes defaultShield
  // as well, so the unit no longer has a shield capacity.
  a.damageShield = 5;
  a.breakShield = true;
  u->ApplyEffect(a);
  GameSeconds(5);
  EXPECT_FLOAT_EQ(u->shield, 0);
  EXPECT_FLOAT_EQ(u->defaultShield, 0);
}

TEST_F(HealthTest, StunIsReplacedByANewOneEvenWhenShorter) {
  Unit* u = Creep({0, 0, 0});
  u->ApplyStun(3);
  EXPECT_TRUE(u->stunned);
  GameSeconds(1);
  // Replaces the stun due to end at t = 3 with one ending at t = 1.5; the checks fall at 1.45 and
  // 1.55.
  u->ApplyStun(0.5f);
  GameSeconds(0.45f);
  EXPECT_TRUE(u->stunned);
  GameSeconds(0.1f);
  EXPECT_FALSE(u->stunned);
}

TEST_F(HealthTest, StrongestSlowWinsThenTheNextStrongest) {
  Unit* u = Creep({0, 0, 0});
  // The multiplier is the share of speed that remains, so the lower value is the stronger slow.
  // The 0.8 slow keeps running while hidden and ends 5 s after it was applied, not 5 s after the
  // 0.5 one lapses.
  u->ApplySlow(Slow(0.5f, 2));
  u->ApplySlow(Slow(0.8f, 5));
  EXPECT_FLOAT_EQ(u->slowMultiplier, 0.5f);
  GameSeconds(2.1f);
  EXPECT_FLOAT_EQ(u->slowMultiplier, 0.8f);
  GameSeconds(3);
  EXPECT_FLOAT_EQ(u->slowMultiplier, 1);
}

TEST_F(HealthTest, DotsTickAtEachIntervalSideBySideAndKill) {
  Unit* u = Creep({0, 0, 0}, 100);
  u->ApplyDot(Dot(3, 1, 5));
  u->ApplyDot(Dot(2.5f, 1, 1));  // ticks twice
  // Nothing ticks on application. The first ticks come together at t = 1 and take 5 + 1, leaving
  // 94.
  GameSeconds(0.95f);
  EXPECT_FLOAT_EQ(u->HP, 100);
  GameSeconds(0.1f);
  EXPECT_FLOAT_EQ(u->HP, 94);
  GameSeconds(3);
  EXPECT_FLOAT_EQ(u->HP, 100 - 15 - 2);
  // A Ref, because the unit may be gone by the time it is checked; the kill itself is noticed
  // inside the event, while its HP can still be read.
  plat::Ref<Unit> weak = Creep({1, 0, 0}, 4);
  bool killed = false;
  Subscription watching =
      Orvan::onUnitDamagedE.Subscribe([&](Unit* x) { killed = killed || (x == weak.get() && x->HP <= 0); });
  weak->ApplyDot(Dot(10, 1, 5));
  GameSeconds(1.05f);
  EXPECT_TRUE(killed);
  EXPECT_TRUE(!weak || weak->IsDestroyed());  // removed once destroyed
}

TEST_F(HealthTest, DotTicksAsOftenAsItsIntervalFitsInItsDurationInSinglePrecision) {
  // The tick count agrees with the total damage the description shows.
  struct Case {
    // In single precision 3 / 0.3f rounds to exactly 10; in double it falls just short and would
    // lose a tick. The total is not rounded down: 2.5 s at 1 s gives 2 ticks but a total of 2.5,
    // and 1 s at 2 s gives none but 0.5.
    float duration, interval;
    int ticks;
    float total;
  } cases[] = {{3, 0.3f, 10, 10}, {6, 0.6f, 10, 10}, {0.7f, 0.1f, 7, 7}, {2.5f, 1, 2, 2.5f}, {1, 2, 0, 0.5f}};
  std::vector<Unit*> units;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // At 1 damage a tick, the HP lost is the tick count.
    units.push_back(Creep({static_cast<float>(i) * 3, 0, 0}, 1000));
    units.back()->ApplyDot(Dot(cases[i].duration, cases[i].interval, 1));
  }
  GameSeconds(7);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_FLOAT_EQ(units[i]->HP, 1000.0f - static_cast<float>(c.ticks)) << c.duration << " / " << c.interval;
    EXPECT_FLOAT_EQ(Dot(c.duration, c.interval, 1).GetTotalDamage(), c.total) << c.duration << " / " << c.interval;
  }
}

TEST_F(HealthTest, EffectsEndWithTheUnitsObject) {
  Unit* u = Creep({0, 0, 0}, 100);
  plat::SceneObject o = u->gameObject();
  u->ApplyDot(Dot(10, 1, 5));
  u->ApplyStun(10);
  u->ApplySlow(Slow(0.5f, 10));
  u->ABBuffDamage(1, 10);
  GameSeconds(1.05f);
  EXPECT_FLOAT_EQ(u->HP, 95);
  o.SetActive(false);  // back in the pool: every routine ends
  GameSeconds(3);
  EXPECT_FLOAT_EQ(u->HP, 95);
  o.SetActive(true);
  // Init clears the stun, slow and ability buff and refills HP. The 3 s that follow would cost 15
  // HP if the old damage over time had survived.
  u->Init();  // reused
  EXPECT_FALSE(u->stunned);
  EXPECT_FLOAT_EQ(u->slowMultiplier, 1);
  EXPECT_FLOAT_EQ(u->dmgABMul, 0);
  GameSeconds(3);
  EXPECT_FLOAT_EQ(u->HP, 100);
}

TEST_F(HealthTest, DestroyedUnitIgnoresAttacksAndIsRemoved) {
  Unit* u = Creep({0, 0, 0}, 10);
  plat::SceneObject o = u->gameObject();
  AttackInstance kill;
  kill.damageHP = 10;
  u->ApplyEffect(kill);
  EXPECT_TRUE(u->IsDestroyed());
  u->ApplyEffect(kill);
  EXPECT_FLOAT_EQ(u->HP, 0);
  // Destruction needs frames to finish, so from here only the object handle is used, not the unit
  // pointer.
  Frames(2);
  EXPECT_FALSE(o.activeInHierarchy());  // returned (not from a pool: destroyed)
}

TEST_F(HealthTest, SupportBuffsTakeTheStrongestValueAndAbilityBuffsAddUp) {
  Unit* u = Shooter({0, 0, 0}, [](Unit& x) { x.stats[0].damageMin = 10; });
  orvan::Buff a, b;
  a.damageBuff = 0.2f;
  a.rangeBuff = 0.5f;
  b.damageBuff = 0.3f;
  b.hitBuff = -0.5f;  // negative values have no effect
  u->Buff(a);
  u->Buff(b);
  u->Buff(a);  // the same record twice counts once
  EXPECT_FLOAT_EQ(u->damageBuffMul, 0.3f);
  EXPECT_FLOAT_EQ(u->hitBuffMod, 0);
  // Support buffs use the larger of 0.2 and 0.3: 10 * 1.3 = 13.
  EXPECT_FLOAT_EQ(u->GetDamageMin(), 13);
  EXPECT_FLOAT_EQ(u->GetRange(), 15);
  u->UnBuff(b);
  EXPECT_FLOAT_EQ(u->damageBuffMul, 0.2f);
  u->ABBuffDamage(0.5f, 1);
  u->ABBuffDamage(0.5f, 2);
  EXPECT_FLOAT_EQ(u->dmgABMul, 1);
  // Both kinds add into one factor before multiplying: 10 * (1 + 0.2 + 1) = 22, not 10 * 1.2 * 2 =
  // 24.
  EXPECT_FLOAT_EQ(u->GetDamageMin(), 22);
  GameSeconds(1.05f);
  EXPECT_FLOAT_EQ(u->dmgABMul, 0.5f);
  GameSeconds(1);
  EXPECT_FLOAT_EQ(u->dmgABMul, 0);
  u->ABBuffCooldown(5, 1);
  // However large the reduction, the cooldown does not fall below 0.05.
  EXPECT_FLOAT_EQ(u->GetCooldown(), 0.05f);
}

TEST_F(HealthTest, BuffOfAVanishedGiverLapses) {
  Unit* giver = Shooter({5, 0, 0}, [](Unit& x) { x.stats[0].buff.damageBuff = 0.4f; });
  Unit* u = Shooter({0, 0, 0});
  // Passing the giver ties the buff to it, so it ends without an UnBuff call once the giver's
  // object is gone.
  u->Buff(giver->GetBuff(), giver);
  EXPECT_FLOAT_EQ(u->damageBuffMul, 0.4f);
  KillObject(giver->gameObject());
  Frames(2);
  EXPECT_FLOAT_EQ(u->damageBuffMul, 0);
}

TEST_F(HealthTest, NeutralPerkAnswersWithoutManager) {
  EXPECT_FALSE(PerkManager::IsOn());
  EXPECT_EQ(PerkManager::GetTowerDamage(3), 0);
  EXPECT_EQ(PerkManager::GetAbilityCost(1), 0);
  EXPECT_EQ(PerkManager::GetFPSWeaponCD(1), 0);
  EXPECT_TRUE(PerkManager::GetRscGain().empty());
  EXPECT_TRUE(PerkManager::GetUnlockedTowerList().empty());
  Stun st = PerkManager::GetTowerStunMultiplier(1);
  EXPECT_EQ(st.chance + st.duration, 0);
  // Without a manager the slow comes back unchanged.
  Slow sl = PerkManager::ModifySlowWithPerkBonus(Slow(0.5f, 2), 1, 0);
  EXPECT_FLOAT_EQ(sl.slowMultiplier, 0.5f);
  EXPECT_FLOAT_EQ(sl.duration, 2);
  // A tower reads its effects through the adjusters, a creep its own record.
  Unit* tower = Shooter({0, 0, 0}, [](Unit& x) {
    x.isTower = true;
    x.stats[0].stun = Stun(0.5f, 1);
  });
  EXPECT_FLOAT_EQ(tower->GetStun().chance, 0.5f);
}

TEST_F(HealthTest, TowerPerksComeThroughTheGettersOfAManager) {
  plat::SceneObject o = plat::SceneObject::Create("perks");
  PerkManager* pm = o.AddComponent<PerkManager>();
  PerkManager::instance = pm;
  pm->globalTowerModifier.stats.damageMin = 0.1f;
  pm->globalTowerModifier.HPStagger = 0.5f;
  PerkTowerModifier own;
  // The entry applies to the tower with the same catalogID, on top of the global modifier.
  own.catalogID = 7;
  own.stats.damageMin = 0.2f;
  own.stats.slow = Slow(0.2f, 0.5f);
  pm->towerModifierList.push_back(own);
  Unit* tower = Shooter({0, 0, 0}, [](Unit& x) {
    x.isTower = true;
    x.catalogID = 7;
    x.stats[0].damageMin = 10;
    x.stats[0].slow = Slow(0.5f, 2);
    x.HPStaggerDuration = 10;
  });
  Unit* creep = Creep({1, 0, 0}, 100, [](Unit& x) { x.stats = {UnitStat{}}; });
  // Global and own bonuses are summed: 10 * (1 + 0.1 + 0.2) = 13. The creep keeps its plain 5.
  EXPECT_FLOAT_EQ(tower->GetDamageMin(), 13);
  EXPECT_FLOAT_EQ(creep->GetDamageMin(), 5);
  // The perk takes a fifth off the multiplier, 0.5 * (1 - 0.2) = 0.4, and lengthens the duration
  // by half, 2 * 1.5 = 3.
  EXPECT_FLOAT_EQ(tower->GetSlow().slowMultiplier, 0.4f);
  EXPECT_FLOAT_EQ(tower->GetSlow().duration, 3);
  // Stagger after an attack uses the perk reduction; direct damage does not.
  AttackInstance a;
  a.damageHP = 1;
  tower->ApplyEffect(a);
  EXPECT_FLOAT_EQ(tower->currentHPStagger, 5);
  tower->DamageHP(1);
  EXPECT_FLOAT_EQ(tower->currentHPStagger, 10);
  // The instance is static, so the manager is removed here to keep its perks out of later tests.
  KillObject(o);
  Frames(1);
  EXPECT_FALSE(PerkManager::IsOn());
}

}  // namespace
}  // namespace orvtest

// Abilities: the energy pool, refusals that change nothing, choosing a point or a unit with the
// pointer as a player does (through scripted mouse input), and the delayed effect on the units
// it reaches, including targets that are gone by then.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/progression/progression_fixture.h"

namespace orvtest {
namespace {

// Base for the tests below: it records what the ability events report, so a test can check which
// events came, how often and in what order, besides the resulting numbers.
class AbilityTest : public ProgressionLevel {
 protected:
  // Each returned Subscription has to be kept, because one that is destroyed takes its handler off
  // at once. Names are copied rather than pointers kept, so the records stay readable whatever
  // becomes of the Ability.
  void Listen() {
    subs.push_back(Orvan::onAbilityActivatedE.Subscribe([this](Ability* a) { activated.push_back(a->name); }));
    subs.push_back(Orvan::onAbilityReadyE.Subscribe([this](Ability* a) { ready.push_back(a->name); }));
    subs.push_back(Orvan::onEnergyFullE.Subscribe([this] { ++full; }));
    subs.push_back(Orvan::onGameMessageE.Subscribe([this](const std::string& m) { messages.push_back(m); }));
    subs.push_back(Orvan::onAbilitySelectingTargetE.Subscribe([this](bool on) { selecting.push_back(on); }));
  }
  // The next frame the backend runs, for scripted input.
  int Next() { return static_cast<int>(backend.framesRun()); }
  // Takes a position in the list, not an ID. The two agree here because kAbilities lists IDs 0 to
  // 3 in order. A position outside the list throws from at() instead of reading past the end.
  Ability& At(int i) { return AbilityManager::GetAbilityList().at(static_cast<size_t>(i)); }
  std::vector<std::string> activated, ready, messages;
  std::vector<bool> selecting;
  int full = 0;
  // Declared last so that it is destroyed first: the handlers come off before the vectors and the
  // counter they write to are gone.
  std::vector<Subscription> subs;
};

// Equal minimum and maximum values and a stun chance of 1 take the luck out of the results, so the
// tests can expect exact numbers.
constexpr const char* kAbilities = R"(
  {"ID": 0, "name": "Blast", "cost": 30, "cooldown": 5, "aoeRadius": 3, "effectDelay": 0.5,
   "effect": {"damageMin": 20, "damageMax": 20, "stunChance": 1, "duration": 2, "slow": {"slowMultiplier": 0.5},
              "dot": {"interval": 0.5, "value": 1}},
   "effectObj": "Effects/Boom"},
  {"ID": 1, "name": "Nova", "cost": 10, "cooldown": 0, "requireTargetSelection": false, "maxUseCount": 2,
   "effectDelay": 0, "effect": {"damageMin": 5, "damageMax": 5}},
  {"ID": 2, "name": "Smite", "cost": 10, "cooldown": 1, "singleUnitTargeting": true, "effectDelay": 3,
   "effect": {"damageMin": 40, "damageMax": 40}},
  {"ID": 3, "name": "Mend", "cost": 10, "cooldown": 1, "singleUnitTargeting": true, "targetType": "Friendly",
   "effectDelay": 0, "effect": {"HPGainMin": 30, "HPGainMax": 30, "damageBuff": 0.5, "duration": 3}})";

class AbilityLevel : public AbilityTest {
 protected:
  // Prefabs, abilities, the tower and creeps are provided before the level that uses them is
  // built. Listen comes last, so nothing raised while the level is built is recorded. Creeps that
  // do not move and an energy rate of 0 keep distances and the pool constant unless a test changes
  // them.
  void SetUp() override {
    AbilityTest::SetUp();
    Provide("Effects/Boom", R"({"name":"Boom","components":[{"type":"ParticleEmitter"}]})");
    Provide("Effects/Ring", R"({"name":"Ring","components":[{"type":"MeshRenderer","mesh":"cylinder"}]})");
    ProvideAbilities(kAbilities);
    ProvideTower(0);
    Creep("Walker", R"("moveSpeed": 0, "defaultHP": 100)");
    Creep("Wasp", R"("moveSpeed": 0, "defaultHP": 100, "flying": true)");
    ASSERT_TRUE(ProgressionLevelWith("", R"("energy": 100, "energyRate": 0, "defaultIndicator": "Effects/Ring")"));
    Listen();
  }
};

TEST_F(AbilityLevel, RefusalsReturnTheirMessageAndChangeNothing) {
  AbilityManager* am = AbilityManager::instance;
  struct Case {
    const char* what;
    float energy;
    float cooldown;
    int used;
    std::string message;
  };
  // Nova costs 10 and allows 2 uses, so 9.9 is just too little and a used count of 2 is just at
  // the limit. The last case breaks all three conditions at once and shows that energy is checked
  // first.
  const Case cases[] = {{"poor", 9.9f, 0, 0, "Insufficient Energy"},
                        {"cooling", 100, 0.5f, 0, "Ability is on cooldown"},
                        {"used up", 100, 0, 2, "Usage limit exceed"},
                        {"poor first", 5, 0.5f, 2, "Insufficient Energy"}};
  for (const Case& c : cases) {
    // All three values are set afresh for each case, so no case depends on what the one before
    // left behind.
    am->energy = c.energy;
    At(1).currentCD = c.cooldown;
    At(1).usedCount = c.used;
    EXPECT_EQ(AbilityManager::SelectAbility(1, -1), c.message) << c.what;
    Frames(2);
    EXPECT_FLOAT_EQ(am->energy, c.energy) << c.what;
    EXPECT_EQ(At(1).usedCount, c.used) << c.what;
  }
  EXPECT_TRUE(activated.empty());
  EXPECT_TRUE(selecting.empty());
  EXPECT_EQ(AbilityManager::SelectAbility(7, -1), "No such ability");
}

TEST_F(AbilityLevel, UsesCountDownAndAZeroCooldownIsReadyAtOnce) {
  AbilityManager* am = AbilityManager::instance;
  // Nova has a maxUseCount of 2; Blast sets none, and -1 stands for no limit.
  EXPECT_EQ(At(1).usedRemained, 2);
  EXPECT_EQ(At(0).usedRemained, -1);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(AbilityManager::SelectAbility(1, -1), "");
    EXPECT_EQ(ready.size(), static_cast<size_t>(i + 1));  // same frame as the activation
    Frames(1);
  }
  EXPECT_EQ(At(1).usedRemained, 0);
  EXPECT_EQ(AbilityManager::SelectAbility(1, -1), "Usage limit exceed");
  // Two uses at 10 each from 100; the refused third one costs nothing.
  EXPECT_FLOAT_EQ(am->energy, 80);
}

TEST_F(AbilityLevel, EnergyRefillsToTheCapOnceAndGainsAreCapped) {
  AbilityManager* am = AbilityManager::instance;
  am->energy = 95;
  am->energyRate = 10;
  // 95 plus 10 a second for 0.2 s gives 97; the tolerance allows for time advancing in whole
  // frames.
  GameSeconds(0.2f);
  EXPECT_NEAR(am->energy, 97, 0.2f);
  AbilityManager::GainEnergy(500);
  EXPECT_FLOAT_EQ(am->energy, 100);
  EXPECT_EQ(full, 0);  // a gain raises nothing, and a full pool does not regenerate
  am->energy = 99;
  // The missing 1 unit takes 0.1 s at this rate. The pool then stays full for the rest of the
  // second, which is what shows that the event is not raised again each frame.
  GameSeconds(1);
  EXPECT_FLOAT_EQ(am->energy, 100);
  EXPECT_EQ(full, 1);
  // Charging only once the game has started.
  am->onlyChargeOnSpawn = true;
  am->energy = 50;
  GameSeconds(1);
  EXPECT_FLOAT_EQ(am->energy, 50);
  GameControl::StartGame();
  GameSeconds(1);
  EXPECT_NEAR(am->energy, 60, 0.2f);
}

TEST_F(AbilityLevel, APointIsChosenWithTheMouseAndTheEffectLandsLater) {
  // Blast has a radius of 3 around (5, 0, 5): the second creep is 2 away and flying, the third is
  // 5 away, and the tower is only 1 away, so distance alone would not spare it.
  UnitCreep* inside = CreepAt("Walker", {5, 0, 5});
  UnitCreep* edge = CreepAt("Wasp", {7, 0, 5});
  UnitCreep* outside = CreepAt("Walker", {10, 0, 5});
  UnitTower* tower = PlaceTower(0, {5, 0, 6});
  ASSERT_EQ(AbilityManager::SelectAbility(0, -1), "");
  EXPECT_FLOAT_EQ(AbilityManager::GetEnergy(), 100);  // nothing spent until the target is chosen
  // The pointer moves on the first frame and clicks three frames later. The Frames calls below are
  // split around that click: three before it, to look at the selection and the indicator, then two
  // to let it act.
  backend.script().At(Next()).MouseMove(ScreenOf({5, 0, 5})).Then(3).Click(ScreenOf({5, 0, 5}));
  Frames(2);
  EXPECT_TRUE(AbilityManager::IsSelectingTarget());
  ASSERT_EQ(selecting, (std::vector<bool>{true}));
  Frames(1);
  // The level's indicator follows the pointer on the ground, as wide as the blow.
  std::vector<MeshRenderer*> rings = FindObjectsOfType<MeshRenderer>();
  ASSERT_EQ(rings.size(), 1u);
  SceneObject ring = rings[0]->gameObject();
  EXPECT_NEAR(ring.position().x, 5, 0.01f);
  EXPECT_NEAR(ring.position().z, 5, 0.01f);
  // The scale is a diameter, twice the aoeRadius of 3.
  EXPECT_FLOAT_EQ(ring.localScale().x, 6);
  Frames(2);
  ASSERT_EQ(activated, (std::vector<std::string>{"Blast"}));
  EXPECT_FLOAT_EQ(AbilityManager::GetEnergy(), 70);
  // The cooldown of 5 starts at activation, not when the effect lands, and may already have lost a
  // frame or so.
  EXPECT_GT(At(0).currentCD, 4.9f);
  // The visual comes from the pool at the chosen point, on the ground.
  std::vector<ParticleEmitter*> booms = FindObjectsOfType<ParticleEmitter>();
  ASSERT_EQ(booms.size(), 1u);
  EXPECT_NEAR(booms[0]->gameObject().position().x, 5, 0.01f);
  EXPECT_NEAR(booms[0]->gameObject().position().z, 5, 0.01f);
  EXPECT_FLOAT_EQ(inside->HP, 100);  // the effect waits its delay
  GameSeconds(0.6f);
  Frames(2);
  EXPECT_FALSE(AbilityManager::IsSelectingTarget());
  EXPECT_EQ(selecting, (std::vector<bool>{true, false}));
  // The indicator is switched off rather than destroyed, so the handle taken earlier can still be
  // asked.
  EXPECT_FALSE(ring.activeSelf());
  for (UnitCreep* c : {inside, edge}) {
    EXPECT_LT(c->HP, 81);  // 20 at once, then the damage over time
    EXPECT_TRUE(c->stunned);
    EXPECT_LT(c->slowMultiplier, 1);
  }
  EXPECT_FLOAT_EQ(outside->HP, 100);
  EXPECT_FALSE(outside->stunned);
  EXPECT_FLOAT_EQ(tower->HP, tower->GetFullHP());  // an area blow spares the towers
}

TEST_F(AbilityLevel, SelectionsEndWithoutCostByRightClickEscapeOrAPressOverTheInterface) {
  CreepAt("Walker", {5, 0, 5});
  // Runs one selection from start to cancellation. The record is cleared first, so each way of
  // cancelling must produce its own single on and off. A failed ASSERT leaves only this lambda,
  // and the test goes on.
  auto attempt = [&](auto&& cancel) {
    selecting.clear();
    ASSERT_EQ(AbilityManager::SelectAbility(0, -1), "");
    backend.script().At(Next()).MouseMove(ScreenOf({5, 0, 5}));
    Frames(3);
    cancel();
    Frames(4);
    EXPECT_FALSE(AbilityManager::IsSelectingTarget());
    EXPECT_EQ(selecting, (std::vector<bool>{true, false}));
  };
  attempt([&] { backend.script().At(Next()).Click(ScreenOf({5, 0, 5}), 1); });
  attempt([&] { backend.script().At(Next()).Press(Key::Escape); });
  attempt([&] { AbilityManager::ExitSelectingTargetMode(); });
  attempt([&] {
    // Without this flag the same left click would choose the point and fire Blast. It is set by
    // hand and stays set, hence the reset after the last attempt.
    Input::SetPointerOverUI(-1, true);
    Frames(1);
    backend.script().At(Next()).Click(ScreenOf({5, 0, 5}));
  });
  Input::SetPointerOverUI(-1, false);
  EXPECT_TRUE(activated.empty());
  EXPECT_FLOAT_EQ(AbilityManager::GetEnergy(), 100);
  EXPECT_FLOAT_EQ(At(0).currentCD, 0);
}

TEST_F(AbilityLevel, SingleUnitsArePickedByTypeAndAGoneTargetTakesNothing) {
  UnitCreep* walker = CreepAt("Walker", {-5, 0, -5});
  UnitCreep* wasp = CreepAt("Wasp", {5, 0, -5});
  UnitTower* tower = PlaceTower(0, {0, 0, 8});
  tower->HP = 10;
  // Selects, points and clicks like a player; six frames cover the move and the click three frames
  // later. Whether the pick succeeded is left to the caller to check.
  auto pick = [&](int ability, Vec3 at) {
    ASSERT_EQ(AbilityManager::SelectAbility(ability, -1), "");
    backend.script().At(Next()).MouseMove(ScreenOf(at)).Then(3).Click(ScreenOf(at));
    Frames(6);
  };
  // A flying creep cannot be picked by a hostile single-unit ability: the ground is hit instead.
  pick(2, {5, 0, -5});
  EXPECT_EQ(messages, (std::vector<std::string>{"Invalid target for ability"}));
  EXPECT_TRUE(activated.empty());
  EXPECT_FLOAT_EQ(AbilityManager::GetEnergy(), 100);

  pick(3, {0, 0, 8});
  GameSeconds(0.1f);
  // 10 plus the 30 that Mend restores. The damage buff lasts 3 s, so it still holds here.
  EXPECT_FLOAT_EQ(tower->HP, 40);
  EXPECT_FLOAT_EQ(tower->dmgABMul, 0.5f);

  // The walker dies before the blow lands; its pooled object comes back as another creep.
  pick(2, {-5, 0, -5});
  ASSERT_EQ(activated.back(), "Smite");
  walker->Destroyed();
  GameSeconds(1.5f);
  UnitCreep* again = nullptr;
  // Spawns until the pool hands back the very same object, at most 20 times. Only then does the
  // test prove anything: a blow that remembered just the pointer would hit the newcomer.
  for (int i = 0; i < 20 && again != walker; ++i) again = CreepAt("Walker", {-5, 0, -5});
  ASSERT_EQ(again, walker);
  // 1.5 s and 2 s together pass Smite's delay of 3 s, so the blow has come due, yet the 40 damage
  // reaches neither creep.
  GameSeconds(2);
  EXPECT_FLOAT_EQ(again->HP, 100);
  EXPECT_FLOAT_EQ(wasp->HP, 100);
}

TEST_F(AbilityLevel, OnATouchScreenTheNextTouchChoosesThePointWhereItLifts) {
  UnitCreep* target = CreepAt("Walker", {-8, 0, 8});
  Vec2 button(40, 40), there = ScreenOf({-8, 0, 8});
  backend.script().At(Next()).TouchDown(button).Then(1).TouchUp(button);
  // One frame only, so the finger is down but not yet lifted when the ability is selected. Its
  // lift in the frames after must not count as the choice.
  Frames(1);
  ASSERT_EQ(AbilityManager::SelectAbility(0, 0), "");  // pressed while the finger is down
  Frames(4);
  EXPECT_TRUE(AbilityManager::IsSelectingTarget());
  EXPECT_TRUE(activated.empty());
  // The touch lands 30 pixels off and slides to the creep before lifting, so the press alone must
  // not decide the point.
  backend.script().At(Next()).TouchDown(there + Vec2(30, 0)).Then(2).TouchMove(there).Then(2).TouchUp(there);
  Frames(6);
  ASSERT_EQ(activated, (std::vector<std::string>{"Blast"}));
  GameSeconds(0.6f);
  EXPECT_LT(target->HP, 81);
}

TEST_F(AbilityLevel, AWholeMapAbilityReachesEveryCreepWhereverItIs) {
  // The corners are far apart and one creep flies: Nova needs no target and takes 5 from each,
  // whatever its place or kind.
  std::vector<UnitCreep*> creeps = {CreepAt("Walker", {-25, 0, -25}), CreepAt("Wasp", {25, 0, 25}),
                                    CreepAt("Walker", {0, 0, 0})};
  ASSERT_EQ(AbilityManager::SelectAbility(1, -1), "");
  Frames(1);
  for (UnitCreep* c : creeps) EXPECT_FLOAT_EQ(c->HP, 95);
}

TEST(AbilityDesp, ListsWhatTheEffectDoesInWordsForEitherTargetMode) {
  Ability a;
  a.effect.damageMin = 10;
  a.effect.damageMax = 12.5f;
  a.effect.stunChance = 0.25f;
  a.effect.duration = 2;
  a.effect.slow = Slow(0.5f, 0);
  // A hit of 3 every 0.5 s for 2 s makes 4 hits, which is the total of 12 in the text.
  a.effect.dot = Dot(2, 0.5f, 3);
  a.effect.cooldownBuff = 0.1f;
  EXPECT_EQ(a.Clone().GetDesp(),
            "Deals 10-12.5 to hostile target in range\n"
            "25% chance to stun hostile target for 2s\n"
            "Slows hostile target down for 2s\n"
            "Deals 12 to hostile target over 2s\n"
            "Decrease friendly target cooldown by 10%\n");
  a.requireTargetSelection = false;
  // A fresh effect drops every earlier value, so only the healing line can appear. Without target
  // selection the wording changes to all towers.
  a.effect = AbilityEffect{};
  a.effect.HPGainMin = 1;
  a.effect.HPGainMax = 2;
  EXPECT_EQ(a.Clone().GetDesp(), "Restore 1-2 of all tower HP\n");
  a.effect.dot = Dot(2, 0, 3);  // no interval: no damage over time
  // A maximum of 0 is enough to drop the healing line, although the minimum is still 1.
  a.effect.HPGainMax = 0;
  EXPECT_EQ(a.Clone().GetDesp(), "");
  // The custom text replaces the generated one entirely and comes back unchanged.
  a.useCustomDesp = true;
  a.desp = "Mine.";
  EXPECT_EQ(a.GetDesp(), "Mine.");
}

}  // namespace
}  // namespace orvtest

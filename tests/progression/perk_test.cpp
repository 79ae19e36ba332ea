// A perk's own rules: when it may be bought (level, wave, perk points, prerequisites, with the
// player's messages) and what buying it pays and marks.
#include <gtest/gtest.h>

#include "tests/progression/progression_fixture.h"

namespace orvtest {
namespace {

// Exercises PerkManager through its static calls on a level built by ProgressionLevel. The order
// matters: a test gives its catalogue with ProvidePerks, then ProgressionLevelWith builds the
// managers and sets resources to 1000, 100 and 0. Every purchase then changes shared state
// (resources, perk points, bought perks), so later expectations build on earlier ones. The clone
// test needs none of this and works on bare Perk values.
class PerkTest : public ProgressionLevel {};

TEST_F(PerkTest, AvailabilityAnswersTheFirstFailingRule) {
  // Perk 10 breaks the level, wave, point and prerequisite rules all at once, so the message it
  // gets shows which rule is asked first.
  ProvidePerks(R"(
    {"ID": 4, "name": "Four", "type": "LifeRegen"},
    {"ID": 7, "name": "Seven", "type": "LifeRegen"},
    {"ID": 10, "name": "Gated", "type": "LifeRegen", "minLevel": 3, "minWave": 9, "minPerkPoint": 5, "prereq": [4]},
    {"ID": 11, "name": "Wave2", "type": "LifeRegen", "minWave": 2},
    {"ID": 12, "name": "Wave1", "type": "LifeRegen", "minWave": 1},
    {"ID": 13, "name": "Points", "type": "LifeRegen", "minPerkPoint": 1},
    {"ID": 14, "name": "Needs", "type": "LifeRegen", "prereq": [4, 7]},
    {"ID": 15, "name": "Ghost", "type": "LifeRegen", "prereq": [99]})");
  ASSERT_TRUE(ProgressionLevelWith());
  GameControl::instance->levelID = 2;
  SceneObject o = SceneObject::Create("Spawner");
  SpawnManager* sm = o.AddComponent<SpawnManager>();
  SpawnManager::instance = sm;
  // With this ID at -1 a perk of minWave 1 is already open while minWave 2 is not; at 1 (the
  // second wave) minWave 2 opens.
  sm->currentWaveID = -1;  // before the first wave

  EXPECT_EQ(PerkManager::IsPerkAvailable(10), "Unlocked at level 3");
  GameControl::instance->levelID = 3;
  EXPECT_EQ(PerkManager::IsPerkAvailable(10), "Unlocked at Wave 9");
  EXPECT_EQ(PerkManager::IsPerkAvailable(12), "");
  EXPECT_EQ(PerkManager::IsPerkAvailable(11), "Unlocked at Wave 2");
  sm->currentWaveID = 1;  // the second wave has started
  EXPECT_EQ(PerkManager::IsPerkAvailable(11), "");
  EXPECT_EQ(PerkManager::IsPerkAvailable(13), "Insufficient perk point");
  EXPECT_EQ(PerkManager::IsPerkAvailable(14), "Require: Four, Seven");
  // Prerequisite 99 is not in the catalogue: it still blocks the perk, but has no name to add to
  // the message.
  EXPECT_EQ(PerkManager::IsPerkAvailable(15), "Require: ");
  EXPECT_EQ(PerkManager::IsPerkAvailable(3), "PerkID doesnt correspond to any perk in the list   3");

  // The second prerequisite goes first, to show that the bought ID is removed wherever it stands.
  // The purchase also earns the perk point that opens perk 13.
  ASSERT_EQ(PerkManager::PurchasePerk(7, true), "");
  EXPECT_EQ(PerkManager::IsPerkAvailable(14), "Require: Four");
  EXPECT_EQ(PerkManager::IsPerkAvailable(13), "");
  ASSERT_EQ(PerkManager::PurchasePerk(4, true), "");
  EXPECT_EQ(PerkManager::IsPerkAvailable(14), "");
  // Prerequisites leave only the unbought perks' lists; the database keeps its own.
  EXPECT_TRUE(PerkManager::GetPerk(14)->prereq.empty());
  // GetPerk gives the manager's working copy and GetDBPerk the catalogue entry, so using up one
  // list must not shorten the other.
  EXPECT_EQ(Orvan::GetDBPerk(14)->prereq, (std::vector<int>{4, 7}));
}

TEST_F(PerkTest, PurchasePaysOnceMarksAndRefusesWithoutCharging) {
  ProvidePerks(R"(
    {"ID": 1, "name": "Once", "type": "LifeRegen", "cost": [300, 10]},
    {"ID": 2, "name": "Again", "type": "LifeRegen", "repeatable": true, "cost": [100]},
    {"ID": 3, "name": "Dear", "type": "LifeRegen", "cost": [10, 500, 0, 7, 7]})");
  ASSERT_TRUE(ProgressionLevelWith());
  // The callbacks capture these counters by reference. Declared before the subscriptions, they are
  // destroyed after them.
  int points = 0, bought = 0;
  Subscription s1 = Orvan::onPerkPointE.Subscribe([&] { ++points; });
  Subscription s2 = Orvan::onPerkPurchasedE.Subscribe([&](Perk*) { ++bought; });

  EXPECT_EQ(PerkManager::PurchasePerk(1, true), "");
  // 1000 - 300 = 700 and 100 - 10 = 90; the third kind, absent from the price, costs 0.
  EXPECT_EQ(ResourceManager::GetResourceValues(), (RscValues{700, 90, 0}));
  EXPECT_TRUE(PerkManager::IsPerkPurchased(1));
  EXPECT_EQ(PerkManager::PurchasePerk(1, true), "Purchased");
  EXPECT_EQ(ResourceManager::GetResourceValues(), (RscValues{700, 90, 0}));

  // The price list is padded and trimmed to the resource kinds: Gems are short.
  EXPECT_EQ(PerkManager::GetPerk(3)->cost, (RscValues{10, 500, 0}));
  EXPECT_EQ(PerkManager::PurchasePerk(3, true), "Insufficient Gems");
  // The 10 Gold was affordable but the 500 Gems were not. Gold still at 700 shows that the whole
  // price is checked before any part is taken.
  EXPECT_EQ(ResourceManager::GetResourceValues(), (RscValues{700, 90, 0}));
  EXPECT_FALSE(PerkManager::IsPerkPurchased(3));
  EXPECT_EQ(PerkManager::GetPerkPoint(), 1);

  EXPECT_EQ(PerkManager::PurchasePerk(2, true), "");
  EXPECT_EQ(PerkManager::PurchasePerk(2, true), "");
  const Perk* again = PerkManager::GetPerk(2);
  // A repeatable perk raises its count but stays unmarked; marking it would make the second
  // purchase answer "Purchased".
  EXPECT_EQ(again->purchasedCount, 2);
  EXPECT_FALSE(again->purchased);
  EXPECT_EQ(Gold(), 500);
  // Without resources nothing is checked or spent.
  EXPECT_EQ(PerkManager::PurchasePerk(3, false), "");
  EXPECT_EQ(ResourceManager::GetResourceValues(), (RscValues{500, 90, 0}));
  // One point per successful purchase: perk 1, perk 2 twice, perk 3. The two refusals earned
  // nothing and raised no event.
  EXPECT_EQ(PerkManager::GetPerkPoint(), 4);
  EXPECT_EQ(points, 4);
  EXPECT_EQ(bought, 4);
  // The repeatable perk is listed once.
  EXPECT_EQ(PerkManager::instance->purchasedIDList, (std::vector<int>{1, 2, 3}));
}

TEST_F(PerkTest, CloneIsDeep) {
  Perk p;
  p.cost = {1, 2};
  p.prereq = {3};
  p.stats.damageMin = 0.5f;
  p.effects.slow.slowMultiplier = 0.2f;
  Perk c = p.Clone();
  // Both vectors and both nested structs are changed in the copy, so storage shared with the
  // original would show in the checks below.
  c.cost[0] = 9;
  c.prereq.clear();
  c.stats.damageMin = 0;
  c.effects.slow.slowMultiplier = 0;
  EXPECT_EQ(p.cost, (RscValues{1, 2}));
  EXPECT_EQ(p.prereq, (std::vector<int>{3}));
  EXPECT_FLOAT_EQ(p.stats.damageMin, 0.5f);
  EXPECT_FLOAT_EQ(p.effects.slow.slowMultiplier, 0.2f);
  // A new perk's stat bonuses start at 0, not at a tower's playable values.
  Perk fresh;
  EXPECT_EQ(fresh.stats.damageMin + fresh.stats.damageMax + fresh.stats.cooldown + fresh.stats.range +
                fresh.stats.reloadDuration + fresh.stats.clipSize + fresh.stats.aoeRadius,
            0);
}

}  // namespace
}  // namespace orvtest

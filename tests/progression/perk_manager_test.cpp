// The perk manager: bought perks stored and applied again in the next level without payment,
// every bonus reaching the number it changes where that number is used, unlocks, and stored
// progress that is damaged or cleared.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tests/progression/progression_fixture.h"

namespace orvtest {
namespace {

class PerkManagerTest : public ProgressionLevel {};

constexpr const char* kSaveLoad = R"("enableSave": true, "enableLoad": true)";

TEST_F(PerkManagerTest, StoredPerksComeBackFreeInTheNextLevelAndUnknownIdsAreKept) {
  ProvidePerks(R"(
    {"ID": 5, "name": "Drills", "type": "Tower", "cost": [300], "stats": {"damageMin": 0.5}},
    {"ID": 6, "name": "After", "type": "LifeRegen", "prereq": [5]},
    {"ID": 8, "name": "Elsewhere", "type": "LifeRegen", "cost": [10]})");
  ProvideTower(0);
  ASSERT_TRUE(ProgressionLevelWith(kSaveLoad));
  ASSERT_EQ(PerkManager::PurchasePerk(8, true), "");
  ASSERT_EQ(PerkManager::PurchasePerk(5, true), "");
  EXPECT_EQ(Gold(), 690);
  EXPECT_EQ(Preferences::GetInt("Orvan_UnlockedPerkCount", -1), 2);
  EXPECT_EQ(Preferences::GetInt("Orvan_UnlockedPerk_ID_0", -1), 8);
  EXPECT_EQ(Preferences::GetInt("Orvan_UnlockedPerk_ID_1", -1), 5);

  // The next level, in a new process, does not offer perk 8.
  NewProcess();
  ASSERT_TRUE(ProgressionLevelWith(std::string(kSaveLoad) + R"(, "unavailableIDList": [8])"));
  EXPECT_EQ(PerkManager::GetPerkPoint(), 1);
  EXPECT_TRUE(PerkManager::IsPerkPurchased(5));
  EXPECT_TRUE(PerkManager::GetPerk(6)->prereq.empty());
  EXPECT_EQ(Gold(), 1000);  // applied again without payment
  UnitTower* t = PlaceTower(0, {0, 0, 5});
  ASSERT_NE(t, nullptr);
  EXPECT_FLOAT_EQ(t->GetDamageMin(), 15);
  // Buying another stores the unknown 8 again with the list.
  ASSERT_EQ(PerkManager::PurchasePerk(6, true), "");
  EXPECT_EQ(PerkManager::instance->purchasedIDList, (std::vector<int>{8, 5, 6}));
  EXPECT_EQ(Preferences::GetInt("Orvan_UnlockedPerkCount", -1), 3);
  EXPECT_EQ(Preferences::GetInt("Orvan_UnlockedPerk_ID_0", -1), 8);

  // A level that neither loads nor saves leaves the store alone and starts from nothing.
  NewProcess();
  ASSERT_TRUE(ProgressionLevelWith());
  EXPECT_EQ(PerkManager::GetPerkPoint(), 0);
  ASSERT_EQ(PerkManager::PurchasePerk(5, true), "");
  EXPECT_EQ(Preferences::GetInt("Orvan_UnlockedPerkCount", -1), 3);

  PerkManager::ClearProgress();
  EXPECT_FALSE(Preferences::HasKey("Orvan_UnlockedPerkCount"));
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Preferences::HasKey("Orvan_UnlockedPerk_ID_" + std::to_string(i)));
  EXPECT_TRUE(PerkManager::IsPerkPurchased(5));  // the running level keeps what it has
}

TEST_F(PerkManagerTest, DamagedStoreGivesTheDefaultsAndKeepsWhatItCanRead) {
  ProvidePerks(R"({"ID": 1, "name": "One", "type": "LifeCap", "value": 3},
                  {"ID": 2, "name": "Two", "type": "LifeCap", "value": 4})");
  // Not a database at all: moved aside with a warning, nothing stored.
  Preferences::Close();
  { std::ofstream(prefsFile) << "this is not a preferences file"; }
  std::vector<std::string> warnings;
  Log::SetSink([&](const LogLine& l) {
    if (l.level == LogLevel::Warning) warnings.push_back(l.text);
  });
  ASSERT_TRUE(ProgressionLevelWith(kSaveLoad));
  EXPECT_EQ(PerkManager::GetPerkPoint(), 0);
  EXPECT_FALSE(warnings.empty());

  // Counts that cannot be true and holes in the list.
  struct Case {
    int count;
    std::vector<std::pair<int, int>> ids;  // index, id
    int points;
  };
  const Case cases[] = {{-5, {{0, 1}}, 0}, {2000000000, {{0, 2}}, 1}, {3, {{0, 1}, {2, 2}}, 2}, {2, {{0, -7}, {1, 1}}, 1}};
  for (const Case& c : cases) {
    NewProcess();
    Preferences::SetInt("Orvan_UnlockedPerkCount", c.count);
    for (auto [i, id] : c.ids) Preferences::SetInt("Orvan_UnlockedPerk_ID_" + std::to_string(i), id);
    ASSERT_TRUE(ProgressionLevelWith(kSaveLoad));
    EXPECT_EQ(PerkManager::GetPerkPoint(), c.points) << c.count;
    EXPECT_EQ(PerkManager::instance->purchasedIDList.size(), static_cast<size_t>(c.points)) << c.count;
    PerkManager::ClearProgress();
    for (auto [i, id] : c.ids) Preferences::DeleteKey("Orvan_UnlockedPerk_ID_" + std::to_string(i));
  }
  Log::SetSink(nullptr);
}

// Each bonus is checked on the number a player meets: a tower's effective stat, the price
// charged, what a kill pays, the life cap, the energy left after an ability.
TEST_F(PerkManagerTest, EveryBonusReachesTheNumberItChanges) {
  ProvidePerks(R"(
    {"ID": 0, "name": "Dmg", "type": "Tower", "stats": {"damageMin": 0.1}, "repeatable": true},
    {"ID": 1, "name": "CannonOnly", "type": "TowerSpecific", "itemIDList": [0], "stats": {"damageMin": 0.3, "cooldown": 0.25, "range": 0.2}},
    {"ID": 2, "name": "CannonOnlyToo", "type": "TowerSpecific", "itemIDList": [0], "stats": {"damageMin": 0.1}},
    {"ID": 3, "name": "Plating", "type": "Tower", "HP": 0.5},
    {"ID": 4, "name": "Cheap", "type": "Tower", "buildCost": 0.2, "upgradeCost": 0.5},
    {"ID": 5, "name": "Bounty", "type": "RscCreepKilledGain", "valueRscList": [1.0, 0, 0]},
    {"ID": 6, "name": "Soul", "type": "EnergyCreepKilledBonus", "value": 5},
    {"ID": 7, "name": "Gate", "type": "LifeCap", "value": 5},
    {"ID": 8, "name": "Focus", "type": "Ability", "abCost": 0.2, "abCooldown": 0.5},
    {"ID": 9, "name": "Wide", "type": "AbilitySpecific", "itemIDList": [0], "abAOERadius": 1.0},
    {"ID": 10, "name": "Reserve", "type": "EnergyIncreaseCap", "value": 50},
    {"ID": 11, "name": "Chest", "type": "GainRsc", "valueRscList": [25.9, 3]})");
  ProvideTower(0);
  ProvideTower(1);
  ProvideAbilities(R"({"ID": 0, "name": "Blast", "cost": 10, "cooldown": 8, "aoeRadius": 2, "effectDelay": 0,
                       "effect": {"damageMin": 1, "damageMax": 1}})");
  Creep("Walker", R"("moveSpeed": 0, "defaultHP": 50, "valueRscMin": [10, 0, 0], "valueRscMax": [10, 0, 0], "valueEnergyGain": 2)");
  ASSERT_TRUE(ProgressionLevelWith("", R"("fullEnergy": 100, "energy": 8, "energyRate": 0)"));
  UnitTower* cannon = PlaceTower(0, {0, 0, 5});
  UnitTower* other = PlaceTower(1, {3, 0, 5});
  UnitTower* sample = Instantiate(Orvan::GetDBTower(0), {}, Quat::Identity());
  sample->SetAsSampleTower(Orvan::GetDBTower(0));
  UnitCreep* near = CreepAt("Walker", {-10, 0, 5});
  UnitCreep* far = CreepAt("Walker", {-6, 0, 5});  // 4 away from the blast: hit only with the wider radius
  ASSERT_TRUE(cannon && other && near && far);
  Ability& blast = AbilityManager::GetAbilityList().at(0);

  // Before: the plain numbers.
  EXPECT_FLOAT_EQ(cannon->GetDamageMin(), 10);
  EXPECT_EQ(sample->GetCost(0), (RscValues{100, 0, 0}));
  EXPECT_EQ(cannon->GetCost(0), (RscValues{50, 0, 0}));
  EXPECT_EQ(AbilityManager::instance->_SelectAbility(0, -1), "Insufficient Energy");
  auto reaches = [&](Unit* u) {
    AbilityManager::instance->CollectTargets(blast, {-10, 0, 5}, scratchHostile, scratchFriendly);
    return std::find(scratchHostile.begin(), scratchHostile.end(), u) != scratchHostile.end();
  };
  EXPECT_TRUE(reaches(near));
  EXPECT_FALSE(reaches(far));

  for (int id = 0; id <= 11; ++id) ASSERT_EQ(PerkManager::PurchasePerk(id, false), "") << id;
  ASSERT_EQ(PerkManager::PurchasePerk(0, false), "");  // repeatable: counts twice

  // Towers: global 0.2 + the cannon's own 0.3 + 0.1, held in one modifier.
  EXPECT_EQ(PerkManager::instance->towerModifierList.size(), 1u);
  EXPECT_FLOAT_EQ(cannon->GetDamageMin(), 16);
  EXPECT_FLOAT_EQ(other->GetDamageMin(), 12);
  EXPECT_FLOAT_EQ(cannon->GetCooldown(), 1.5f);
  EXPECT_FLOAT_EQ(other->GetCooldown(), 2);
  EXPECT_FLOAT_EQ(cannon->GetRange(), 6);
  EXPECT_FLOAT_EQ(cannon->GetFullHP(), 150);
  // Prices: build 20% off, the next upgrade half price.
  EXPECT_EQ(sample->GetCost(0), (RscValues{80, 0, 0}));
  EXPECT_EQ(cannon->GetCost(0), (RscValues{25, 0, 0}));
  // Resources granted at once, whole parts only.
  EXPECT_EQ(ResourceManager::GetResourceValues(), (RscValues{1025, 103, 0}));
  // Life cap 20 + 5.
  GameControl::GainLife(100);
  EXPECT_EQ(GameControl::GetPlayerLife(), 25);

  // A kill pays double Gold and 2 + 5 energy.
  near->Destroyed();
  EXPECT_EQ(Gold(), 1045);
  EXPECT_FLOAT_EQ(AbilityManager::GetEnergy(), 15);
  // The ability now costs 8, recharges in 4 s and reaches 4 units.
  EXPECT_FLOAT_EQ(AbilityManager::GetEnergyFull(), 150);
  blast.requireTargetSelection = false;  // act at once, here at the point given
  AbilityManager::instance->ActivateAbility(blast, {-10, 0, 5}, nullptr);
  EXPECT_FLOAT_EQ(AbilityManager::GetEnergy(), 7);
  EXPECT_FLOAT_EQ(blast.currentCD, 4 - Time::deltaTime());
  blast.requireTargetSelection = true;
  EXPECT_TRUE(reaches(far));
}

TEST_F(PerkManagerTest, UnlockedTowersAndAbilitiesJoinTheLevelNowAndNextTime) {
  ProvidePerks(R"(
    {"ID": 0, "name": "Blueprints", "type": "NewTower", "itemIDList": [6]},
    {"ID": 1, "name": "Spell", "type": "NewAbility", "itemIDList": [3]},
    {"ID": 2, "name": "Gun", "type": "NewFPSWeapon", "itemIDList": [0]},
    {"ID": 3, "name": "SpellAgain", "type": "NewAbility", "itemIDList": [3]})");
  ProvideTower(0);
  ProvideTower(6, "", true);
  ProvideAbilities(R"({"ID": 1, "name": "Plain"}, {"ID": 3, "name": "Secret", "disableInAbilityManager": true})");
  ASSERT_TRUE(ProgressionLevelWith(kSaveLoad));
  Frames(1);
  ASSERT_EQ(BuildManager::GetTowerList().size(), 1u);
  ASSERT_EQ(AbilityManager::GetAbilityCount(), 1);
  int newAbility = 0;
  Subscription s = Orvan::onNewAbilityE.Subscribe([&](Ability*) { ++newAbility; });
  std::vector<std::string> warnings;
  Log::SetSink([&](const LogLine& l) {
    if (l.level == LogLevel::Warning) warnings.push_back(l.text);
  });
  for (int id = 0; id < 4; ++id) ASSERT_EQ(PerkManager::PurchasePerk(id, false), "");
  Log::SetSink(nullptr);
  EXPECT_EQ(BuildManager::GetTowerList().size(), 2u);
  EXPECT_NE(BuildManager::GetSampleTower(1), nullptr);
  EXPECT_EQ(AbilityManager::GetAbilityCount(), 2);  // the second unlock of the same ability adds nothing
  EXPECT_EQ(newAbility, 1);
  EXPECT_EQ(AbilityManager::GetAbilityList().back().name, "Secret");
  // No weapon with that id yet: said, and nothing else changes.
  EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(), [](auto& w) { return w.find("weapon 0") != std::string::npos; }), 1)
      << ::testing::PrintToString(warnings);
  EXPECT_TRUE(PerkManager::GetUnlockedWeaponList().empty());

  NewProcess();
  ASSERT_TRUE(ProgressionLevelWith(kSaveLoad));
  Frames(1);
  EXPECT_EQ(BuildManager::GetTowerList().size(), 2u);
  // Set-up takes every unlock as it comes: the two perks naming the same ability list it twice.
  EXPECT_EQ(AbilityManager::GetAbilityCount(), 3);
  EXPECT_EQ(PerkManager::GetUnlockedTowerList().size(), 1u);
}

}  // namespace
}  // namespace orvtest

// Towers: prices with perk discounts, the refund base, upgrades along stat levels and into other
// towers, refusals that charge nothing, timed construction and sale with their events, and the
// area, mine and resource behaviours.
#include <algorithm>
#include <gtest/gtest.h>

#include "tests/common/build_world.h"
#include "progression/perk_manager.h"

namespace orvtest {
namespace {

// Builds a world with a game controller, managers and perks, then drives towers through their
// public calls and checks gold, state and the order of their events. `Template` registers a
// tower's JSON as a resource and loads it; `Place` and `Sample` make copies of that template, one
// to play with and one to ask prices of. The tests change perks or stats directly, call `Upgrade`,
// `Build` or `Sell`, and step game time to see what happens at once and what happens later. Gold
// starts at 100 and `Place` charges nothing, so a changed total comes from the call under test.
// The subscriptions made in `SetUp` append to one shared `events` list, in the order the events
// arrive.
class TowerTest : public BuildWorld {
 protected:
  void SetUp() override {
    BuildWorld::SetUp();
    SceneObject gc = SceneObject::Create("GameControl");
    control = gc.AddComponent<GameControl>();
    MakeManagers();
    SceneObject pm = SceneObject::Create("Perks");
    perks = pm.AddComponent<PerkManager>();
    PerkManager::instance = perks;
    listening.push_back(Orvan::onTowerConstructingE.Subscribe([this](UnitTower*) { events.push_back("constructing"); }));
    listening.push_back(Orvan::onTowerConstructedE.Subscribe([this](UnitTower*) { events.push_back("constructed"); }));
    listening.push_back(Orvan::onTowerUpgradingE.Subscribe([this](UnitTower*) { events.push_back("upgrading"); }));
    listening.push_back(Orvan::onTowerUpgradedE.Subscribe([this](UnitTower*) { events.push_back("upgraded"); }));
    listening.push_back(Orvan::onTowerSoldE.Subscribe([this](UnitTower*) { events.push_back("sold"); }));
    listening.push_back(Orvan::onTowerDestroyedE.Subscribe([this](UnitTower*) { events.push_back("destroyed"); }));
  }
  // The path is part of the contract: a base tower's `nextLevelTowerList` refers to its successors
  // as "Towers/" plus the name given here.
  UnitTower* Template(const std::string& name, const std::string& json) {
    Resources::Provide("Towers/" + name, json);
    return Resources::Load<UnitTower>("Towers/" + name);
  }
  // The copy is in play as soon as it has its id: it can be upgraded or start attacking without a
  // call to `Build` first.
  UnitTower* Place(UnitTower* tmpl, Vec3 at = {}, int id = 1) {
    UnitTower* t = Instantiate(tmpl, at, Quat::Identity());
    t->InitTower(id);
    return t;
  }
  // A sample gets no instance id. It quotes the price of the first stat level, where a placed
  // tower's `GetCost(0)` quotes the next one.
  UnitTower* Sample(UnitTower* tmpl) {
    UnitTower* s = Instantiate(tmpl, {}, Quat::Identity());
    s->SetAsSampleTower(tmpl);
    return s;
  }
  // A target on a creep layer with plenty of hit points.
  Unit* Dummy(Vec3 at, bool flying = false) {
    SceneObject o = SceneObject::Create("Dummy");
    o.SetLayer(flying ? Orvan::GetLayerCreepF() : Orvan::GetLayerCreep());
    o.SetPosition(at);
    Unit* u = o.AddComponent<Unit>();
    u->defaultHP = u->HP = 1000;
    // The distances used in the tests stay more than this 0.3 away from a range limit, so the
    // results do not depend on whether a range is measured to the centre or to the surface.
    o.AddComponent<SphereCollider>()->SetRadius(0.3f);
    return u;
  }
  GameControl* control = nullptr;
  PerkManager* perks = nullptr;
  std::vector<std::string> events;
  // Declared after `events` so that it is destroyed first: the handlers behind these subscriptions
  // write into that vector.
  std::vector<Subscription> listening;
};

TEST_F(TowerTest, BuildPriceRoundsHalfToEvenAfterThePerkDiscount) {
  perks->globalTowerModifier.buildCost = 0.5f;
  struct Case {
    int list, charged;
  };
  // A discount of 0.5 is exact in binary, so the ties are real ones: 15 gives 7.5 and goes up to
  // 8, 25 gives 12.5 and goes down to 12, 7 gives 3.5 and goes up to 4.
  const Case cases[] = {{15, 8}, {25, 12}, {20, 10}, {7, 4}, {0, 0}};
  for (const Case& c : cases) {
    UnitTower* s = Sample(Template("T" + std::to_string(c.list), TowerJson("T", 0, 5, {c.list})));
    EXPECT_EQ(s->GetCost(0), RscValues{c.charged}) << c.list;
  }
}

TEST_F(TowerTest, ValueIsTheSumOfListPricesAndRefundsTruncate) {
  perks->globalTowerModifier.upgradeCost = 0.5f;
  UnitTower* t = Place(Template("Two", TowerJson("Two", 0, 5, {20, 30})));
  EXPECT_EQ(t->GetCost(0), RscValues{15});  // next level at half price
  ASSERT_EQ(t->Upgrade(0), "");
  // The upgrade takes 30 * (1 - 0.5) = 15 from the starting 100.
  EXPECT_EQ(Gold(), 85);
  EXPECT_EQ(t->value, RscValues{50});  // list prices, not what was paid
  // With the default refund ratio the list value of 50 returns 25, more than the 15 paid for the
  // upgrade.
  EXPECT_EQ(t->GetValue(), RscValues{25});
  control->sellTowerRefundRatio = 0.33f;
  // 50 * 0.33 is about 16.5, and the fraction is dropped.
  EXPECT_EQ(t->GetValue(), RscValues{16});
}

TEST_F(TowerTest, UpgradeIntoAnotherTowerKeepsIdentityLevelAndPaidValue) {
  UnitTower* next = Template("Big", TowerJson("Big", 7, 5, {40}));
  UnitTower* other = Template("Other", TowerJson("Other", 8, 5, {60}));
  // The first price, 10, belongs to the level the tower is placed at, so it counts towards the
  // value but is not charged here. The upgrades cost 20 and 30.
  std::string base = TowerJson("Small", 0, 5, {10, 20, 30}, 0.5f,
                               R"(,"nextLevelTowerList":["Towers/Big","Towers/Other"])");
  UnitTower* t = Place(Template("Small", base), {3, 0, 4}, 42);
  (void)next;
  (void)other;
  // Three stat levels and two next towers: one option at levels 0 and 1, two at the last.
  EXPECT_EQ(t->ReadyToBeUpgrade(), 1);
  ASSERT_EQ(t->Upgrade(0), "");
  EXPECT_EQ(t->ReadyToBeUpgrade(), 1);
  // No frame has run since the previous upgrade. Level and stat move on inside the call, so a
  // second upgrade does not have to wait for the 0.5 s construction.
  ASSERT_EQ(t->Upgrade(0), "");
  EXPECT_EQ(t->ReadyToBeUpgrade(), 2);
  EXPECT_EQ(t->level, 3);
  EXPECT_EQ(Gold(), 50);
  // Once the stat levels are used up, the index selects a next tower instead: 0 is the one at 40,
  // 1 the one at 60.
  EXPECT_EQ(t->GetCost(1), RscValues{60});
  ASSERT_EQ(t->Upgrade(0), "");
  EXPECT_EQ(Gold(), 10);
  // The replaced tower leaves the scene with the frame. Before that the search below could still
  // find it, and the loop keeps whichever tower comes last.
  Frames(1);
  UnitTower* up = nullptr;
  for (UnitTower* u : FindObjectsOfType<UnitTower>()) up = u;
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(up->catalogID, 7);
  EXPECT_EQ(up->instanceID, 42);
  // The level goes on counting across the change of tower: three stat levels in the old one, then
  // the first of the new one.
  EXPECT_EQ(up->level, 4);
  EXPECT_EQ(up->value, RscValues{40 + 10 + 20 + 30});
  EXPECT_EQ(up->gameObject().position(), Vec3(3, 0, 4));
  EXPECT_EQ(FindObjectsOfType<UnitTower>().size(), 1u);  // the old one is gone
}

TEST_F(TowerTest, RefusedUpgradesChargeNothing) {
  UnitTower* top = Place(Template("Top", TowerJson("Top", 0, 5, {10})));
  // One stat level and no next tower leave nothing to upgrade to, so the refusal comes even though
  // there is gold to spare.
  EXPECT_EQ(top->Upgrade(0), "Tower is at maximum level!");
  UnitTower* dear = Place(Template("Dear", TowerJson("Dear", 1, 5, {10, 500})));
  EXPECT_EQ(dear->Upgrade(0), "Insufficient Resource");
  EXPECT_EQ(Gold(), 100);
  EXPECT_EQ(dear->level, 1);
  // The stat index counts from 0 while `level` counts from 1, so both still describe the first
  // level after the refusal.
  EXPECT_EQ(dear->currentActiveStat, 0);
  EXPECT_EQ(dear->value, RscValues{10});
  EXPECT_EQ(dear->construction, UnitTower::_Construction::None);
  // A next-tower option that does not exist.
  LogCapture cap;
  // An index past the options yields an empty list and one log line. The capture starts after the
  // refused upgrades, so only this call is counted.
  EXPECT_TRUE(top->GetCost(3).empty());
  EXPECT_EQ(cap.Count("no next level tower?"), 1);
}

TEST_F(TowerTest, ConstructionTakesItsTimeAndRaisesEventsAtStartAndEnd) {
  UnitTower* t = Place(Template("Slow", TowerJson("Slow", 0, 5, {10}, 0.5f)));
  t->Build(false);
  // The start event is raised inside `Build`, before any frame has run.
  EXPECT_EQ(events, std::vector<std::string>{"constructing"});
  EXPECT_TRUE(t->IsInConstruction());
  GameSeconds(0.3f);
  // 0.3 s of a 0.5 s construction is about 0.6. The wide bounds leave room for how the time falls
  // on frames.
  EXPECT_GT(t->GetBuildProgress(), 0.3f);
  EXPECT_LT(t->GetBuildProgress(), 0.8f);
  EXPECT_EQ(events.size(), 1u);
  GameSeconds(0.3f);
  EXPECT_FALSE(t->IsInConstruction());
  EXPECT_EQ(events, (std::vector<std::string>{"constructing", "constructed"}));
  EXPECT_EQ(t->buildProgress, 1);

  UnitTower* q = Place(Template("Quick", TowerJson("Quick", 1, 5, {10}, 0)), {5, 0, 0}, 2);
  q->Build(false);
  Frames(1);
  // Even a duration of 0 does not finish inside `Build` or on the first frame, so code that
  // follows a `Build` call still sees the tower under construction.
  EXPECT_TRUE(q->IsInConstruction());
  Frames(1);
  EXPECT_FALSE(q->IsInConstruction());  // done on the second frame
  EXPECT_EQ(q->buildProgress, 1);
}

TEST_F(TowerTest, SaleRefundsOnlyAtItsEnd) {
  UnitTower* t = Place(Template("S", TowerJson("S", 0, 5, {40}, 0.5f)));
  t->UnBuild();
  // A sale begins with the same event as a construction. Listeners can tell them apart only at the
  // end, by "sold" or "constructed".
  EXPECT_EQ(events, std::vector<std::string>{"constructing"});
  GameSeconds(0.3f);
  EXPECT_EQ(Gold(), 100);
  EXPECT_LT(t->GetBuildProgress(), 0.7f);
  GameSeconds(0.3f);
  // Half of the list value of 40 comes back, which makes 120.
  EXPECT_EQ(Gold(), 120);
  EXPECT_EQ(events, (std::vector<std::string>{"constructing", "sold"}));
  Frames(2);
  EXPECT_TRUE(FindObjectsOfType<UnitTower>().empty());

  UnitTower* keep = Place(Template("K", TowerJson("K", 1, 5, {40}, 0, R"(,"canBeSold":false)")));
  keep->Sell();
  // Checked without a frame in between: `Sell` must refuse on the spot when `canBeSold` is false.
  EXPECT_FALSE(keep->IsInConstruction());
}

TEST_F(TowerTest, SellingTwiceRefundsOnce) {
  UnitTower* t = Place(Template("S", TowerJson("S", 0, 5, {40}, 0.5f)));
  t->Sell();
  t->Sell();  // a second tap on the same frame
  GameSeconds(0.2f);
  t->UnBuild();  // and another while the sale runs
  // Long enough for a sale restarted by the later calls to run its 0.5 s to the end, so a second
  // refund would show in the gold.
  GameSeconds(1.0f);
  EXPECT_EQ(Gold(), 120);
  EXPECT_EQ(std::count(events.begin(), events.end(), "sold"), 1);
}

TEST_F(TowerTest, AreaTowerHitsEveryCreepInRangeOncePerCooldownAndWaitsWhileBuilding) {
  // Cooldown 1, range 2.
  UnitTower* t = Place(Template("Pulse", TowerJson("Pulse", 0, 1, {10}, 0.5f, "")));
  // Equal minimum and maximum, together with a hit value of 1, make the damage exactly 10 whatever
  // the random draws are.
  t->stats[0].damageMin = t->stats[0].damageMax = 10;
  t->stats[0].hit = 1;
  Unit* nearA = Dummy({1, 0, 0});
  Unit* nearB = Dummy({0, 0, -1.5f}, true);
  Unit* far = Dummy({5, 0, 0});
  // The first pulse comes after a full cooldown, not on placement: nothing by 0.9 s, one hit by
  // 1.1 s.
  GameSeconds(0.9f);
  EXPECT_EQ(nearA->HP, 1000);
  GameSeconds(0.2f);
  EXPECT_EQ(nearA->HP, 990);
  EXPECT_EQ(nearB->HP, 990);
  EXPECT_EQ(far->HP, 1000);
  GameSeconds(1.0f);
  EXPECT_EQ(nearA->HP, 980);
  // Building: the pulse waits, then resumes on the first free frame.
  t->Build(true);
  GameSeconds(0.55f);
  EXPECT_EQ(nearA->HP, 980);
  GameSeconds(0.6f);
  EXPECT_EQ(nearA->HP, 970);
}

TEST_F(TowerTest, MineGoesOffOnceForGroundCreepsOnly) {
  UnitTower* m = Place(Template("Mine", TowerJson("Mine", 0, 4, {10})));
  // The mine removes itself when it goes off, so later checks go through this reference instead of
  // the plain pointer `m`.
  Ref<UnitTower> mine = m;
  m->stats[0].damageMin = m->stats[0].damageMax = 50;
  m->stats[0].hit = 1;
  Unit* flyer = Dummy({0, 0, 0.5f}, true);
  // A flyer well inside the trigger range does not set the mine off, and the blast further down
  // does not hurt it either.
  GameSeconds(0.5f);
  EXPECT_EQ(flyer->HP, 1000);
  EXPECT_FALSE(m->destroyed);
  Unit* inBlast = Dummy({3.5f, 0, 0});  // within the area (4), outside the trigger range (2)
  GameSeconds(0.3f);
  EXPECT_FALSE(m->destroyed);
  // Inside the trigger range of 2, so this creep sets the mine off. The blast then reaches out to
  // 4 and takes 50 from the creep at 3.5 as well.
  Unit* walker = Dummy({1.5f, 0, 0});
  GameSeconds(0.2f);
  // Accepts both stages of removal: the object already gone, or still there but marked destroyed.
  EXPECT_TRUE(!mine || mine->destroyed);  // removed from play
  EXPECT_EQ(walker->HP, 950);
  EXPECT_EQ(inBlast->HP, 950);
  EXPECT_EQ(flyer->HP, 1000);
  EXPECT_EQ(events, std::vector<std::string>{"destroyed"});
  Dummy({0.5f, 0, 0});
  GameSeconds(0.5f);
  EXPECT_EQ(walker->HP, 950);  // once only
}

TEST_F(TowerTest, ResourceTowerPaysTheSameEveryCycle) {
  perks->rscGain = {0};  // the general gain perk list sets how many kinds the multipliers cover
  perks->rscRscTowerGain = {0.5f};
  UnitTower* farm = Place(Template("Farm", TowerJson("Farm", 0, 3, {10})));
  farm->stats[0].rscGain = {4};
  GameSeconds(1.05f);
  // A cycle pays 4 * (1 + 0.5) = 6. The second cycle must pay 6 again; a bonus applied to an
  // already raised gain would pay 9.
  EXPECT_EQ(Gold(), 106);
  GameSeconds(1.0f);
  EXPECT_EQ(Gold(), 112);
  EXPECT_EQ(farm->GetDespStats(), "Regenerate resource overtime");
}

TEST_F(TowerTest, DescriptionsOfAttackingTowersListWhatApplies) {
  // Halves go up in these texts, unlike in prices: 1.25 s reads 1.3, 12.5% reads 13%, 2.5 damage
  // reads 3. Damage over time is shown as its total: 3 s at one tick per 0.5 s is 6 ticks of 2, so
  // 12. A tower with no damage loses the damage line but keeps the line break before the cooldown.
  struct Case {
    const char* name;
    int type;
    const char* stat;
    const char* text;
  } cases[] = {
      {"Full", 0,
       R"("damageMin":10,"damageMax":10,"cooldown":1.25,"crit":{"chance":0.25},"stun":{"chance":0.5,"duration":1},)"
       R"("slow":{"duration":1.25,"slowMultiplier":0.5},"dot":{"duration":3,"interval":0.5,"value":2},)"
       R"("damageShieldOnly":true,"shieldBreak":0.125,"shieldPierce":0.3,"instantKill":{"chance":0.05,"HPThreshold":0.3})",
       "Damage:\t\t 10\nCooldown:\t 1.3s\n"
       "\n25% Chance to score critical hit\n50% Chance to stuns target\nSlows target for 1.3 seconds"
       "\nDamage target by 12 over 3s\nDamage target's shield only\n13% Chance to break shield"
       "\n30% Chance to pierce shield\n5% Chance to kill target instantly"},
      {"Plain", 0, R"("damageMin":2.5,"damageMax":6,"cooldown":2)", "Damage:\t\t 3-6\nCooldown:\t 2.0s\n"},
      {"Pulse", 1, R"("damageMin":4,"damageMax":4,"cooldown":0.45,"aoeRadius":2)", "Damage:\t\t 4 (AOE)\nCooldown:\t 0.5s\n"},
      {"Mine", 4, R"("damageMin":50,"damageMax":50,"aoeRadius":3)", "Damage:\t\t 50 (AOE)\n"},
      {"NoHarm", 0, R"("damageMin":0,"damageMax":0,"cooldown":0.05,"stun":{"chance":0.2,"duration":0})",
       "\nCooldown:\t 0.1s\n"},  // an invalid stun is left out
      {"Own", 0, R"("useCustomDesp":true,"desp":"Hits hard")", "Hits hard"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // `$stat` is pasted in as raw JSON members between the braces, so a row's text must be a valid
    // member list without a trailing comma.
    UnitTower* t = Place(Template(c.name, Json(R"({"name": "$name", "components": [
                                                    {"type": "UnitTower", "towerType": $type, "stats": [{$stat}]}]})",
                                               {{"name", c.name}, {"type", c.type}, {"stat", c.stat}})));
    EXPECT_EQ(t->GetDespStats(), c.text);
  }
}

TEST_F(TowerTest, DescriptionsOfSupportTowersListTheirBuffsAndRegeneration) {
  // Regeneration below one point per second is turned into seconds per point: 1 / 0.4 = 2.5, shown
  // as 3. From one point upwards it is shown as points per second, so 2.5 also reads 3. A buff
  // holding only an effect id has no text.
  struct Case {
    const char* buff;
    const char* text;
  } cases[] = {
      {R"("damageBuff":0.25,"cooldownBuff":0.125,"rangeBuff":0.1,"criticalBuff":0.05,"hitBuff":0.2,"dodgeBuff":0.15)",
       "Damage Buff: 25%\nCooldown Buff: 13%\nRange Buff: 10%\nCritical Buff: 5%\nHit Buff: 20%\nDodge Buff: 15%\n"},
      {R"("regenHP":0.4)", "\nRegen 1HP every 3s"},  // one point every 2.5 s
      {R"("regenHP":2.5)", "\nRegen 3HP every 1s"},
      {R"("rangeBuff":0.5,"regenHP":1)", "\nRange Buff: 50%\n\nRegen 1HP every 1s"},
      {R"("effectID":3)", ""},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buff);
    // A fresh name per row gives each template a resource path of its own.
    std::string name = "Aura" + std::to_string(i++);
    UnitTower* t = Place(Template(name, Json(R"({"name": "$name", "components": [
                                                  {"type": "UnitTower", "towerType": 2, "stats": [{"buff": {$buff}}]}]})",
                                             {{"name", name}, {"buff", c.buff}})));
    EXPECT_EQ(t->GetDespStats(), c.text);
  }
  // Type 5 has no description, which also makes it the neutral type that the price and timing
  // tests use.
  EXPECT_EQ(Place(Template("Wall", TowerJson("Wall", 5, 5, {10})))->GetDespStats(), "");
}

TEST_F(TowerTest, SelectPicksTheNearestHitOnTheTowerLayerOnly) {
  MakeCamera();  // looking down from y = 60
  UnitTower* low = Place(Template("Low", TowerJson("Low", 0, 5, {10})), {0, 0, 0});
  // Stands above the "Under" tower on nearly the same line of sight. The ray meets it first, so
  // the lower tower must not be returned.
  UnitTower* high = Place(Template("High", TowerJson("High", 1, 5, {10})), {4, 3, 0}, 2);
  Place(Template("Under", TowerJson("Under", 2, 5, {10})), {4, 0, 0}, 3);
  // Over the low tower a creep; beside it a platform and a creep with no tower below.
  SceneObject creep = Obstacle({0, 5, 0}, 0.5f);
  creep.SetLayer(Orvan::GetLayerCreep());
  MakePlatform({-6, 0, 0}, {3, 1, 3});
  SceneObject lone = Obstacle({-6, 1, 0}, 0.5f);
  lone.SetLayer(Orvan::GetLayerCreep());
  // A bare object on the tower layer over a tower hides it: the nearest hit decides.
  SceneObject cover = Obstacle({8 * 55.0f / 60, 5, 0}, 0.5f);  // on the camera's ray to (8, 0, 0)
  cover.SetLayer(Orvan::GetLayerTower());
  Place(Template("Covered", TowerJson("Covered", 3, 5, {10})), {8, 0, 0}, 4);
  struct Case {
    Vec3 at;
    UnitTower* want;
  } cases[] = {{{0, 0, 0}, low}, {{4, 0, 0}, high}, {{-6, 0, 0}, nullptr}, {{8, 0, 0}, nullptr}, {{20, 0, 20}, nullptr}};
  // The x values of the cases all differ, so printing x is enough to tell which one failed.
  for (const Case& c : cases) EXPECT_EQ(GameControl::Select(Screen(c.at)), c.want) << c.at.x;
}

TEST_F(TowerTest, TargetPriorityWrapsAround) {
  UnitTower* t = Place(Template("P", TowerJson("P", 0, 5, {10})));
  t->targetPriority = Unit::_TargetPriority::Random;
  // `Random` is the last priority and `Nearest` the first, so one step forward and one step back
  // both cross the ends of the list.
  t->IterateTargetPriority(1);
  EXPECT_EQ(t->targetPriority, Unit::_TargetPriority::Nearest);
  t->IterateTargetPriority(-1);
  EXPECT_EQ(t->targetPriority, Unit::_TargetPriority::Random);
}

}  // namespace
}  // namespace orvtest

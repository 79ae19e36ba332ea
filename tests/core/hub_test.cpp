// The hub: every event of core/hub_events.def raised by its operation, traced under its name
// before its handlers hear it, and heard by its own handlers only; the trace payloads; handlers
// and trace gone after a reset; touch reading by finger id; catalogue look-ups.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/orvan.h"
#include "progression/ability.h"
#include "progression/perk.h"
#include "tests/common/level.h"
#include "units/unit_creep.h"
#include "tests/units/unit_fixture.h"
#include "units/unit_tower.h"

using namespace orvan;

namespace {

class HubTest : public orvtest::LevelTest {};

// One value of every argument type the hub's events carry.
struct Samples {
  UnitTower* tower = nullptr;
  UnitCreep* creep = nullptr;
  Ability ability;
  Perk perk;
  std::string text = "say \"hi\"\n";
  RscValues values{1, -2};

  Samples() {
    Create();
    ability.ID = 4;
    ability.name = "Nova";
    perk.ID = 2;
    perk.name = "Thrift";
  }
  // Again after a reset destroyed the objects.
  void Create() {
    tower = SceneObject::Create("Tower").AddComponent<UnitTower>();
    creep = SceneObject::Create("Creep").AddComponent<UnitCreep>();
  }
  template <class A>
  A Get() {
    using T = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<T, bool>) return true;
    else if constexpr (std::is_same_v<T, int>) return -3;
    else if constexpr (std::is_same_v<T, float>) return 2.5f;
    else if constexpr (std::is_same_v<T, std::string>) return text;
    else if constexpr (std::is_same_v<T, RscValues>) return values;
    else if constexpr (std::is_same_v<T, UnitTower*>) return tower;
    else if constexpr (std::is_convertible_v<UnitCreep*, T>) return creep;  // Unit*, UnitCreep*
    else if constexpr (std::is_same_v<T, Ability*>) return &ability;
    else return &perk;
  }
};

class Listener : public Component {
  ORV_COMPONENT(Listener, Component)
};

// One line of the table: the event's name, its payload key and its raise operation called with a
// sample argument.
struct HubRow {
  const char* event;
  const char* key;  // "" when the payload is {}
  std::function<void()> raise;
};
using Note = std::function<void(const char* event, bool argumentArrived)>;

std::vector<HubRow> Rows(Samples& s) {
  std::vector<HubRow> rows;
#define ORV_HUB_EVENT(event, OnEvent, Arg, key) rows.push_back({#event, #key, [&s] { Orvan::OnEvent(s.Get<Arg>()); }});
#define ORV_HUB_EVENT0(event, OnEvent) rows.push_back({#event, "", [] { Orvan::OnEvent(); }});
#include "core/hub_events.def"
#undef ORV_HUB_EVENT
#undef ORV_HUB_EVENT0
  return rows;
}

// Puts two handlers on every event, one listened by `listener` (when given) and one kept in `subs`;
// each notes the event and whether it received the sample argument.
void ListenToAll(Samples& s, Listener* listener, std::vector<Subscription>& subs, const Note& note) {
#define ORV_HUB_EVENT(event, OnEvent, Arg, key)                            \
  {                                                                        \
    auto handler = [&s, note](Arg a) { note(#event, a == s.Get<Arg>()); }; \
    if (listener) listener->Listen(Orvan::event, handler);                 \
    subs.push_back(Orvan::event.Subscribe(handler));                       \
  }
#define ORV_HUB_EVENT0(event, OnEvent)                     \
  {                                                        \
    auto handler = [note] { note(#event, true); };         \
    if (listener) listener->Listen(Orvan::event, handler); \
    subs.push_back(Orvan::event.Subscribe(handler));       \
  }
#include "core/hub_events.def"
#undef ORV_HUB_EVENT
#undef ORV_HUB_EVENT0
}

TEST_F(HubTest, EveryEventIsTracedThenHeardByItsOwnHandlersOnly) {
  Samples s;
  SceneObject listenerObject = SceneObject::Create("listener");
  auto* listener = listenerObject.AddComponent<Listener>();
  std::vector<std::string> log;
  std::vector<std::string> payloads;
  Orvan::SetTrace([&](std::string_view e, const std::string& p) {
    log.push_back("trace " + std::string(e));
    payloads.push_back(p);
  });
  std::vector<Subscription> subs;
  ListenToAll(s, listener, subs, [&](const char* e, bool argumentArrived) {
    log.push_back(argumentArrived ? e : "wrong argument");
  });

  std::vector<HubRow> rows = Rows(s);
  ASSERT_FALSE(rows.empty());
  // A hit is traced where it lands, with its damage (below), not by the hub.
  const auto hit = std::find_if(rows.begin(), rows.end(), [](const HubRow& r) { return std::string(r.event) == "onUnitDamagedE"; });
  ASSERT_NE(hit, rows.end());
  rows.erase(hit);
  auto raiseEach = [&](const std::function<void(const HubRow&)>& check) {
    for (const HubRow& r : rows) {
      SCOPED_TRACE(r.event);
      log.clear();
      payloads.clear();
      r.raise();
      check(r);
    }
  };
  raiseEach([&](const HubRow& r) {
    EXPECT_EQ(log, (std::vector<std::string>{"trace " + std::string(r.event), r.event, r.event}));
    ASSERT_EQ(payloads.size(), 1u);
    nlohmann::json payload = nlohmann::json::parse(payloads[0], nullptr, false);
    ASSERT_TRUE(payload.is_object()) << payloads[0];
    if (*r.key)
      EXPECT_TRUE(payload.contains(r.key)) << payloads[0];
    else
      EXPECT_TRUE(payload.empty()) << payloads[0];
  });

  // A deactivated listener hears nothing: its subscriptions ended with it.
  listenerObject.SetActive(false);
  raiseEach([&](const HubRow& r) {
    EXPECT_EQ(log, (std::vector<std::string>{"trace " + std::string(r.event), r.event}));
  });

  Orvan::ClearAllHandlers();
  raiseEach([&](const HubRow& r) { EXPECT_EQ(log, (std::vector<std::string>{"trace " + std::string(r.event)})); });

  // Engine::Reset forgets the handlers and the trace.
  ListenToAll(s, nullptr, subs, [&](const char* e, bool) { log.push_back(e); });
  Engine::Reset();
  s.Create();
  raiseEach([&](const HubRow&) { EXPECT_TRUE(log.empty()); });
}

TEST_F(HubTest, TracePayloadsKeepTheirFormat) {
  Samples s;
  std::string event, payload;
  Orvan::SetTrace([&](std::string_view e, const std::string& p) {
    event = e;
    payload = p;
  });
  struct Case {
    std::function<void()> raise;
    const char* event;
    std::string payload;
  } cases[] = {
      {[&] { Orvan::OnGameMessage(s.text); }, "onGameMessageE", R"({"msg":"say \"hi\"\u000a"})"},
      {[] { Orvan::OnLife(-3); }, "onLifeE", R"({"value":-3})"},
      {[] { Orvan::OnGameOver(false); }, "onGameOverE", R"({"won":false})"},
      {[] { Orvan::OnAbilityTargetSelectModeE(true); }, "onAbilitySelectingTargetE", R"({"flag":true})"},
      {[] { Orvan::OnNewWave(7); }, "onNewWaveE", R"({"wave":7})"},
      {[] { Orvan::OnSpawnTimer(2.5f); }, "onSpawnTimerE", R"({"time":2.500})"},
      {[] { Orvan::OnResource({1, -2}); }, "onResourceE", R"({"values":[1,-2],"total":[]})"},
      {[] { Orvan::OnResource({}); }, "onResourceE", R"({"values":[],"total":[]})"},
      // Units by template name and a number counted per name from the trace's start.
      {[&] { Orvan::OnUnitTowerDestroyed(s.tower); }, "onTowerDestroyedE", R"({"unit":"Tower#1"})"},
      {[&] { Orvan::OnTowerSold(s.tower); }, "onTowerSoldE", R"({"unit":"Tower#1"})"},
      {[&] { Orvan::TraceHit(s.creep, s.tower, 2, 3.5f, 0, 6.25f); }, "onUnitDamagedE",
       R"({"unit":"Creep#1","by":"Tower#1","shieldDamage":2.000,"hpDamage":3.500,"shield":0.000,"hp":6.250})"},
      {[&] { Orvan::TraceHit(s.creep, nullptr, 0, 1, 0, 5.25f); }, "onUnitDamagedE",
       R"({"unit":"Creep#1","by":null,"shieldDamage":0.000,"hpDamage":1.000,"shield":0.000,"hp":5.250})"},
      {[&] { Orvan::TraceEffect(s.creep, "stun", true, ",\"duration\":1.500"); }, "onEffectAppliedE",
       R"({"unit":"Creep#1","effect":"stun","duration":1.500})"},
      {[&] { Orvan::TraceEffect(s.creep, "stun", false); }, "onEffectEndedE", R"({"unit":"Creep#1","effect":"stun"})"},
      {[&] { Orvan::TraceTarget(s.tower, s.creep); }, "onTargetChangedE", R"({"unit":"Tower#1","target":"Creep#1"})"},
      // A creep that died is done with its number; released again it is another creep.
      {[&] { Orvan::OnUnitCreepDestroyed(s.creep); }, "onCreepDestroyedE", R"({"unit":"Creep#1"})"},
      {[&] { Orvan::TraceCreepReleased(s.creep, 2, 1); }, "onCreepReleasedE",
       R"({"unit":"Creep#2","template":"Creep","wave":2,"subWave":1})"},
      {[] { Orvan::OnUnitCreepDestroyed(nullptr); }, "onCreepDestroyedE", R"({"unit":null})"},
      {[&] { Orvan::OnAbilityReady(&s.ability); }, "onAbilityReadyE", R"({"item":"Nova","id":4})"},
      {[] { Orvan::OnPerkPurchased(nullptr); }, "onPerkPurchasedE", R"({"item":null})"},
      {[] { Orvan::OnEnergyFull(); }, "onEnergyFullE", "{}"},
  };
  for (const Case& c : cases) {
    c.raise();
    EXPECT_EQ(event, c.event);
    EXPECT_EQ(payload, c.payload) << c.event;
  }
}

TEST_F(HubTest, TouchHelpersFollowScriptedFingers) {
  backend.script().At(0).TouchDown({100, 200}, 3).Then(1).TouchMove({110, 210}, 3).Then(1).TouchUp({110, 210}, 3);
  backend.Frame();
  EXPECT_TRUE(Orvan::IsTouchStarting(3));
  EXPECT_FALSE(Orvan::IsTouchStarting(0));
  EXPECT_EQ(Orvan::GetTouchPosition(3), (Vec3{100, 200, 0}));
  backend.Frame();
  EXPECT_FALSE(Orvan::IsTouchStarting(3));
  EXPECT_FALSE(Orvan::IsTouchEnding(3));
  backend.Frame();
  EXPECT_TRUE(Orvan::IsTouchEnding(3));
  backend.Frame();
  EXPECT_EQ(Orvan::GetTouchPosition(3), (Vec3{0, -50, 0}));
  EXPECT_FALSE(Orvan::IsTouchEnding(3));
}

TEST_F(HubTest, DatabasesLoadOnceAndLookUpsTakeTheFirstMatch) {
  Resources::Provide("T/A", R"({"name": "A", "components": [{"type": "UnitTower"}]})");
  Resources::Provide("T/B", R"({"name": "B", "components": [{"type": "UnitTower"}]})");
  Resources::Provide("DB_Orvan/TowerDB", R"({"name": "TowerDB", "components": [{"type": "TowerDB", "towerList": ["T/A", "T/B"]}]})");
  Resources::Load<UnitTower>("T/A")->catalogID = 7;
  Resources::Load<UnitTower>("T/B")->catalogID = 7;
  Orvan::InitDB();
  ASSERT_EQ(Orvan::towerDBList.size(), 2u);
  EXPECT_EQ(Orvan::GetDBTower(7), Resources::Load<UnitTower>("T/A"));
  EXPECT_EQ(Orvan::GetDBTower(8), nullptr);
  auto copy = Orvan::GetTowerDBList();
  copy.clear();
  EXPECT_EQ(Orvan::towerDBList.size(), 2u);
  Resources::Provide("DB_Orvan/TowerDB", R"({"name": "TowerDB", "components": [{"type": "TowerDB"}]})");
  Orvan::InitDB();  // a second call keeps the lists
  EXPECT_EQ(Orvan::towerDBList.size(), 2u);
  // The lists point into templates: a reset forgets them with the templates.
  Engine::Reset();
  EXPECT_FALSE(Orvan::init);
  EXPECT_TRUE(Orvan::towerDBList.empty());
}

class UnitInRangeTest : public orvtest::UnitTest {};

TEST_F(UnitInRangeTest, RangeIsMeasuredToTheUnitsPositionsWithTheBoundsAsTheyAre) {
  const LayerSet creeps = LayerSet::Of(Orvan::GetLayerCreep());
  Unit* atRange = Creep({5, 0, 0});
  Unit* atMin = Creep({0, 0, 2});
  Unit* atCentre = Creep({0, 0, 0});
  // Never found: a unit whose collider reaches into range while its position lies outside, a
  // destroyed unit whose collider is still there, and a unit on a layer outside the mask.
  MakeUnit<Unit>({0, 0, -5.3f}, Orvan::GetLayerCreep(), {}, 0.5f);
  Creep({-3, 0, 0})->destroyed = true;
  Shooter({3, 0, 0});
  struct Case {
    float range, minRange;
    std::vector<Unit*> found;
  } cases[] = {
      {5, 0, {atRange, atMin, atCentre}},
      {5, 2, {atRange}},  // exactly the minimum range is too near
      {2, 0, {atMin, atCentre}},
      {4.99f, 0, {atMin, atCentre}},
      {2, 2, {}},
      {0, 0, {atCentre}},
  };
  std::vector<Unit*> out;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "range " << c.range << " min " << c.minRange);
    Orvan::GetUnitInRange({0, 0, 0}, c.range, c.minRange, creeps, out);
    std::vector<Unit*> want = c.found, got = out;
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
  }
}

}  // namespace

// Resources: checks, spending, gains with multipliers, generation and carrying between levels.
#include <gtest/gtest.h>

#include <limits>

#include "core/game_control.h"
#include "core/resource_manager.h"
#include "progression/perk_manager.h"
#include "tests/common/level.h"

using namespace orvan;

namespace {

// Builds a level with one GameControl and one ResourceManager and records the onResourceE
// payloads, so a test can check the reported change apart from the resulting totals.
class ResourceTest : public orvtest::LevelTest {
 protected:
  // A failed ASSERT in here returns from this helper only, not from the test that called it.
  void Start(const std::string& rmFields, std::vector<int> defaults = {5, 0}) {
    ProvideResources(defaults);
    // The extra fields are spliced in after the type, so the comma is added only when there are
    // some; a bare trailing comma would break the JSON.
    ASSERT_TRUE(Level({R"({"name":"GC","components":[{"type":"GameControl"}]})",
                       orvtest::Json(R"({"name":"RM","components":[{"type":"ResourceManager"$fields}]})",
                                     {{"fields", rmFields.empty() ? "" : "," + rmFields}})}));
    Frames(1);
    // Subscribed after the first frame, so whatever start-up raises is not in the list and tests
    // begin counting from zero.
    listening = Orvan::onResourceE.Subscribe([this](const RscValues& v) { events.push_back(v); });
  }
  std::vector<RscValues> events;
  // Declared after the list its callback appends to, so it is destroyed before that list.
  Subscription listening;
};

TEST_F(ResourceTest, SpendingNeverGoesBelowZeroAndReportsTheApplied) {
  Start("");
  EXPECT_EQ(ResourceManager::GetResourceValues(), (RscValues{5, 0}));
  // The result is -1 when every kind suffices, otherwise the index of a kind that falls short:
  // with {5, 0} in stock, {3, 2} gives 1 and {6, 0} gives 0.
  EXPECT_EQ(ResourceManager::HasSufficientResource({0, 0}), -1);
  EXPECT_EQ(ResourceManager::HasSufficientResource({3, 2}), 1);
  EXPECT_EQ(ResourceManager::HasSufficientResource({6, 0}), 0);
  LogCapture log;
  // A list of the wrong length gives -99, distinct from both -1 and an index, and logs the two
  // lengths.
  EXPECT_EQ(ResourceManager::HasSufficientResource({1}), -99);
  EXPECT_EQ(log.Count("error, resource number doesnt match!    2     1"), 1);
  RscValues cost{3, 2};
  ResourceManager::SpendResource(cost);
  EXPECT_EQ(ResourceManager::GetResourceValues(), (RscValues{2, 0}));
  ASSERT_EQ(events.size(), 1u);
  // The event carries the negated cost, not the clamped change: the second kind stays at 0 yet
  // reports -2.
  EXPECT_EQ(events[0], (RscValues{-3, -2}));
  EXPECT_EQ(cost, (RscValues{3, 2}));  // the caller's list is untouched
  ResourceManager::GainResource({1, 1, 1});  // wrong length: ignored silently
  EXPECT_EQ(events.size(), 1u);
  ResourceManager::SetResourceValue({-4, 7});
  EXPECT_EQ(ResourceManager::GetResourceValues(), (RscValues{0, 7}));
}

TEST_F(ResourceTest, GainWithoutPerkManagerIsUnscaled) {
  Start("");
  std::vector<float> mul{0.5f, 0};
  // Scaling is requested with a multiplier of 0.5, but without a perk manager the 10 is added as
  // it is: 5 + 10 = 15, not 20.
  ResourceManager::GainResource({10, 10}, &mul, true);
  EXPECT_EQ(ResourceManager::GetResourceValues(), (RscValues{15, 10}));
}

TEST_F(ResourceTest, ScaledGainsAreTruncatedAndMultipliersThatAreNotNumbersScaleNothing) {
  Start("");
  PerkManager* perks = SceneObject::Create("Perks").AddComponent<PerkManager>();
  PerkManager::instance = perks;
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // Perk and per-gain multipliers add up before scaling, 1 + 0.25 + 0.1 = 1.35, and each kind is
  // scaled by its own entry. The cap of 2000000000 keeps an infinite product within int range.
  struct Case {
    std::vector<float> perk, mul;
    RscValues gain, applied;
  } cases[] = {
      {{0.25f, 0}, {0.1f, 0}, {10, 10}, {13, 10}},  // 10 x 1.35 = 13.5, truncated
      {{0.19f, 0}, {}, {10, 10}, {11, 10}},         // 11.9 -> 11
      {{-0.35f, 0}, {}, {10, 3}, {6, 3}},           // 6.5 -> 6
      {{nan, 0}, {}, {10, 10}, {10, 10}},           // no number: unscaled
      {{inf, 0}, {}, {0, 10}, {0, 10}},             // infinitely many of nothing is nothing
      {{inf, 0}, {-inf, 0}, {7, 1}, {7, 1}},        // infinities that cancel
      {{inf, 0}, {}, {1, 0}, {2000000000, 0}},      // saturates
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gain[0] << " x " << c.perk[0]);
    perks->rscGain = c.perk;
    events.clear();
    // Starting from zero makes the total equal the applied gain. The single event expected below
    // also shows that setting values raises none.
    ResourceManager::SetResourceValue({0, 0});
    ResourceManager::GainResource(c.gain, c.mul.empty() ? nullptr : &c.mul, true);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], c.applied);
    EXPECT_EQ(ResourceManager::GetResourceValues(), c.applied);
  }
}

TEST_F(ResourceTest, GenerationCarriesRemaindersInGameTime) {
  Start(R"("enableRscGen": true, "rscGenRateList": [0.4, 0])");
  // 0.4 x 3.05 = 1.22, so one whole unit is paid and the fraction kept. Without that remainder the
  // next 2 s would yield only 0.8 and the total would stay at 6.
  GameSeconds(3.05f);
  EXPECT_EQ(ResourceManager::GetResourceValues(), (RscValues{6, 0}));
  GameSeconds(2.0f);  // 0.2 + 0.8 reaches 1 again at 5 s
  EXPECT_EQ(ResourceManager::GetResourceValues(), (RscValues{7, 0}));
}

TEST_F(ResourceTest, StartingValuesAndCarryingBetweenLevels) {
  Start(R"("startingValueList": [50])");
  EXPECT_EQ(ResourceManager::GetResourceValues(), (RscValues{50, 0}));  // kinds past the list keep defaults
  ResourceManager::GainResource({5, 3}, nullptr, false);
  // Winning stores the current amounts for the next level: 50 + 5 and 0 + 3.
  GameControl::GameOver(true);
  EXPECT_EQ(ResourceManager::lastLevelValueList, (std::vector<int>{55, 3}));

  // A carrying level starts with what the won level ended with, and restarts the same way twice.
  for (int restart = 0; restart < 3; ++restart) {
    ASSERT_TRUE(Level({R"({"name":"GC","components":[{"type":"GameControl"}]})",
                       R"({"name":"RM","components":[{"type":"ResourceManager","carryFromLastScene":true}]})"},
                      "Carry"));
    Frames(1);
    EXPECT_EQ(ResourceManager::GetResourceValues(), (RscValues{55, 3})) << "start " << restart;
    // Leaves 45 in the running level, so a later start reading 55 proves the carried amounts come
    // from the win and not from live values.
    ResourceManager::SpendResource({10, 0});
    GameControl::RestartScene();
    Frames(1);
  }
  // A lost level leaves the carried amounts alone.
  GameControl::GameOver(false);
  EXPECT_EQ(ResourceManager::lastLevelValueList, (std::vector<int>{55, 3}));

  // So does a level won without a resource manager of its own.
  ASSERT_TRUE(Level({R"({"name":"GC","components":[{"type":"GameControl"}]})"}, "NoResources"));
  Frames(1);
  GameControl::GameOver(true);
  // Confirms the win registered, so the unchanged list below is not just the result of an ignored
  // call.
  EXPECT_TRUE(GameControl::HasPlayerWon());
  EXPECT_EQ(ResourceManager::lastLevelValueList, (std::vector<int>{55, 3}));

  // A new run carries nothing.
  Engine::Reset();
  // These lists belong to the class and outlive a level load, so the engine reset has to empty
  // them or one run would leak into the next.
  EXPECT_TRUE(ResourceManager::lastLevelValueList.empty());
  EXPECT_TRUE(ResourceManager::initialValueList.empty());
}

}  // namespace

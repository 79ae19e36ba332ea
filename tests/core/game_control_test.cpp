// Level set-up order, life, outcome and time scale.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/game_control.h"
#include "core/level_setup.h"
#include "core/orvan.h"
#include "tests/common/level.h"
#include "units/unit_creep.h"

using namespace orvan;

namespace {

// Builds a one-object level from JSON, runs its first frame, then drives the controller through
// its static calls and compares the getters with the events the hub raised. Start comes first in
// each test, since it creates the controller and subscribes the recorders. It subscribes after the
// first frame, so the vectors hold only what the test itself causes, not events from set-up.
class GameControlTest : public orvtest::LevelTest {
 protected:
  // `fields` is a list of JSON members without a leading comma; the comma is added only when there
  // is something to add. The ASSERT leaves this helper alone, so a test body carries on after a
  // failed load.
  void Start(const std::string& fields = "") {
    ProvideResources({10});
    std::string gc = orvtest::Json(R"({"name":"GameControl","components":[{"type":"GameControl"$fields}]})",
                                   {{"fields", fields.empty() ? "" : "," + fields}});
    ASSERT_TRUE(Level({gc}));
    Frames(1);
    listening.push_back(Orvan::onLifeE.Subscribe([this](int v) { lifeEvents.push_back(v); }));
    listening.push_back(Orvan::onGameOverE.Subscribe([this](bool w) { overEvents.push_back(w); }));
    listening.push_back(Orvan::onFastForwardE.Subscribe([this](bool f) { ffEvents.push_back(f); }));
  }
  std::vector<int> lifeEvents;
  std::vector<bool> overEvents, ffEvents;
  std::vector<Subscription> listening;
};

// A global because the registered steps capture nothing and outlive a single fixture object.
std::vector<int> g_order;

TEST_F(GameControlTest, CreationRunsTheSetUpStepsInTheFixedOrder) {
  // The static makes registration happen once per process, so a repeated run of the test does not
  // add each step twice.
  static bool registered = [] {
    // Registered out of order on purpose: only the step decides when it runs.
    LevelSetup::Register(SetupStep::RangeIndicator, [] { g_order.push_back(10); });
    LevelSetup::Register(SetupStep::Paths, [] { g_order.push_back(3); });
    LevelSetup::Register(SetupStep::BuildManager, [] { g_order.push_back(7); });
    LevelSetup::Register(SetupStep::NodeGenerator, [] { g_order.push_back(1); });
    LevelSetup::Register(FirstFrameStep::PreBuildTowers, [] { g_order.push_back(100); });
    return true;
  }();
  (void)registered;
  // Drops whatever earlier levels in the same process have logged, so that only this start counts.
  g_order.clear();
  Start(R"("timeStep": 0.02)");
  // 100 comes last because it belongs to the first frame, which Start also runs.
  EXPECT_EQ(g_order, (std::vector<int>{1, 3, 7, 10, 100}));
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
  EXPECT_TRUE(GameControl::instance);
  EXPECT_TRUE(Orvan::init);
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(28, 28));
}

TEST_F(GameControlTest, LifeCapGainAndLoss) {
  Start(R"("capLife": true, "playerLifeCap": 20, "playerLife": 25)");
  EXPECT_EQ(GameControl::GetPlayerLife(), 20);  // capped on the first frame
  GameControl::instance->playerLife = 19;
  GameControl::GainLife(5);
  // 19 + 5 would be 24, so life stops at the cap of 20, yet the event below reports the full 5
  // asked for, not the 1 gained.
  EXPECT_EQ(GameControl::GetPlayerLife(), 20);
  EXPECT_EQ(lifeEvents, (std::vector<int>{5}));

  SceneObject c = SceneObject::Create("creep");
  auto* creep = c.AddComponent<UnitCreep>();
  creep->lifeCost = 3;
  GameControl::instance->playerLife = 2;
  GameControl::OnCreepReachDestination(creep);
  // 2 - 3 stops at zero, while the event still carries the whole cost of -3.
  EXPECT_EQ(GameControl::GetPlayerLife(), 0);
  EXPECT_EQ(lifeEvents.back(), -3);
  EXPECT_TRUE(GameControl::IsGameOver());
  EXPECT_FALSE(GameControl::HasPlayerWon());
  // A creep arriving after the end still costs life but the outcome stands.
  GameControl::OnCreepReachDestination(creep);
  GameControl::GameOver(true);
  EXPECT_EQ(overEvents, (std::vector<bool>{false}));
  // The three events are the gain of 5 and one loss for each of the two arrivals.
  EXPECT_EQ(lifeEvents.size(), 3u);
}

TEST_F(GameControlTest, NoCapMeansMinusOneAndNoClamp) {
  Start();
  EXPECT_EQ(GameControl::GetPlayerLifeCap(), -1);
  GameControl::GainLife(1000);
  // The default life of 10 plus 1000, with nothing clamped.
  EXPECT_EQ(GameControl::GetPlayerLife(), 1010);
}

TEST_F(GameControlTest, RegenerationAccumulatesFractionsInGameTime) {
  Start(R"("enableLifeGen": true, "lifeRegenRate": 0.35)");
  GameSeconds(3.05f);
  // The expected values fit whole-second gains: three of 0.35 make 1.05, of which 1 goes to life
  // (10 to 11) and 0.05 stays in the accumulator. Continuous gain over 3.05 seconds would leave
  // about 0.07.
  EXPECT_EQ(GameControl::GetPlayerLife(), 11);
  EXPECT_NEAR(GameControl::instance->lifeRegenTemp, 0.05f, 1e-4f);
  GameControl::PauseGame();
  // Counted in frames because game time stands still while paused, so waiting for game seconds
  // would not finish normally.
  Frames(600);
  EXPECT_EQ(GameControl::GetPlayerLife(), 11);  // paused: no regeneration
}

TEST_F(GameControlTest, AnEnormousRegenerationRateDoesNotStallTheGame) {
  Start(R"("enableLifeGen": true, "lifeRegenRate": 1e30)");
  GameSeconds(5.05f);  // several enormous gains: life stays the largest number, not garbage
  EXPECT_EQ(GameControl::GetPlayerLife(), INT32_MAX);
  float acc = 3.75f;
  // The whole part is returned and also taken out of the argument, which keeps only the fraction
  // for the next gain.
  EXPECT_EQ(TakeWholePart(acc), 3);
  EXPECT_FLOAT_EQ(acc, 0.75f);
  acc = 0.999f;
  EXPECT_EQ(TakeWholePart(acc), 0);
}

TEST_F(GameControlTest, PauseSwitchesFastForwardOffAndResumeGivesNormalSpeed) {
  Start(R"("ffSpeed": 3)");
  GameControl::FastForwardOn();
  EXPECT_FLOAT_EQ(Time::timeScale(), 3);
  GameControl::PauseGame();
  // The false shows that pausing ends fast forward itself, which is why resuming gives speed 1 and
  // not 3.
  EXPECT_EQ(ffEvents, (std::vector<bool>{true, false}));
  EXPECT_FLOAT_EQ(Time::timeScale(), 0);
  EXPECT_TRUE(GameControl::IsGamePaused());
  GameControl::ResumeGame();
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
  EXPECT_FALSE(GameControl::IsFastForwardOn());
}

TEST_F(GameControlTest, LoadingAnEmptySceneNameOnlyWarns) {
  Start();
  LogCapture log;
  GameControl::LoadNextScene();
  EXPECT_EQ(log.Count("Trying to load unspecificed scene"), 1);
  // The controller is still there, so the current level was not unloaded.
  EXPECT_TRUE(GameControl::instance);
}

TEST_F(GameControlTest, WithoutAControllerEveryAnswerIsNeutral) {
  Start(R"("nextScene": "Second")");
  // This scene has no GameControl, so loading it leaves the instance empty.
  Resources::ProvideScene("Second", R"({"objects":[{"name":"empty"}]})");
  GameControl::LoadNextScene();
  Frames(1);  // the change happens at the end of the frame... or at once between frames
  EXPECT_FALSE(GameControl::instance);
  EXPECT_EQ(SceneManager::ActiveSceneName(), "Second");

  // Without a controller every answer is neutral, and the state questions agree with the state.
  EXPECT_FALSE(GameControl::ResetTargetAfterShoot());
  EXPECT_FLOAT_EQ(GameControl::GetSellTowerRefundRatio(), 0);
  EXPECT_EQ(GameControl::GetGameState(), GameControl::_GameState::Play);
  // Playing follows from the neutral state Play; started is answered separately and stays false.
  EXPECT_TRUE(GameControl::IsGamePlaying());
  EXPECT_FALSE(GameControl::IsGamePaused());
  EXPECT_FALSE(GameControl::IsGameOver());
  EXPECT_FALSE(GameControl::IsGameStarted());
  EXPECT_FALSE(GameControl::HasPlayerWon());
  EXPECT_FALSE(GameControl::IsFastForwardOn());
  EXPECT_EQ(GameControl::GetLevelID(), 0);
  EXPECT_EQ(GameControl::GetPlayerLife(), 0);
  // The same -1 that a controller without a life cap gives.
  EXPECT_EQ(GameControl::GetPlayerLifeCap(), -1);
}

}  // namespace

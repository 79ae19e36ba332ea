// The spawn manager: release timing, the three spawn modes, skipping, automatic start, finite
// and endless limits, clearing (splits, looping paths, sub-waves without a creep) and winning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/orvan.h"
#include "platform/data_limits.h"
#include "tests/common/creep_fixture.h"
#include "waves/spawn_manager.h"

using namespace orvan;

namespace {

// Builds small levels from JSON, starts waves through `SpawnManager` and checks when creeps are
// released, when a wave counts as cleared and when the game is won. A test calls `SpawnLevel`
// first, since that loads the level, sets `sm` and subscribes the event log; then it calls
// `Spawn`, steps frames and removes creeps by hand. Events go into `log` as stamps with the game
// time, while the manager's counters are read directly. Wave numbers in events and log lines start
// at 1, but `currentWaveID` and `waveList` start at 0. A frame lasts 0.01 s of game time, which is
// where the small tolerances come from.
struct Stamp {
  std::string what;
  int value;
  float time;
};

class SpawnTest : public orvtest::CreepLevel {
 protected:
  // `fields` are the manager's own settings; `waves` the JSON of each wave in its waveList.
  bool SpawnLevel(const std::string& fields, const std::vector<std::string>& waves,
                  const std::string& pathFields = "") {
    // The waves refer to these creeps by resource path, so they are set up before the level is
    // loaded. "Still" never reaches the end of the path, which means the field empties only when a
    // test destroys creeps.
    Creep("Still", R"("moveSpeed":0)");
    Creep("Walker", R"("moveSpeed":10)");
    // `fields` is given without a leading comma, which is added here only when there is something
    // to add. `pathFields` and the `extra` of a sub-wave must bring their own.
    std::string mgr = orvtest::Json(R"({"name": "SpawnManager", "components": [
                                        {"type": "SpawnManager", "defaultPath": "#path"$fields, "waveList": [$waves]}]})",
                                    {{"fields", fields.empty() ? "" : "," + fields}, {"waves", orvtest::JoinJson(waves)}});
    // The path is 2 units long, so a "Walker" at speed 10 needs about 0.2 s for it. On failure
    // `sm` stays null, and that is why tests assert the result before going on.
    if (!PathLevel({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}}, pathFields, {mgr})) return false;
    sm = SpawnManager::instance.get();
    listening.push_back(Orvan::onNewWaveE.Subscribe([this](int w) { log.push_back({"new", w, Time::time()}); }));
    listening.push_back(Orvan::onWaveClearedE.Subscribe([this](int w) { log.push_back({"cleared", w, Time::time()}); }));
    listening.push_back(Orvan::onEnableSpawnE.Subscribe([this]() { log.push_back({"enable", 0, Time::time()}); }));
    // The duration is cut to whole seconds for the log; the tests use only the number of these
    // entries.
    listening.push_back(
        Orvan::onSpawnTimerE.Subscribe([this](float d) { log.push_back({"timer", static_cast<int>(d), Time::time()}); }));
    return sm != nullptr;
  }
  static std::string SubWave(const std::string& unit, int count, float interval = 1, float delay = 0,
                             const std::string& extra = "") {
    // An empty name becomes a JSON null, which makes a sub-wave with no creep assigned. Otherwise
    // the quotes are part of `ref`, so the template below inserts it bare.
    std::string ref = unit.empty() ? std::string("null") : orvtest::Json(R"("Creeps/$unit")", {{"unit", unit}});
    return orvtest::Json(R"({"unit":$ref,"count":$count,"interval":$interval,"delay":$delay$extra})",
                         {{"ref", ref}, {"count", count}, {"interval", interval}, {"delay", delay}, {"extra", extra}});
  }
  static std::string Wave(const std::vector<std::string>& subs, float duration = 10) {
    return orvtest::Json(R"({"duration":$duration,"subWaveList":[$subs]})",
                         {{"duration", duration}, {"subs", orvtest::JoinJson(subs)}});
  }
  std::vector<UnitCreep*> Alive() {
    std::vector<UnitCreep*> out;
    // A creep that is already marked destroyed can still be found as an object, so it is filtered
    // out.
    for (UnitCreep* c : FindObjectsOfType<UnitCreep>())
      if (!c->destroyed) out.push_back(c);
    return out;
  }
  void KillAll() {
    // Works on a list taken beforehand. Creeps that appear while it runs, such as the children of
    // a splitting creep, are left alive.
    for (UnitCreep* c : Alive()) c->Destroyed();
  }
  std::vector<float> Times(const std::string& what) const {
    std::vector<float> t;
    for (const Stamp& s : log)
      if (s.what == what) t.push_back(s.time);
    return t;
  }
  // Runs frames until `pred` holds (at most `seconds` of game time); returns the game time then.
  template <class F>
  float RunUntil(F pred, float seconds = 60) {
    // The condition is tested before a frame is run, so nothing advances if it already holds.
    // Running out of time returns normally too, so callers have to check the outcome themselves.
    // The condition runs once per frame, which lets tests record things inside it.
    float end = Time::time() + seconds;
    while (!pred() && Time::time() < end) Frames(1);
    return Time::time();
  }
  SpawnManager* sm = nullptr;
  std::vector<Stamp> log;
  std::vector<Subscription> listening;
};

TEST_F(SpawnTest, SubWaveReleasesAfterItsDelayAtItsInterval) {
  ASSERT_TRUE(SpawnLevel(R"("spawnMode":"WaveCleared","allowSkip":true)",
                         {Wave({SubWave("Still", 3, 2, 1)}), Wave({SubWave("Still", 1)})}));
  const float t0 = Time::time();
  SpawnManager::Spawn();
  EXPECT_TRUE(GameControl::IsGameStarted());
  // The event is raised within `Spawn`, before any frame.
  ASSERT_EQ(Times("new").size(), 1u);
  EXPECT_EQ(log[0].value, 1);
  std::vector<float> released;
  int seen = 0;
  RunUntil([&] {
    // With 2 s between creeps the count rises by one at a time, so each change marks one release:
    // at 1, 3 and 5 s.
    if (sm->totalSpawnCount != seen) {
      seen = sm->totalSpawnCount;
      released.push_back(Time::time() - t0);
    }
    return !Times("enable").empty();
  });
  ASSERT_EQ(released.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(released[i], 1.0f + 2.0f * i, 0.011f);
  EXPECT_TRUE(sm->waveList[0].spawned);
  EXPECT_FALSE(sm->spawning);
  // The next wave is offered half a second after the last release at 5 s, not in the same moment.
  EXPECT_NEAR(Times("enable")[0] - t0, 5.5f, 0.011f);
  // Nothing has been destroyed, so the manager's count and the wave's own count both still hold
  // all three creeps.
  EXPECT_EQ(sm->activeUnitCount, 3);
  EXPECT_EQ(sm->waveList[0].activeUnitCount, 3);
}

TEST_F(SpawnTest, ContinuousWavesFollowTheDurationButNeverOverlapARelease) {
  // Wave 2 releases at 0, 6 and 12 s after its start, which runs past its duration of 10.
  ASSERT_TRUE(SpawnLevel("", {Wave({SubWave("Still", 1)}, 10), Wave({SubWave("Still", 3, 6)}, 10),
                              Wave({SubWave("Still", 1)}, 10)}));
  const float t0 = Time::time();
  SpawnManager::Spawn();
  EXPECT_FLOAT_EQ(SpawnManager::GetTimeToNextSpawn(), 10);
  RunUntil([&] { return Times("new").size() == 2; });
  // Ten seconds plus the frame before the countdown starts.
  EXPECT_NEAR(Times("new")[1] - t0, 10.01f, 0.011f);
  // Wave 2 releases for 12 s, longer than its duration: wave 3 waits for its last creep.
  float lastRelease = 0;
  RunUntil([&] {
    // One creep from wave 1 and three from wave 2 make 4, so this catches the last release of wave
    // 2.
    if (sm->totalSpawnCount == 4 && lastRelease == 0) lastRelease = Time::time();
    return Times("new").size() == 3;
  });
  EXPECT_NEAR(lastRelease - Times("new")[1], 12.0f, 0.03f);
  EXPECT_GE(Times("new")[2], lastRelease);
  // The countdown ran out two seconds earlier, so wave 3 may start at most about two frames after
  // that release.
  EXPECT_LE(Times("new")[2] - lastRelease, 0.021f);
  Frames(2);
  EXPECT_EQ(sm->totalSpawnCount, 5);
  // A timer for every wave that has a further one after it.
  EXPECT_EQ(Times("timer").size(), 2u);
  // -1 means that no countdown is running, here because no further wave exists.
  EXPECT_FLOAT_EQ(SpawnManager::GetTimeToNextSpawn(), -1);
}

TEST_F(SpawnTest, SkippingAheadInContinuousMode) {
  ASSERT_TRUE(SpawnLevel(R"("allowSkip":true)", {Wave({SubWave("Still", 2, 3)}, 20),
                                                  Wave({SubWave("Still", 1)}, 15), Wave({SubWave("Still", 1)})}));
  const float t0 = Time::time();
  SpawnManager::Spawn();
  // A tenth of a second in: the second creep of wave 1 is not due until 3 s, so the release is
  // still going on.
  Frames(10);
  // Refused while wave 1 is still releasing: the countdown drops to 0 so the next wave
  // follows as soon as the release ends.
  SpawnManager::Spawn();
  EXPECT_EQ(sm->currentWaveID, 0);
  EXPECT_FLOAT_EQ(sm->spawnCD, 0);
  float t = RunUntil([&] { return sm->currentWaveID == 1; });
  // Left alone, wave 2 would have come at 20 s. With the countdown at 0 it comes at 3 s, when the
  // release ends.
  EXPECT_NEAR(t - t0, 3.0f, 0.05f);
  // Called early: starts at once and the countdown restarts from the called wave's duration.
  Frames(5);
  SpawnManager::Spawn();
  EXPECT_EQ(sm->currentWaveID, 2);
  // 10 is the duration of the wave just called; wave 2, which it cut short, had 15.
  EXPECT_FLOAT_EQ(sm->spawnCD, 10);
}

TEST_F(SpawnTest, WaveClearedModeStartsTheNextWaveWhenTheFieldIsEmpty) {
  ASSERT_TRUE(SpawnLevel(R"("spawnMode":"WaveCleared")",
                         {Wave({SubWave("Still", 2, 1)}), Wave({SubWave("Still", 1)})}));
  SpawnManager::Spawn();
  // Only the first creep is out; the second follows after 1 s. The field is therefore empty for a
  // while although the wave is unfinished.
  Frames(5);
  // The only creep dies before its wave has finished releasing: nothing starts.
  KillAll();
  EXPECT_EQ(sm->currentWaveID, 0);
  EXPECT_EQ(sm->activeUnitCount, 0);
  // An empty field is not enough to clear a wave: its release must be complete as well.
  RunUntil([&] { return sm->waveList[0].spawned; });
  EXPECT_EQ(sm->currentWaveID, 0);
  KillAll();
  // Same step: wave 0 cleared and wave 1 started.
  EXPECT_TRUE(sm->waveList[0].cleared);
  EXPECT_EQ(sm->currentWaveID, 1);
  EXPECT_EQ(Times("new").size(), 2u);
  // Skipping is off: a call does nothing.
  SpawnManager::Spawn();
  EXPECT_EQ(sm->currentWaveID, 1);
}

TEST_F(SpawnTest, RoundModeWaitsForThePlayerAfterEachClear) {
  ASSERT_TRUE(SpawnLevel(R"("spawnMode":"Round")", {Wave({SubWave("Still", 1)}), Wave({SubWave("Still", 1)})}));
  SpawnManager::Spawn();
  Frames(3);
  // The wave has released its creep but the creep is alive, so the call is refused, and there is
  // no countdown either. Only the clear below enables the next call.
  SpawnManager::Spawn();
  EXPECT_EQ(sm->currentWaveID, 0);
  EXPECT_FLOAT_EQ(SpawnManager::GetTimeToNextSpawn(), -1);
  KillAll();
  EXPECT_EQ(Times("enable").size(), 1u);
  EXPECT_EQ(sm->currentWaveID, 0);
  SpawnManager::Spawn();
  EXPECT_EQ(sm->currentWaveID, 1);
}

TEST_F(SpawnTest, FiniteListIsWonWhenTheLastWaveToClearIsCleared) {
  std::vector<std::string> waves;
  // One second per wave and nobody destroying creeps: the waves start by the clock alone, and all
  // five are open at the same time.
  for (int i = 0; i < 5; ++i) waves.push_back(Wave({SubWave("Still", 1)}, 1));
  ASSERT_TRUE(SpawnLevel("", waves));
  EXPECT_EQ(SpawnManager::GetTotalWaveCount(), 5);
  SpawnManager::Spawn();
  RunUntil([&] { return sm->currentWaveID == 4; });
  EXPECT_FLOAT_EQ(SpawnManager::GetTimeToNextSpawn(), -1);
  // The last wave has only just started, so its creep needs a moment to appear.
  Frames(2);
  std::vector<UnitCreep*> alive = Alive();
  ASSERT_EQ(alive.size(), 5u);
  // Clear in another order than started: the fifth clear wins, whichever wave it is.
  for (int i : {4, 0, 3, 1}) alive[i]->Destroyed();
  EXPECT_FALSE(GameControl::IsGameOver());
  EXPECT_FALSE(SpawnManager::IsAllWaveCleared());
  alive[2]->Destroyed();
  EXPECT_TRUE(SpawnManager::IsAllWaveCleared());
  EXPECT_TRUE(GameControl::IsGameOver());
  EXPECT_TRUE(GameControl::HasPlayerWon());
  EXPECT_EQ(Times("cleared").size(), 5u);
}

TEST_F(SpawnTest, OverridesAboveZeroReplaceTheTemplateValues) {
  Creep("Tough", R"("moveSpeed":0,"defaultHP":40,"defaultShield":5)");
  // The first sub-wave gives 0 and -1, which leave the template's 40 hit points, 5 shield and
  // speed 0 in place. The second gives values above 0, which replace them.
  ASSERT_TRUE(SpawnLevel(R"("spawnMode":"Round")",
                         {Wave({SubWave("Tough", 1, 1, 0, R"(,"overrideHP":0,"overrideShield":-1,"overrideMoveSpd":0)"),
                                SubWave("Tough", 1, 1, 0, R"(,"overrideHP":30,"overrideShield":2,"overrideMoveSpd":4)")})}));
  SpawnManager::Spawn();
  Frames(3);
  std::vector<UnitCreep*> c = Alive();
  ASSERT_EQ(c.size(), 2u);
  // The search promises no order, so the creeps are sorted by full hit points, 40 before 30. This
  // relies on the override reaching `defaultHP` as well as `HP`.
  std::sort(c.begin(), c.end(), [](UnitCreep* a, UnitCreep* b) { return a->defaultHP > b->defaultHP; });
  EXPECT_FLOAT_EQ(c[0]->defaultHP, 40);
  EXPECT_FLOAT_EQ(c[0]->HP, 40);
  EXPECT_FLOAT_EQ(c[0]->defaultShield, 5);
  EXPECT_FLOAT_EQ(c[0]->moveSpeed, 0);
  EXPECT_FLOAT_EQ(c[1]->HP, 30);
  EXPECT_FLOAT_EQ(c[1]->shield, 2);
  EXPECT_FLOAT_EQ(c[1]->moveSpeed, 4);
  EXPECT_NE(c[0]->instanceID, c[1]->instanceID);
}

TEST_F(SpawnTest, SplittingCreepKeepsItsWaveOpenUntilTheChildrenAreGone) {
  Creep("Small", R"("moveSpeed":0)");
  Creep("Big", R"("moveSpeed":0,"spawnUponDestroyed":"Creeps/Small","spawnUponDestroyedCount":2)");
  ASSERT_TRUE(SpawnLevel(R"("spawnMode":"Round")", {Wave({SubWave("Big", 1)}), Wave({SubWave("Big", 1)})}));
  SpawnManager::Spawn();
  Frames(3);
  ASSERT_EQ(Alive().size(), 1u);
  // The children must be counted before the wave is tested for emptiness: 1 - 1 + 2 = 2. In the
  // other order the wave would count as cleared for an instant.
  Alive()[0]->Destroyed();
  EXPECT_FALSE(sm->waveList[0].cleared);
  EXPECT_EQ(sm->waveList[0].activeUnitCount, 2);
  EXPECT_EQ(sm->activeUnitCount, 2);
  std::vector<UnitCreep*> kids = Alive();
  ASSERT_EQ(kids.size(), 2u);
  // Children count as spawned too: the big creep plus its two.
  EXPECT_EQ(sm->totalSpawnCount, 3);
  kids[0]->Destroyed();
  EXPECT_FALSE(sm->waveList[0].cleared);
  kids[1]->Destroyed();
  EXPECT_TRUE(sm->waveList[0].cleared);
  EXPECT_EQ(sm->activeUnitCount, 0);
}

TEST_F(SpawnTest, LoopingWaveIsClearedOnlyWhenItsLastCreepIsKilled) {
  ASSERT_TRUE(SpawnLevel(R"("spawnMode":"Round")", {Wave({SubWave("Walker", 2, 0.5f)}), Wave({SubWave("Walker", 1)})},
                         R"(,"loop":true)"));
  int arrivals = 0;
  Subscription counting = Orvan::onCreepDestinationE.Subscribe([&](UnitCreep*) { ++arrivals; });
  SpawnManager::Spawn();
  // Several laps each: the creeps are reported at the end every time but stay in play.
  RunUntil([&] {
    // Checked every frame, because taking a looping creep off the counts on each arrival would
    // push them below 0 after a few laps.
    EXPECT_GE(sm->activeUnitCount, 0);
    EXPECT_GE(sm->waveList[0].activeUnitCount, 0);
    return arrivals >= 8;
  });
  EXPECT_FALSE(sm->waveList[0].cleared);
  EXPECT_EQ(sm->waveList[0].activeUnitCount, 2);
  // Every arrival costs one of 20 lives. Stopping at about eight keeps the player alive, so the
  // game does not end before the creeps are destroyed.
  EXPECT_EQ(GameControl::GetPlayerLife(), 20 - arrivals);
  std::vector<UnitCreep*> c = Alive();
  ASSERT_EQ(c.size(), 2u);
  c[0]->Destroyed();
  EXPECT_FALSE(sm->waveList[0].cleared);
  c[1]->Destroyed();
  EXPECT_TRUE(sm->waveList[0].cleared);
  EXPECT_EQ(sm->waveList[0].activeUnitCount, 0);
  EXPECT_EQ(sm->activeUnitCount, 0);
  EXPECT_EQ(Times("cleared").size(), 1u);
}

TEST_F(SpawnTest, SubWaveWithoutACreepCountsAsReleased) {
  plat::LogCapture cap;
  ASSERT_TRUE(SpawnLevel(R"("spawnMode":"WaveCleared")",
                         {Wave({SubWave("", 3)}), Wave({SubWave("Still", 1), SubWave("", 2)}),
                          Wave({SubWave("Still", 1)})}));
  SpawnManager::Spawn();
  // Wave 1 has nothing to release: it is done and cleared at once, and wave 2 follows.
  EXPECT_TRUE(sm->waveList[0].spawned);
  EXPECT_TRUE(sm->waveList[0].cleared);
  EXPECT_EQ(sm->currentWaveID, 1);
  // One warning for the sub-wave in wave 1 and one for that in wave 2, whatever their counts of 3
  // and 2.
  EXPECT_EQ(cap.Count("No creep prefab has been assigned to sub-wave"), 2);
  Frames(3);
  // The sub-wave without a creep does not hold up the release, but the wave stays uncleared while
  // the creep of the other one lives.
  EXPECT_TRUE(sm->waveList[1].spawned);
  EXPECT_FALSE(sm->waveList[1].cleared);
  KillAll();
  EXPECT_TRUE(sm->waveList[1].cleared);
  EXPECT_EQ(sm->currentWaveID, 2);
  // Wave 3 has started but its creep is not out yet; without these frames `KillAll` would find
  // nothing to destroy.
  Frames(3);
  KillAll();
  EXPECT_TRUE(GameControl::HasPlayerWon());
  EXPECT_EQ(cap.Count("No creep prefab has been assigned to sub-wave"), 2);  // once per such sub-wave
}

TEST_F(SpawnTest, AutomaticStartCountsDown) {
  ASSERT_TRUE(SpawnLevel(R"("autoStart":true,"autoStartDelay":1.5)", {Wave({SubWave("Still", 1)})}));
  EXPECT_TRUE(SpawnManager::AutoStart());
  // 50 frames are half a second, which leaves 1.0 of the 1.5 s. Until the first wave starts the
  // current wave is -1.
  Frames(50);
  EXPECT_EQ(sm->currentWaveID, -1);
  EXPECT_NEAR(SpawnManager::GetAutoStartDelay(), 1.0f, 0.02f);
  float t = RunUntil([&] { return sm->currentWaveID == 0; });
  // Compared with the game time itself and not with a difference, as the clock starts at about 0
  // with the level.
  EXPECT_NEAR(t, 1.5f, 0.03f);
}

TEST_F(SpawnTest, EndlessWavesAreGeneratedAndForgottenWhenCleared) {
  // Generated creeps keep the template's speed 0 (a speed of 0 does not override), so they stay.
  ASSERT_TRUE(SpawnLevel(R"("spawnMode":"Round","spawnLimit":"Infinite","waveGenerator":{
                             "subWaveCount":{"startValue":1,"incMultiplier":0,"devMultiplier":0,"maxValue":1},
                             "unitCount":{"startValue":2,"incMultiplier":0,"devMultiplier":0},
                             "unitSettingList":[{"unit":"Creeps/Still","speed":{"startValue":0,"incMultiplier":0,"minValue":0}}]})",
                         {}));
  EXPECT_EQ(SpawnManager::GetTotalWaveCount(), -1);
  for (int wave = 0; wave < 3; ++wave) {
    SpawnManager::Spawn();
    EXPECT_EQ(sm->currentWaveID, wave);
    // An endless list holds only waves in play. The index stays 0 while `waveID` goes up, so the
    // two must not be confused.
    ASSERT_EQ(sm->waveList.size(), 1u);
    EXPECT_EQ(sm->waveList[0].waveID, wave);
    RunUntil([&] { return sm->waveList[0].spawned; });
    ASSERT_EQ(Alive().size(), 2u);
    KillAll();
    EXPECT_TRUE(sm->waveList.empty());
    // With no last wave, an empty list must not be taken for a finished one, or the first clear
    // would win the game.
    EXPECT_FALSE(SpawnManager::IsAllWaveCleared());
  }
  EXPECT_EQ(sm->waveClearedCount, 3);
  EXPECT_FALSE(GameControl::IsGameOver());
}

TEST_F(SpawnTest, AnEndlessWaveIsAnnouncedBeforeItIsGenerated) {
  ASSERT_TRUE(SpawnLevel(R"("spawnMode":"Round","spawnLimit":"Infinite","waveGenerator":{
                             "unitSettingList":[{"unit":"Creeps/Still"}]})",
                         {}));
  // The log line and the event come first; every draw of the generator follows them.
  plat::LogCapture cap;
  uint64_t drawsAtEvent = 0;
  // The address of the local variable serves as the key for removing the handler. The handler
  // writes to that variable, so it has to be removed before the test returns.
  Orvan::onNewWaveE.Add(&drawsAtEvent, [&](int) {
    drawsAtEvent = plat::Random::DrawCount();
    plat::Log::Message("heard the new wave");
  });
  const uint64_t before = plat::Random::DrawCount();
  SpawnManager::Spawn();
  // An equal count means that nothing was drawn between the request and the event. The next check
  // makes sure that the generator did draw afterwards.
  EXPECT_EQ(drawsAtEvent, before);
  EXPECT_GT(plat::Random::DrawCount(), before);
  ASSERT_EQ(sm->waveList.size(), 1u);

  // A wave that cannot be made: the generator's warning follows the event, and the wave is
  // not announced again on the next request.
  RunUntil([&] { return sm->waveList[0].spawned; });
  KillAll();
  ASSERT_TRUE(sm->waveList.empty());
  Destroy(path->gameObject());
  // The fixture's pointer is cleared because the object behind it is gone after the destroy.
  path = nullptr;
  Frames(1);
  // From here the log holds only the two requests below, so the order of its first lines can be
  // checked exactly.
  cap.Clear();
  SpawnManager::Spawn();
  SpawnManager::Spawn();
  std::vector<std::string> lines;
  for (const plat::LogLine& l : cap.Lines()) lines.push_back(l.text);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "spawning wave2");
  EXPECT_EQ(lines[1], "heard the new wave");
  EXPECT_EQ(lines[2], "no path at all");
  EXPECT_EQ(cap.Count("heard the new wave"), 1);
  // One event for the first wave and one for the wave that could not be made; the repeated request
  // added none.
  EXPECT_EQ(Times("new").size(), 2u);
  Orvan::onNewWaveE.Remove(&drawsAtEvent);
}

TEST_F(SpawnTest, CallingTheNextEndlessWaveFromTheClearedEventKeepsTheReward) {
  // A listener that calls the next wave the moment one clears makes the endless list grow while
  // the cleared wave is still being paid out.
  ASSERT_TRUE(SpawnLevel(R"("spawnMode":"WaveCleared","allowSkip":true,"spawnLimit":"Infinite","waveGenerator":{
                             "subWaveCount":{"startValue":1,"incMultiplier":0,"devMultiplier":0,"maxValue":1},
                             "unitCount":{"startValue":1,"incMultiplier":0,"devMultiplier":0},
                             "rscSettingList":[{"startValue":7,"incMultiplier":0,"devMultiplier":0}],
                             "unitSettingList":[{"unit":"Creeps/Still","speed":{"startValue":0,"incMultiplier":0,"minValue":0}}]})",
                         {}));
  // Runs inside the clearing of the old wave. Skipping is allowed in this level, so the call goes
  // through, and the mode would start the next wave by itself as well.
  Subscription next = Orvan::onWaveClearedE.Subscribe([](int) { SpawnManager::Spawn(); });
  SpawnManager::Spawn();
  RunUntil([&] { return !sm->waveList.empty() && sm->waveList[0].spawned; });
  ASSERT_EQ(Alive().size(), 1u);
  // Copied by value, since the wave's entry is removed from the list when it is cleared.
  const RscValues reward = sm->waveList[0].rscGainList;
  ASSERT_FALSE(reward.empty());
  EXPECT_GT(reward[0], 0);
  const RscValues before = ResourceManager::GetResourceValues();
  KillAll();
  EXPECT_EQ(sm->waveClearedCount, 1);
  // Only one wave has started, although both the listener and the mode ask for the next.
  EXPECT_EQ(sm->currentWaveID, 1);
  ASSERT_EQ(sm->waveList.size(), 1u);
  EXPECT_EQ(sm->waveList[0].waveID, 1);
  // The reward must be that of the cleared wave, paid once, even though the list changed during
  // the event.
  EXPECT_EQ(ResourceManager::GetResourceValues()[0], before[0] + reward[0]);
}

TEST_F(SpawnTest, SubWaveGoesOnWhenItsPathIsRemoved) {
  ASSERT_TRUE(SpawnLevel(R"("spawnMode":"Round")", {Wave({SubWave("Still", 3, 1)})}));
  SpawnManager::Spawn();
  // Stops after the first creep, with two more due at intervals of 1 s.
  RunUntil([&] { return sm->totalSpawnCount == 1; }, 1);
  ASSERT_EQ(sm->totalSpawnCount, 1);
  Destroy(path->gameObject());
  path = nullptr;
  plat::LogCapture cap;
  RunUntil([&] { return sm->waveList[0].spawned; }, 5);
  EXPECT_EQ(sm->totalSpawnCount, 3);
  // The capture began after the first release, so these are the two creeps that started once the
  // path was gone. They are still released and counted.
  EXPECT_EQ(cap.Count("Creep started without a path"), 2);
}

TEST_F(SpawnTest, AFullFieldHoldsTheNextCreepBackUntilThereIsRoom) {
  using plat::limits::kMostCreepsAlive;
  // Sub-waves releasing a creep every frame: a thousand more creeps than the field holds
  // within a hundred frames.
  const int subWaves = kMostCreepsAlive / 100 + 10;
  std::vector<std::string> subs(subWaves, SubWave("Still", 100, 0));
  ASSERT_TRUE(SpawnLevel(R"("spawnMode":"WaveCleared")", {Wave(subs)}));
  SpawnManager::Spawn();
  RunUntil([&] { return SpawnManager::GetActiveUnitCount() >= kMostCreepsAlive; }, 10);
  // Creeps are still waiting, so a limit that leaked would show as a higher count within these
  // frames.
  Frames(30);
  EXPECT_EQ(SpawnManager::GetActiveUnitCount(), kMostCreepsAlive);
  // The objects are counted as well, so the manager's number is known to match what is really on
  // the field.
  EXPECT_EQ(Alive().size(), static_cast<size_t>(kMostCreepsAlive));
  // Room again: the held creeps come.
  std::vector<UnitCreep*> alive = Alive();
  // The freed 500 places are filled again from the 1000 waiting, which leaves 500.
  for (size_t i = 0; i < 500; ++i) alive[i]->Destroyed();
  Frames(30);
  EXPECT_EQ(SpawnManager::GetActiveUnitCount(), kMostCreepsAlive);
  KillAll();
  // The field is emptied while creeps are still held back, so the wave stays open and the last 500
  // come out.
  RunUntil([&] { return SpawnManager::GetActiveUnitCount() == 500; }, 10);
  EXPECT_EQ(SpawnManager::GetActiveUnitCount(), 500);  // a thousand more than the field holds, in all
}

}  // namespace

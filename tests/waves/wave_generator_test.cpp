// The procedural wave generator: the variables, sub-wave and creep counts, candidate creeps and
// their fallback, path choice, timing and reward, and its use of the one random generator.
#include <gtest/gtest.h>

#include <climits>

#include <map>
#include <numeric>
#include <set>
#include <string>

#include "paths/path_td.h"
#include "platform/data_limits.h"
#include "tests/common/level.h"
#include "waves/wave_generator.h"

using namespace orvan;

namespace {

ProceduralVariable Fixed(float start, float inc = 0, float min = 1, float max = 50) {
  ProceduralVariable v;
  v.startValue = start;
  v.incMultiplier = inc;
  v.devMultiplier = 0;
  v.minValue = min;
  v.maxValue = max;
  return v;
}

class WaveGeneratorTest : public orvtest::LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    // Two straight paths, 10 and 20 units long, and two creep objects to use as templates.
    ASSERT_TRUE(Level({R"({"name":"a0","id":"a0","position":[0,0,0]})", R"({"name":"a1","id":"a1","position":[10,0,0]})",
                       R"({"name":"b0","id":"b0","position":[0,0,5]})", R"({"name":"b1","id":"b1","position":[20,0,5]})",
                       R"({"name":"PathA","components":[{"type":"PathTD","createPathLine":false,"wpList":["#a0","#a1"]}]})",
                       R"({"name":"PathB","components":[{"type":"PathTD","createPathLine":false,"wpList":["#b0","#b1"]}]})",
                       R"({"name":"Runner"})", R"({"name":"Tank"})"}));
    for (PathTD* p : FindObjectsOfType<PathTD>()) {
      p->Init();
      (p->gameObject().name() == "PathA" ? pathA : pathB) = p;
    }
    gen.pathList = {pathA};
    gen.unitSettingList.resize(1);
    gen.unitSettingList[0].unit = FindObject("Runner");
  }
  // By value, so that a loop over its sub-waves keeps the wave alive.
  Wave Gen(int waveID) {
    std::optional<Wave> w = gen.Generate(waveID);
    EXPECT_TRUE(w);
    return w ? *w : Wave();
  }
  PathTD* pathA = nullptr;
  PathTD* pathB = nullptr;
  WaveGenerator gen;
};

TEST(ProceduralVariableTest, GrowsScattersAndClamps) {
  struct Case {
    ProceduralVariable v;
    int wave;
    float expected;
  } cases[] = {
      {Fixed(5, 1), 3, 8},            // 5 + 3
      {Fixed(5, 1, 1, 6), 3, 6},      // capped
      {Fixed(-10, 1), 3, 1},          // raised to the minimum
      {Fixed(0, 0, 10, 5), 0, 10},    // minimum above maximum: a low value yields the minimum
      {Fixed(100, 0, 10, 5), 0, 5},   // ... and a high one the maximum
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(c.v.GetValueAtWave(c.wave), c.expected);

  // The scatter is relative and drawn at every call.
  ProceduralVariable v = Fixed(10);
  v.devMultiplier = 0.2f;
  uint64_t before = plat::Random::DrawCount();
  std::set<float> seen;
  for (int i = 0; i < 200; ++i) {
    float x = v.GetValueAtWave(0);
    EXPECT_GE(x, 8.0f);
    EXPECT_LE(x, 12.0f);
    seen.insert(x);
  }
  EXPECT_EQ(plat::Random::DrawCount() - before, 200u);
  EXPECT_GT(seen.size(), 100u);
}

TEST_F(WaveGeneratorTest, FewerCreepsThanSubWavesGiveOneCreepEach) {
  gen.subWaveCount = Fixed(4);
  gen.unitCount = Fixed(3);
  std::optional<Wave> w = gen.Generate(0);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->waveID, 0);
  ASSERT_EQ(w->subWaveList.size(), 3u);
  for (const SubWave& s : w->subWaveList) EXPECT_EQ(s.count, 1);
}

TEST_F(WaveGeneratorTest, CountsAddUpAndEverySubWaveHasACreep) {
  gen.pathList = {pathA, pathB};
  gen.subWaveCount = ProceduralVariable(1, 6);
  gen.subWaveCount.incMultiplier = 0.5f;
  gen.unitCount = ProceduralVariable(3, 60);
  gen.unitCount.incMultiplier = 2;
  // Intervals that would often fall below a quarter second.
  gen.unitSettingList[0].interval = Fixed(0.1f, 0.05f, 0, 6);
  gen.unitSettingList[0].interval.devMultiplier = 0.5f;
  for (int wave = 0; wave < 40; ++wave) {
    for (int rep = 0; rep < 5; ++rep) {
      std::optional<Wave> w = gen.Generate(wave);
      ASSERT_TRUE(w);
      int total = 0;
      for (const SubWave& s : w->subWaveList) {
        EXPECT_GE(s.count, 1);
        EXPECT_GE(s.interval, 0.25f);
        EXPECT_TRUE(s.path.get() == pathA || s.path.get() == pathB);
        EXPECT_EQ(s.unit, FindObject("Runner"));
        total += s.count;
      }
      EXPECT_GE(total, static_cast<int>(w->subWaveList.size()));
      EXPECT_LE(total, 60);
    }
  }
  // Exact sum: with fixed variables the unit count is known.
  gen.subWaveCount = Fixed(3);
  gen.unitCount = Fixed(17);
  for (int rep = 0; rep < 50; ++rep) {
    std::optional<Wave> w = gen.Generate(rep);
    ASSERT_EQ(w->subWaveList.size(), 3u);
    int total = 0;
    for (const SubWave& s : w->subWaveList) total += s.count;
    EXPECT_EQ(total, 17);
  }
}

TEST_F(WaveGeneratorTest, CountsBeyondAWaveAreCutToTheMostCreepsInAWave) {
  using plat::limits::kMostCreepsInAWave;
  // Values no int holds (once undefined), and counts that once took minutes to share out.
  for (float huge : {3e9f, 3e30f, 3.4e38f}) {
    for (bool similar : {false, true}) {
      gen.similarSubWave = similar;
      gen.subWaveCount = Fixed(huge, 0, 1, huge);
      gen.unitCount = Fixed(huge, 0, 1, huge);
      gen.rscSettingList = {Fixed(huge, 0, 1, huge), Fixed(-huge, 0, -huge, 0)};
      Wave w = Gen(0);
      EXPECT_EQ(w.subWaveList.size(), static_cast<size_t>(kMostCreepsInAWave)) << huge;
      long total = 0;
      for (const SubWave& sw : w.subWaveList) total += sw.count;
      EXPECT_EQ(total, kMostCreepsInAWave) << huge;
      EXPECT_EQ(w.rscGainList, (std::vector<int>{INT_MAX, INT_MIN})) << huge;
    }
  }
}

TEST_F(WaveGeneratorTest, SimilarSubWavesAreCopiesWithAnEqualShare) {
  gen.similarSubWave = true;
  gen.pathList = {pathA, pathB};
  gen.subWaveCount = Fixed(3);
  gen.unitCount = Fixed(10);
  std::optional<Wave> w = gen.Generate(2);
  ASSERT_TRUE(w);
  ASSERT_EQ(w->subWaveList.size(), 3u);
  for (const SubWave& s : w->subWaveList) {
    EXPECT_EQ(s.count, 3);
    EXPECT_FLOAT_EQ(s.delay, 0);
    EXPECT_FLOAT_EQ(s.overrideHP, w->subWaveList[0].overrideHP);
    EXPECT_FLOAT_EQ(s.interval, w->subWaveList[0].interval);
  }
}

TEST_F(WaveGeneratorTest, LaterSubWavesStartOneToThreeSecondsPerIndexLater) {
  gen.subWaveCount = Fixed(4);
  gen.unitCount = Fixed(20);
  std::optional<Wave> w = gen.Generate(0);
  ASSERT_EQ(w->subWaveList.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_GE(w->subWaveList[i].delay, 1.0f * static_cast<float>(i));
    EXPECT_LE(w->subWaveList[i].delay, 3.0f * static_cast<float>(i));
  }
}

TEST_F(WaveGeneratorTest, CandidatesFollowTheirFirstWaveWithTheEarliestAsFallback) {
  gen.unitSettingList.resize(2);
  gen.unitSettingList[0].unit = FindObject("Tank");
  gen.unitSettingList[0].minWave = 5;
  gen.unitSettingList[1].unit = FindObject("Runner");
  gen.unitSettingList[1].minWave = 3;
  gen.subWaveCount = Fixed(4);
  gen.unitCount = Fixed(8);
  std::map<int, std::set<std::string>> used;  // 1-based wave number -> creep names
  for (int waveID = 0; waveID < 7; ++waveID)
    for (int rep = 0; rep < 10; ++rep)
      for (const SubWave& s : Gen(waveID).subWaveList) used[waveID + 1].insert(std::string(s.unit.name()));
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(used[n], (std::set<std::string>{"Runner"})) << "wave " << n;
  for (int n = 5; n <= 7; ++n) EXPECT_EQ(used[n], (std::set<std::string>{"Runner", "Tank"})) << "wave " << n;

  // Disabled settings are never candidates, unless none is enabled: then the first entry.
  gen.unitSettingList[0].minWave = 0;
  gen.unitSettingList[0].enabled = false;
  for (const SubWave& s : Gen(0).subWaveList) EXPECT_EQ(s.unit.name(), "Runner");
  gen.unitSettingList[1].enabled = false;
  for (const SubWave& s : Gen(0).subWaveList) EXPECT_EQ(s.unit.name(), "Tank");
}

TEST_F(WaveGeneratorTest, PathChoice) {
  gen.subWaveCount = Fixed(4);
  gen.unitCount = Fixed(8);
  for (bool all : {true, false}) {
    gen.utiliseAllPath = all;
    for (const SubWave& s : Gen(0).subWaveList) EXPECT_EQ(s.path.get(), pathA);
  }
  // Two paths, two sub-waves, spreading on: both paths are always used.
  gen.pathList = {pathA, pathB};
  gen.utiliseAllPath = true;
  gen.subWaveCount = Fixed(2);
  for (int rep = 0; rep < 50; ++rep) {
    std::optional<Wave> w = gen.Generate(0);
    EXPECT_NE(w->subWaveList[0].path.get(), w->subWaveList[1].path.get());
  }
  // Spreading off: sometimes both on the same path.
  gen.utiliseAllPath = false;
  int same = 0;
  for (int rep = 0; rep < 100; ++rep) {
    std::optional<Wave> w = gen.Generate(0);
    same += w->subWaveList[0].path.get() == w->subWaveList[1].path.get();
  }
  EXPECT_GT(same, 20);
}

TEST_F(WaveGeneratorTest, DurationAddsSpacingAndPartOfTheSlowestWalk) {
  gen.subWaveCount = Fixed(1);
  gen.unitCount = Fixed(4);
  gen.waveSpacingTimeMin = gen.waveSpacingTimeMax = 5;
  gen.unitSettingList[0].interval = Fixed(2);
  gen.unitSettingList[0].speed = Fixed(2);
  // Release 3 x 2 s, spacing 5, walk 10 units at speed 2 = 5 s of which 50 to 80 %.
  for (int rep = 0; rep < 20; ++rep) {
    std::optional<Wave> w = gen.Generate(0);
    ASSERT_EQ(w->subWaveList[0].count, 4);
    EXPECT_GE(w->duration, 6 + 5 + 2.5f - 1e-4f);
    EXPECT_LE(w->duration, 6 + 5 + 4.0f + 1e-4f);
  }
}

TEST_F(WaveGeneratorTest, RewardListMatchesTheResourceKinds) {
  gen.rscSettingList = {Fixed(10, 5), Fixed(1), Fixed(3), Fixed(4)};
  gen.Init(2);
  ASSERT_EQ(gen.rscSettingList.size(), 2u);
  std::optional<Wave> w = gen.Generate(1);
  EXPECT_EQ(w->rscGainList, (RscValues{20, 1}));
  EXPECT_EQ(w->lifeGain, 0);
  gen.Init(3);
  ASSERT_EQ(gen.rscSettingList.size(), 3u);
  // The padding variable (start 0, max 0, min 1) yields its minimum.
  EXPECT_EQ(gen.Generate(0)->rscGainList, (RscValues{15, 1, 1}));
}

TEST_F(WaveGeneratorTest, NoPathNoWave) {
  plat::LogCapture cap;
  Destroy(pathA->gameObject());
  Frames(1);
  EXPECT_FALSE(gen.Generate(0));
  EXPECT_EQ(cap.Count("no path at all"), 1);
  gen.Init(0);
  EXPECT_TRUE(gen.pathList.empty());
  gen.pathList = {pathB};
  gen.unitSettingList.clear();
  EXPECT_FALSE(gen.Generate(0));
}

TEST_F(WaveGeneratorTest, DrawsFromTheOneGeneratorInAFixedOrder) {
  gen.similarSubWave = true;
  gen.pathList = {pathA, pathB};
  gen.subWaveCount = Fixed(3);
  gen.unitCount = Fixed(9);
  gen.rscSettingList = {Fixed(1), Fixed(2)};
  // sub-wave and unit counts, one generated sub-wave (pick, four variables, delay), first
  // path, one chance per sub-wave, spacing, walk share, two rewards. Copies draw nothing.
  uint64_t before = plat::Random::DrawCount();
  std::optional<Wave> a = gen.Generate(4);
  EXPECT_EQ(plat::Random::DrawCount() - before, 2u + 6u + 1u + 3u + 2u + 2u);
}

// Every quantity of a wave is the draw the Part's order puts at its place: the wave is rebuilt
// here from the recorded draws alone.
TEST_F(WaveGeneratorTest, EachDrawLandsWhereTheOrderOfGenerationPutsIt) {
  gen.pathList = {pathA, pathB};
  gen.subWaveCount = Fixed(3);
  gen.unitCount = Fixed(9);
  gen.waveSpacingTimeMin = 4;
  gen.waveSpacingTimeMax = 6;
  ProceduralUnitSetting& u = gen.unitSettingList[0];
  u.HP = Fixed(100, 0, 1, 500);
  u.HP.devMultiplier = 0.3f;
  u.shield = Fixed(10);
  u.shield.devMultiplier = 0.2f;
  u.speed = Fixed(3);
  u.speed.devMultiplier = 0.1f;
  u.interval = Fixed(2);
  u.interval.devMultiplier = 0.25f;
  gen.rscSettingList = {Fixed(10), Fixed(20)};
  gen.rscSettingList[0].devMultiplier = 0.5f;
  gen.rscSettingList[1].devMultiplier = 0.25f;

  for (uint64_t seed : {3u, 77u, 1234u}) {
    SCOPED_TRACE(seed);
    plat::Random::Seed(seed);
    std::vector<std::pair<plat::Random::DrawKind, double>> draws;
    plat::Random::SetObserver([&](plat::Random::DrawKind k, double v) { draws.emplace_back(k, v); });
    std::optional<Wave> w = gen.Generate(4);
    plat::Random::SetObserver(nullptr);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->subWaveList.size(), 3u);
    size_t k = 0;
    auto next = [&](plat::Random::DrawKind kind) {
      EXPECT_LT(k, draws.size());
      if (k >= draws.size()) return 0.0;
      EXPECT_EQ(draws[k].first, kind) << "draw " << k;
      return draws[k++].second;
    };
    using K = plat::Random::DrawKind;
    next(K::Float);  // sub-wave count
    next(K::Float);  // creep count
    for (size_t i = 0; i < 3; ++i) {
      const SubWave& sw = w->subWaveList[i];
      next(K::Int);  // the creep (one candidate)
      EXPECT_FLOAT_EQ(sw.overrideHP, 100 * (1 + static_cast<float>(next(K::Float))));
      EXPECT_FLOAT_EQ(sw.overrideShield, 10 * (1 + static_cast<float>(next(K::Float))));
      EXPECT_FLOAT_EQ(sw.overrideMoveSpd, 3 * (1 + static_cast<float>(next(K::Float))));
      EXPECT_FLOAT_EQ(sw.interval, 2 * (1 + static_cast<float>(next(K::Float))));
      EXPECT_FLOAT_EQ(sw.delay, static_cast<float>(i) * static_cast<float>(next(K::Float)));
    }
    // Paths: a first path, then per sub-wave a one-in-four chance of the next one, spread over
    // unused paths.
    const int r = static_cast<int>(next(K::Int));
    std::vector<int> used;
    for (size_t i = 0; i < 3; ++i) {
      int p = next(K::Float) > 0.75 ? r + 1 : r;
      p %= 2;
      if (used.size() < 2 && std::find(used.begin(), used.end(), p) != used.end()) p = (p + 1) % 2;
      used.push_back(p);
      EXPECT_EQ(w->subWaveList[i].path.get(), p == 0 ? pathA : pathB) << "sub-wave " << i;
    }
    // Counts: one each, then passes of 0 to 2 more each while creeps are left.
    int left = 9 - 3;
    int count[3] = {1, 1, 1};
    while (left >= 1)
      for (int& c : count) {
        int more = std::min(static_cast<int>(next(K::Int)), left);
        c += more;
        left -= more;
      }
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(w->subWaveList[i].count, count[i]) << "sub-wave " << i;
    // Timing: the release, a spacing, and a share of the slowest walk.
    float release = 0, walk = 0;
    for (const SubWave& sw : w->subWaveList) {
      release = std::max(release, sw.delay + sw.interval * static_cast<float>(sw.count - 1));
      walk = std::max(walk, sw.path->GetPathDistance(1) / sw.overrideMoveSpd);
    }
    const float spacing = static_cast<float>(next(K::Float));
    const float share = static_cast<float>(next(K::Float));
    EXPECT_GE(spacing, 4);
    EXPECT_LE(spacing, 6);
    EXPECT_GE(share, 0.5f);
    EXPECT_LE(share, 0.8f);
    EXPECT_NEAR(w->duration, release + spacing + walk * share, 1e-4f);
    // Rewards, one per resource kind.
    const int gold = static_cast<int>(10 * (1 + static_cast<float>(next(K::Float))));
    const int gems = static_cast<int>(20 * (1 + static_cast<float>(next(K::Float))));
    EXPECT_EQ(w->rscGainList, (RscValues{gold, gems}));
    EXPECT_EQ(k, draws.size());  // nothing drawn beyond these
  }
}

}  // namespace

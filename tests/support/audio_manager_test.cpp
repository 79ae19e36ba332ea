// Sound player: one clip per game event on the first free source, the eleventh sound cutting
// off source 0, music in order and shuffled, PlaySound before any manager, one manager only.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "platform/backend.h"
#include "support/audio_manager.h"
#include "tests/common/level.h"

using namespace orvan;

namespace {

// Raises game events or calls PlaySound, then reads which sound commands AudioManager queued.
// Event tests drain the queue with Taken right after the call, before a frame runs; the music
// tests run frames and read the sounds of the backend's last frame instead. Make comes first where
// a configured manager is needed, since it runs the frame that starts the manager and throws away
// the commands of that start.
class AudioManagerTest : public orvtest::LevelTest {
 protected:
  // A manager whose every event clip is "<field>" lasting one second.
  AudioManager* Make(const std::string& extra = "") {
    std::string fields;
    // Each clip's path is its own field name, so a test can tell from the played path which field
    // the manager used.
    for (const char* f : kClipFields) fields += std::string(",\"") + f + "\":{\"path\":\"" + f + "\",\"length\":1}";
    plat::Resources::Provide("Audio/Test", "{\"name\":\"AudioManager\",\"components\":[{\"type\":\"AudioManager\"" + fields +
                                               extra + "}]}");
    SceneObject o = Instantiate(Resources::Load("Audio/Test"), Vec3{}, Quat::Identity());
    // The first frame lets the manager start, and emptying the queue afterwards means the next
    // Taken sees only what the test caused.
    backend.Frame();
    Taken();
    return o.GetComponent<AudioManager>();
  }
  // The Play commands given since the last call: (source, clip).
  std::vector<std::pair<uint32_t, std::string>> Taken() {
    std::vector<SoundCommand> cmds;
    Presentation::TakeSoundCommands(cmds);
    std::vector<std::pair<uint32_t, std::string>> out;
    for (auto& c : cmds)
      if (c.kind == SoundCommand::Kind::Play) out.emplace_back(c.source, c.clip.path);
    return out;
  }
  // These must match the component's field names exactly, because they serve as JSON keys.
  static constexpr const char* kClipFields[] = {
      "gameWonSound",       "gameLostSound",          "lostLifeSound",         "newWaveSound",
      "waveClearedSound",   "creepReachDestinationSound", "towerDestroyedSound", "towerConstructedSound",
      "towerConstructingSound", "towerSoldSound",     "towerUpgradedSound",    "abilityActivatedSound",
      "energyFullSound",    "fpsModeSound",           "fpsReloadSound",        "fpsSwitchWeaponSound",
      "perkPurchasedSound"};
  plat::HeadlessBackend backend;
};

TEST_F(AudioManagerTest, EachEventPlaysItsClipAndNothingWhenTheConditionFails) {
  AudioManager* m = Make();
  ASSERT_TRUE(m);
  ASSERT_EQ(m->audioSourceList.size(), 10u);
  struct Case {
    std::function<void()> raise;
    const char* clip;  // nullptr: nothing plays
  };
  // Where an event carries a value, both sides are tried: losing life sounds and gaining it does
  // not, a reload sounds on true only, and first-person mode sounds both ways. Null units and
  // perks will do, since the clip depends on the event alone.
  const Case cases[] = {
      {[] { Orvan::OnLife(-2); }, "lostLifeSound"},
      {[] { Orvan::OnLife(3); }, nullptr},
      {[] { Orvan::OnGameOver(true); }, "gameWonSound"},
      {[] { Orvan::OnGameOver(false); }, "gameLostSound"},
      {[] { Orvan::OnNewWave(1); }, "newWaveSound"},
      {[] { Orvan::OnWaveCleared(0); }, "waveClearedSound"},
      {[] { Orvan::OnCreepDestination(nullptr); }, "creepReachDestinationSound"},
      {[] { Orvan::OnUnitTowerDestroyed(nullptr); }, "towerDestroyedSound"},
      {[] { Orvan::OnTowerConstructing(nullptr); }, "towerConstructingSound"},
      {[] { Orvan::OnTowerConstructed(nullptr); }, "towerConstructedSound"},
      {[] { Orvan::OnTowerUpgraded(nullptr); }, "towerUpgradedSound"},
      {[] { Orvan::OnTowerSold(nullptr); }, "towerSoldSound"},
      {[] { Orvan::OnAbilityActivated(nullptr); }, "abilityActivatedSound"},
      {[] { Orvan::OnEnergyFull(); }, "energyFullSound"},
      {[] { Orvan::OnFPSMode(true); }, "fpsModeSound"},
      {[] { Orvan::OnFPSMode(false); }, "fpsModeSound"},
      {[] { Orvan::OnFPSReload(true); }, "fpsReloadSound"},
      {[] { Orvan::OnFPSReload(false); }, nullptr},
      {[] { Orvan::OnFPSSwitchWeapon(); }, "fpsSwitchWeaponSound"},
      {[] { Orvan::OnPerkPurchased(nullptr); }, "perkPurchasedSound"},
  };
  for (const Case& c : cases) {
    // 90 frames are 1.5 s at 60 a second, longer than the one-second clips. Without the wait the
    // next sound would land on source 1 and fail the source check.
    backend.Frames(90);  // every source free again
    Taken();
    c.raise();
    auto played = Taken();
    if (!c.clip) {
      EXPECT_TRUE(played.empty()) << "expected silence";
      continue;
    }
    // Stops the test on a wrong count, since the lines below index the first entry.
    ASSERT_EQ(played.size(), 1u) << c.clip;
    EXPECT_EQ(played[0].second, c.clip);
    EXPECT_EQ(played[0].first, m->audioSourceList[0]->soundId()) << "the first free source";
  }
}

TEST_F(AudioManagerTest, TheEleventhSoundOfAFrameReplacesSourceZero) {
  AudioManager* m = Make();
  // No frame runs between the calls, so no source can become free: sounds 0 to 9 fill the ten
  // sources and sound 10 finds none left.
  for (int i = 0; i < 11; ++i) Orvan::OnNewWave(i);
  auto played = Taken();
  ASSERT_EQ(played.size(), 11u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(played[i].first, m->audioSourceList[i]->soundId());
  EXPECT_EQ(played[10].first, m->audioSourceList[0]->soundId());
}

TEST_F(AudioManagerTest, PlaySoundWithoutAManagerMakesOne) {
  EXPECT_FALSE(AudioManager::instance);
  AudioManager::PlaySound({"Shot", 0.5f});
  ASSERT_TRUE(AudioManager::instance);
  SceneObject o = AudioManager::instance->gameObject();
  EXPECT_EQ(o.name(), "AudioManager");
  // Must hold before GetChild(9) is asked for. Child names count from 1 while child indexes count
  // from 0.
  ASSERT_EQ(o.childCount(), 10);
  EXPECT_EQ(o.GetChild(0).name(), "AudioSource1");
  EXPECT_EQ(o.GetChild(9).name(), "AudioSource10");
  auto played = Taken();
  // The sound that caused the manager to be made is itself played, not lost.
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].second, "Shot");
}

TEST_F(AudioManagerTest, ASecondManagerRemovesItself) {
  AudioManager* first = Make();
  SceneObject second = SceneObject::Create("Another");
  second.AddComponent<AudioManager>();
  backend.Frame();
  // The whole object goes, not just the extra component, and the shared instance still points at
  // the first manager.
  EXPECT_FALSE(second.IsValid());
  EXPECT_EQ(AudioManager::instance.get(), first);
}

TEST_F(AudioManagerTest, MusicPlaysTheListInOrderWithoutTheMasterVolume) {
  // Set to something other than 1 so that music obeying the master volume could be told apart:
  // each track must carry its own 0.75 and the flag to ignore the listener.
  AudioManager::SetSFXVolume(0.3f);
  AudioManager* m = Make(",\"musicList\":[{\"path\":\"A\",\"length\":0.5},{\"path\":\"B\",\"length\":0.5},"
                         "{\"path\":\"C\",\"length\":0.5}]");
  ASSERT_TRUE(m->musicSource);
  std::vector<SoundCommand> cmds;
  std::vector<std::string> tracks;
  // The creation frame already started the first track.
  tracks.push_back(m->musicSource->clip.path);
  // Three seconds leave room for about six half-second tracks, and five are needed.
  for (int i = 0; i < 60 * 3; ++i) {
    backend.Frame();
    for (const SoundCommand& c : backend.lastFrame().sounds)
      if (c.kind == SoundCommand::Kind::Play && c.source == m->musicSource->soundId()) {
        tracks.push_back(c.clip.path);
        EXPECT_TRUE(c.ignoreListenerVolume);
        EXPECT_FLOAT_EQ(c.volume, 0.75f);
      }
  }
  // The track at currentTrackID starts the list again once the first has ended, then the next.
  ASSERT_GE(tracks.size(), 5u);
  // Index 0 plays at creation and again when that clip ends, then 1 and 2 follow and the index
  // wraps to 0.
  EXPECT_EQ(std::vector<std::string>(tracks.begin(), tracks.begin() + 5), (std::vector<std::string>{"A", "A", "B", "C", "A"}));
  EXPECT_FLOAT_EQ(AudioListener::volume(), 0.3f);
}

TEST_F(AudioManagerTest, ShuffledMusicDrawsFromTheWholeList) {
  AudioManager* m = Make(",\"shuffle\":true,\"musicList\":[{\"path\":\"A\",\"length\":0.1},{\"path\":\"B\",\"length\":0.1},"
                         "{\"path\":\"C\",\"length\":0.1}]");
  std::set<std::string> heard;
  // Ten seconds of 0.1 s tracks give many draws, so a track missing by mere chance is very
  // unlikely. The order is random, hence a set.
  for (int i = 0; i < 600; ++i) {
    backend.Frame();
    for (const SoundCommand& c : backend.lastFrame().sounds)
      if (c.kind == SoundCommand::Kind::Play && c.source == m->musicSource->soundId()) heard.insert(c.clip.path);
  }
  EXPECT_EQ(heard, (std::set<std::string>{"A", "B", "C"}));
}

}  // namespace

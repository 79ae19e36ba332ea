/*
 * Gives game events their sounds and runs the background music. Awake claims the single instance
 * and builds the sources, OnEnable ties each event to its clip, and Update moves the music on by
 * polling its source. Event clips and outside calls to PlaySound meet in _PlaySound, which takes a
 * source from the fixed pool. The effect volume is set on the listener and the music volume on the
 * music source, so the two stay independent.
 */
#include "support/audio_manager.h"

#include "core/orvan.h"

namespace orvan {
ORV_REGISTER_COMPONENT(AudioManager);

namespace {
// The volumes are process-wide and start again with a new run.
ORV_ON_ENGINE_RESET("audio volumes", [] {
  AudioManager::musicVolume = 0.75f;
  AudioManager::sfxVolume = 0.75f;
});
}  // namespace

void AudioManager::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(dontDestroyOnLoad);
  ORV_FIELD(musicList);
  ORV_FIELD(playMusic);
  ORV_FIELD(shuffle);
  ORV_FIELD(currentTrackID);
  ORV_FIELD(gameWonSound);
  ORV_FIELD(gameLostSound);
  ORV_FIELD(lostLifeSound);
  ORV_FIELD(newWaveSound);
  ORV_FIELD(waveClearedSound);
  ORV_FIELD(creepReachDestinationSound);
  ORV_FIELD(towerDestroyedSound);
  ORV_FIELD(towerConstructedSound);
  ORV_FIELD(towerConstructingSound);
  ORV_FIELD(towerSoldSound);
  ORV_FIELD(towerUpgradedSound);
  ORV_FIELD(abilityActivatedSound);
  ORV_FIELD(energyFullSound);
  ORV_FIELD(fpsModeSound);
  ORV_FIELD(fpsReloadSound);
  ORV_FIELD(fpsSwitchWeaponSound);
  ORV_FIELD(perkPurchasedSound);
}

void AudioManager::Awake() {
  SceneObject self = gameObject();
  // A template is data, not a player; only a live copy sets itself up.
  if (self.IsAsset()) return;
  // The first live manager keeps the role; a later one destroys its whole object before it builds
  // any sources.
  if (instance && instance.get() != this) {
    Destroy(self);
    return;
  }
  instance = this;
  // Scenes do not carry objects over yet: a level change makes a new manager from the level or Init.
  if (playMusic && !musicList.empty()) {
    // The music source exists only when music is wanted and there is a track; without it Update
    // returns at once.
    musicSource = self.AddComponent<AudioSource>();
    musicSource->loop = false;
    musicSource->volume = musicVolume;
    // SetSFXVolume works through the listener, so without this flag the effect volume would scale
    // the music too.
    musicSource->ignoreListenerVolume = true;
    if (shuffle) currentTrackID = Random::Range(0, static_cast<int>(musicList.size()));
    // The index comes from level data and may not fit the list: 7 with three tracks becomes 2.
    currentTrackID = std::clamp(currentTrackID, 0, static_cast<int>(musicList.size()) - 1);
    musicSource->clip = musicList[static_cast<size_t>(currentTrackID)];
    pendingMusic_ = true;
  }
  audioSourceList.clear();
  for (int i = 1; i <= kSourceCount; ++i) {
    SceneObject o = SceneObject::Create("AudioSource" + std::to_string(i), self);
    o.SetLocalPosition({0, 0, 0});
    auto* s = o.AddComponent<AudioSource>();
    s->playOnAwake = false;
    s->loop = false;
    audioSourceList.push_back(s);
  }
  // The listener is given the stored effect volume, so a value set before this manager existed
  // counts.
  AudioListener::SetVolume(sfxVolume);
}

void AudioManager::OnEnable() {
  if (gameObject().IsAsset()) return;
  auto play = [this](const AudioClip& c) { _PlaySound(c); };
  // The event carries the change in lives; only a loss is heard, a gain stays silent.
  Listen(Orvan::onLifeE, [this](int value) {
    if (value < 0) _PlaySound(lostLifeSound);
  });
  Listen(Orvan::onGameOverE, [this](bool won) { _PlaySound(won ? gameWonSound : gameLostSound); });
  Listen(Orvan::onNewWaveE, [this](int) { _PlaySound(newWaveSound); });
  Listen(Orvan::onWaveClearedE, [this](int) { _PlaySound(waveClearedSound); });
  Listen(Orvan::onCreepDestinationE, [this](UnitCreep*) { _PlaySound(creepReachDestinationSound); });
  Listen(Orvan::onTowerDestroyedE, [this](UnitTower*) { _PlaySound(towerDestroyedSound); });
  Listen(Orvan::onTowerConstructingE, [this](UnitTower*) { _PlaySound(towerConstructingSound); });
  Listen(Orvan::onTowerConstructedE, [this](UnitTower*) { _PlaySound(towerConstructedSound); });
  Listen(Orvan::onTowerUpgradedE, [this](UnitTower*) { _PlaySound(towerUpgradedSound); });
  Listen(Orvan::onTowerSoldE, [this](UnitTower*) { _PlaySound(towerSoldSound); });
  Listen(Orvan::onAbilityActivatedE, [this](Ability*) { _PlaySound(abilityActivatedSound); });
  Listen(Orvan::onEnergyFullE, [this]() { _PlaySound(energyFullSound); });
  Listen(Orvan::onFPSModeE, [this](bool) { _PlaySound(fpsModeSound); });
  // The event is raised with a flag, and only true, the start of a reload, plays the clip.
  Listen(Orvan::onFPSReloadE, [this](bool starts) {
    if (starts) _PlaySound(fpsReloadSound);
  });
  Listen(Orvan::onFPSSwitchWeaponE, [this]() { _PlaySound(fpsSwitchWeaponSound); });
  Listen(Orvan::onPerkPurchasedE, [this](Perk*) { _PlaySound(perkPurchasedSound); });
  (void)play;
}

void AudioManager::Update() {
  if (!musicSource) return;
  if (pendingMusic_) {
    // The first track starts once the source is live.
    pendingMusic_ = false;
    musicSource->Play();
    return;
  }
  // A source that no longer plays means the track has ended, since the music does not loop.
  if (musicSource->isPlaying() || musicList.empty()) return;
  if (shuffle) {
    // Each draw is independent, so the same track can come up twice running; currentTrackID is
    // left alone.
    musicSource->clip = musicList[static_cast<size_t>(Random::Range(0, static_cast<int>(musicList.size())))];
  } else {
    currentTrackID = std::clamp(currentTrackID, 0, static_cast<int>(musicList.size()) - 1);
    musicSource->clip = musicList[static_cast<size_t>(currentTrackID)];
    // The index moves on after the clip is taken, so from here it names the next track; with three
    // tracks, 2 wraps to 0.
    currentTrackID += 1;
    if (currentTrackID >= static_cast<int>(musicList.size())) currentTrackID = 0;
  }
  musicSource->Play();
}

// Sources that are gone are skipped in the search, but the fallback may itself be null, so the
// caller must check the result.
AudioSource* AudioManager::FreeSource() const {
  if (audioSourceList.empty()) return nullptr;
  for (const Ref<AudioSource>& s : audioSourceList)
    if (s && !s->isPlaying()) return s.get();
  return audioSourceList.front().get();
}

// An event without a clip is silent. With all ten sources busy, source 0 is handed the new clip in
// place of its current one.
void AudioManager::_PlaySound(const AudioClip& clip) {
  if (clip.empty()) return;
  AudioSource* s = FreeSource();
  if (!s) return;
  s->clip = clip;
  s->Play();
}

void AudioManager::Init() {
  // Repeated calls do nothing while a manager exists. One made here has default fields, so it has
  // no music and no event clips and serves only direct PlaySound calls.
  if (instance) return;
  SceneObject o = SceneObject::Create("AudioManager");
  o.AddComponent<AudioManager>();
}

void AudioManager::PlaySound(const AudioClip& clip) {
  Init();
  if (AudioManager* m = instance.get()) m->_PlaySound(clip);
}

void AudioManager::SetSFXVolume(float v) {
  sfxVolume = v;
  AudioListener::SetVolume(v);
}

// Without a manager or music source the value is just stored; Awake applies it when it creates the
// source.
void AudioManager::SetMusicVolume(float v) {
  musicVolume = v;
  if (AudioManager* m = instance.get())
    if (AudioSource* s = m->musicSource.get()) s->volume = v;
}

}  // namespace orvan

// The sound player: one clip per game event played on a small fixed set of effect sources,
// background music in order or shuffled, and the two process-wide volumes. Any code may play
// a clip through PlaySound (the first-person weapons do).
#pragma once

#include "core/common.h"

namespace orvan {

class AudioManager : public Component {
  ORV_COMPONENT(AudioManager, Component)
  static constexpr int kSourceCount = 10;

  bool dontDestroyOnLoad = true;
  std::vector<Ref<AudioSource>> audioSourceList;  // built at creation, children of the manager
  std::vector<AudioClip> musicList;
  bool playMusic = true;
  bool shuffle = false;
  int currentTrackID = 0;
  Ref<AudioSource> musicSource;

  AudioClip gameWonSound, gameLostSound, lostLifeSound, newWaveSound, waveClearedSound, creepReachDestinationSound,
      towerDestroyedSound, towerConstructedSound, towerConstructingSound, towerSoldSound, towerUpgradedSound,
      abilityActivatedSound, energyFullSound, fpsModeSound, fpsReloadSound, fpsSwitchWeaponSound, perkPurchasedSound;

  static inline Ref<AudioManager> instance;
  static inline float musicVolume = 0.75f;
  static inline float sfxVolume = 0.75f;

  void DescribeFields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void Update() override;

  static void Init();
  static void PlaySound(const AudioClip& clip);
  static void SetSFXVolume(float v);
  static float GetSFXVolume() { return sfxVolume; }
  static void SetMusicVolume(float v);
  static float GetMusicVolume() { return musicVolume; }

  // The first effect source that is not playing; source 0 when all are busy.
  AudioSource* FreeSource() const;
  void _PlaySound(const AudioClip& clip);

 private:
  bool pendingMusic_ = false;
};

}  // namespace orvan

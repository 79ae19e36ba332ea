/*
 * Runs the level's overall state: lives, pause, fast-forward, win or loss, and scene changes.
 * Static calls go through one shared instance, set in Awake, and mostly fall back to neutral
 * values without it. Lives change through AddLife or a creep's arrival, which ends the game at
 * zero. Pausing, fast-forward and scene changes all write the same global time scale, so their
 * order matters.
 */
#include <climits>
#include <algorithm>
#include <cmath>
#include "core/game_control.h"

#include "core/level_setup.h"
#include "core/orvan.h"
#include "core/resource_manager.h"
#include "progression/perk_manager.h"
#include "units/unit_creep.h"

namespace orvan {

ORV_REGISTER_COMPONENT(GameControl);

// Takes the whole units out of an accumulator, as subtracting 1 while it is at least 1 would,
// without looping a billion times when a level sets an enormous rate.
int TakeWholePart(float& acc) {
  // The negated test also sends NaN here. For 2.75 the result is 2 and 0.75 stays in the
  // accumulator.
  if (!(acc >= 1)) return 0;
  float whole = std::floor(acc);
  acc -= whole;
  // Capped because a larger float may not fit an int; the excess is lost, as it has already been
  // subtracted.
  return whole >= 1e9f ? 1000000000 : static_cast<int>(whole);
}

void GameControl::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(gameStarted);
  ORV_FIELD(gameState);
  ORV_FIELD(ffSpeed);
  ORV_FIELD(fastforward);
  ORV_FIELD(playerWon);
  ORV_FIELD(levelID);
  ORV_FIELD(capLife);
  ORV_FIELD_MIN(playerLifeCap, 0);
  ORV_FIELD_MIN(playerLife, 0);
  ORV_FIELD(enableLifeGen);
  ORV_FIELD(lifeRegenRate);
  ORV_FIELD(sellTowerRefundRatio);
  ORV_FIELD(resetTargetAfterShoot);
  ORV_FIELD(nextScene);
  ORV_FIELD(mainMenu);
  ORV_FIELD(timeStep);
}

void GameControl::Awake() {
  Time::SetFixedDeltaTime(timeStep);
  // Set before the creation steps run, so static calls made from them find this controller.
  instance = this;
  thisT = gameObject();
  LevelSetup::RunCreationSteps();
  Time::SetTimeScale(1);
}

void GameControl::Start() {
  LevelSetup::RunFirstFrameSteps();
  Physics::IgnoreLayerCollision(Orvan::GetLayerShootObject(), Orvan::GetLayerShootObject(), true);
  if (capLife) playerLife = std::min(playerLife, GetPlayerLifeCap());
  if (enableLifeGen) StartRoutine(LifeRegenRoutine());
}

Routine GameControl::LifeRegenRoutine() {
  lifeRegenTemp = 0;
  while (true) {
    co_await Seconds(1);
    // Fractions carry over between ticks: at 0.4 per second the third tick reaches 1.2, grants one
    // life and keeps 0.2. The rate and perk modifier are read again on each tick.
    lifeRegenTemp += lifeRegenRate + PerkManager::GetLifeRegenModifier();
    int value = TakeWholePart(lifeRegenTemp);
    if (value >= 1) AddLife(value);
  }
}

void GameControl::StartGame() {
  if (instance) instance->gameStarted = true;
}
bool GameControl::IsGameStarted() { return instance && instance->gameStarted; }
// Without a level controller nothing pauses or ends the game: the state reads Play, and the
// three state questions always agree with it.
GameControl::_GameState GameControl::GetGameState() { return instance ? instance->gameState : _GameState::Play; }
bool GameControl::IsGameOver() { return GetGameState() == _GameState::Over; }
bool GameControl::IsGamePlaying() { return GetGameState() == _GameState::Play; }
bool GameControl::IsGamePaused() { return GetGameState() == _GameState::Pause; }
bool GameControl::HasPlayerWon() { return instance && instance->playerWon; }
int GameControl::GetLevelID() { return instance ? instance->levelID : 0; }
int GameControl::GetPlayerLife() { return instance ? instance->playerLife : 0; }
int GameControl::GetPlayerLifeCap() {
  // -1 means no cap, so callers test capLife before taking a minimum with it.
  if (!instance || !instance->capLife) return -1;
  return instance->playerLifeCap + PerkManager::GetLifeCapModifier();
}
bool GameControl::ResetTargetAfterShoot() { return instance && instance->resetTargetAfterShoot; }
float GameControl::GetSellTowerRefundRatio() { return instance ? instance->sellTowerRefundRatio : 0.0f; }
bool GameControl::IsFastForwardOn() { return instance && instance->fastforward; }

void GameControl::FastForward(bool flag) {
  GameControl* gc = instance.get();
  Time::SetTimeScale(flag ? (gc ? gc->ffSpeed : 2.5f) : 1.0f);
  if (gc) gc->fastforward = flag;
  Orvan::OnFastForward(flag);
}

void GameControl::PauseGame() {
  // Must come before the zero below, since it sets the time scale to 1. It also clears the
  // fast-forward flag, so resuming returns to normal speed.
  FastForward(false);
  if (instance) instance->gameState = _GameState::Pause;
  Time::SetTimeScale(0);
}

void GameControl::ResumeGame() {
  if (instance) instance->gameState = _GameState::Play;
  Time::SetTimeScale(1);
}

void GameControl::AddLife(int value) {
  // Added in 64 bits so a huge gain saturates instead of overflowing.
  playerLife = static_cast<int>(std::clamp<long long>(static_cast<long long>(playerLife) + value, INT32_MIN, INT32_MAX));
  if (capLife) playerLife = std::min(playerLife, GetPlayerLifeCap());
  // Reports the requested amount, not the change after the cap: at 18 of 20 lives, adding 5 gives
  // 20 but reports 5.
  Orvan::OnLife(value);
}

void GameControl::GainLife(int value) {
  if (instance) instance->AddLife(value);
}

void GameControl::OnCreepReachDestination(UnitCreep* unit) {
  GameControl* gc = instance.get();
  if (!gc || !unit) return;
  // Life stops at zero: 3 lives and a cost of 5 leave 0, while the event below still reports -5.
  gc->playerLife = static_cast<int>(std::max<long long>(0, static_cast<long long>(gc->playerLife) - unit->lifeCost));
  Orvan::OnLife(-unit->lifeCost);
  if (gc->playerLife <= 0) GameOver(false);
}

void GameControl::GameOver(bool won) {
  GameControl* gc = instance.get();
  // While the state is Over, further calls return here, so the first result stands and the event
  // isn't repeated.
  if (!gc || gc->gameState == _GameState::Over) return;
  gc->playerWon = won;
  ResourceManager::OnGameOver(won);
  // Changed after the resource manager's call, which therefore still sees the earlier state, and
  // before the event, whose listeners see Over and the final result.
  gc->gameState = _GameState::Over;
  Orvan::OnGameOver(won);
}

void GameControl::Load(const std::string& levelName) {
  if (levelName.empty()) {
    Log::Warning("Trying to load unspecificed scene", instance ? instance->gameObject() : SceneObject());
    return;
  }
  // The time scale outlives the scene, so a pause or fast-forward is undone before loading.
  Time::SetTimeScale(1);
  SceneManager::LoadScene(levelName);
}
// Without a controller the name is empty, and Load warns and stays in the current scene.
void GameControl::LoadNextScene() { Load(instance ? instance->nextScene : std::string()); }
void GameControl::LoadMainMenu() { Load(instance ? instance->mainMenu : std::string()); }
void GameControl::RestartScene() {
  ResourceManager::OnRestartLevel();
  Time::SetTimeScale(1);
  SceneManager::LoadScene(SceneManager::ActiveSceneName());
}

}  // namespace orvan

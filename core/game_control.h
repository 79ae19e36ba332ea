// The controller of a running level: game state, player life (cap and regeneration), time
// scale, win and loss, scene loading, and the fixed order in which the level is set up.
#pragma once

#include <string>

#include "core/common.h"

namespace orvan {

class UnitTower;
class UnitCreep;

int TakeWholePart(float& accumulator);

class GameControl : public Component {
  ORV_COMPONENT(GameControl, Component)

  enum class _GameState : int { Play = 0, Pause = 1, Over = 2 };

  bool gameStarted = false;
  _GameState gameState = _GameState::Play;
  float ffSpeed = 2.5f;
  bool fastforward = false;
  bool playerWon = false;
  int levelID = 1;
  bool capLife = false;
  int playerLifeCap = 0;
  int playerLife = 10;
  bool enableLifeGen = false;
  float lifeRegenRate = 0.1f;
  float sellTowerRefundRatio = 0.5f;
  bool resetTargetAfterShoot = true;
  std::string nextScene;
  std::string mainMenu;
  float timeStep = 0.015f;
  SceneObject thisT;
  static inline Ref<GameControl> instance;

  // Kept by the life-regeneration routine; visible for tests and the interface.
  float lifeRegenTemp = 0;

  void DescribeFields(FieldVisitor& v) override;
  void Awake() override;
  void Start() override;

  // State and queries.
  static void StartGame();
  static bool IsGameStarted();
  static _GameState GetGameState();
  static bool IsGameOver();
  static bool IsGamePlaying();
  static bool IsGamePaused();
  static bool HasPlayerWon();
  static int GetLevelID();
  static int GetPlayerLife();
  static int GetPlayerLifeCap();
  static bool ResetTargetAfterShoot();
  static float GetSellTowerRefundRatio();
  static bool IsFastForwardOn();

  // Time scale.
  static void FastForward(bool flag);
  static void FastForwardOn() { FastForward(true); }
  static void FastForwardOff() { FastForward(false); }
  static void PauseGame();
  static void ResumeGame();

  // Life and outcome.
  static void OnCreepReachDestination(UnitCreep* unit);
  static void GainLife(int value);
  static void GameOver(bool won);

  // Scenes.
  static void Load(const std::string& levelName);
  static void LoadNextScene();
  static void LoadMainMenu();
  static void RestartScene();

  // Tower selection (served by the building code).
  static UnitTower* Select(Vec3 pointer);
  static void SelectTower(UnitTower* tower);
  static void ClearSelectedTower() { SelectTower(nullptr); }
  static void TowerScanAngleChanged(UnitTower* tower);

 private:
  void AddLife(int value);
  Routine LifeRegenRoutine();
};

}  // namespace orvan

ORV_ENUM_NAMES(orvan::GameControl::_GameState, ({"Play", "Pause", "Over"}), ({0, 1, 2}));

// First-person mode: the player takes over a tower. The view flies from the level camera to a
// point above the tower, turns with the pointer, fires the weapon in hand (with recoil and a
// camera shake), reloads and switches weapons, and flies back when the player leaves. One
// controller per level; its object, with the camera rig and the weapons, is hidden while the
// mode is off.
#pragma once

#include <vector>

#include "core/common.h"

namespace orvan {

class FPSWeapon;
class UnitTower;

class FPSControl : public Component {
  ORV_COMPONENT(FPSControl, Component)

  int recoilMode = 1;  // 0 none, 1 the weapon kicks, 2 the camera kicks
  float aimSensitivity = 2;  // degrees of turn per unit of pointer movement
  std::vector<int> unavailableIDList;
  std::vector<int> availableIDList;
  std::vector<Ref<FPSWeapon>> weaponList;
  int currentWeaponID = 0;
  Ref<FPSWeapon> currentWeapon;
  SceneObject weaponPivot;
  SceneObject cameraPivot;
  SceneObject camT;
  Ref<Camera> camFPS;
  Ref<Camera> camMain;
  bool isInFPSMode = false;
  Vec3 recoilDir;
  bool recoiling = false;
  float recoilModifier = 0;
  bool shaking = false;
  float shakeMagnitude = 0;
  bool useTowerWeapon = false;
  Ref<UnitTower> anchorTower;
  bool lerping = false;
  // The controller reads the first-person keys itself (R, Q, E, the scroll wheel, Space or the
  // left button to fire, Escape to leave); a first-person HUD that reads them turns this off.
  bool readKeys = true;

  static inline Ref<FPSControl> instance;

  void DescribeFields(FieldVisitor& v) override;
  void Start() override;
  void OnEnable() override;
  void Update() override;

  // ---- class-wide (nothing happens, or a neutral answer, without a controller) ----
  static bool IsIDAvailable(int ID);
  static bool IsInFPSMode();
  static bool ActiveInScene();
  static bool EnableInput();
  static void AddNewWeapon(FPSWeapon* weapon);
  static void SelectNextWeapon();
  static void SelectPrevWeapon();
  static void Fire();
  static void Reload();
  static float GetReloadProgress();
  static void StartReload(FPSWeapon* weap);
  static void ReloadComplete(FPSWeapon* weap);
  static float GetRecoilModifier();
  static int GetTotalAmmoCount();
  static int GetCurrentAmmoCount();
  static std::string GetCurrentWeaponIcon();
  static FPSWeapon* GetCurrentWeapon();
  static bool UseTowerWeapon();
  static void Show(UnitTower* tower);
  static void Hide();

  // ---- instance ----
  // Level set-up (after the perk manager): the weapon list, the cameras, the recoil mode.
  void Init();
  void _AddNewWeapon(FPSWeapon* weapon);
  FPSWeapon* CreateWeaponInstance(FPSWeapon* weaponTemplate);
  void SelectWeapon(int val);
  void _Fire();
  void Recoil(float magnitude);
  void SetAnchorTower(UnitTower* tower);
  void _Show(UnitTower* tower);
  void _Hide();

 private:
  Routine RecoilRoutine();
  Routine RecoilShakeRoutine();
  Routine _LerpToView(Vec3 targetPos);
  Routine _LerpToMainCam();
  void Aim(float dt);
  void ReadKeys();
  void SwitchToCamera(bool fps);
  void OnTowerGone(UnitTower* tower);
  void OnTowerReplaced(UnitTower* tower);
  void ShowWeapon(FPSWeapon* w, bool show);

  bool inited_ = false;
  bool weaponsMade_ = false;
  RoutineId flight_;
  float scrollCD_ = 0;
};

}  // namespace orvan

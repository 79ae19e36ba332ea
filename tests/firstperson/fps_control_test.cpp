// Taking over a tower: the flights in and out with their camera switches, aiming by the pointer,
// firing from the keyboard until the clip is empty, the automatic reload and the damage the
// attack resolution gives; refusals, weapon switching, recoil, and the tower going away.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/common/fps_level.h"
#include "units/shoot_object.h"

namespace orvtest {
namespace {

using plat::Key;
using plat::Vec3;

class FPSControlTest : public FPSTest {
 protected:
  // After leaving and the flight back: the overview camera and the pointer again, the events
  // once each, the controller out of sight.
  void ExpectOverviewAgain() {
    EXPECT_EQ(modes, (std::vector<bool>{true, false}));
    EXPECT_EQ(cameraSwitches, 2);
    EXPECT_EQ(plat::Camera::main(), mainCam);
    EXPECT_TRUE(plat::Input::cursorVisible());
    EXPECT_FALSE(fps->gameObject().activeSelf());
    EXPECT_FALSE(fps->camFPS->enabled());
  }
};

TEST_F(FPSControlTest, TakeOverAimFireReloadAndLeave) {
  MakeLevel({WeaponSpec{.stat = R"("damageMin":8,"damageMax":12,"cooldown":0.1,"clipSize":3,"reloadDuration":0.5,
                                   "crit":{"chance":0.5,"dmgMultiplier":1})"}});
  UnitTower* tower = Tower({0, 0, 0});
  Unit* creep = Creep({10, 5, 10}, 1000);  // 45 degrees to the right of the view, at eye height

  FPSControl::Show(tower);
  EXPECT_TRUE(FPSControl::IsInFPSMode());
  EXPECT_FALSE(FPSControl::EnableInput());  // flying in
  EXPECT_FALSE(plat::Input::cursorVisible());
  EXPECT_EQ(plat::Camera::main(), fps->camFPS.get());
  GameSeconds(1.1f);
  EXPECT_TRUE(FPSControl::EnableInput());
  EXPECT_EQ(modes, std::vector<bool>{true});
  EXPECT_EQ(cameraSwitches, 1);
  EXPECT_LT(Vec3::Distance(fps->camT.position(), {0, 5, 0}), 1e-4f);
  EXPECT_FLOAT_EQ(fps->camFPS->fieldOfView, 75);
  // The frame record a renderer gets is the first-person view.
  EXPECT_EQ(backend.lastFrame().camera.object, fps->camT.id());

  Turn(45, 0);
  Vec3 f = fps->cameraPivot.forward();
  EXPECT_NEAR(std::atan2(f.x, f.z) * plat::kRad2Deg, 45, 1e-3f);
  // Screen rays follow the first-person camera: the centre of the screen looks at the creep.
  plat::Ray centre = plat::Camera::main()->ScreenPointToRay({640, 360, 0});
  EXPECT_GT(Vec3::Dot(centre.direction, (creep->gameObject().position() - centre.origin).Normalized()), 0.9999f);

  DrawLog draws;
  Script().KeyDown(Key::Space).Then(18).KeyUp(Key::Space);  // held for 0.3 s: three shots at 0.1 s
  GameSeconds(1.5f);
  EXPECT_EQ(shots, 3);
  EXPECT_EQ(reloads, (std::vector<bool>{true, false}));
  EXPECT_EQ(FPSControl::GetCurrentAmmoCount(), 3);

  // Each round resolves on impact: damage, critical, shield pierce, shield break, in that order,
  // then the three draws that scatter its floating number.
  ASSERT_EQ(draws.size(), 21u);
  float expected = 0;
  for (size_t i = 0; i < 3; ++i) {
    float dmg = static_cast<float>(draws.values[7 * i]);
    EXPECT_GE(dmg, 8);
    EXPECT_LE(dmg, 12);
    for (size_t k = 4; k < 7; ++k) EXPECT_LE(std::abs(draws.values[7 * i + k]), 0.75) << "scatter " << i;
    if (draws.values[7 * i + 1] < 0.5) dmg *= 2;
    expected += dmg * 0.5f;  // pierce against light armour
  }
  EXPECT_NEAR(creep->HP, 1000 - expected, 1e-3f);

  Script().Press(Key::Escape);
  Frames(1);
  EXPECT_FALSE(FPSControl::IsInFPSMode());
  EXPECT_EQ(modes, (std::vector<bool>{true, false}));
  FPSControl::Hide();  // leaving twice changes nothing
  GameSeconds(1.1f);
  ExpectOverviewAgain();
  EXPECT_FLOAT_EQ(fps->camFPS->fieldOfView, 60);
  // Keys do nothing with the mode off.
  Script().KeyDown(Key::Space).Then(10).KeyUp(Key::Space);
  Frames(12);
  EXPECT_EQ(shots, 3);
}

TEST_F(FPSControlTest, EnteringIsRefusedWithAMessage) {
  struct Case {
    const char* name;
    bool weapons, towerWeaponMode, disableFPS;
    int towerWeapon;
    const char* message;
  };
  const Case cases[] = {
      {"no weapon in the level", false, false, false, 0, "No available weapon"},
      {"tower that cannot be taken over", true, false, true, 0, "Tower can't be taken over"},
      {"tower without a weapon", true, true, false, -1, "Tower doesn't have a weapon"},
      {"tower whose weapon is not in the level", true, true, false, 7, "Tower doesn't have a weapon"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    std::vector<WeaponSpec> weapons;
    if (c.weapons) weapons.push_back(WeaponSpec{});
    MakeLevel(weapons, c.towerWeaponMode ? R"(,"useTowerWeapon":true)" : "");
    UnitTower* tower = Tower({0, 0, 0}, c.towerWeapon, c.disableFPS);
    FPSControl::Show(tower);
    Frames(2);
    EXPECT_EQ(messages, std::vector<std::string>{c.message});
    EXPECT_FALSE(FPSControl::IsInFPSMode());
    EXPECT_TRUE(modes.empty());
    EXPECT_EQ(cameraSwitches, 0);
    EXPECT_EQ(plat::Camera::main(), mainCam);
  }
}

TEST_F(FPSControlTest, WeaponListSwitchingAndTowerWeapons) {
  // The catalogue minus the level's unavailable ids and the entries kept out of levels, plus
  // the weapons that bought perks unlocked.
  perksAtStart = [](PerkManager& m) {
    m.unlockedWeaponList.push_back(plat::Resources::Load<FPSWeapon>("Weapons/D"));
  };
  MakeLevel({WeaponSpec{.id = 0, .name = "A"}, WeaponSpec{.id = 1, .name = "B"}, WeaponSpec{.id = 2, .name = "C"},
             WeaponSpec{.id = 3, .name = "D", .extra = R"(,"disableInFPSControl":true)"}},
            R"(,"recoilMode":0,"unavailableIDList":[1])");
  ASSERT_EQ(fps->weaponList.size(), 3u);
  EXPECT_EQ(fps->availableIDList, (std::vector<int>{0, 2}));
  std::vector<int> ids;
  for (auto& w : fps->weaponList) ids.push_back(w->catalogID);
  EXPECT_EQ(ids, (std::vector<int>{0, 2, 3}));
  EXPECT_FALSE(FPSControl::IsIDAvailable(1));
  // A perk unlock during play adds a copy once.
  FPSControl::AddNewWeapon(plat::Resources::Load<FPSWeapon>("Weapons/B"));
  FPSControl::AddNewWeapon(plat::Resources::Load<FPSWeapon>("Weapons/B"));
  EXPECT_EQ(fps->weaponList.size(), 4u);
  EXPECT_FALSE(fps->weaponList.back()->gameObject().IsAsset());
  EXPECT_EQ(weaponSwitches, 0);

  Enter(Tower({0, 0, 0}));
  EXPECT_EQ(FPSControl::GetCurrentWeapon()->catalogID, 0);
  Script().Press(Key::Q);
  Frames(2);
  EXPECT_EQ(FPSControl::GetCurrentWeapon()->catalogID, 1);  // from the first to the last
  Script().Press(Key::E);
  Frames(2);
  Script().Press(Key::E);
  Frames(2);
  EXPECT_EQ(FPSControl::GetCurrentWeapon()->catalogID, 2);
  EXPECT_EQ(weaponSwitches, 3);
  int shown = 0;
  for (auto& w : fps->weaponList) shown += w->gameObject().activeSelf() ? 1 : 0;
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(FPSControl::GetCurrentWeaponIcon(), "Icons/C");

  // Tower-weapon mode: the tower's own weapon, and no switching.
  Restart();
  MakeLevel({WeaponSpec{.id = 0, .name = "A"}, WeaponSpec{.id = 5, .name = "B"}}, R"(,"recoilMode":0,"useTowerWeapon":true)");
  Enter(Tower({0, 0, 0}, 5));
  EXPECT_EQ(FPSControl::GetCurrentWeapon()->catalogID, 5);
  Script().Press(Key::Q).Then(2).Press(Key::E);
  Frames(5);
  EXPECT_EQ(FPSControl::GetCurrentWeapon()->catalogID, 5);
  EXPECT_EQ(weaponSwitches, 0);
}

TEST_F(FPSControlTest, PitchIsClampedAndReadAsSigned) {
  MakeLevel({WeaponSpec{}});
  Enter(Tower({0, 0, 0}));
  struct Case { float storedPitch, pointerUp, pitch; };
  for (Case c : {Case{60, -20, 70}, Case{350, 0, -10}, Case{-60, 20, -70}, Case{10, 15, -5}}) {
    fps->cameraPivot.SetRotation(plat::Quat::Euler(c.storedPitch, 0, 0));
    Turn(0, c.pointerUp);
    float x = fps->cameraPivot.rotation().EulerAngles().x;
    EXPECT_NEAR(x > 180 ? x - 360 : x, c.pitch, 1e-3f) << c.storedPitch << " " << c.pointerUp;
  }
}

TEST_F(FPSControlTest, RecoilModes) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    Restart();
    MakeLevel({WeaponSpec{.stat = R"("cooldown":0.05,"clipSize":30,"reloadDuration":1)"}},
              ",\"recoilMode\":" + std::to_string(mode));
    Enter(Tower({0, 0, 0}));
    FPSControl::Fire();
    EXPECT_FLOAT_EQ(fps->recoilModifier, mode == 1 ? 1.0f : 0.0f);
    Frames(1);
    bool shaken = fps->camT.localPosition().Magnitude() > 0;
    Frames(4);
    bool weaponKicked = plat::Quat::Angle(fps->weaponPivot.localRotation(), plat::Quat::Identity()) > 0.01f;
    bool cameraKicked = plat::Quat::Angle(fps->camT.localRotation(), plat::Quat::Identity()) > 0.01f;
    EXPECT_EQ(shaken, mode != 0);
    EXPECT_EQ(weaponKicked, mode == 1);
    EXPECT_EQ(cameraKicked, mode == 2);
    if (mode == 1) {
      // Rapid fire adds the recoil per shot; it decays by (1 - 2 dt) every frame.
      float before = fps->recoilModifier;
      FPSControl::Fire();
      EXPECT_FLOAT_EQ(fps->recoilModifier, before + 1);
      Frames(1);
      EXPECT_NEAR(fps->recoilModifier, (before + 1) * (1 - 2.0f / 60), 1e-4f);
    }
    FPSControl::Hide();
    GameSeconds(1.1f);
    EXPECT_FLOAT_EQ(plat::Quat::Angle(fps->camT.localRotation(), plat::Quat::Identity()), 0);
  }
}

TEST_F(FPSControlTest, TheTowerTakenOverGoesAway) {
  enum How { Killed, Sold, UpgradedIntoAnother, UpgradedIntoLocked };
  for (How how : {Killed, Sold, UpgradedIntoAnother, UpgradedIntoLocked}) {
    SCOPED_TRACE(how);
    Restart();
    plat::Resources::Provide("Towers/Up", R"({"name":"Up","layer":29,"components":[
      {"type":"UnitTower","FPSWeaponID":5},{"type":"SphereCollider","radius":0.5}]})");
    plat::Resources::Provide("Towers/Locked", R"({"name":"Locked","layer":29,"components":[
      {"type":"UnitTower","FPSWeaponID":5,"disableFPS":true},{"type":"SphereCollider","radius":0.5}]})");
    MakeLevel({WeaponSpec{.id = 0, .name = "A"}, WeaponSpec{.id = 5, .name = "B"}}, R"(,"recoilMode":2,"useTowerWeapon":true)");
    UnitTower* tower = Tower({0, 0, 0}, 0);
    Enter(tower);
    FPSControl::Fire();  // a camera kick that the flight back must undo
    Frames(3);
    switch (how) {
      case Killed: tower->Destroyed(); break;
      case Sold:
        tower->UnBuild();
        GameSeconds(1.2f);
        break;
      case UpgradedIntoAnother:
      case UpgradedIntoLocked:
        tower->nextLevelTowerList = {plat::Resources::Load<UnitTower>(how == UpgradedIntoAnother ? "Towers/Up" : "Towers/Locked")};
        tower->UpgradeToNextTower(0);
        break;
    }
    Frames(2);
    if (how == UpgradedIntoAnother) {
      // The new tower is taken over in turn, with its own weapon.
      EXPECT_TRUE(FPSControl::IsInFPSMode());
      EXPECT_EQ(FPSControl::GetCurrentWeapon()->catalogID, 5);
      EXPECT_EQ(weaponSwitches, 1);
      ASSERT_NE(fps->anchorTower.get(), nullptr);
      EXPECT_NE(fps->anchorTower.get(), tower);
      continue;
    }
    EXPECT_EQ(modes, (std::vector<bool>{true, false}));
    GameSeconds(1.1f);
    ExpectOverviewAgain();
    EXPECT_FALSE(fps->shaking);
    EXPECT_FALSE(fps->recoiling);
    EXPECT_FLOAT_EQ(plat::Quat::Angle(fps->camT.localRotation(), plat::Quat::Identity()), 0);
  }
}

TEST_F(FPSControlTest, EnteringTwiceAndEnteringWhileFlyingBack) {
  MakeLevel({WeaponSpec{}});
  UnitTower* a = Tower({0, 0, 0});
  UnitTower* b = Tower({6, 0, 0});
  FPSControl::Show(a);
  Frames(10);
  FPSControl::Show(b);  // already on: nothing
  GameSeconds(1.1f);
  EXPECT_EQ(modes, std::vector<bool>{true});
  EXPECT_EQ(cameraSwitches, 1);
  EXPECT_LT(Vec3::Distance(fps->camT.position(), {0, 5, 0}), 1e-4f);
  FPSControl::Hide();
  Frames(20);
  FPSControl::Show(b);  // half way back: fly to the other tower instead
  GameSeconds(1.1f);
  EXPECT_TRUE(FPSControl::IsInFPSMode());
  EXPECT_EQ(modes, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(plat::Camera::main(), fps->camFPS.get());
  EXPECT_TRUE(fps->gameObject().activeSelf());
  EXPECT_LT(Vec3::Distance(fps->camT.position(), {6, 5, 0}), 1e-4f);
}

}  // namespace
}  // namespace orvtest

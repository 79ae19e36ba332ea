// A small first-person level: the level controller, an overview camera, a controller with its
// camera rig, weapon and shot templates in the catalogue, a tower to take over and creeps to
// shoot at, driven by scripted input through the headless backend.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "firstperson/fps_control.h"
#include "firstperson/fps_weapon.h"
#include "progression/perk_manager.h"
#include "core/level_setup.h"
#include "tests/units/unit_fixture.h"
#include "units/shoot_object.h"
#include "units/unit_tower.h"

namespace orvtest {

// A weapon template: id, shot kind, clip, cooldown, reload and the rest of its stat block.
struct WeaponSpec {
  int id = 0;
  std::string name = "Rifle";
  std::string shot = "FPSProjectile";
  std::string stat = R"("damageMin":8,"damageMax":12,"cooldown":0.1,"clipSize":3,"reloadDuration":0.5)";
  std::string extra;  // more weapon fields, ",\"disableInFPSControl\":true"
  std::string shotFields = R"("speed":60)";
  int shootPoints = 1;
};

class FPSTest : public UnitTest {
 protected:
  // Perks bought before the level starts: the manager is in place when the controller sets up.
  static inline std::function<void(PerkManager&)> perksAtStart;

  void SetUp() override {
    UnitTest::SetUp();
    perksAtStart = nullptr;
    // Stands in for the perk manager's own set-up step, which comes before the controller's.
    [[maybe_unused]] static const bool registered = LevelSetup::Register(SetupStep::PerkManager, [] {
      if (!perksAtStart) return;
      plat::SceneObject o = plat::SceneObject::Create("PerkManager");
      PerkManager* m = o.AddComponent<PerkManager>();
      PerkManager::instance = m;
      perksAtStart(*m);
    });
    plat::Resources::Provide("DB_Orvan/DamageTableDB", R"({"name":"DamageTableDB","components":[{"type":"DamageTableDB",
      "armorTypeList":[{"ID":0,"name":"Light","modifiers":[1,0.5]}],
      "damageTypeList":[{"ID":0,"name":"Normal"},{"ID":1,"name":"Pierce"}]}]})");
    DamageTable::LoadTable();
  }

  static void ProvideWeapons(const std::vector<WeaponSpec>& weapons) {
    std::string list;
    for (const WeaponSpec& w : weapons) {
      std::string shotPath = "Shots/FPS" + w.name;
      plat::Resources::Provide(shotPath, "{\"name\":\"FPS" + w.name + "\",\"layer\":28,\"components\":[{\"type\":\"ShootObject\",\"shootType\":\"" +
                                             w.shot + "\"," + w.shotFields + "}]}");
      std::string points, children;
      for (int i = 0; i < w.shootPoints; ++i) {
        std::string id = "Muzzle" + std::to_string(i);
        points += (i ? "," : "") + std::string("\"#") + id + "\"";
        children += (i ? "," : "") + std::string("{\"name\":\"") + id + "\",\"id\":\"" + id + "\",\"position\":[" +
                    std::to_string(0.1f * i) + ",0,0.5]}";
      }
      plat::Resources::Provide("Weapons/" + w.name,
                               "{\"name\":\"" + w.name + "\",\"components\":[{\"type\":\"FPSWeapon\",\"catalogID\":" + std::to_string(w.id) +
                                   ",\"weaponName\":\"" + w.name + "\",\"icon\":\"Icons/" + w.name + "\",\"damageType\":1,\"shootPoints\":[" +
                                   points + "],\"stats\":[{" + w.stat + ",\"shootObject\":\"" + shotPath + "\"}]" + w.extra +
                                   "}],\"children\":[" + children + "]}");
      list += (list.empty() ? "" : ",") + std::string("\"Weapons/") + w.name + "\"";
    }
    plat::Resources::Provide("DB_Orvan/FPSWeaponDB",
                             "{\"name\":\"FPSWeaponDB\",\"components\":[{\"type\":\"FPSWeaponDB\",\"weaponList\":[" + list + "]}]}");
  }

  // The level: controller settings as JSON fields (",\"recoilMode\":0"). Runs the first frame.
  void MakeLevel(const std::vector<WeaponSpec>& weapons, const std::string& control = R"(,"recoilMode":0)") {
    ProvideWeapons(weapons);
    ASSERT_TRUE(Level({
        R"({"name":"Main Camera","tag":"MainCamera","position":[0,5,-10],"components":[{"type":"Camera","fieldOfView":60}]})",
        R"({"name":"FPSControl","components":[{"type":"FPSControl","weaponPivot":"#WeaponPivot","cameraPivot":"#CameraPivot","camT":"#CamT")" +
            control + R"(}],"children":[{"name":"CameraPivot","id":"CameraPivot","children":[
              {"name":"CamT","id":"CamT","components":[{"type":"Camera","fieldOfView":75}]},
              {"name":"WeaponPivot","id":"WeaponPivot"}]}]})",
        R"({"name":"GameControl","components":[{"type":"GameControl","timeStep":0.015}]})",
    }));
    Frames(1);
    fps = FPSControl::instance.get();
    ASSERT_NE(fps, nullptr);
    mainCam = plat::Camera::main();
    for (auto* log : {&modes, &reloads}) log->clear();
    subs.push_back(Orvan::onFPSModeE.Subscribe([this](bool f) { modes.push_back(f); }));
    subs.push_back(Orvan::onFPSReloadE.Subscribe([this](bool f) { reloads.push_back(f); }));
    subs.push_back(Orvan::onFPSShootE.Subscribe([this] { ++shots; }));
    subs.push_back(Orvan::onFPSSwitchCameraE.Subscribe([this] { ++cameraSwitches; }));
    subs.push_back(Orvan::onFPSSwitchWeaponE.Subscribe([this] { ++weaponSwitches; }));
    subs.push_back(Orvan::onGameMessageE.Subscribe([this](const std::string& m) { messages.push_back(m); }));
  }

  // Between the cases of one test: a fresh engine for the next level.
  void Restart() {
    subs.clear();
    messages.clear();
    shots = cameraSwitches = weaponSwitches = 0;
    TearDown();
    SetUp();
  }

  UnitTower* Tower(plat::Vec3 pos, int weaponID = 0, bool disableFPS = false) {
    return MakeUnit<UnitTower>(pos, Orvan::GetLayerTower(), [&](UnitTower& t) {
      t.FPSWeaponID = weaponID;
      t.disableFPS = disableFPS;
    });
  }

  // Takes over `tower` and waits out the flight in.
  void Enter(UnitTower* tower) {
    FPSControl::Show(tower);
    GameSeconds(1.1f);
  }
  // Input for the frame after the next `offset` frames.
  plat::InputScript::Builder Script(int offset = 0) {
    return backend.script().At(static_cast<int>(backend.framesRun()) + offset);
  }
  // Turns the view by (yaw, pitch) degrees with one pointer movement, at aimSensitivity 2 and
  // 0.1 axis units per pixel.
  void Turn(float yawDeg, float pitchUpDeg) {
    Script().MouseMotion({yawDeg / fps->aimSensitivity / 0.1f, pitchUpDeg / fps->aimSensitivity / 0.1f});
    Frames(1);
  }

  FPSControl* fps = nullptr;
  plat::Camera* mainCam = nullptr;
  std::vector<bool> modes, reloads;
  std::vector<std::string> messages;
  int shots = 0, cameraSwitches = 0, weaponSwitches = 0;
  std::vector<Subscription> subs;
};

}  // namespace orvtest

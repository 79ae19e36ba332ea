// A level with the progression managers: resources (Gold, Gems, Ore), a level controller with a life
// cap, a perk manager and an ability manager over a large platform seen from above, a path, and
// catalogues given per test. Stored perks go to a temporary preferences file of the test's own.
#pragma once

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "paths/build_manager.h"
#include "platform/prefs.h"
#include "progression/ability_manager.h"
#include "progression/perk_manager.h"
#include "tests/common/creep_fixture.h"
#include "tests/common/scratch_dir.h"
#include "units/unit_tower.h"
#include "waves/spawn_manager.h"

namespace orvtest {

using namespace orvan;

class ProgressionLevel : public CreepLevel {
 protected:
  void SetUp() override {
    CreepLevel::SetUp();
    static int n = 0;
    // Copies the store sets aside as damaged go with the folder when the process ends.
    prefsFile = (orvtest::ScratchDir("orvan_progression_") / (std::to_string(++n) + ".sqlite")).string();
    RemovePrefs();
    Preferences::SetPath(prefsFile);
  }
  void TearDown() override {
    Preferences::Close();
    RemovePrefs();
    Preferences::UseMemory();
    CreepLevel::TearDown();
  }
  void RemovePrefs() {
    std::error_code ec;
    for (const char* s : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(prefsFile + s, ec);
  }
  // What a new process sees: the engine, the catalogues and the store's cache all start afresh.
  void NewProcess() {
    std::vector<std::pair<std::string, std::string>> keep = provided;
    Preferences::Close();
    ResetAll();
    for (auto& [path, json] : keep) Resources::Provide(path, json);
    Preferences::SetPath(prefsFile);
  }
  void Provide(const std::string& path, const std::string& json) {
    provided.emplace_back(path, json);
    Resources::Provide(path, json);
  }
  void ProvidePerks(const std::string& list) {
    Provide("DB_Orvan/PerkDB", R"({"name":"PerkDB","components":[{"type":"PerkDB","perkList":[)" + list + "]}]}");
  }
  void ProvideAbilities(const std::string& list) {
    Provide("DB_Orvan/AbilityDB", R"({"name":"AbilityDB","components":[{"type":"AbilityDB","abilityList":[)" + list + "]}]}");
  }
  void ProvideTower(int catalogID, const std::string& extra = "", bool disabled = false) {
    std::string name = "T" + std::to_string(catalogID);
    Provide("Towers/" + name,
            "{\"name\":\"" + name + "\",\"layer\":29,\"components\":[{\"type\":\"UnitTower\",\"catalogID\":" +
                std::to_string(catalogID) + ",\"defaultHP\":100" + (disabled ? ",\"disableInBuildManager\":true" : "") +
                ",\"stats\":[{\"damageMin\":10,\"damageMax\":10,\"cooldown\":2,\"range\":5,\"cost\":[100,0],"
                "\"buildDuration\":0},{\"damageMin\":20,\"damageMax\":20,\"cost\":[50,0],\"buildDuration\":0}]" +
                extra + "},{\"type\":\"SphereCollider\",\"radius\":0.5}]}");
    towerRefs += (towerRefs.empty() ? "\"Towers/" : ",\"Towers/") + name + "\"";
    Provide("DB_Orvan/TowerDB", "{\"name\":\"TowerDB\",\"components\":[{\"type\":\"TowerDB\",\"towerList\":[" + towerRefs + "]}]}");
  }

  // perkFields / abilityFields: extra fields of the two managers.
  bool ProgressionLevelWith(const std::string& perkFields = "", const std::string& abilityFields = "") {
    std::string pm = std::string(R"({"name":"Perks","components":[{"type":"PerkManager")") +
                     (perkFields.empty() ? "" : "," + perkFields) + "}]}";
    std::string am = std::string(R"({"name":"Abilities","components":[{"type":"AbilityManager")") +
                     (abilityFields.empty() ? "" : "," + abilityFields) + "}]}";
    std::vector<std::string> extra = {
        R"({"name":"Camera","tag":"MainCamera","position":[0,40,0],"rotation":[90,0,0],"components":[{"type":"Camera"}]})",
        R"({"name":"Ground","layer":27,"position":[0,-0.5,0],"scale":[60,1,60],"components":[{"type":"BoxCollider"}]})",
        R"({"name":"Builder","components":[{"type":"BuildManager"}]})", pm, am};
    bool ok = PathLevel({{-20, 0, 0}, {20, 0, 0}}, "", extra);
    if (!ok) return false;
    GameControl::instance->capLife = true;
    GameControl::instance->playerLifeCap = 20;
    ResourceManager::SetResourceValue({1000, 100, 0});
    return PerkManager::IsOn();
  }

  UnitTower* PlaceTower(int catalogID, Vec3 at) {
    UnitTower* tmpl = Orvan::GetDBTower(catalogID);
    if (!tmpl) return nullptr;
    UnitTower* t = Instantiate(tmpl, at, Quat::Identity());
    t->InitTower(1);
    return t;
  }
  UnitCreep* CreepAt(const std::string& name, Vec3 at) {
    UnitCreep* c = SpawnCreep(name);
    if (c) c->gameObject().SetPosition(at);
    return c;
  }
  Vec2 ScreenOf(Vec3 world) {
    Vec3 s = Camera::main()->WorldToScreenPoint(world);
    return {s.x, s.y};
  }
  int Gold() { return ResourceManager::GetResourceValues().at(0); }

  std::string prefsFile;
  std::string towerRefs;
  std::vector<Unit*> scratchHostile, scratchFriendly;
  std::vector<std::pair<std::string, std::string>> provided;
};

}  // namespace orvtest

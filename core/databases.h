// Catalogue databases: each is a template asset at a fixed resource path whose root carries
// one database component listing the catalogue entries in authoring order.
#pragma once

#include <vector>

#include "core/common.h"
#include "core/orvan_item.h"
#include "progression/ability.h"
#include "progression/perk.h"

namespace orvan {

class UnitTower;
class UnitCreep;
class FPSWeapon;

// Common loading: `LoadDB()` is the database component of the asset at `Path()`, or null
// (after logging the problems) when the asset is missing or broken.
template <class DB>
DB* LoadDatabase() {
  return Resources::Load<DB>(DB::Path());
}

class ResourceDB : public Component {
  ORV_COMPONENT(ResourceDB, Component)
  std::vector<Rsc> rscList;
  void DescribeFields(FieldVisitor& v) override { ORV_FIELD(rscList); }
  static const char* Path() { return "DB_Orvan/ResourceDB"; }
  static ResourceDB* LoadDB() { return LoadDatabase<ResourceDB>(); }
  // The catalogue's own list; empty when the database is missing.
  static std::vector<Rsc>& Load();
  static std::vector<Rsc> LoadClone();
};

class TowerDB : public Component {
  ORV_COMPONENT(TowerDB, Component)
  std::vector<Ref<UnitTower>> towerList;
  void DescribeFields(FieldVisitor& v) override;
  static const char* Path() { return "DB_Orvan/TowerDB"; }
  static TowerDB* LoadDB() { return LoadDatabase<TowerDB>(); }
  static std::vector<Ref<UnitTower>>& Load();
};

class CreepDB : public Component {
  ORV_COMPONENT(CreepDB, Component)
  std::vector<Ref<UnitCreep>> creepList;
  void DescribeFields(FieldVisitor& v) override;
  static const char* Path() { return "DB_Orvan/CreepDB"; }
  static CreepDB* LoadDB() { return LoadDatabase<CreepDB>(); }
  static std::vector<Ref<UnitCreep>>& Load();
};

class AbilityDB : public Component {
  ORV_COMPONENT(AbilityDB, Component)
  std::vector<Ability> abilityList;
  void DescribeFields(FieldVisitor& v) override { ORV_FIELD(abilityList); }
  static const char* Path() { return "DB_Orvan/AbilityDB"; }
  static AbilityDB* LoadDB() { return LoadDatabase<AbilityDB>(); }
  static std::vector<Ability>& Load();
  static std::vector<Ability> LoadClone();
};

class PerkDB : public Component {
  ORV_COMPONENT(PerkDB, Component)
  std::vector<Perk> perkList;
  void DescribeFields(FieldVisitor& v) override { ORV_FIELD(perkList); }
  static const char* Path() { return "DB_Orvan/PerkDB"; }
  static PerkDB* LoadDB() { return LoadDatabase<PerkDB>(); }
  static std::vector<Perk>& Load();
  static std::vector<Perk> LoadClone();
};

class FPSWeaponDB : public Component {
  ORV_COMPONENT(FPSWeaponDB, Component)
  std::vector<Ref<FPSWeapon>> weaponList;
  void DescribeFields(FieldVisitor& v) override;
  static const char* Path() { return "DB_Orvan/FPSWeaponDB"; }
  static FPSWeaponDB* LoadDB() { return LoadDatabase<FPSWeaponDB>(); }
  static std::vector<Ref<FPSWeapon>>& Load();
};

}  // namespace orvan

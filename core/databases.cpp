/*
 * Hands out the catalogue lists held by the database components. Each Load goes through one
 * template, which asks the component's LoadDB and returns a reference to the list inside it, or to
 * an empty list. The LoadClone variants build a new vector from each entry's Clone.
 */
#include "core/databases.h"

#include "firstperson/fps_weapon.h"
#include "units/unit_creep.h"
#include "units/unit_tower.h"

namespace orvan {

namespace {
// A missing database reads as an empty catalogue; the load already reported why.
template <class DB, class L>
L& ListOf(L DB::*member) {
  // Static, so the returned reference outlives the call; each database type gets its own.
  static L empty;
  DB* db = DB::LoadDB();
  if (!db) {
    // Callers receive a mutable reference, so anything added after an earlier miss is dropped
    // here.
    empty.clear();
    return empty;
  }
  return db->*member;
}
}  // namespace

// Defined here because the header only forward-declares the types these three lists refer to.
void TowerDB::DescribeFields(FieldVisitor& v) { ORV_FIELD(towerList); }
void CreepDB::DescribeFields(FieldVisitor& v) { ORV_FIELD(creepList); }
void FPSWeaponDB::DescribeFields(FieldVisitor& v) { ORV_FIELD(weaponList); }

std::vector<Rsc>& ResourceDB::Load() { return ListOf(&ResourceDB::rscList); }
std::vector<Rsc> ResourceDB::LoadClone() {
  std::vector<Rsc> out;
  for (const Rsc& r : Load()) out.push_back(r.Clone());
  return out;
}
std::vector<Ref<UnitTower>>& TowerDB::Load() { return ListOf(&TowerDB::towerList); }
std::vector<Ref<UnitCreep>>& CreepDB::Load() { return ListOf(&CreepDB::creepList); }
std::vector<Ability>& AbilityDB::Load() { return ListOf(&AbilityDB::abilityList); }
std::vector<Ability> AbilityDB::LoadClone() {
  std::vector<Ability> out;
  for (const Ability& a : Load()) out.push_back(a.Clone());
  return out;
}
std::vector<Perk>& PerkDB::Load() { return ListOf(&PerkDB::perkList); }
std::vector<Perk> PerkDB::LoadClone() {
  std::vector<Perk> out;
  for (const Perk& p : Load()) out.push_back(p.Clone());
  return out;
}
std::vector<Ref<FPSWeapon>>& FPSWeaponDB::Load() { return ListOf(&FPSWeaponDB::weaponList); }

ORV_REGISTER_COMPONENT(ResourceDB);
ORV_REGISTER_COMPONENT(TowerDB);
ORV_REGISTER_COMPONENT(CreepDB);
ORV_REGISTER_COMPONENT(AbilityDB);
ORV_REGISTER_COMPONENT(PerkDB);
ORV_REGISTER_COMPONENT(FPSWeaponDB);

}  // namespace orvan

/*
 * Answers which factor applies between an armour type and a damage type, from a catalogue held
 * behind one static handle shared by the whole program. LoadTable sets the handle; until then, and
 * after Clear, the getters return empty lists and GetModifier falls back to 1.
 */
#include "units/damage_table.h"

#include <algorithm>

#include <fmt/format.h>

namespace orvan {

namespace {
std::vector<ArmorType> emptyArmor;
std::vector<DamageType> emptyDamage;
}  // namespace

DamageTableDB* DamageTableDB::LoadDB() { return Resources::Load<DamageTableDB>(Path()); }

std::vector<ArmorType>& DamageTable::GetAllArmorType() {
  DamageTableDB* db = db_.get();
  // The getters return modifiable references, so the fallback list is emptied on each use and
  // nothing a caller put into it carries over.
  return db ? db->armorTypeList : (emptyArmor.clear(), emptyArmor);
}
std::vector<DamageType>& DamageTable::GetAllDamageType() {
  DamageTableDB* db = db_.get();
  return db ? db->damageTypeList : (emptyDamage.clear(), emptyDamage);
}

float DamageTable::GetModifier(int armorID, int dmgID) {
  // Negative ids become 0 before the unsigned cast, so -1 reads the first entry, while an id past
  // the end gives 1.
  size_t a = static_cast<size_t>(std::max(0, armorID));
  size_t d = static_cast<size_t>(std::max(0, dmgID));
  const auto& armor = GetAllArmorType();
  if (a < armor.size() && d < GetAllDamageType().size()) {
    // An armour type that lists fewer factors than there are damage types takes the rest as 1.
    const auto& mods = armor[a].modifiers;
    return d < mods.size() ? mods[d] : 1.0f;
  }
  return 1.0f;
}

void DamageTable::LoadTable() {
  DamageTableDB* db = DamageTableDB::LoadDB();
  if (!db) {
    Log::Warning("DamageTable: the damage table database \"DB_Orvan/DamageTableDB\" could not be loaded; keeping the current table");
    return;
  }
  // The database template lives as long as the loaded resources, so its lists are shared.
  db_ = db;
  for (size_t i = 0; i < db->armorTypeList.size(); ++i)
    if (db->armorTypeList[i].modifiers.size() < db->damageTypeList.size())
      Log::Warning(fmt::format("DamageTableDB: armour type {} (\"{}\") lists {} factors for {} damage types; the missing ones count as 1",
                               i, db->armorTypeList[i].name, db->armorTypeList[i].modifiers.size(), db->damageTypeList.size()));
}

void DamageTable::Clear() {
  db_.reset();
}

ORV_REGISTER_COMPONENT(DamageTableDB);
ORV_REGISTER_COMPONENT(DamageTable);

}  // namespace orvan

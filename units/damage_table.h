// Armour and damage types and the table of factors between them: damage of type d against
// armour a is multiplied by armorTypeList[a].modifiers[d].
#pragma once

#include <string>
#include <vector>

#include "core/common.h"
#include "core/orvan_item.h"

namespace orvan {

struct DAType : OrvanItem {
  std::string desp;
  void DescribeFields(FieldVisitor& v) {
    OrvanItem::DescribeFields(v);
    ORV_FIELD(desp);
  }
};

struct DamageType : DAType {};

struct ArmorType : DAType {
  std::vector<float> modifiers;  // one factor per damage type, by its position in the list
  void DescribeFields(FieldVisitor& v) {
    DAType::DescribeFields(v);
    ORV_FIELD(modifiers);
  }
};

// The catalogue asset at "DB_Orvan/DamageTableDB".
class DamageTableDB : public Component {
  ORV_COMPONENT(DamageTableDB, Component)
  std::vector<ArmorType> armorTypeList;
  std::vector<DamageType> damageTypeList;
  void DescribeFields(FieldVisitor& v) override {
    ORV_FIELD(armorTypeList);
    ORV_FIELD(damageTypeList);
  }
  static const char* Path() { return "DB_Orvan/DamageTableDB"; }
  // The database component, or null (after logging the problems) when missing or broken.
  static DamageTableDB* LoadDB();
};

// Placed in a level scene: loads the table when created.
class DamageTable : public Component {
  ORV_COMPONENT(DamageTable, Component)

  void Awake() override { LoadTable(); }

  // The database's own lists (not copies); empty lists until a table is loaded.
  static std::vector<ArmorType>& GetAllArmorType();
  static std::vector<DamageType>& GetAllDamageType();
  // Factor for damage type dmgID against armour armorID; 1 outside the table.
  static float GetModifier(int armorID, int dmgID);
  // Makes the class-wide lists those of the database; a missing database keeps the old lists.
  static void LoadTable();
  // Back to empty lists (tests).
  static void Clear();

 private:
  // A handle, so the lists read empty once the database template is unloaded.
  static inline Ref<DamageTableDB> db_;
};

}  // namespace orvan

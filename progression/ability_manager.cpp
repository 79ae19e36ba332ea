#include "progression/ability_manager.h"

#include <algorithm>

#include "progression/perk_manager.h"

namespace orvan {

void AbilityManager::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(startWithFullEnergy);
  ORV_FIELD(onlyChargeOnSpawn);
  ORV_FIELD(energyRate);
  ORV_FIELD(fullEnergy);
  ORV_FIELD(energy);
}

void AbilityManager::GainEnergy(int value) {
  if (AbilityManager* m = instance.get()) m->_GainEnergy(value);
}
float AbilityManager::GetEnergyFull() {
  AbilityManager* m = instance.get();
  return m ? m->fullEnergy + PerkManager::GetEnergyCapModifier() : 0;
}
float AbilityManager::GetEnergy() {
  AbilityManager* m = instance.get();
  return m ? m->energy : 0;
}
void AbilityManager::_GainEnergy(int value) { energy = std::min(energy + static_cast<float>(value), GetEnergyFull()); }

ORV_REGISTER_COMPONENT(AbilityManager);

}  // namespace orvan

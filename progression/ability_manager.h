// The level's ability controller: the energy pool and the abilities the player can trigger.
// Without one in the level, energy queries answer 0 and gains go nowhere.
#pragma once

#include "core/common.h"

namespace orvan {

class AbilityManager : public Component {
  ORV_COMPONENT(AbilityManager, Component)

  static inline Ref<AbilityManager> instance;

  bool startWithFullEnergy = false;
  bool onlyChargeOnSpawn = false;
  float energyRate = 2;
  float fullEnergy = 100;
  float energy = 0;

  void DescribeFields(FieldVisitor& v) override;

  static bool IsOn() { return static_cast<bool>(instance); }
  // Adds energy, capped at the full amount; no event.
  static void GainEnergy(int value);
  static float GetEnergyFull();
  static float GetEnergy();

  void _GainEnergy(int value);
};

}  // namespace orvan

// Bonus queries of bought perks. Without a perk manager in the level every query is neutral.
#pragma once

#include <vector>

#include "core/common.h"

namespace orvan {

class PerkManager : public Component {
  ORV_COMPONENT(PerkManager, Component)
  static inline Ref<PerkManager> instance;
  static bool IsOn() { return static_cast<bool>(instance); }
  static int GetLifeCapModifier() { return 0; }
  static float GetLifeRegenModifier() { return 0; }
  static std::vector<float> GetRscGain() { return {}; }
  static std::vector<float> GetRscRegen() { return {}; }
};

}  // namespace orvan

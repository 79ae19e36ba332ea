// One ability of the player: a catalogue record and, in a level, its working copy with its
// cooldown and use count.
#pragma once

#include <string>

#include "core/orvan_item.h"
#include "progression/ability_effect.h"

namespace orvan {

class AbilityManager;

struct Ability : OrvanItem {
  enum class _TargetType : int { Hostile = 0, Friendly = 1, Hybrid = 2 };

  bool disableInAbilityManager = false;
  int cost = 10;
  float cooldown = 10;
  float currentCD = 0;
  bool requireTargetSelection = true;
  bool singleUnitTargeting = false;
  _TargetType targetType = _TargetType::Hostile;
  int maxUseCount = -1;  // 0 or less: unlimited
  int usedCount = 0;
  int usedRemained = 0;  // negative: unlimited
  bool useDefaultEffect = true;
  AbilityEffect effect;
  float aoeRadius = 2;
  float effectDelay = 0.25f;
  // Templates by resource path, loaded the first time the ability shows or spawns them, so a
  // level whose player never uses an ability never makes its objects.
  std::string indicator;
  std::string effectObj;
  bool destroyEffectObj = true;
  float destroyEffectDuration = 1.5f;
  bool useCustomDesp = false;
  std::string desp;

  // This copy's own indicator under the manager, made on first use (empty: none yet).
  SceneObject indicatorObj;

  void DescribeFields(FieldVisitor& v);

  // The copy a level works on: the effect's slow and damage over time last as long as it does.
  Ability Clone() const;
  void Init();
  std::string IsAvailable() const;
  // Perk-adjusted numbers.
  float GetCost() const;
  float GetCooldown() const;
  float GetAOERadius() const;
  AbilityEffect GetActiveEffect() const;
  std::string GetDesp() const;
  // Counts the use, starts the cooldown on the manager and spawns the visual effect at pos.
  void Activate(Vec3 pos);
  bool IsSingleUnit() const { return requireTargetSelection && singleUnitTargeting; }
};

}  // namespace orvan

ORV_ENUM_NAMES(orvan::Ability::_TargetType, ({"Hostile", "Friendly", "Hybrid"}), ({0, 1, 2}));

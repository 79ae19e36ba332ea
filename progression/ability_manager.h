// The level's ability controller: the energy pool, the level's abilities, picking a target
// with the pointer and applying an ability's effect to the units it reaches. Without one in the
// level, queries answer neutral values and requests do nothing.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/common.h"
#include "progression/ability.h"

namespace orvan {

class Unit;

class AbilityManager : public Component {
  ORV_COMPONENT(AbilityManager, Component)

  static inline Ref<AbilityManager> instance;

  std::vector<int> unavailableIDList;
  std::vector<int> availableIDList;
  // Working copies in button order. A deque, so that an ability added by a perk never moves
  // the others (routines and listeners hold them by address).
  std::deque<Ability> abilityList;
  std::string defaultIndicator;  // template resource path; its copy is made on first use
  bool isSelectingTarget = false;
  bool startWithFullEnergy = false;
  bool onlyChargeOnSpawn = false;
  float energyRate = 2;
  float fullEnergy = 100;
  float energy = 0;
  LayerSet maskAOE;

  void DescribeFields(FieldVisitor& v) override;
  void FixedUpdate() override;

  // Level set-up (game control), after the perk manager.
  void Init();

  static AbilityManager* GetInstance() { return instance.get(); }
  static bool IsOn() { return static_cast<bool>(instance); }
  static std::deque<Ability>& GetAbilityList();
  static int GetAbilityCount();
  static bool IsSelectingTarget();
  static void ExitSelectingTargetMode();
  // The player's request to use the ability at `index`: "" when accepted, else the reason.
  static std::string SelectAbility(int index, int pointerID = -1);
  static void AddNewAbility(const Ability* ab);
  // Adds energy, capped at the full amount; no event.
  static void GainEnergy(int value);
  static float GetAbilityCurrentCD(int index);
  static float GetEnergyFull();
  static float GetEnergy();
  static int GetAbilityIndex(const Ability* ability);

  float GetEnergyRate() const;
  void _AddNewAbility(const Ability& ab);
  std::string _SelectAbility(int index, int pointerID);
  void _GainEnergy(int value);
  // Spends the energy, counts the use and starts the effect (no availability test).
  void ActivateAbility(Ability& ab, Vec3 pos, Unit* unit);

  Routine SelectAbilityTargetRoutine(Ability& ability, int pointerID);
  Routine ApplyAbilityEffect(Ability& ab, Vec3 pos, Ref<Unit> tgtUnit, int tgtLife);
  Routine CooldownRoutine(Ability& ab);
  // The units an effect at pos reaches, in query order: creeps into hostile, towers into friendly.
  void CollectTargets(const Ability& ab, Vec3 pos, std::vector<Unit*>& hostile, std::vector<Unit*>& friendly);
  // Applies an effect to the units collected for it.
  static void ApplyEffectTo(const AbilityEffect& e, const std::vector<Unit*>& hostile, const std::vector<Unit*>& friendly);

 private:
  SceneObject IndicatorFor(Ability& ab);
  SceneObject MakeIndicator(const std::string& path);
  SceneObject defaultIndicatorObj_;
  std::vector<Collider*> scratchColliders_;
  std::vector<Unit*> hostile_, friendly_;
};

}  // namespace orvan

// The common unit of towers and creeps: hit points, shield, regeneration and stagger, the intake
// of attacks, stun, slow, damage over time, buffs received, the effective stat values every
// attack reads, destruction and animation cues; and its active half: target scanning, turret
// aiming, the attack cycle, the support buff it hands out and timed ability buffs.
#pragma once

#include <string>
#include <vector>

#include "core/common.h"
#include "units/attack_instance.h"
#include "units/unit_stat.h"

namespace orvan {

class ShootObject;
class UnitAnimation;

class Unit : public Component {
  ORV_COMPONENT(Unit, Component)

  enum class _TargetPriority : int { Nearest = 0, Weakest = 1, Toughest = 2, First = 3, Random = 4 };

  // ---- identity, health, defence ----
  int catalogID = -1;
  int instanceID = -1;
  int lifeCount = 0;  // times Init has run: tells one life of a pooled unit from its next
  bool isCreep = false;
  bool isTower = false;

  float defaultHP = 10;
  float HP = 10;
  float HPRegenRate = 0;
  float HPStaggerDuration = 10;
  float currentHPStagger = 0;
  float defaultShield = 0;
  float shield = 0;
  float shieldRegenRate = 1;
  float shieldStaggerDuration = 1;
  float currentShieldStagger = 0;

  int damageType = 0;
  int armorType = 0;
  float dodgeChance = 0;
  bool immuneToCrit = false;
  bool immuneToSlow = false;
  bool immuneToStun = false;

  SceneObject targetPoint;
  float hitThreshold = 0.25f;

  std::vector<UnitStat> stats;
  int currentActiveStat = 0;

  bool destroyed = false;
  bool stunned = false;
  float stunDuration = 0;
  float slowMultiplier = 1;
  std::vector<Slow> slowEffectList;

  SceneObject destroyedEffObj;
  bool autoDestroyEff = true;
  float destroyEffDuration = 1;

  SceneObject thisObj;
  SceneObject thisT;

  // Support buffs received. Each entry remembers which record it came from (identity, never
  // read through) and a copy of its values, so a vanished giver can never leave a dangling record.
  struct ActiveBuff {
    const void* key = nullptr;
    ObjId giver;  // empty: given by no unit, lasts until UnBuff
    orvan::Buff value;
  };
  std::vector<ActiveBuff> activeBuffList;
  float damageBuffMul = 0;
  float cooldownBuffMul = 0;
  float rangeBuffMul = 0;
  float criticalBuffMod = 0;
  float hitBuffMod = 0;
  float dodgeBuffMod = 0;
  float regenHPBuff = 0;

  float dmgABMul = 0;
  float rangeABMul = 0;
  float cdABMul = 0;

  Ref<UnitAnimation> uAnimation;

  // ---- targeting and attack ----
  Ref<ShootObject> localShootObject;
  _TargetPriority targetPriority = _TargetPriority::Random;
  SceneObject turretObject;
  SceneObject barrelObject;
  std::vector<SceneObject> shootPoints;
  bool rotateTurretAimInXAxis = true;
  float delayBetweenShootPoint = 0;
  float turretRotateSpeed = 25;
  float aimTolerance = 5;
  bool targetInLOS = false;
  bool directionalTargeting = false;
  float dirScanAngle = 0;
  float dirScanFOV = 60;
  Quat dirScanRot;
  LayerSet maskTarget;
  SceneObject scanDirT;
  Ref<Unit> target;
  bool turretOnCooldown = false;
  std::vector<Ref<Unit>> buffedUnit;
  std::vector<const void*> buffedUnitKey;  // the record each entry of buffedUnit was given
  bool supportRoutineRunning = false;
  // Names and texts, read by the interface and never by a step: after the state every step
  // reads, which then shares fewer cache lines.
  std::string unitName = "unit";
  std::string iconSprite;  // image handle: path of the image asset, empty for none
  bool useCustomDesp = false;
  std::string desp;

  void DescribeFields(FieldVisitor& v) override;

  // ---- lifecycle (towers and creeps override and call these) ----
  void Awake() override;
  void Start() override {}
  void OnEnable() override {}
  void OnDisable() override {}
  void FixedUpdate() override;

  virtual void IterateTargetPriority(int i);
  virtual void ChangeScanAngle(int angle);
  virtual void Destroyed(float delay = 0);
  virtual float GetDistFromDestination() { return 0; }
  virtual bool IsInConstruction() { return false; }

  // ---- health and damage ----
  void ApplyEffect(const AttackInstance& attInstance);
  void ApplyDamage(float dmg);
  void DamageHP(float dmg);
  void RestoreHP(float value);
  void ApplyStun(float duration);
  void ApplySlow(Slow slow);
  void ApplyDot(Dot dot);
  // `giver` ties the buff to that unit's object: it lapses if the giver vanishes without UnBuff.
  void Buff(const orvan::Buff& buff, const Unit* giver = nullptr);
  void UnBuff(const orvan::Buff& buff);
  void ResetBuff();
  void ResetSlow();
  void ClearBuffStats();
  void Init();

  // ---- queries ----
  bool IsDestroyed() const { return destroyed; }
  bool IsCreep() const { return isCreep; }
  bool IsTower() const { return isTower; }
  // The first level's stat block; the defaults for a unit without one (most creeps have none).
  const UnitStat& GetBaseStats() const;
  const std::string& GetDespGeneral() const { return desp; }
  Vec3 GetTextOverlayPos() const;

  // Effective values: stat of the current level x support buffs x ability buffs x perk bonuses.
  // Every attack and routine reads these, never the raw stat block.
  float GetFullHP() const;
  float GetFullShield() const;
  float GetHPRegenRate() const;
  float GetShieldRegenRate() const;
  float GetHPStaggerDuration() const;
  float GetShieldStaggerDuration() const;
  float GetDamageMin() const;
  float GetDamageMax() const;
  float GetCooldown() const;
  float GetRange() const;
  float GetRangeMin() const;
  float GetAOERadius() const;
  float GetHit() const;
  float GetDodge() const;
  float GetCritChance() const;
  float GetCritMultiplier() const;
  float GetShieldBreak() const;
  float GetShieldPierce() const;
  bool DamageShieldOnly() const;
  Stun GetStun() const;
  Slow GetSlow() const;
  Dot GetDot() const;
  InstantKill GetInstantKill() const;
  int GetShootPointCount() const { return static_cast<int>(shootPoints.size()); }
  ShootObject* GetShootObject() const;
  SceneObject GetEffectObject() const;
  const RscValues& GetResourceGain() const;

  // The perk terms alone (0 for creeps), for the tower view.
  float GetPerkMulHP() const;
  float GetPerkMulHPRegen() const;
  float GetPerkMulHPStagger() const;
  float GetPerkMulShield() const;
  float GetPerkMulShieldRegen() const;
  float GetPerkMulShieldStagger() const;
  float GetPerkMulDamage() const;
  float GetPerkMulCooldown() const;
  float GetPerkMulClipSize() const;
  float GetPerkMulReloadDuration() const;
  float GetPerkMulRange() const;
  float GetPerkMulAOERadius() const;
  float GetPerkModHit() const;
  float GetPerkModDodge() const;
  float GetPerkModCritChance() const;
  float GetPerkModCritMul() const;
  float GetPerkModShieldBreak() const;
  float GetPerkModShieldPierce() const;

  // ---- animation cues (nothing, and 0, without an animation component) ----
  void SetUnitAnimation(UnitAnimation* uAnim);
  void PlayAnimMove(float speed);
  void PlayAnimSpawn();
  void PlayAnimHit();
  float PlayAnimDestroyed();
  float PlayAnimDestination();
  void PlayAnimConstruct();
  void PlayAnimDeconstruct();
  float PlayAnimAttack();

  // ---- targeting, aiming, attack cycle, support ----
  void ScanForTarget();
  Routine ScanForTargetRoutine();
  Routine TurretRoutine();
  Routine SupportRoutine();
  Routine SupportEffectRoutine();
  Unit* GetTarget() const { return target.get(); }
  LayerSet GetTargetMask() const { return maskTarget; }
  SceneObject GetTargetT() const;
  float GetSOMaxRange() const;
  float GetSOMaxAngle() const;
  const orvan::Buff& GetBuff() const;
  void UnbuffAll();
  // The current level's effect object at the unit, drawn `size` times its template's scale (an
  // area attack passes the area's radius: the template is made for a radius of 1).
  void SpawnEffectObject(float size = 1);
  void ABBuffDamage(float value, float duration);
  void ABBuffRange(float value, float duration);
  void ABBuffCooldown(float value, float duration);

 protected:
  const UnitStat& CurrentStat() const;
  // Perk bonus of this tower by catalogue id; 0 for creeps.
  float TowerPerk(float (*getter)(int)) const;
  void RecomputeSlow();
  void RecomputeBuff();
  void AimTurret(float dt);
  void TurnTurretBack(float dt);
  Unit* PickTarget(std::vector<Unit*>& candidates);

  Routine StunRoutine();
  Routine SlowRoutine(Slow slow);
  Routine DotRoutine(Dot dot);
  Routine RemovalRoutine(float delay);
  Routine ABBuffRoutine(float Unit::*field, float value, float duration);
  void UnBuffKey(const void* key);

  std::vector<Unit*> scratchUnits_;  // reused by scans (no allocation per scan)
};

}  // namespace orvan

// Names accepted in data files.
template <>
struct plat::EnumNames<orvan::Unit::_TargetPriority> {
  static const ::plat::EnumInfo* Get() {
    static const char* const n[] = {"Nearest", "Weakest", "Toughest", "First", "Random"};
    static const int v[] = {0, 1, 2, 3, 4};
    static const ::plat::EnumInfo info{n, v, 5};
    return &info;
  }
};

/*
 * Keeps a unit's hit points, shield, timed effects and received buffs, and works out the effective
 * stats from them. Awake prepares the object once and Init starts each life with full health and
 * no buffs or slows. An attack enters through ApplyEffect, which takes its damage off, restarts
 * the stagger counters that hold back regeneration in FixedUpdate, then either calls Destroyed or
 * starts the stun, slow and dot routines. Slows and buffs are kept in lists, and their summary
 * fields are rebuilt from the whole list at each change. The getters combine the current stat
 * block with those fields and the perk terms. Destroyed ends a life by handing the object back to
 * the pool.
 */
#include "units/unit.h"

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "core/number_text.h"
#include "core/orvan.h"
#include "progression/perk_manager.h"
#include "units/shoot_object.h"
#include "units/unit_animation.h"
#include "support/object_pool.h"
#include "ui/text_overlay.h"

namespace orvan {

ORV_REGISTER_COMPONENT(Unit);

namespace {
// Outlives every unit, so CurrentStat and GetBaseStats can return a reference to it.
const UnitStat kNoStat{};
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kHealGreen{0, 1, 0.4f, 1};
}  // namespace

// Only configured values are listed. Running state such as the stagger counters, the slow and buff
// lists and the destroyed flag is left out, and HP and shield are overwritten with the full values
// by Init.
void Unit::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(catalogID);
  ORV_FIELD(instanceID);
  ORV_FIELD(unitName);
  ORV_FIELD(iconSprite);
  ORV_FIELD(useCustomDesp);
  ORV_FIELD(desp);
  ORV_FIELD_MIN(defaultHP, 0);
  ORV_FIELD(HP);
  ORV_FIELD(HPRegenRate);
  ORV_FIELD(HPStaggerDuration);
  ORV_FIELD_MIN(defaultShield, 0);
  ORV_FIELD(shield);
  ORV_FIELD(shieldRegenRate);
  ORV_FIELD(shieldStaggerDuration);
  ORV_FIELD(damageType);
  ORV_FIELD(armorType);
  ORV_FIELD(dodgeChance);
  ORV_FIELD(immuneToCrit);
  ORV_FIELD(immuneToSlow);
  ORV_FIELD(immuneToStun);
  ORV_FIELD(targetPoint);
  ORV_FIELD(hitThreshold);
  ORV_FIELD(stats);
  ORV_FIELD(currentActiveStat);
  ORV_FIELD(destroyedEffObj);
  ORV_FIELD(autoDestroyEff);
  ORV_FIELD(destroyEffDuration);
  ORV_FIELD(uAnimation);
  ORV_FIELD(localShootObject);
  ORV_FIELD(targetPriority);
  ORV_FIELD(turretObject);
  ORV_FIELD(barrelObject);
  ORV_FIELD(shootPoints);
  ORV_FIELD(rotateTurretAimInXAxis);
  ORV_FIELD(delayBetweenShootPoint);
  ORV_FIELD(turretRotateSpeed);
  ORV_FIELD(aimTolerance);
  ORV_FIELD(directionalTargeting);
  ORV_FIELD(dirScanAngle);
  ORV_FIELD(dirScanFOV);
  ORV_FIELD(scanDirT);
}

// ---------------------------------------------------------------- lifecycle

void Unit::Awake() {
  thisObj = gameObject();
  thisT = gameObject();
  slowEffectList.reserve(4);  // room for the usual slows at once, made with the unit
  // With no shoot points set up, the unit itself serves as one, so the list holds at least one
  // entry after Awake.
  if (shootPoints.empty()) shootPoints.push_back(thisObj);
  ResetBuff();
  // The first shoot object found in the stat blocks becomes the fallback that GetShootObject uses
  // for a level without its own.
  if (!localShootObject) {
    for (const UnitStat& s : stats) {
      if (s.shootObject) {
        localShootObject = s.shootObject;
        break;
      }
    }
  }
}

void Unit::Init() {
  ++lifeCount;
  destroyed = false;
  stunned = false;
  // Full HP and shield depend on the defaults and perk terms but on no buff, so they can be read
  // before ResetBuff.
  HP = GetFullHP();
  shield = GetFullShield();
  currentHPStagger = 0;
  currentShieldStagger = 0;
  ResetBuff();
  ResetSlow();
  // A reused object's ability-buff routines ended with its last life; so do their bonuses.
  dmgABMul = rangeABMul = cdABMul = 0;
}

void Unit::FixedUpdate() {
  float dt = Time::deltaTime();
  if (!activeBuffList.empty()) {
    // A giver that vanished without taking its buff back (destroyed outright) no longer counts.
    size_t before = activeBuffList.size();
    std::erase_if(activeBuffList, [](const ActiveBuff& b) { return b.giver && !ResolveNode(b.giver); });
    if (activeBuffList.size() != before) RecomputeBuff();
  }
  // Regeneration from a buff ignores the stagger; the unit's own, on the next line, waits until
  // the stagger has run out.
  if (regenHPBuff != 0) HP = std::clamp(HP + regenHPBuff * dt, 0.0f, GetFullHP());
  if (HPRegenRate > 0 && currentHPStagger <= 0) HP = std::clamp(HP + GetHPRegenRate() * dt, 0.0f, GetFullHP());
  if (defaultShield > 0 && shieldRegenRate > 0 && currentShieldStagger <= 0)
    shield = std::clamp(shield + GetShieldRegenRate() * dt, 0.0f, GetFullShield());
  // Counted down after the test above, so a step sees the previous step's value. With a stagger of
  // 0.05 and steps of 0.02 the tests see 0.05, 0.03, 0.01 and -0.01: regeneration resumes in the
  // fourth step.
  currentHPStagger -= dt;
  currentShieldStagger -= dt;
  AimTurret(dt);
}

// ---------------------------------------------------------------- health and damage

void Unit::ApplyEffect(const AttackInstance& att) {
  if (destroyed || att.missed) return;
  // Shots of one volley are resolved when fired, so a shield another shot emptied in the
  // meantime has less left than this one takes: it stops at empty, never below.
  shield = std::max(0.0f, shield - att.damageShield);
  // HP has no floor here and may go below 0; the test further down treats that like 0.
  HP -= att.damageHP;
  TextOverlay(GetTextOverlayPos(), FormatNumber(att.damage), kWhite, 1);
  PlayAnimHit();
  Orvan::TraceHit(this, att.srcUnit.get(), att.damageShield, att.damageHP, shield, HP);
  Orvan::OnUnitDamaged(this);
  // Each hit that lands restarts both waits in full, even if it took nothing from one of the two
  // pools.
  currentHPStagger = GetHPStaggerDuration();
  currentShieldStagger = GetShieldStaggerDuration();
  // The destroy flag ends the unit whatever HP it has left. Returning here keeps stun, slow and
  // dot from being started on a unit that is about to leave for the pool.
  if (att.destroy || HP <= 0) {
    Destroyed(0);
    return;
  }
  if (att.breakShield) {
    // Clearing the default as well as the shield keeps it broken: FixedUpdate regenerates only
    // while defaultShield is above 0, and the full shield is a multiple of it.
    defaultShield = 0;
    shield = 0;
  }
  if (att.stunned && att.stun) ApplyStun(att.stun->duration);
  if (att.slowed && att.slow) ApplySlow(*att.slow);
  if (att.dotted && att.dot) ApplyDot(*att.dot);
}

// Goes straight to HP, past the shield, and does not check for death: ApplyDamage and DotRoutine
// test HP themselves right after the call.
void Unit::DamageHP(float dmg) {
  HP -= dmg;
  TextOverlay(GetTextOverlayPos(), FormatNumber(dmg), kWhite, 1);
  Orvan::TraceHit(this, nullptr, 0, dmg, shield, HP);
  Orvan::OnUnitDamaged(this);
  PlayAnimHit();
  currentHPStagger = HPStaggerDuration;
  currentShieldStagger = shieldStaggerDuration;
}

void Unit::ApplyDamage(float dmg) {
  DamageHP(dmg);
  if (HP <= 0) Destroyed(0);
}

void Unit::RestoreHP(float value) {
  // Shows the amount asked for, not the amount gained: restoring 5 at 9 of 10 HP shows 5 and
  // raises HP by 1.
  TextOverlay(GetTextOverlayPos(), FormatNumber(value), kHealGreen, 1);
  HP = std::clamp(HP + value, 0.0f, GetFullHP());
}

Vec3 Unit::GetTextOverlayPos() const { return GetTargetT().position() + Vec3(0, 0.05f, 0); }

// Every way an effect lands (an attack, an ability) is traced here, as its end is.
void Unit::ApplyStun(float duration) {
  if (Orvan::Tracing()) Orvan::TraceEffect(this, "stun", true, fmt::format(",\"duration\":{:.3f}", duration));
  stunDuration = duration;  // a new stun replaces what is left, also when shorter
  // A running routine reads stunDuration every frame, so setting the field is enough. A second one
  // would subtract the frame time twice, and a stun of 2 seconds would end after about 1.
  if (!stunned) StartRoutine(StunRoutine());
}

Routine Unit::StunRoutine() {
  stunned = true;
  while (stunDuration > 0) {
    co_await NextFrame();
    stunDuration -= Time::deltaTime();
  }
  stunned = false;
  Orvan::TraceEffect(this, "stun", false);
}

void Unit::ApplySlow(Slow slow) {
  if (Orvan::Tracing())
    Orvan::TraceEffect(this, "slow", true,
                       fmt::format(",\"duration\":{:.3f},\"multiplier\":{:.3f}", slow.duration, slow.slowMultiplier));
  // Each slow gets its own routine and so its own end, also when several overlap.
  StartRoutine(SlowRoutine(slow));
}

Routine Unit::SlowRoutine(Slow slow) {
  slowEffectList.push_back(slow);
  RecomputeSlow();
  co_await Seconds(slow.duration);
  // The entry is searched by value because its position may have changed during the wait, or the
  // list may have been emptied by ResetSlow. Of several equal slows it does not matter which is
  // removed, since they are interchangeable.
  auto it = std::find_if(slowEffectList.begin(), slowEffectList.end(), [&](const Slow& s) {
    return s.effectID == slow.effectID && s.duration == slow.duration && s.slowMultiplier == slow.slowMultiplier;
  });
  if (it != slowEffectList.end()) slowEffectList.erase(it);
  RecomputeSlow();
  Orvan::TraceEffect(this, "slow", false);
}

void Unit::RecomputeSlow() {
  if (slowEffectList.empty()) {
    slowMultiplier = 1;
    return;
  }
  // The strongest slow wins and slows do not multiply: 0.7 and 0.5 together give 0.5, and once the
  // 0.5 ends the result is 0.7 again. Negative multipliers are raised to 0.
  float m = slowEffectList.front().slowMultiplier;
  for (const Slow& s : slowEffectList) m = std::min(m, s.slowMultiplier);
  slowMultiplier = std::max(0.0f, m);
}

void Unit::ResetSlow() {
  slowEffectList.clear();
  RecomputeSlow();
}

void Unit::ApplyDot(Dot dot) {
  if (Orvan::Tracing())
    Orvan::TraceEffect(this, "dot", true, fmt::format(",\"duration\":{:.3f},\"interval\":{:.3f},\"damage\":{:.3f}",
                                                      dot.duration, dot.interval, dot.value));
  StartRoutine(DotRoutine(dot));
}

Routine Unit::DotRoutine(Dot dot) {
  // The quotient is taken in the fields' own precision, as GetTotalDamage takes it: 3 / 0.3
  // is 10 ticks in float, where a double division would give 9.999... and one tick too few.
  const float ticks = std::floor(dot.duration / dot.interval);
  int count = 0;
  // NaN comes from 0 / 0 and gives no ticks. A positive duration with an interval of 0 gives
  // infinity, which is capped, because converting a float beyond the range of int is undefined.
  if (std::isnan(ticks) || ticks <= 0) count = 0;
  else if (ticks >= static_cast<float>(INT_MAX)) count = INT_MAX;
  else count = static_cast<int>(ticks);
  for (int i = 0; i < count; ++i) {
    // Without a positive interval the loop still has to yield, one tick per frame; otherwise all
    // the ticks would run at once.
    if (dot.interval > 0) co_await Seconds(dot.interval);
    else co_await NextFrame();
    // The unit may have been destroyed by something else during the wait; another tick would
    // damage it and could call Destroyed a second time.
    if (destroyed) co_return;
    DamageHP(dot.value);
    if (HP <= 0) {
      Destroyed(0);
      co_return;
    }
  }
  Orvan::TraceEffect(this, "dot", false);
}

void Unit::Buff(const orvan::Buff& buff, const Unit* giver) {
  // The record's address is its identity: giving the same record again changes nothing, while two
  // records with equal values are two entries. UnBuff therefore needs the very object that was
  // passed here, not a copy.
  for (const ActiveBuff& b : activeBuffList)
    if (b.key == &buff) return;
  activeBuffList.push_back({&buff, giver ? giver->objectId() : ObjId{}, buff});
  RecomputeBuff();
}

void Unit::UnBuff(const orvan::Buff& buff) { UnBuffKey(&buff); }

void Unit::UnBuffKey(const void* key) {
  auto it = std::find_if(activeBuffList.begin(), activeBuffList.end(), [&](const ActiveBuff& b) { return b.key == key; });
  // An unknown key is ignored, so taking back a buff that has already lapsed with its giver does
  // no harm.
  if (it == activeBuffList.end()) return;
  activeBuffList.erase(it);
  RecomputeBuff();
}

void Unit::RecomputeBuff() {
  // The fields hold maxima, from which a single buff cannot be subtracted, so they are rebuilt
  // from 0. With damage buffs of 0.2 and 0.3 the result is 0.3, and 0.2 once the stronger is gone.
  // Starting at 0 also means that a negative buff value has no effect.
  ClearBuffStats();
  // The strongest value per field wins; buffs of several givers do not add up.
  for (const ActiveBuff& e : activeBuffList) {
    const orvan::Buff& b = e.value;
    damageBuffMul = std::max(damageBuffMul, b.damageBuff);
    cooldownBuffMul = std::max(cooldownBuffMul, b.cooldownBuff);
    criticalBuffMod = std::max(criticalBuffMod, b.criticalBuff);
    hitBuffMod = std::max(hitBuffMod, b.hitBuff);
    dodgeBuffMod = std::max(dodgeBuffMod, b.dodgeBuff);
    regenHPBuff = std::max(regenHPBuff, b.regenHP);
    // A unit that is itself handing out support buffs takes no range buff. The flag is read only
    // here, so a change to it counts from the next rebuild.
    if (!supportRoutineRunning) rangeBuffMul = std::max(rangeBuffMul, b.rangeBuff);
  }
}

void Unit::ResetBuff() {
  activeBuffList.clear();
  ClearBuffStats();
}

void Unit::ClearBuffStats() {
  damageBuffMul = cooldownBuffMul = rangeBuffMul = criticalBuffMod = hitBuffMod = dodgeBuffMod = regenHPBuff = 0;
}

void Unit::Destroyed(float delay) {
  // Set before anything else, so that ApplyEffect turns away further attacks while the removal is
  // pending.
  destroyed = true;
  if (destroyedEffObj)
    ObjectPoolManager::Spawn(destroyedEffObj, GetTargetT().position(), thisT.rotation(), autoDestroyEff ? destroyEffDuration : -1);
  // Takes back the buffs this unit gave while it still exists, rather than leaving them to lapse
  // in the receivers' FixedUpdate.
  if (supportRoutineRunning) UnbuffAll();
  StartRoutine(RemovalRoutine(delay));
}

Routine Unit::RemovalRoutine(float delay) {
  co_await Seconds(delay);
  ObjectPoolManager::Unspawn(thisObj);
}

// ---------------------------------------------------------------- effective values

const UnitStat& Unit::CurrentStat() const {
  if (currentActiveStat >= 0 && static_cast<size_t>(currentActiveStat) < stats.size())
    return stats[static_cast<size_t>(currentActiveStat)];
  return kNoStat;  // a unit without stat blocks reads the defaults
}

const UnitStat& Unit::GetBaseStats() const { return stats.empty() ? kNoStat : stats.front(); }

// The getter is called for towers only; other units get 0, which leaves both the factors and the
// sums below unchanged.
float Unit::TowerPerk(float (*getter)(int)) const { return isTower ? getter(catalogID) : 0.0f; }

float Unit::GetFullHP() const { return defaultHP * (1 + GetPerkMulHP()); }
float Unit::GetFullShield() const { return defaultShield * (1 + GetPerkMulShield()); }
float Unit::GetHPRegenRate() const { return HPRegenRate * (1 + GetPerkMulHPRegen()); }
float Unit::GetShieldRegenRate() const { return shieldRegenRate * (1 + GetPerkMulShieldRegen()); }
// The perk shortens the wait: 0.25 turns 10 seconds into 7.5. At 1 or more the result is 0 or
// less, and regeneration is not held back at all.
float Unit::GetHPStaggerDuration() const { return HPStaggerDuration * (1 - GetPerkMulHPStagger()); }
float Unit::GetShieldStaggerDuration() const { return shieldStaggerDuration * (1 - GetPerkMulShieldStagger()); }
float Unit::GetDamageMin() const {
  // The bonuses are added together before they multiply the stat: a base of 10 with 0.2 from
  // support, 0.1 from an ability and 0.3 from perks gives 10 * 1.6 = 16. The floor keeps strong
  // negative bonuses from turning damage into healing.
  return std::max(0.0f, CurrentStat().damageMin * (1 + damageBuffMul + dmgABMul + GetPerkMulDamage()));
}
float Unit::GetDamageMax() const {
  return std::max(0.0f, CurrentStat().damageMax * (1 + damageBuffMul + dmgABMul + GetPerkMulDamage()));
}
float Unit::GetCooldown() const {
  // Reductions add up too and may pass 1: 0.5, 0.3 and 0.4 on a cooldown of 1 give -0.2, which the
  // floor turns into 0.05, so the result is always positive.
  return std::max(0.05f, CurrentStat().cooldown * (1 - cooldownBuffMul - cdABMul - GetPerkMulCooldown()));
}
float Unit::GetRange() const {
  return std::max(0.0f, CurrentStat().range * (1 + rangeBuffMul + rangeABMul + GetPerkMulRange()));
}
float Unit::GetRangeMin() const { return CurrentStat().minRange; }
float Unit::GetAOERadius() const { return CurrentStat().aoeRadius * (1 + GetPerkMulAOERadius()); }
// Hit, dodge and critical values are plain sums, not limited to the range 0 to 1 here.
float Unit::GetHit() const { return CurrentStat().hit + hitBuffMod + GetPerkModHit(); }
float Unit::GetDodge() const { return dodgeChance + dodgeBuffMod + GetPerkModDodge(); }
float Unit::GetCritChance() const { return CurrentStat().crit.chance + criticalBuffMod + GetPerkModCritChance(); }
float Unit::GetCritMultiplier() const { return CurrentStat().crit.dmgMultiplier + GetPerkModCritMul(); }
float Unit::GetShieldBreak() const { return CurrentStat().shieldBreak + GetPerkModShieldBreak(); }
float Unit::GetShieldPierce() const { return CurrentStat().shieldPierce + GetPerkModShieldPierce(); }
bool Unit::DamageShieldOnly() const { return CurrentStat().damageShieldOnly; }
Stun Unit::GetStun() const {
  const Stun& s = CurrentStat().stun;
  // Perks are applied to a clone, so the level's own record keeps its base values and the bonus
  // does not pile up from call to call. The slow, dot and instant kill getters below work the same
  // way.
  return isTower ? PerkManager::ModifyStunWithPerkBonus(s.Clone(), catalogID, 0) : s;
}
Slow Unit::GetSlow() const {
  const Slow& s = CurrentStat().slow;
  return isTower ? PerkManager::ModifySlowWithPerkBonus(s.Clone(), catalogID, 0) : s;
}
Dot Unit::GetDot() const {
  const Dot& s = CurrentStat().dot;
  return isTower ? PerkManager::ModifyDotWithPerkBonus(s.Clone(), catalogID, 0) : s;
}
InstantKill Unit::GetInstantKill() const {
  const InstantKill& s = CurrentStat().instantKill;
  return isTower ? PerkManager::ModifyInstantKillWithPerkBonus(s.Clone(), catalogID, 0) : s;
}
ShootObject* Unit::GetShootObject() const {
  // The current level's own shoot object comes first; the result is null if there is no fallback
  // either.
  if (ShootObject* so = CurrentStat().shootObject.get()) return so;
  return localShootObject.get();
}
SceneObject Unit::GetEffectObject() const { return CurrentStat().effectObject; }
const RscValues& Unit::GetResourceGain() const { return CurrentStat().rscGain; }

float Unit::GetPerkMulHP() const { return TowerPerk(&PerkManager::GetTowerHP); }
float Unit::GetPerkMulHPRegen() const { return TowerPerk(&PerkManager::GetTowerHPRegen); }
float Unit::GetPerkMulHPStagger() const { return TowerPerk(&PerkManager::GetTowerHPStagger); }
float Unit::GetPerkMulShield() const { return TowerPerk(&PerkManager::GetTowerShield); }
float Unit::GetPerkMulShieldRegen() const { return TowerPerk(&PerkManager::GetTowerShieldRegen); }
float Unit::GetPerkMulShieldStagger() const { return TowerPerk(&PerkManager::GetTowerShieldStagger); }
float Unit::GetPerkMulDamage() const { return TowerPerk(&PerkManager::GetTowerDamage); }
float Unit::GetPerkMulCooldown() const { return TowerPerk(&PerkManager::GetTowerCD); }
float Unit::GetPerkMulClipSize() const { return TowerPerk(&PerkManager::GetTowerClipSize); }
float Unit::GetPerkMulReloadDuration() const { return TowerPerk(&PerkManager::GetTowerReloadDuration); }
float Unit::GetPerkMulRange() const { return TowerPerk(&PerkManager::GetTowerRange); }
float Unit::GetPerkMulAOERadius() const { return TowerPerk(&PerkManager::GetTowerAOERadius); }
float Unit::GetPerkModHit() const { return TowerPerk(&PerkManager::GetTowerHit); }
float Unit::GetPerkModDodge() const { return TowerPerk(&PerkManager::GetTowerDodge); }
float Unit::GetPerkModCritChance() const { return TowerPerk(&PerkManager::GetTowerCritChance); }
float Unit::GetPerkModCritMul() const { return TowerPerk(&PerkManager::GetTowerCritMultiplier); }
float Unit::GetPerkModShieldBreak() const { return TowerPerk(&PerkManager::GetTowerShieldBreakMultiplier); }
float Unit::GetPerkModShieldPierce() const { return TowerPerk(&PerkManager::GetTowerShieldPierceMultiplier); }

// ---------------------------------------------------------------- animation cues

void Unit::SetUnitAnimation(UnitAnimation* uAnim) { uAnimation = uAnim; }
void Unit::PlayAnimMove(float speed) {
  if (UnitAnimation* a = uAnimation.get()) a->PlayMove(speed);
}
void Unit::PlayAnimSpawn() {
  if (UnitAnimation* a = uAnimation.get()) a->PlaySpawn();
}
void Unit::PlayAnimHit() {
  if (UnitAnimation* a = uAnimation.get()) a->PlayHit();
}
float Unit::PlayAnimDestroyed() {
  // Resolved once, so the null test and the call use the same pointer.
  UnitAnimation* a = uAnimation.get();
  return a ? a->PlayDestroyed() : 0.0f;
}
float Unit::PlayAnimDestination() {
  UnitAnimation* a = uAnimation.get();
  return a ? a->PlayDestination() : 0.0f;
}
void Unit::PlayAnimConstruct() {
  if (UnitAnimation* a = uAnimation.get()) a->PlayConstruct();
}
void Unit::PlayAnimDeconstruct() {
  if (UnitAnimation* a = uAnimation.get()) a->PlayDeconstruct();
}
float Unit::PlayAnimAttack() {
  UnitAnimation* a = uAnimation.get();
  return a ? a->PlayAttack() : 0.0f;
}

}  // namespace orvan

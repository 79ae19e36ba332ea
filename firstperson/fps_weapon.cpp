/*
 * Decides when a first-person weapon may fire and works out its stats. The getters take the active
 * stat block and apply the perk bonus for catalogID on each call, so a new perk counts at once.
 * Shoot spends a round and starts routines that count currentCD and reloadDuration down, and both
 * must be at 0 or below before the next shot. The projectiles are left to the caller, which acts
 * on the answer from Shoot.
 */
#include "firstperson/fps_weapon.h"

#include <algorithm>

#include "firstperson/fps_control.h"
#include "progression/perk_manager.h"
#include "support/audio_manager.h"
#include "units/shoot_object.h"

namespace orvan {

ORV_REGISTER_COMPONENT(FPSWeapon);

void FPSWeapon::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(catalogID);
  ORV_FIELD(weaponName);
  ORV_FIELD(icon);
  ORV_FIELD(disableInFPSControl);
  ORV_FIELD(damageType);
  ORV_FIELD(recoil);
  ORV_FIELD(shootPoints);
  ORV_FIELD(stats);
  ORV_FIELD(currentActiveStat);
  ORV_FIELD(currentAmmo);
  ORV_FIELD(reloadSound);
  ORV_FIELD(desp);
}

// Hiding the weapon can end a routine halfway. A count left above 0 would have nothing to lower
// it, and Shoot would keep refusing.
void FPSWeapon::OnEnable() {
  reloadDuration = 0;
  currentCD = 0;
}

const UnitStat& FPSWeapon::Stat() const {
  // A weapon without stat blocks (broken data) reads as a plain one rather than failing.
  static const UnitStat kPlain;
  if (stats.empty()) return kPlain;
  // An index outside the list takes the nearest block: with 2 blocks, 5 reads block 1 and -1 reads
  // block 0.
  size_t i = static_cast<size_t>(std::clamp(currentActiveStat, 0, static_cast<int>(stats.size()) - 1));
  return stats[i];
}

float FPSWeapon::GetDamageMin() const {
  return std::max(0.0f, Stat().damageMin * (1 + PerkManager::GetFPSWeaponDamage(catalogID)));
}
float FPSWeapon::GetDamageMax() const {
  return std::max(0.0f, Stat().damageMax * (1 + PerkManager::GetFPSWeaponDamage(catalogID)));
}
float FPSWeapon::GetCooldown() const {
  // Perks cannot push the cooldown below 0.05 seconds: 0.1 with a bonus of -0.8 would give 0.02
  // and returns 0.05.
  return std::max(0.05f, Stat().cooldown * (1 + PerkManager::GetFPSWeaponCD(catalogID)));
}
int FPSWeapon::GetClipSize() const {
  // The fraction is cut off: a clip of 10 with a bonus of 0.25 gives 12.5 and holds 12 rounds.
  return static_cast<int>(Stat().clipSize * (1 + PerkManager::GetFPSWeaponClipSize(catalogID)));
}
float FPSWeapon::GetReloadDuration() const {
  // The lower limit also keeps GetReloadProgress from dividing by zero.
  return std::max(0.05f, Stat().reloadDuration * (1 + PerkManager::GetFPSWeaponReloadDuration(catalogID)));
}
float FPSWeapon::GetAOERange() const {
  return Stat().aoeRadius * (1 + PerkManager::GetFPSWeaponAOERadius(catalogID));
}
// Chance and multiplier bonuses are added, not scaled: 0.1 with a bonus of 0.05 gives 0.15.
float FPSWeapon::GetCritChance() const { return Stat().crit.chance + PerkManager::GetFPSWeaponCritChance(catalogID); }
float FPSWeapon::GetCritMultiplier() const {
  return Stat().crit.dmgMultiplier + PerkManager::GetFPSWeaponCritMultiplier(catalogID);
}
float FPSWeapon::GetShieldBreak() const { return Stat().shieldBreak + PerkManager::GetFPSWeaponShieldBreak(catalogID); }
float FPSWeapon::GetShieldPierce() const { return Stat().shieldPierce + PerkManager::GetFPSWeaponShieldPierce(catalogID); }
bool FPSWeapon::DamageShieldOnly() const { return Stat().damageShieldOnly; }
// Type 1: the first-person weapon perks.
Stun FPSWeapon::GetStun() const { return PerkManager::ModifyStunWithPerkBonus(Stat().stun.Clone(), catalogID, 1); }
// The bonus is applied to a clone, so repeated calls do not pile it up in the stat block.
Slow FPSWeapon::GetSlow() const { return PerkManager::ModifySlowWithPerkBonus(Stat().slow.Clone(), catalogID, 1); }
Dot FPSWeapon::GetDot() const { return PerkManager::ModifyDotWithPerkBonus(Stat().dot.Clone(), catalogID, 1); }
InstantKill FPSWeapon::GetInstantKill() const {
  return PerkManager::ModifyInstantKillWithPerkBonus(Stat().instantKill.Clone(), catalogID, 1);
}
SceneObject FPSWeapon::GetShootObject() const {
  ShootObject* so = Stat().shootObject.get();
  return so ? so->gameObject() : SceneObject();
}

bool FPSWeapon::Shoot() {
  if (reloadDuration > 0 || currentCD > 0) return false;
  if (currentAmmo < 1) {
    StartRoutine(ReloadRoutine());
    return false;
  }
  StartRoutine(CooldownRoutine());
  currentAmmo -= 1;
  // The last round starts the reload by itself, and the shot still counts as fired.
  if (currentAmmo < 1) StartRoutine(ReloadRoutine());
  return true;
}

void FPSWeapon::Reload() {
  if (currentAmmo == GetClipSize()) return;
  StartRoutine(ReloadRoutine());
}

// Counts in fixed steps, so the wait rounds up to whole steps: a cooldown of 0.05 with steps of
// 0.02 takes three.
Routine FPSWeapon::CooldownRoutine() {
  currentCD = GetCooldown();
  while (currentCD > 0) {
    float step = Time::fixedDeltaTime();
    currentCD -= step;
    co_await Seconds(step);
  }
}

Routine FPSWeapon::ReloadRoutine() {
  FPSControl::StartReload(this);
  AudioManager::PlaySound(reloadSound);
  reloadDuration = GetReloadDuration();
  // A second reload started meanwhile runs the same count down with this one.
  while (reloadDuration > 0) {
    reloadDuration -= Time::deltaTime();
    co_await NextFrame();
  }
  // The clip is filled only at the end, so a reload cut short leaves the old count.
  currentAmmo = GetClipSize();
  FPSControl::ReloadComplete(this);
}

}  // namespace orvan

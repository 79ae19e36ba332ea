// A weapon fired in first-person mode: a model with shoot points, a stat block like a tower's
// (read through getters that add the weapon perks), a clip, a fire cooldown and a reload.
#pragma once

#include <string>
#include <vector>

#include "core/common.h"
#include "units/unit_stat.h"

namespace orvan {

class FPSWeapon : public Component {
  ORV_COMPONENT(FPSWeapon, Component)

  int catalogID = 0;
  std::string weaponName = "Weapon";
  std::string icon;  // image asset path, empty for none
  bool disableInFPSControl = false;
  int damageType = 0;
  float recoil = 1;
  std::vector<SceneObject> shootPoints;
  std::vector<UnitStat> stats{UnitStat()};
  int currentActiveStat = 0;
  float currentCD = 0;
  int currentAmmo = 10;
  AudioClip reloadSound;
  std::string desp;
  float reloadDuration = 0;  // remaining reload time; above 0 while reloading

  void DescribeFields(FieldVisitor& v) override;
  // Each time the weapon is shown an interrupted reload or cooldown is dropped.
  void OnEnable() override;

  // The first-person control made this copy: a full clip.
  void OnCreated() { currentAmmo = GetClipSize(); }

  // ---- stats with the weapon perks applied ----
  float GetDamageMin() const;
  float GetDamageMax() const;
  float GetCooldown() const;
  int GetClipSize() const;
  float GetReloadDuration() const;
  float GetAOERange() const;
  float GetCritChance() const;
  float GetCritMultiplier() const;
  float GetShieldBreak() const;
  float GetShieldPierce() const;
  bool DamageShieldOnly() const;
  Stun GetStun() const;
  Slow GetSlow() const;
  Dot GetDot() const;
  InstantKill GetInstantKill() const;
  SceneObject GetShootObject() const;
  int GetShootPointCount() const { return static_cast<int>(shootPoints.size()); }

  // ---- state ----
  int GetCurrentAmmo() const { return currentAmmo; }
  bool ReadyToFire() const { return currentCD <= 0 && currentAmmo > 0; }
  bool IsOnCooldown() const { return currentCD > 0; }
  bool OutOfAmmo() const { return currentAmmo < 1; }
  bool IsReloading() const { return reloadDuration > 0; }
  float GetReloadProgress() const { return 1 - reloadDuration / GetReloadDuration(); }

  // ---- actions ----
  // False (and nothing fired) while reloading or cooling down; an empty clip starts a reload.
  bool Shoot();
  // Starts a reload unless the clip is full; a second press restarts the count.
  void Reload();

 private:
  const UnitStat& Stat() const;
  Routine CooldownRoutine();
  Routine ReloadRoutine();
};

}  // namespace orvan

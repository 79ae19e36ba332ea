// One attack from a unit (or a first-person weapon) on one target: every random outcome is
// rolled once by Process, then the target applies the result (Unit::ApplyEffect). All shots of
// one volley carry the same outcome.
#pragma once

#include <optional>

#include "core/common.h"
#include "units/unit_stat.h"

namespace orvan {

class Unit;
class FPSWeapon;

struct AttackInstance {
  bool processed = false;
  Ref<FPSWeapon> srcWeapon;  // source when the player fires in first-person mode
  Ref<Unit> srcUnit;
  Ref<Unit> tgtUnit;
  Vec3 impactPoint;

  bool missed = false;
  bool critical = false;
  bool destroy = false;
  bool stunned = false;
  bool slowed = false;
  bool dotted = false;
  bool instantKill = false;
  bool breakShield = false;
  bool pierceShield = false;

  float damage = 0;  // after critical and armour factors: what the player is shown
  float damageHP = 0;
  float damageShield = 0;

  std::optional<Stun> stun;
  std::optional<Slow> slow;
  std::optional<Dot> dot;

  AttackInstance() = default;
  AttackInstance(Unit* sUnit, Unit* tUnit);

  // Rolls the outcome; does nothing when already processed or without a source.
  void Process();

  // What resolution reads from the source. Units and first-person weapons fill it from their
  // effective values; the resolution itself is the same for both.
  struct SourceValues {
    bool canMiss = true;  // weapons never miss
    float hit = 0;
    InstantKill instantKill{0, 0};
    float damageMin = 0;
    float damageMax = 0;
    int shootPointCount = 1;
    float critChance = 0;
    float critMultiplier = 0;
    int damageType = 0;
    float shieldPierce = 0;
    bool damageShieldOnly = false;
    float shieldBreak = 0;
    Stun stun{0, 0};
    Slow slow{0, 0};
    Dot dot{0, 0, 0};
  };
  static SourceValues ReadSource(const Unit& src);
  static SourceValues ReadSource(const FPSWeapon& src);

 private:
  void Resolve(const SourceValues& s, Unit& tgt);
};

}  // namespace orvan

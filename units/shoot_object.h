// What a unit fires: a lobbed projectile, a homing missile, a beam or an instant effect; and
// what a first-person weapon fires: a fast projectile that strikes what it touches, a beam and
// an instant effect that strike what their sphere cast meets. A unit's shot carries one resolved
// attack and delivers it on impact (to every unit around the impact for area attacks); a
// first-person shot resolves its attack on what it hit. Every shot returns itself to the pool.
#pragma once

#include <memory>
#include <vector>

#include "core/common.h"
#include "platform/render.h"
#include "units/attack_instance.h"

namespace orvan {

class Unit;

class ShootObject : public Component {
  ORV_COMPONENT(ShootObject, Component)

  enum class _ShootObjectType : int {
    Projectile = 0,
    Missile = 1,
    Beam = 2,
    Effect = 3,
    FPSProjectile = 4,
    FPSBeam = 5,
    FPSEffect = 6,
  };

  _ShootObjectType type = _ShootObjectType::Projectile;
  float speed = 5;
  float beamDuration = 0.5f;
  SceneObject shootPoint;
  bool hit = false;
  // Collect every line renderer of the object and its children (inactive ones too) at creation.
  bool autoSearchLineRenderer = true;
  // The beam's lines: a unit's beam (and an instant effect shot that has lines) draws them in
  // world space from the shoot point to the target, a first-person beam in the line's own space
  // along its forward axis. beamStart and beamEnd keep the last world points a unit's shot drew.
  std::vector<Ref<LineRenderer>> lineList;
  Vec3 beamStart, beamEnd;

  SceneObject shootEffect;
  bool destroyShootEffect = true;
  float destroyShootDuration = 1.5f;
  // Placed at the impact; for an area attack scaled to the area's radius (a template made for a
  // radius of 1 fits every area).
  SceneObject hitEffect;
  bool destroyHitEffect = true;
  float destroyHitDuration = 1.5f;
  SceneObject destroyEffect;
  bool destroyDestroyEffect = true;
  float destroyDestroyDuration = 1.5f;

  AttackInstance attInstance;
  std::shared_ptr<AttackInstance> fpsAttack;  // a first-person shot's attack, shared with its volley
  SceneObject thisObj, thisT;
  float hitRadius = 0.1f;
  Ref<Unit> target;
  Vec3 targetPos;
  float maxShootAngle = 30;
  float maxShootRange = 0.5f;
  float hitThreshold = 0.15f;
  float shootAngleY = 20;
  float missileSpeedModifier = 1;

  void DescribeFields(FieldVisitor& v) override;
  void Awake() override;

  // Fires a unit's shot; called right after the shot was taken from the pool at sp.
  void Shoot(AttackInstance attInst, SceneObject sp);
  // Fires a first-person shot; called right after the shot was placed at sp. The attack carries
  // only its source weapon and is resolved on what the shot hits. The shots of one trigger pull
  // (one per shoot point) share one attack: the first to strike resolves it, and each delivers
  // that same outcome.
  void ShootFPS(std::shared_ptr<AttackInstance> attInst, SceneObject sp);
  void ShootFPS(AttackInstance attInst, SceneObject sp) { ShootFPS(std::make_shared<AttackInstance>(attInst), sp); }
  // Contact of a first-person projectile's collider (a trigger) with another collider.
  void OnTriggerEnter(Collider& other) override;

  float GetMaxShootRange() const;
  float GetMaxShootAngle() const;

  void Hit();
  void FPSHit(Unit* hitUnit, Vec3 hitPoint);
  void ShootEffect();
  void HitEffect(Vec3 pos);
  void DestroyEffect(Vec3 pos);

 protected:
  Routine ProjectileRoutine();
  Routine MissileRoutine();
  Routine MissileSpeedRoutine();
  Routine BeamRoutine();
  Routine EffectRoutine();
  Routine FPSProjectileRoutine();
  Routine FPSBeamRoutine(SceneObject sp);
  Routine FPSEffectRoutine();
  // What a first-person shot's casts can meet: everything but other shots.
  static LayerSet FPSCastMask();
  // A copy of tmpl at pos, drawn `size` times the template's scale.
  void PlaceEffect(SceneObject tmpl, Vec3 pos, bool autoDestroy, float duration, float size = 1);
  // The radius of the area the carried attack strikes (0: its target alone).
  float AreaRadius() const;
  // Points every world-space line of lineList from `from` to `to`.
  void DrawLines(Vec3 from, Vec3 to);
  void ReturnToPool();
};

}  // namespace orvan

// Names accepted in data files.
template <>
struct plat::EnumNames<orvan::ShootObject::_ShootObjectType> {
  static const ::plat::EnumInfo* Get() {
    static const char* const n[] = {"Projectile", "Missile", "Beam", "Effect", "FPSProjectile", "FPSBeam", "FPSEffect"};
    static const int v[] = {0, 1, 2, 3, 4, 5, 6};
    static const ::plat::EnumInfo info{n, v, 7};
    return &info;
  }
};

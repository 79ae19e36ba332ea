/*
 * Carries one pooled shot from launch to impact and delivers its attack. Unit shots start in
 * Shoot, run the routine for their kind and deliver through Hit; first-person shots start in
 * ShootFPS, find what they strike by a cast or a trigger contact, and deliver through FPSHit. A
 * unit's attack arrives with its outcome and is passed on as it is, while a first-person attack is
 * rolled at impact. The hit flag stops repeated delivery and must be cleared at launch, because
 * the object is reused once ReturnToPool has run.
 */
#include "units/shoot_object.h"

#include <algorithm>
#include <cmath>

#include "core/orvan.h"
#include "firstperson/fps_weapon.h"
#include "support/object_pool.h"
#include "units/unit.h"

namespace orvan {

void ShootObject::DescribeFields(FieldVisitor& v) {
  // "type" names the component kind in data files, so the shot kind goes under its own key.
  ORV_FIELD_AS("shootType", type);
  ORV_FIELD(speed);
  ORV_FIELD(beamDuration);
  ORV_FIELD(autoSearchLineRenderer);
  ORV_FIELD(lineList);
  ORV_FIELD(shootEffect);
  ORV_FIELD(destroyShootEffect);
  ORV_FIELD(destroyShootDuration);
  ORV_FIELD(hitEffect);
  ORV_FIELD(destroyHitEffect);
  ORV_FIELD(destroyHitDuration);
  ORV_FIELD(destroyEffect);
  ORV_FIELD(destroyDestroyEffect);
  ORV_FIELD(destroyDestroyDuration);
  ORV_FIELD(hitRadius);
  ORV_FIELD(maxShootAngle);
  ORV_FIELD(maxShootRange);
  ORV_FIELD(hitThreshold);
  ORV_FIELD(shootAngleY);
}

void ShootObject::Awake() {
  thisObj = gameObject();
  thisT = gameObject();
  thisObj.SetLayer(Orvan::GetLayerShootObject());
  if (autoSearchLineRenderer) {
    std::vector<LineRenderer*> found;
    thisObj.GetComponentsInChildren(found, true);
    // Line renderers already listed in the data are skipped, so none is entered twice.
    for (LineRenderer* lr : found)
      if (std::none_of(lineList.begin(), lineList.end(), [lr](const Ref<LineRenderer>& l) { return l.get() == lr; }))
        lineList.emplace_back(lr);
  }
  if (type == _ShootObjectType::FPSProjectile) {
    // It strikes what it touches: its collider is a trigger, 0.15 across when the template has none.
    SphereCollider* col = thisObj.GetComponent<SphereCollider>();
    if (!col) {
      col = thisObj.AddComponent<SphereCollider>();
      col->SetRadius(0.15f);
    }
    col->SetTrigger(true);
    // The casts in the flight routine use the collider's own radius, which replaces any hitRadius
    // from the data.
    hitRadius = col->radius;
  }
  if (shootEffect) ObjectPoolManager::New(shootEffect, 2);
  if (hitEffect) ObjectPoolManager::New(hitEffect, 2);
  if (destroyEffect) ObjectPoolManager::New(destroyEffect, 2);
}

float ShootObject::GetMaxShootRange() const {
  return (type == _ShootObjectType::Projectile || type == _ShootObjectType::Missile) ? maxShootRange : 1.0f;
}
float ShootObject::GetMaxShootAngle() const {
  return (type == _ShootObjectType::Projectile || type == _ShootObjectType::Missile) ? maxShootAngle : 0.0f;
}

void ShootObject::Shoot(AttackInstance attInst, SceneObject sp) {
  Unit* t = attInst.tgtUnit.get();
  // Without a living target and its aim point there is nothing to fly to, so the shot goes back
  // before any effect is shown.
  if (!t || !t->GetTargetT()) {
    ReturnToPool();
    return;
  }
  attInstance = attInst;
  target = t;
  targetPos = t->GetTargetT().position();
  // The target's threshold replaces the value from the data. The floor of 0.1 matters because
  // arrival is tested with a strict less-than: at 0, even a shot exactly on the aim point would
  // not count as arrived.
  hitThreshold = std::max(0.1f, t->hitThreshold);
  shootPoint = sp;
  if (sp) thisT.SetRotation(sp.rotation());
  ShootEffect();
  // A reused shot still has hit set from its last flight, and the flight loops run only while it
  // is false.
  hit = false;
  switch (type) {
    case _ShootObjectType::Projectile: StartRoutine(ProjectileRoutine()); break;
    case _ShootObjectType::Missile: StartRoutine(MissileRoutine()); break;
    case _ShootObjectType::Beam: StartRoutine(BeamRoutine()); break;
    case _ShootObjectType::Effect: StartRoutine(EffectRoutine()); break;
    default:
      Log::Warning("ShootObject: a first-person shot kind was fired by a unit (" + std::string(thisObj.name()) + "); returned unused",
                   objectId());
      ReturnToPool();
      break;
  }
}

void ShootObject::ShootFPS(std::shared_ptr<AttackInstance> attInst, SceneObject sp) {
  shootPoint = sp;
  if (sp) thisT.SetRotation(sp.rotation());
  ShootEffect();
  hit = false;
  // The pointer is shared, so shots given the same attack share one outcome. A null one is
  // replaced by an empty attack, which lets the impact code write to it; FPSHit then finds no
  // weapon and delivers nothing.
  fpsAttack = attInst ? std::move(attInst) : std::make_shared<AttackInstance>();
  switch (type) {
    case _ShootObjectType::FPSProjectile: StartRoutine(FPSProjectileRoutine()); break;
    case _ShootObjectType::FPSBeam: StartRoutine(FPSBeamRoutine(sp)); break;
    case _ShootObjectType::FPSEffect: StartRoutine(FPSEffectRoutine()); break;
    default:
      Log::Warning("ShootObject: a unit's shot kind was fired by a first-person weapon (" + std::string(thisObj.name()) +
                       "); returned unused",
                   objectId());
      ReturnToPool();
      break;
  }
}

// ---------------------------------------------------------------- flight

Routine ShootObject::ProjectileRoutine() {
  Vec3 pos = thisT.position();
  // Leave pitched up above the straight line, the more the farther the target.
  Quat face = Quat::LookRotation(targetPos - pos);
  float d = Vec3::Distance(pos, targetPos);
  // With a range of 20 and a maximum angle of 40, a target 10 away gives 20 degrees; from 20
  // onwards it stays at 40.
  float angle = std::min(1.0f, d / maxShootRange) * maxShootAngle;
  thisT.SetRotation(face * Quat::AngleAxis(-angle, Vec3::Right()));

  float t0 = Time::time();
  Vec3 startPos = pos;
  float iniRotX = thisT.rotation().EulerAngles().x;
  float y0 = std::min(targetPos.y, startPos.y);
  float totalDist = Vec3::Distance(startPos, targetPos);

  while (!hit) {
    // If the target is gone, the shot carries on to its last known position.
    if (Unit* t = target.get()) targetPos = t->GetTargetT().position();
    pos = thisT.position();
    // The shot's own height is replaced by the lower of the two starting heights, so the climb of
    // the arc does not count as distance still to cover.
    float flat = Vec3::Distance(Vec3(pos.x, y0, pos.z), targetPos);
    float direct = Vec3::Distance(pos, targetPos);
    if (direct < hitThreshold) {
      Hit();
      co_return;
    }
    if (Time::time() - t0 < 3.5f) {
      // Yaw always faces the target; pitch eases from the launch pitch to the direct aim.
      float r = std::min(1.0f, flat / totalDist);
      if (!(targetPos == pos)) {
        Vec3 L = Quat::LookRotation(targetPos - pos).EulerAngles();
        // With 5 of 20 left, r is 0.25 and the pitch has moved three quarters of the way from
        // launch pitch to direct aim.
        float a = mathf::LerpAngle(iniRotX, L.x, 1 - r);
        thisT.SetRotation(Quat::Euler(a, L.y, L.z));
      }
    } else if (!(targetPos == pos)) {
      thisT.SetRotation(Quat::LookRotation(targetPos - pos));  // straight homing
    }
    // The step is capped at the remaining distance, so a fast shot cannot fly past the aim point.
    thisT.SetPosition(pos + thisT.forward() * std::min(speed * Time::deltaTime(), direct));
    // Checking again after the move delivers the hit in this step rather than one wait later.
    direct = Vec3::Distance(thisT.position(), targetPos);
    if (direct < hitThreshold && !hit) {
      Hit();
      co_return;
    }
    co_await Seconds(Time::fixedDeltaTime());
  }
}

Routine ShootObject::MissileRoutine() {
  // The speed routine runs alongside this one and acts on it through missileSpeedModifier.
  StartRoutine(MissileSpeedRoutine());
  float angleX = Random::Range(0.5f * maxShootAngle, maxShootAngle);
  float angleY = Random::Range(0.5f * shootAngleY, maxShootAngle);
  if (Random::Value() > 0.5f) angleY = -angleY;

  Vec3 pos = thisT.position();
  thisT.SetRotation(Quat::LookRotation(targetPos - pos));
  Quat wanted = thisT.rotation() * Quat::Euler(-angleX, angleY, 0);  // swerve up and sideways

  // This turn rate is drawn once per flight, so missiles fired together bend away differently. At
  // a step of 0.02 and a rate of 5, a tenth of the remaining turn is made per step.
  float rand = Random::Range(4.0f, 10.0f);
  float t0 = Time::time();
  Vec3 startPos = pos;
  float step = Time::fixedDeltaTime();

  while (!hit) {
    if (Unit* t = target.get()) targetPos = t->GetTargetT().position();
    pos = thisT.position();
    float cur = Vec3::Distance(pos, targetPos);
    // This is the time a straight flight at full speed would take. Until it has passed the missile
    // turns towards its swerve direction, and after that towards the target.
    float eTime = Vec3::Distance(startPos, targetPos) / speed;
    float elapsed = Time::time() - t0;
    if (elapsed > eTime) {
      if (!(targetPos == pos)) {
        wanted = Quat::LookRotation(targetPos - pos);
        float denom = eTime * cur;
        // Homing tightens as time runs over and the gap closes: with eTime 1 and elapsed 1.5, k is
        // 0.25 at a distance of 2 and 1 at a distance of 0.5. A zero product takes the full turn
        // instead of dividing by zero.
        float k = denom > 0 ? (elapsed - eTime) / denom : 1.0f;
        thisT.SetRotation(Quat::Slerp(thisT.rotation(), wanted, k));
      }
    } else {
      thisT.SetRotation(Quat::Slerp(thisT.rotation(), wanted, step * rand));
    }
    if (cur < hitThreshold) {
      Hit();
      co_return;
    }
    thisT.SetPosition(pos + thisT.forward() * std::min(speed * step * missileSpeedModifier, cur));
    cur = Vec3::Distance(thisT.position(), targetPos);
    if (cur < hitThreshold && !hit) {
      Hit();
      co_return;
    }
    co_await Seconds(step);
  }
}

Routine ShootObject::MissileSpeedRoutine() {
  missileSpeedModifier = 0.05f;
  float s = 0;
  while (s < 1) {
    // The nested sines rise quickly and flatten out: the factor is 0 at s = 0, about 0.90 at s =
    // 0.5, and nears 1 after a second.
    missileSpeedModifier = std::sin(kPi / 2 * std::sin(kPi / 2 * s));
    s += Time::deltaTime();
    co_await NextFrame();
  }
  missileSpeedModifier = 1;
}

Routine ShootObject::BeamRoutine() {
  float t0 = Time::time();
  Vec3 p = shootPoint ? shootPoint.position() : thisT.position();
  while (!hit) {
    if (Unit* t = target.get()) targetPos = t->GetTargetT().position();
    // The beam stays attached to a moving muzzle; if the shoot point disappears, the last position
    // is kept.
    if (shootPoint) p = shootPoint.position();
    // The beam stops hitThreshold short of the aim point.
    DrawLines(p, p + (targetPos - p).Normalized() * (Vec3::Distance(p, targetPos) - hitThreshold));
    // Damage comes at the end of the beam, once beamDuration has passed, not when it first touches
    // the target.
    if (Time::time() - t0 > beamDuration) {
      Hit();
      co_return;
    }
    co_await NextFrame();
  }
}

Routine ShootObject::EffectRoutine() {
  // An instant shot's lines (a rail, a bolt) flash from the muzzle to where it strikes.
  if (!lineList.empty()) DrawLines(shootPoint ? shootPoint.position() : thisT.position(), targetPos);
  // The aim point is not refreshed during this wait, so the impact shows where the target stood at
  // launch. Without an area, Hit still gives the attack to the target itself.
  co_await Seconds(0.125f);
  Hit();
}

void ShootObject::DrawLines(Vec3 from, Vec3 to) {
  beamStart = from;
  beamEnd = to;
  for (const Ref<LineRenderer>& line : lineList) {
    if (LineRenderer* l = line.get()) {
      l->SetPosition(0, from);
      l->SetPosition(1, to);
    }
  }
}

// ---------------------------------------------------------------- first-person shots

LayerSet ShootObject::FPSCastMask() { return ~LayerSet::Of(Orvan::GetLayerShootObject()); }

namespace {
Unit* UnitOn(const RaycastHit& h) {
  SceneObject o = h.gameObject();
  return o ? o.GetComponent<Unit>() : nullptr;
}
}  // namespace

Routine ShootObject::FPSProjectileRoutine() {
  float t0 = Time::time();
  while (true) {
    Vec3 pos = thisT.position();
    Vec3 dir = thisT.forward();
    float travel = speed * Time::fixedDeltaTime();
    // The cast only shortens the step into what lies ahead; the contact then strikes it.
    RaycastHit h;
    // The extra hitRadius pushes the shot into the obstacle so that the colliders overlap: with a
    // radius of 0.15 and an obstacle at 0.4, a step of 1 becomes 0.55. The mask leaves out the
    // shots' own layer, so a shot is not stopped by itself or by other shots.
    if (Physics::SphereCast(pos, hitRadius, dir, h, travel, FPSCastMask())) travel = h.distance + hitRadius;
    thisT.SetPosition(pos + dir * travel);
    // A shot that touches nothing would otherwise fly on without end.
    if (Time::time() - t0 > 5) {
      ReturnToPool();
      co_return;
    }
    co_await Seconds(Time::fixedDeltaTime());
  }
}

void ShootObject::OnTriggerEnter(Collider& other) {
  // Only the first contact counts, even if several colliders are entered at once.
  if (hit || type != _ShootObjectType::FPSProjectile) return;
  hit = true;
  Vec3 pos = thisT.position();
  fpsAttack->impactPoint = pos;
  SceneObject o = other.gameObject();
  FPSHit(o ? o.GetComponent<Unit>() : nullptr, pos);
  HitEffect(pos);
  // This has to come last: FPSHit and HitEffect both read fpsAttack, which ReturnToPool clears.
  ReturnToPool();
}

Routine ShootObject::FPSBeamRoutine(SceneObject sp) {
  // Parented to the muzzle, the beam turns with the weapon, and its end point can be given along
  // the local z axis.
  if (sp) thisT.SetParent(sp, true);
  float s = 0;
  while (s < beamDuration) {
    RaycastHit h;
    bool struck = Physics::SphereCast(thisT.position(), hitRadius, thisT.forward(), h, Physics::kInfinity, FPSCastMask());
    // The cast is repeated to keep the beam's length right, but damage and impact effect come from
    // the first strike alone.
    if (struck && !hit) {
      hit = true;
      fpsAttack->impactPoint = h.point;
      FPSHit(UnitOn(h), h.point);
      HitEffect(h.point);
    }
    float length = (struck && h.distance > 0) ? h.distance : 9999.0f;
    for (const Ref<LineRenderer>& line : lineList) {
      LineRenderer* l = line.get();
      if (!l) continue;
      if (l->positionCount() < 1) l->SetPosition(0, Vec3());
      l->SetPosition(1, Vec3(0, 0, length));
    }
    s += Time::fixedDeltaTime();
    co_await Seconds(Time::fixedDeltaTime());
  }
  // The shot is detached before pooling; otherwise the stored object would stay a child of the
  // weapon's shoot point.
  thisT.SetParent(SceneObject(), true);
  ReturnToPool();
}

Routine ShootObject::FPSEffectRoutine() {
  co_await Seconds(0.05f);
  RaycastHit h;
  // The cast is half as wide as hitRadius and is made once, so what is ahead at this moment
  // decides the shot.
  if (Physics::SphereCast(thisT.position(), 0.5f * hitRadius, thisT.forward(), h, Physics::kInfinity, FPSCastMask())) {
    hit = true;
    fpsAttack->impactPoint = h.point;
    FPSHit(UnitOn(h), h.point);
    HitEffect(h.point);
  }
  co_await Seconds(0.1f);
  ReturnToPool();
}

void ShootObject::FPSHit(Unit* hitUnit, Vec3 hitPoint) {
  std::shared_ptr<AttackInstance> keep = fpsAttack;  // the shot may go back to the pool meanwhile
  if (!keep) return;
  AttackInstance& carried = *keep;
  FPSWeapon* w = carried.srcWeapon.get();
  if (!w) return;
  float aoe = w->GetAOERange();
  if (aoe > 0) {
    // Everything around the impact gets its own roll, the unit struck directly included.
    ScratchList<Unit*> units;
    Orvan::OverlapUnits(hitPoint, aoe, LayerSet::Of(Orvan::GetLayerCreep()) | LayerSet::Of(Orvan::GetLayerCreepF()), *units);
    for (Unit* u : *units) {
      // The carried attack is left unrolled in this branch, so shots that share it do not share an
      // area outcome.
      AttackInstance att;
      att.srcWeapon = w;
      att.tgtUnit = u;
      att.impactPoint = hitPoint;
      att.Process();
      u->ApplyEffect(att);
      if (att.destroy) DestroyEffect(u->thisT.position());
    }
    // Leaving here even when the area was empty keeps the unit struck directly from being served a
    // second time below.
    return;
  }
  // Walls, other units and creeps already destroyed stop the shot but receive no attack.
  if (hitUnit && hitUnit->IsCreep() && !hitUnit->IsDestroyed()) {
    carried.tgtUnit = hitUnit;
    carried.Process();  // once per volley: a later shot of it delivers the same outcome
    hitUnit->ApplyEffect(carried);
    if (carried.destroy) DestroyEffect(hitPoint);
  }
}

// ---------------------------------------------------------------- impact

void ShootObject::Hit() {
  hit = true;
  HitEffect(targetPos);
  attInstance.impactPoint = targetPos;
  Unit* src = attInstance.srcUnit.get();
  // If the firing unit is gone, its radius is unknown and the shot falls back to striking the
  // target alone.
  float aoe = src ? src->GetAOERadius() : 0.0f;
  if (aoe > 0) {
    ScratchList<Unit*> units;
    Orvan::OverlapUnits(targetPos, aoe, src->GetTargetMask(), *units);
    Unit* tgt = target.get();
    for (Unit* u : *units) {
      // The target receives the outcome rolled for it at launch, but only if the overlap finds it
      // inside the area.
      if (u == tgt) {
        tgt->ApplyEffect(attInstance);
        if (attInstance.destroy) DestroyEffect(targetPos);
      } else {
        // Every other unit in the area gets its own roll.
        AttackInstance att(src, u);
        att.Process();
        u->ApplyEffect(att);
        if (att.destroy) DestroyEffect(u->thisT.position());
      }
    }
  } else if (Unit* tgt = target.get()) {
    tgt->ApplyEffect(attInstance);
    if (attInstance.destroy) DestroyEffect(targetPos);
  }
  ReturnToPool();
}

float ShootObject::AreaRadius() const {
  // A set fpsAttack marks a first-person shot; otherwise the radius comes from the firing unit.
  if (fpsAttack) {
    const FPSWeapon* w = fpsAttack->srcWeapon.get();
    return w ? std::max(0.0f, w->GetAOERange()) : 0.0f;
  }
  const Unit* src = attInstance.srcUnit.get();
  return src ? std::max(0.0f, src->GetAOERadius()) : 0.0f;
}

void ShootObject::PlaceEffect(SceneObject tmpl, Vec3 pos, bool autoDestroy, float duration, float size) {
  if (!tmpl) return;
  SceneObject fx = ObjectPoolManager::Spawn(tmpl, pos, thisT.rotation(), autoDestroy ? duration : -1);
  // A copy may come back from an earlier impact of another size.
  if (fx) fx.SetLocalScale(tmpl.localScale() * size);
}
void ShootObject::ShootEffect() { PlaceEffect(shootEffect, thisT.position(), destroyShootEffect, destroyShootDuration); }
void ShootObject::HitEffect(Vec3 pos) {
  // An area attack's impact is drawn as large as the area (the template is made for a radius of 1).
  float area = AreaRadius();
  // A radius of 3 draws the effect at three times the template's size, and a shot without an area
  // keeps the template's own.
  PlaceEffect(hitEffect, pos, destroyHitEffect, destroyHitDuration, area > 0 ? area : 1.0f);
}
void ShootObject::DestroyEffect(Vec3 pos) { PlaceEffect(destroyEffect, pos, destroyDestroyEffect, destroyDestroyDuration); }

void ShootObject::ReturnToPool() {
  // Both references are dropped before the object is handed back. A leftover fpsAttack would make
  // AreaRadius treat a later unit shot as a first-person one. Other shots of the volley keep their
  // own share of the attack.
  target = nullptr;
  fpsAttack.reset();
  ObjectPoolManager::Unspawn(thisObj);
}

ORV_REGISTER_COMPONENT(ShootObject);

}  // namespace orvan

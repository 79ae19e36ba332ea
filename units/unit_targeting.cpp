// The active half of Unit: target scanning and choice, turret aiming, the attack cycle, the
// support buff it hands out, and timed ability buffs.
#include <algorithm>
#include <limits>

#include "core/game_control.h"
#include "core/orvan.h"
#include "platform/colliders.h"
#include "support/object_pool.h"
#include "units/shoot_object.h"
#include "units/unit.h"

namespace orvan {

namespace {
// Kept between calls so that repeated line tests can reuse the buffer; its contents matter only
// inside TowerOnLine.
std::vector<RaycastHit> scratchHits;

// Whether a tower other than `self` and `target` stands on the straight line between them.
bool TowerOnLine(const Unit& self, const Unit& target) {
  Vec3 from = self.gameObject().position();
  Vec3 to = target.gameObject().position();
  Vec3 d = to - from;
  float len = d.Magnitude();
  // Two units at the same position give no direction to cast along, so nothing can stand between
  // them.
  if (len <= 0) return false;
  Physics::RaycastAll(from, d, scratchHits, len, LayerSet::Of(Orvan::GetLayerTower()));
  SceneObject a = self.gameObject(), b = target.gameObject();
  for (const RaycastHit& h : scratchHits) {
    SceneObject o = h.gameObject();
    // The shooter's and the target's own colliders do not hide the target.
    if (o.IsChildOf(a) || o.IsChildOf(b)) continue;
    return true;
  }
  return false;
}
}  // namespace

namespace {
// Gives GetBuff something lasting to refer to when no stat level is active.
const orvan::Buff kNoBuff{};

// Height counts too: seen from a level rotation, a point 10 ahead and 10 up is 45 degrees off.
// Scan angles therefore describe a cone, not a flat wedge.
float AngleTo(const Quat& rot, Vec3 from, Vec3 to) { return Quat::Angle(rot, Quat::LookRotation(to - from)); }
}  // namespace

SceneObject Unit::GetTargetT() const { return targetPoint ? targetPoint : gameObject(); }

// The fallback of 1 keeps AimTurret's division by this range valid when there is no shot template;
// the matching fallback angle of 0 then cancels the tilt.
float Unit::GetSOMaxRange() const {
  ShootObject* so = GetShootObject();
  return so ? so->GetMaxShootRange() : 1.0f;
}
float Unit::GetSOMaxAngle() const {
  ShootObject* so = GetShootObject();
  return so ? so->GetMaxShootAngle() : 0.0f;
}

// Returns a reference because SupportRoutine stores the record's address as the key for taking the
// buff back. Returning a copy would break that pairing.
const orvan::Buff& Unit::GetBuff() const {
  if (currentActiveStat >= 0 && static_cast<size_t>(currentActiveStat) < stats.size())
    return stats[static_cast<size_t>(currentActiveStat)].buff;
  return kNoBuff;
}

// Stepping past either end lands on the opposite end, whatever the size of the step: 4 + 1 = 5
// gives Nearest, and a sum of -1 gives Random.
void Unit::IterateTargetPriority(int i) {
  int p = static_cast<int>(targetPriority) + i;
  if (p < 0) p = static_cast<int>(_TargetPriority::Random);
  else if (p > 4) p = static_cast<int>(_TargetPriority::Nearest);
  targetPriority = static_cast<_TargetPriority>(p);
}

void Unit::ChangeScanAngle(int angle) {
  dirScanAngle = static_cast<float>(angle);
  Quat yaw = Quat::AngleAxis(dirScanAngle, Vec3::Up());
  dirScanRot = thisT.rotation() * yaw;
  // Only an idle turret is turned to the new direction; one with a target is left to AimTurret.
  if (turretObject && !target) turretObject.SetLocalRotation(yaw);
}

// ---------------------------------------------------------------- scanning

namespace {
// The candidates of the scan under way: one list for every unit's scans (nothing a scan calls
// scans again), so a new tower's first scans grow nothing.
std::vector<Unit*> g_scanned;
}  // namespace

void Unit::ScanForTarget() {
  // A unit that cannot act keeps the target it holds; the checks below resume with the first scan
  // after that.
  if (destroyed || IsInConstruction() || stunned) return;
  Vec3 pos = thisT.position();
  if (directionalTargeting) {
    // A creep scans straight ahead of its body, so dirScanAngle has no effect on it. The rotation
    // is recomputed on each scan because the unit may have turned.
    dirScanRot = isCreep ? thisT.rotation() : thisT.rotation() * Quat::AngleAxis(dirScanAngle, Vec3::Up());
    if (scanDirT) scanDirT.SetRotation(dirScanRot);
  }

  Unit* held = target.get();
  // The trace tells of each change of target a scan ends with, whichever way it leaves (a
  // target dropped after a shot and picked again is no change).
  struct TargetWatch {
    const Unit& unit;
    ~TargetWatch() {
      if (Orvan::Tracing()) Orvan::TraceTarget(&unit, unit.target.get());
    }
  } watch{*this};
  if (!held) {
    Orvan::GetUnitInRange(pos, GetRange(), GetRangeMin(), maskTarget, g_scanned);
    if (directionalTargeting) {
      float half = dirScanFOV * 0.5f;
      // Picking uses half the field of view, while a held target is dropped only at 0.6 of it.
      // With a field of 60, a target is picked up to 30 off centre and let go at 36, so one
      // walking along the edge does not flicker in and out.
      std::erase_if(g_scanned, [&](Unit* u) { return AngleTo(dirScanRot, pos, u->thisT.position()) > half; });
    }
    if (!g_scanned.empty()) target = PickTarget(g_scanned);
    targetInLOS = false;  // aim again before firing, also when nothing was found
    return;
  }

  // A held target is kept inside the full range (the minimum range only matters when picking).
  if (held->IsDestroyed() || Vec3::Distance(pos, held->thisT.position()) > GetRange()) {
    target = nullptr;
    return;
  }
  // The ray cast comes after the cheaper distance test, so it runs only for a target that is still
  // alive and in range.
  if (TowerOnLine(*this, *held)) {
    target = nullptr;
    return;
  }
  if (directionalTargeting && AngleTo(dirScanRot, pos, held->thisT.position()) >= dirScanFOV * 0.6f) target = nullptr;
}

// The list must not be empty, since First and Random index into it directly; ScanForTarget checks
// this before calling. In the cases that compare, a tie keeps the earlier unit in the list.
Unit* Unit::PickTarget(std::vector<Unit*>& c) {
  Vec3 pos = thisT.position();
  Unit* best = nullptr;
  switch (targetPriority) {
    case _TargetPriority::Nearest: {
      float bestD = std::numeric_limits<float>::infinity();
      for (Unit* u : c) {
        float d = Vec3::Distance(pos, u->thisT.position());
        if (!best || d < bestD) best = u, bestD = d;
      }
      break;
    }
    case _TargetPriority::Weakest: {
      for (Unit* u : c)
        if (!best || u->HP < best->HP) best = u;
      break;
    }
    case _TargetPriority::Toughest: {
      // Starting from 0 means a unit needs HP above 0 to be chosen; if none has any, the result is
      // null and the scan ends without a target.
      float bestHP = 0;
      for (Unit* u : c)
        if (u->HP > bestHP) best = u, bestHP = u->HP;
      break;
    }
    case _TargetPriority::First: {
      // The random pick stands only if no candidate reports a distance below infinity. It also
      // uses up a random draw on each pick, so removing it would shift later draws.
      best = c[static_cast<size_t>(Random::Range(0, static_cast<int>(c.size())))];
      float bestD = std::numeric_limits<float>::infinity();
      for (Unit* u : c) {
        float d = u->GetDistFromDestination();
        if (d < bestD) best = u, bestD = d;
      }
      break;
    }
    case _TargetPriority::Random:
    default:
      best = c[static_cast<size_t>(Random::Range(0, static_cast<int>(c.size())))];
      break;
  }
  return best;
}

Routine Unit::ScanForTargetRoutine() {
  while (true) {
    ScanForTarget();
    co_await Seconds(0.1f);
    // With re-targeting on, scanning pauses for the whole cooldown. TurretRoutine clears the
    // target before it ends the cooldown, so the next scan chooses afresh.
    if (GameControl::ResetTargetAfterShoot() && turretOnCooldown) co_await Until([this] { return !turretOnCooldown; });
  }
}

// ---------------------------------------------------------------- aiming

void Unit::AimTurret(float dt) {
  Unit* t = target.get();
  if (!t) {
    // Only creeps swing an idle turret back to its rest rotation; other units leave it where it
    // last pointed.
    if (isCreep && turretObject && !stunned) TurnTurretBack(dt);
    return;
  }
  if (IsInConstruction() || stunned) return;
  if (!turretObject) {
    // With no turret to turn, the unit counts as aimed as soon as it has a target.
    targetInLOS = true;
    return;
  }
  Vec3 p = t->GetTargetT().position();
  Vec3 turretPos = turretObject.position();
  float rate = turretRotateSpeed * dt;
  if (barrelObject && rotateTurretAimInXAxis) {
    // The turret only yaws here, towards a point at its own height, and the barrel takes the
    // pitch. A target straight above or below leaves no flat direction, so the turret then stays
    // as it is.
    Vec3 flat(p.x, turretPos.y, p.z);
    if (!(flat == turretPos))
      turretObject.SetRotation(Quat::Slerp(turretObject.rotation(), Quat::LookRotation(flat - turretPos), rate));
    float pitch = Quat::LookRotation(p - barrelObject.position()).EulerAngles().x;
    // The tilt grows with distance and stops growing at full range. With a maximum range of 20 and
    // a maximum angle of 30, a target 10 away gives f = 0.5 and a tilt of 15.
    float f = std::min(1.0f, Vec3::Distance(turretPos, p) / GetSOMaxRange());
    Quat aim = turretObject.rotation() * Quat::AngleAxis(pitch - f * GetSOMaxAngle(), Vec3::Right());
    barrelObject.SetRotation(Quat::Slerp(barrelObject.rotation(), aim, rate));
    // Measured after this step's turn, so the unit may fire as soon as the remaining error is
    // below aimTolerance.
    targetInLOS = Quat::Angle(barrelObject.rotation(), aim) < aimTolerance;
    return;
  }
  if (!rotateTurretAimInXAxis) p.y = turretPos.y;  // flat aim
  Quat aim = Quat::LookRotation(p - turretPos);
  if (rotateTurretAimInXAxis) {
    float f = std::min(1.0f, Vec3::Distance(turretPos, p) / GetSOMaxRange());
    aim = aim * Quat::AngleAxis(-f * GetSOMaxAngle(), Vec3::Right());  // tilt up for lobbed shots
  }
  turretObject.SetRotation(Quat::Slerp(turretObject.rotation(), aim, rate));
  targetInLOS = Quat::Angle(turretObject.rotation(), aim) < aimTolerance;
}

void Unit::TurnTurretBack(float dt) {
  // Turns back at a quarter of the aiming rate: with a speed of 12 and a dt of 0.02, each call
  // covers 0.06 of the remaining turn instead of 0.24.
  turretObject.SetLocalRotation(Quat::Slerp(turretObject.localRotation(), Quat::Identity(), turretRotateSpeed * dt * 0.25f));
}

// ---------------------------------------------------------------- attack cycle

Routine Unit::TurretRoutine() {
  turretOnCooldown = false;
  // Dropping dead shoot points first lets the fallback below catch a list that holds nothing else.
  // The unit's own object then serves as the muzzle, so the firing loop has a point to work with.
  std::erase_if(shootPoints, [](const SceneObject& sp) { return !sp.IsValid(); });
  if (shootPoints.empty()) {
    Log::Warning("ShootPoint not assigned for unit - " + unitName + ", auto assigned", objectId());
    shootPoints.push_back(thisObj);
  }
  for (const UnitStat& s : stats)
    if (ShootObject* so = s.shootObject.get()) ObjectPoolManager::New(so->gameObject(), 3);
  co_await NextFrame();

  while (true) {
    co_await FramesUntil([this] { return target && !stunned && !destroyed && !IsInConstruction() && targetInLOS; });

    turretOnCooldown = true;
    Ref<Unit> attackTarget = target;  // the attack goes here even if the target changes meanwhile
    float animationDelay = PlayAnimAttack();
    if (animationDelay > 0) co_await Seconds(animationDelay);

    // Built once after the animation delay and passed to every shot, so all shoot points of one
    // attack share the same processed result.
    AttackInstance attInstance(this, attackTarget.get());
    attInstance.Process();

    size_t pointCount = shootPoints.size();
    for (size_t i = 0; i < shootPoints.size(); ++i) {
      SceneObject sp = shootPoints[i];
      // Fetched again for each point because the loop can wait between points and the active stat
      // may change meanwhile.
      ShootObject* tmpl = GetShootObject();
      if (tmpl && sp) {
        SceneObject shot = ObjectPoolManager::Spawn(tmpl->gameObject(), sp.position(), sp.rotation());
        if (ShootObject* so = shot.GetComponent<ShootObject>()) so->Shoot(attInstance, sp);
      }
      if (delayBetweenShootPoint > 0) co_await Seconds(delayBetweenShootPoint);
    }

    // Takes the time already spent out of the cooldown, so attacks start one cooldown apart. A
    // cooldown of 1 with a 0.2 delay and two points 0.1 apart leaves 0.6. If nothing is left, the
    // loop still yields one frame.
    float wait = GetCooldown() - animationDelay - static_cast<float>(pointCount) * delayBetweenShootPoint;
    if (wait > 0) co_await Seconds(wait);
    else co_await NextFrame();

    // Must come before the flag is cleared: the waiting scan routine resumes on that flag and
    // would otherwise find the old target still held.
    if (GameControl::ResetTargetAfterShoot()) target = nullptr;
    turretOnCooldown = false;
  }
}

// ---------------------------------------------------------------- support

Routine Unit::SupportRoutine() {
  supportRoutineRunning = true;
  // The visual effect runs on the unit's cooldown in its own routine, apart from the 0.1 second
  // buff refresh below.
  StartRoutine(SupportEffectRoutine());
  co_await Seconds(0.1f);
  while (true) {
    if (!destroyed) {
      Orvan::OverlapUnits(thisT.position(), GetRange(), maskTarget, scratchUnits_);
      // buffedUnit and buffedUnitKey are parallel lists, so entries are erased at the same index
      // in both. The index moves on only when an entry is kept, because erasing shifts the next
      // one into its place. Units that are gone are dropped without an unbuff call.
      for (size_t i = 0; i < buffedUnit.size();) {
        Unit* u = buffedUnit[i].get();
        bool gone = !u || u->IsDestroyed();
        bool outside = !gone && std::find(scratchUnits_.begin(), scratchUnits_.end(), u) == scratchUnits_.end();
        if (outside) u->UnBuffKey(buffedUnitKey[i]);
        if (gone || outside) {
          buffedUnit.erase(buffedUnit.begin() + static_cast<std::ptrdiff_t>(i));
          buffedUnitKey.erase(buffedUnitKey.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
          ++i;
        }
      }
      ReserveFor(buffedUnit, buffedUnit.size() + scratchUnits_.size());
      ReserveFor(buffedUnitKey, buffedUnitKey.size() + scratchUnits_.size());
      for (Unit* u : scratchUnits_) {
        bool held = std::any_of(buffedUnit.begin(), buffedUnit.end(), [u](const Ref<Unit>& r) { return r.get() == u; });
        // Units already listed are skipped, so staying in range does not stack the same buff every
        // 0.1 seconds.
        if (held) continue;
        const orvan::Buff& b = GetBuff();
        u->Buff(b, this);
        buffedUnit.emplace_back(u);
        // The address is the key, recorded at the moment of buffing, so a later level change does
        // not alter which record is taken back.
        buffedUnitKey.push_back(&b);
      }
    }
    co_await Seconds(0.1f);
  }
}

Routine Unit::SupportEffectRoutine() {
  // The first effect appears one cooldown after the start. A stun or construction holds the next
  // one back until it ends.
  co_await Seconds(GetCooldown());
  while (true) {
    co_await FramesUntil([this] { return !(stunned || IsInConstruction()); });
    SpawnEffectObject();
    co_await Seconds(GetCooldown());
  }
}

void Unit::UnbuffAll() {
  // Each unit gives back the very record it was handed, even after this unit changed level.
  for (size_t i = 0; i < buffedUnit.size(); ++i)
    if (Unit* u = buffedUnit[i].get()) u->UnBuffKey(buffedUnitKey[i]);
  buffedUnit.clear();
  buffedUnitKey.clear();
}

void Unit::SpawnEffectObject(float size) {
  const UnitStat& s = CurrentStat();
  if (!s.effectObject) return;
  // Written as a negated test so that zero, negative and NaN sizes all fall back to 1.
  if (!(size > 0)) size = 1;
  SceneObject fx =
      ObjectPoolManager::Spawn(s.effectObject, thisT.position(), thisT.rotation(), s.autoDestroyEffect ? s.effectDuration : -1);
  // Scales from the template, not from the copy's current scale, so a reused pool object does not
  // grow with each use.
  if (fx) fx.SetLocalScale(s.effectObject.localScale() * size);
}

// ---------------------------------------------------------------- ability buffs

void Unit::ABBuffDamage(float value, float duration) { StartRoutine(ABBuffRoutine(&Unit::dmgABMul, value, duration)); }
void Unit::ABBuffRange(float value, float duration) { StartRoutine(ABBuffRoutine(&Unit::rangeABMul, value, duration)); }
void Unit::ABBuffCooldown(float value, float duration) { StartRoutine(ABBuffRoutine(&Unit::cdABMul, value, duration)); }

// Adds the value and later subtracts the same amount, so overlapping buffs add up and can end in
// any order: 0.2 and 0.3 together give 0.5, and 0.3 remains when the first runs out.
Routine Unit::ABBuffRoutine(float Unit::*field, float value, float duration) {
  this->*field += value;
  co_await Seconds(duration);
  this->*field -= value;
}

}  // namespace orvan

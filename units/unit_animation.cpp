/*
 * Passes a unit's cues to its Animator as triggers, bools and a speed value. Awake saves the
 * animator object's rest pose, binds the clips and hands this component to the Unit on the same
 * object. OnEnable relies on that saved pose to put the animator back to its start on each enable.
 * Cues that return a float give the caller a time to wait.
 */
#include "units/unit_animation.h"

#include "units/unit.h"

namespace orvan {

void UnitAnimation::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(animator);
  ORV_FIELD(resetAnimatorPosition);
  ORV_FIELD(clipIdle);
  ORV_FIELD(clipHit);
  ORV_FIELD(clipDestroyed);
  ORV_FIELD(clipAttack);
  ORV_FIELD(attackDelay);
  ORV_FIELD(clipMove);
  ORV_FIELD(clipSpawn);
  ORV_FIELD(clipDestination);
  ORV_FIELD(clipConstruct);
  ORV_FIELD(clipDeconstruct);
}

// Without an animator this returns before SetUnitAnimation, so the unit is not given this
// component here.
void UnitAnimation::Awake() {
  Animator* a = animator.get();
  if (!a) {
    Log::Warning("Animator component is not assigned for UnitAnimation", objectId());
    return;
  }
  defaultPos = a->gameObject().localPosition();
  defaultRot = a->gameObject().localRotation();
  // The player's placeholder clip slots take this unit's clips.
  a->OverrideClip("DummyIdle", clipIdle);
  a->OverrideClip("DummyHit", clipHit);
  a->OverrideClip("DummyAttack", clipAttack);
  a->OverrideClip("DummyMove", clipMove);
  a->OverrideClip("DummySpawn", clipSpawn);
  a->OverrideClip("DummyDestroyed", clipDestroyed);
  a->OverrideClip("DummyDestination", clipDestination);
  a->OverrideClip("DummyConstruct", clipConstruct);
  a->OverrideClip("DummyDeconstruct", clipDeconstruct);
  if (Unit* u = gameObject().GetComponent<Unit>()) u->SetUnitAnimation(this);
}

void UnitAnimation::OnEnable() {
  Animator* a = animator.get();
  if (!a) return;
  // PlayDestroyed and PlayDestination set these bools and nothing else here clears them, so an
  // object enabled again would still carry its last ending.
  a->SetBool("Destroyed", false);
  a->SetBool("Destination", false);
  if (resetAnimatorPosition) {
    a->gameObject().SetLocalPosition(defaultPos);
    a->gameObject().SetLocalRotation(defaultRot);
  }
  a->Restart();
}

void UnitAnimation::PlayMove(float speed) {
  if (Animator* a = animator.get()) a->SetFloat("Speed", speed);
}
void UnitAnimation::PlaySpawn() {
  Animator* a = animator.get();
  if (a && clipSpawn) a->SetTrigger("Spawn");
}
void UnitAnimation::PlayHit() {
  Animator* a = animator.get();
  if (a && clipHit) a->SetTrigger("Hit");
}
// The length comes from the clip, so it is returned even without an animator; no clip gives 0,
// meaning no wait.
float UnitAnimation::PlayDestroyed() {
  Animator* a = animator.get();
  if (!clipDestroyed) return 0;
  if (a) a->SetBool("Destroyed", true);
  return clipDestroyed.length;
}
float UnitAnimation::PlayDestination() {
  Animator* a = animator.get();
  if (!clipDestination) return 0;
  if (a) a->SetBool("Destination", true);
  return clipDestination.length;
}
void UnitAnimation::PlayConstruct() {
  Animator* a = animator.get();
  if (a && clipConstruct) a->SetTrigger("Construct");
}
void UnitAnimation::PlayDeconstruct() {
  Animator* a = animator.get();
  if (a && clipDeconstruct) a->SetTrigger("Deconstruct");
}
// Returns the configured delay, not the clip's length, and does so even when no clip plays.
float UnitAnimation::PlayAttack() {
  Animator* a = animator.get();
  if (a && clipAttack) a->SetTrigger("Attack");
  return attackDelay;
}

ORV_REGISTER_COMPONENT(UnitAnimation);

}  // namespace orvan

// The unit's animation component: turns the unit's cues (move, hit, attack, destroyed...) into
// parameters of its animation player, and answers the clip lengths the unit waits for.
#pragma once

#include "core/common.h"
#include "platform/animation.h"

namespace orvan {

class UnitAnimation : public Component {
  ORV_COMPONENT(UnitAnimation, Component)

  Ref<Animator> animator;
  bool resetAnimatorPosition = true;
  AnimationClip clipIdle, clipHit, clipDestroyed, clipAttack;
  float attackDelay = 0;
  AnimationClip clipMove, clipSpawn, clipDestination, clipConstruct, clipDeconstruct;
  Vec3 defaultPos;
  Quat defaultRot;

  void DescribeFields(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;

  void PlayMove(float speed);
  void PlaySpawn();
  void PlayHit();
  float PlayDestroyed();
  float PlayDestination();
  void PlayConstruct();
  void PlayDeconstruct();
  float PlayAttack();
};

}  // namespace orvan

// Animation as data: a player component holding named numbers, flags and triggers, and the
// clips that replace the placeholder slots of its controller. A backend may play it; the game
// only sets parameters and reads clip lengths.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/fields.h"
#include "platform/scene_object.h"

namespace plat {

// A clip is a name and a length in seconds; an empty name means no clip.
struct AnimationClip {
  std::string name;
  float length = 0;

  bool IsSet() const { return !name.empty(); }
  explicit operator bool() const { return IsSet(); }
  void DescribeFields(FieldVisitor& v) {
    ORV_FIELD(name);
    ORV_FIELD(length);
  }
};

class Animator : public Component {
  ORV_COMPONENT(Animator, Component)

  std::string controller;  // name of the state machine a backend plays

  void DescribeFields(FieldVisitor& v) override { ORV_FIELD(controller); }

  // Replaces a placeholder clip slot of this player's controller.
  void OverrideClip(const std::string& slot, const AnimationClip& clip);
  // Null when the slot keeps its placeholder; valid until the next OverrideClip.
  const AnimationClip* GetOverride(const std::string& slot) const;

  void SetFloat(const std::string& name, float value);
  float GetFloat(const std::string& name) const;  // 0 when never set
  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;  // false when never set
  void SetTrigger(const std::string& name);
  // How many times a trigger fired since the last restart.
  int TriggerCount(const std::string& name) const;
  // Back to the initial state: parameters and triggers cleared (clip overrides stay).
  void Restart();
  int restartCount = 0;

 private:
  std::vector<std::pair<std::string, AnimationClip>> overrides_;
  std::vector<std::pair<std::string, float>> floats_;
  std::vector<std::pair<std::string, bool>> bools_;
  std::vector<std::pair<std::string, int>> triggers_;
};

}  // namespace plat

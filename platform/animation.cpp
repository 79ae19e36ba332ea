/*
 * Keeps an animator's parameters, trigger counts and clip overrides in vectors of name and value
 * pairs that are searched from the front. Setters overwrite the entry of a known name and append
 * one otherwise, so a name occurs once per list; getters fall back to zero, false or null.
 */
#include "platform/animation.h"

#include <algorithm>

namespace plat {

namespace {
template <class V>
V* FindIn(std::vector<std::pair<std::string, V>>& list, const std::string& key) {
  for (auto& e : list)
    if (e.first == key) return &e.second;
  return nullptr;
}
template <class V>
const V* FindIn(const std::vector<std::pair<std::string, V>>& list, const std::string& key) {
  for (auto& e : list)
    if (e.first == key) return &e.second;
  return nullptr;
}
template <class V>
void SetIn(std::vector<std::pair<std::string, V>>& list, const std::string& key, V value) {
  if (V* p = FindIn(list, key)) *p = value;
  else list.emplace_back(key, value);
}
}  // namespace

void Animator::OverrideClip(const std::string& slot, const AnimationClip& clip) { SetIn(overrides_, slot, clip); }
const AnimationClip* Animator::GetOverride(const std::string& slot) const { return FindIn(overrides_, slot); }

void Animator::SetFloat(const std::string& name, float value) { SetIn(floats_, name, value); }
float Animator::GetFloat(const std::string& name) const {
  const float* p = FindIn(floats_, name);
  return p ? *p : 0.0f;
}
void Animator::SetBool(const std::string& name, bool value) { SetIn(bools_, name, value); }
bool Animator::GetBool(const std::string& name) const {
  const bool* p = FindIn(bools_, name);
  return p ? *p : false;
}
void Animator::SetTrigger(const std::string& name) {
  // Triggers count up and are not used up by reading: set twice, the count is 2 until Restart
  // clears it.
  if (int* p = FindIn(triggers_, name)) ++*p;
  else triggers_.emplace_back(name, 1);
}
int Animator::TriggerCount(const std::string& name) const {
  const int* p = FindIn(triggers_, name);
  return p ? *p : 0;
}
void Animator::Restart() {
  floats_.clear();
  bools_.clear();
  triggers_.clear();
  // The count only grows here, so comparing it with a remembered value reveals a restart even when
  // the parameters look the same.
  ++restartCount;
}

ORV_REGISTER_COMPONENT(Animator);

}  // namespace plat

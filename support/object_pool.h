// Reusable copies of templates: creeps, shots and effects are taken from and returned to pools
// instead of being created and destroyed.
#pragma once

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "core/common.h"

namespace orvan {

// The copies ready for use, oldest first. Taking the oldest does not shift the others, so a
// pool of thousands of spare shots hands one out as cheaply as a pool of two. Reads like a
// vector (and converts to one).
class ObjectQueue {
 public:
  using value_type = SceneObject;
  using const_iterator = std::vector<SceneObject>::const_iterator;

  size_t size() const { return items_.size() - head_; }
  bool empty() const { return head_ == items_.size(); }
  const SceneObject& front() const { return items_[head_]; }
  const SceneObject& operator[](size_t i) const { return items_[head_ + i]; }
  const_iterator begin() const { return items_.begin() + static_cast<std::ptrdiff_t>(head_); }
  const_iterator end() const { return items_.end(); }
  void push_back(SceneObject o) { items_.push_back(o); }
  void pop_front();
  operator std::vector<SceneObject>() const { return {begin(), end()}; }  // NOLINT

 private:
  std::vector<SceneObject> items_;
  size_t head_ = 0;  // items_ before it have been taken
};

class Pool {
 public:
  SceneObject prefab;  // the template whose copies this pool holds
  ObjectQueue inactiveList;
  std::vector<SceneObject> activeList;
  int cap = 1000;

  SceneObject Spawn(Vec3 pos, Quat rot);
  bool Unspawn(SceneObject obj);
  void MatchObjectCount(int count);
  int GetTotalObjectCount() const { return static_cast<int>(inactiveList.size() + activeList.size()); }

 private:
  // Where each copy this pool made is: its index in activeList, or one of the marks below. Keyed
  // by the copy's full identity, so a destroyed copy's slot reused by another object never matches.
  static constexpr int32_t kInactive = -1;
  static constexpr int32_t kMoving = -2;  // being activated or deactivated: in neither list yet
  static uint64_t Key(SceneObject o) {
    ObjId id = o.id();
    return (static_cast<uint64_t>(id.index) << 32) | id.gen;
  }
  std::unordered_map<uint64_t, int32_t> where_;
};

class ObjectPoolManager : public Component {
  ORV_COMPONENT(ObjectPoolManager, Component)

  // A deque: a copy made while its pool fills may make pools of its own (a shot warming up its
  // hit effect's), which must not move the pool being filled.
  std::deque<Pool> poolList;
  static inline Ref<ObjectPoolManager> instance;

  void Awake() override;

  static void Init();
  // A copy of `obj` at pos/rot, active; returned automatically after activeDuration seconds of
  // game time when that is above 0.
  static SceneObject Spawn(SceneObject obj, Vec3 pos, Quat rot, float activeDuration = -1);
  static SceneObject Spawn(SceneObject obj, Vec3 pos = {}, float activeDuration = -1) {
    return Spawn(obj, pos, Quat::Identity(), activeDuration);
  }
  static void Unspawn(SceneObject obj);
  static int New(SceneObject obj, int count);
  static SceneObject GetOPMTransform();
  int GetPoolID(SceneObject obj) const;

 private:
  Routine UnspawnAfter(SceneObject o, float delay);
};

}  // namespace orvan

// Reusable copies of templates: creeps, shots and effects are taken from and returned to pools
// instead of being created and destroyed.
#pragma once

#include <vector>

#include "core/common.h"

namespace orvan {

class Pool {
 public:
  SceneObject prefab;  // the template whose copies this pool holds
  std::vector<SceneObject> inactiveList;
  std::vector<SceneObject> activeList;
  int cap = 1000;

  SceneObject Spawn(Vec3 pos, Quat rot);
  bool Unspawn(SceneObject obj);
  void MatchObjectCount(int count);
  int GetTotalObjectCount() const { return static_cast<int>(inactiveList.size() + activeList.size()); }
};

class ObjectPoolManager : public Component {
  ORV_COMPONENT(ObjectPoolManager, Component)

  std::vector<Pool> poolList;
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

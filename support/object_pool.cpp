#include "support/object_pool.h"

#include <algorithm>

namespace orvan {

ORV_REGISTER_COMPONENT(ObjectPoolManager);

SceneObject Pool::Spawn(Vec3 pos, Quat rot) {
  SceneObject o;
  // Copies destroyed by someone else are dropped rather than handed out.
  while (!inactiveList.empty() && !inactiveList.front()) inactiveList.erase(inactiveList.begin());
  if (inactiveList.empty()) {
    o = Instantiate(prefab, pos, rot);
    o.SetActive(true);
  } else {
    o = inactiveList.front();
    inactiveList.erase(inactiveList.begin());
    o.SetParent({}, true);
    o.SetPosition(pos);
    o.SetRotation(rot);
    o.SetActive(true);
  }
  activeList.push_back(o);
  return o;
}

bool Pool::Unspawn(SceneObject obj) {
  auto it = std::find(activeList.begin(), activeList.end(), obj);
  if (it != activeList.end()) {
    activeList.erase(it);
    obj.SetActive(false);
    obj.SetParent(ObjectPoolManager::GetOPMTransform(), true);
    inactiveList.push_back(obj);
    return true;
  }
  return std::find(inactiveList.begin(), inactiveList.end(), obj) != inactiveList.end();
}

void Pool::MatchObjectCount(int count) {
  if (count > cap) return;
  for (int n = GetTotalObjectCount(); n < count; ++n) {
    SceneObject o = Instantiate(prefab, prefab.position(), prefab.rotation());
    o.SetActive(false);
    o.SetParent(ObjectPoolManager::GetOPMTransform(), true);
    inactiveList.push_back(o);
  }
}

void ObjectPoolManager::Awake() {
  if (!instance) instance = this;
}

void ObjectPoolManager::Init() {
  if (instance) return;
  SceneObject o = SceneObject::Create("ObjectPoolManager");
  instance = o.AddComponent<ObjectPoolManager>();
}

int ObjectPoolManager::GetPoolID(SceneObject obj) const {
  for (size_t i = 0; i < poolList.size(); ++i)
    if (poolList[i].prefab == obj) return static_cast<int>(i);
  return -1;
}

int ObjectPoolManager::New(SceneObject obj, int count) {
  if (!instance) Init();
  ObjectPoolManager* m = instance.get();
  int id = m->GetPoolID(obj);
  if (id == -1) {
    Pool p;
    p.prefab = obj;
    m->poolList.push_back(std::move(p));
    id = static_cast<int>(m->poolList.size()) - 1;
  }
  m->poolList[id].MatchObjectCount(count);
  return id;
}

SceneObject ObjectPoolManager::Spawn(SceneObject obj, Vec3 pos, Quat rot, float activeDuration) {
  if (!obj) {
    Log::Message("NullReferenceException: obj unspecified");
    return {};
  }
  if (!instance) Init();
  ObjectPoolManager* m = instance.get();
  int id = m->GetPoolID(obj);
  if (id == -1) {
    Log::Warning("ObjectPoolManager: trying to spawn uninitiated object (" + std::string(obj.name()) +
                     "), creating new pool",
                 m->gameObject());
    id = New(obj, 2);
  }
  SceneObject o = m->poolList[id].Spawn(pos, rot);
  if (activeDuration > 0) m->StartRoutine(m->UnspawnAfter(o, activeDuration));
  return o;
}

Routine ObjectPoolManager::UnspawnAfter(SceneObject o, float delay) {
  co_await Seconds(delay);
  Unspawn(o);
}

void ObjectPoolManager::Unspawn(SceneObject obj) {
  if (!obj) return;
  if (ObjectPoolManager* m = instance.get()) {
    for (Pool& p : m->poolList)
      if (p.Unspawn(obj)) return;
  }
  Destroy(obj);
}

SceneObject ObjectPoolManager::GetOPMTransform() { return instance ? instance->gameObject() : SceneObject(); }

}  // namespace orvan

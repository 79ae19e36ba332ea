#include "support/object_pool.h"

#include <algorithm>

namespace orvan {

ORV_REGISTER_COMPONENT(ObjectPoolManager);

void ObjectQueue::pop_front() {
  ++head_;
  if (head_ == items_.size()) {
    items_.clear();
    head_ = 0;
  } else if (head_ >= 16 && head_ * 2 >= items_.size()) {
    // Drop the taken entries once they are the larger part: each entry moves at most once per
    // time it was taken, so taking stays constant time on average.
    items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
}

SceneObject Pool::Spawn(Vec3 pos, Quat rot) {
  SceneObject o;
  // Copies destroyed by someone else are dropped rather than handed out.
  while (!inactiveList.empty() && !inactiveList.front()) {
    where_.erase(Key(inactiveList.front()));
    inactiveList.pop_front();
  }
  if (inactiveList.empty()) {
    o = Instantiate(prefab, pos, rot);
    o.SetActive(true);
  } else {
    o = inactiveList.front();
    inactiveList.pop_front();
    where_[Key(o)] = kMoving;
    o.SetParent({}, true);
    o.SetPosition(pos);
    o.SetRotation(rot);
    o.SetActive(true);
  }
  activeList.push_back(o);
  where_[Key(o)] = static_cast<int32_t>(activeList.size() - 1);
  return o;
}

bool Pool::Unspawn(SceneObject obj) {
  auto it = where_.find(Key(obj));
  if (it == where_.end() || it->second == kMoving) return false;
  if (it->second == kInactive) return true;  // already returned
  // Out of activeList by moving its last entry into the gap (the order of activeList carries
  // no meaning; the reuse order is that of inactiveList).
  const size_t k = static_cast<size_t>(it->second);
  if (k + 1 != activeList.size()) {
    SceneObject last = activeList.back();
    activeList[k] = last;
    if (auto moved = where_.find(Key(last)); moved != where_.end()) moved->second = static_cast<int32_t>(k);
  }
  activeList.pop_back();
  it->second = kMoving;
  obj.SetActive(false);
  obj.SetParent(ObjectPoolManager::GetOPMTransform(), true);
  inactiveList.push_back(obj);
  // Looked up again: the deactivation may have made or returned other copies meanwhile.
  where_[Key(obj)] = kInactive;
  return true;
}

void Pool::MatchObjectCount(int count) {
  if (count > cap) return;
  for (int n = GetTotalObjectCount(); n < count; ++n) {
    SceneObject o = Instantiate(prefab, prefab.position(), prefab.rotation());
    o.SetActive(false);
    o.SetParent(ObjectPoolManager::GetOPMTransform(), true);
    inactiveList.push_back(o);
    where_[Key(o)] = kInactive;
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

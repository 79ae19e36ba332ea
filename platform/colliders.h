// Colliders on scene objects and the physics queries the game runs against them. A collider
// follows its object's world transform and layer; it takes part in queries while its object
// is active and the collider enabled.
#pragma once

#include <limits>
#include <vector>

#include "platform/camera.h"
#include "platform/fields.h"
#include "platform/layer_set.h"
#include "platform/physics.h"
#include "platform/scene_object.h"

namespace plat {

class Collider : public Component {
  ORV_COMPONENT(Collider, Component)
  bool isTrigger = false;
  Vec3 center;  // local offset

  void DescribeFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  bool EnablesEarly() const override { return true; }
  // Brings the physics shape up to date with the object's world transform.
  virtual void SyncShape() {}
  ColliderId id() const { return id_; }
  void SetTrigger(bool trigger);

 protected:
  Collider() = default;
  // A copy (Instantiate of a live object) registers a shape of its own when it activates.
  Collider(const Collider& o) : Component(o), isTrigger(o.isTrigger), center(o.center) {}
  virtual ColliderId Register() = 0;
  ColliderId id_;
};

class SphereCollider : public Collider {
  ORV_COMPONENT(SphereCollider, Collider)
  float radius = 0.5f;
  void DescribeFields(FieldVisitor& v) override;
  void SyncShape() override;
  void SetRadius(float r);
  float WorldRadius() const;

 protected:
  ColliderId Register() override;

 private:
  // The world radius as last synced, and the radius and world scale it was made from.
  Vec3 syncedScale_{0, 0, 0};
  float syncedRadius_ = -1, worldRadius_ = 0;
};

class BoxCollider : public Collider {
  ORV_COMPONENT(BoxCollider, Collider)
  Vec3 size{1, 1, 1};
  void DescribeFields(FieldVisitor& v) override;
  void SyncShape() override;

 protected:
  ColliderId Register() override;
};

// A height field over the object's local x/z plane, from the object's position: samplesX by
// samplesZ heights (row-major, z rows), cells of cellSize.
class TerrainCollider : public Collider {
  ORV_COMPONENT(TerrainCollider, Collider)
  int samplesX = 2, samplesZ = 2;
  float cellSizeX = 1, cellSizeZ = 1;
  std::vector<float> heights;
  void DescribeFields(FieldVisitor& v) override;
  void SyncShape() override;
  // Height of the surface under a world point (bilinear over the cell's two triangles), or
  // `fallback` outside the field.
  float SampleHeight(Vec3 world, float fallback = 0) const;
  // At least 2 x 2 samples and one height for each.
  bool SamplesMatch() const;

 protected:
  ColliderId Register() override;
};

struct RaycastHit {
  Collider* collider = nullptr;
  Vec3 point;
  Vec3 normal;
  float distance = 0;
  SceneObject gameObject() const { return collider ? collider->gameObject() : SceneObject(); }
};

class Physics {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();
  static bool Raycast(Vec3 origin, Vec3 dir, RaycastHit& hit, float maxDistance = kInfinity,
                      LayerSet mask = LayerSet::All());
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity, LayerSet mask = LayerSet::All()) {
    return Raycast(ray.origin, ray.direction, hit, maxDistance, mask);
  }
  static bool Raycast(Vec3 origin, Vec3 dir, float maxDistance = kInfinity, LayerSet mask = LayerSet::All());
  static void RaycastAll(Vec3 origin, Vec3 dir, std::vector<RaycastHit>& out, float maxDistance = kInfinity,
                         LayerSet mask = LayerSet::All());
  static bool Linecast(Vec3 from, Vec3 to, LayerSet mask = LayerSet::All(), RaycastHit* hit = nullptr);
  static bool SphereCast(Vec3 origin, float radius, Vec3 dir, RaycastHit& hit, float maxDistance = kInfinity,
                         LayerSet mask = LayerSet::All());
  // Every collider touching the sphere, in a fixed order. Clears `out`.
  static void OverlapSphere(Vec3 center, float radius, LayerSet mask, std::vector<Collider*>& out);
  static std::vector<Collider*> OverlapSphere(Vec3 center, float radius, LayerSet mask = LayerSet::All());
  static void IgnoreLayerCollision(int a, int b, bool ignore = true);
  static bool GetIgnoreLayerCollision(int a, int b);

  // The world behind the queries, brought up to date with moved objects first.
  static PhysicsWorld& World();
  // Applies moved objects to the physics shapes (queries do it themselves).
  static void Sync();
  // Runs trigger contacts for one fixed step (the frame loop calls it).
  static void Step();
};

}  // namespace plat

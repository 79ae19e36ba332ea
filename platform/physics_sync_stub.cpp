// Placeholder until the collider components land.
#include "platform/scene_object.h"
namespace plat {
void QueuePhysicsSync(ObjectNode* n) { n->physicsQueued = false; }
void PhysicsLayerChanged(ObjectNode*) {}
}  // namespace plat

// Engine-layer internals shared by the platform's own source files (not for game code).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/routine.h"
#include "platform/scene_object.h"

namespace plat::internal {

// Makes a new node in the object table (inactive in hierarchy, no parent).
ObjectNode* NewNode(std::string_view name, bool isAsset);
// Adds a component to a node without running any lifecycle step.
Component* AttachComponent(ObjectNode* n, std::unique_ptr<Component> c);
// Runs creation and activation steps for a hierarchy that has just been built: every node
// that is active in hierarchy gets its components' creation steps, then their activation steps.
void Activate(ObjectNode* root);
// The same for several hierarchies at once (a whole scene): creation steps of all, then activation.
void ActivateAll(const std::vector<ObjectNode*>& roots);
// Copies a hierarchy without running lifecycle steps; references inside it are remapped.
ObjectNode* CopyHierarchy(ObjectNode* src, bool asAsset);
void DestroyNode(ObjectNode* n);
// Every live node, in table order.
void ForEachNode(const std::function<void(ObjectNode*)>& fn);
// Destroys every scene object (not templates) at once, as a scene change does.
void DestroySceneObjects();
void DestroyAssets();
void RunSceneResetHooks();

// Remapping of references inside a copied hierarchy.
struct RemapTable {
  std::vector<std::pair<ObjectNode*, ObjectNode*>> nodes;
  ObjectNode* Map(ObjectNode* from) const;
};
void RemapReferences(Component& c, const RemapTable& table);

}  // namespace plat::internal

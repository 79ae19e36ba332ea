/*
 * Gives every scene object the same log name without reading the pointer.
 */
#include <string>
namespace plat {
class SceneObject;
std::string LogContextName(const SceneObject*) { return "object"; }
}  // namespace plat

// Templates, catalogues and scenes loaded from JSON data files.
//
// `Resources::Load("DB_Orvan/TowerDB")` reads assets/Resources/DB_Orvan/TowerDB.json once per
// process and keeps the template; `SceneManager::LoadScene("Orvan_Demo_Maze")` reads
// assets/scenes/Orvan_Demo_Maze.json and replaces the current scene. A file with problems is
// refused as a whole: every problem is reported with the file, the JSON location and what is
// wrong, and nothing of it is used.
//
// Object format (a template file holds one object; a scene file holds {"objects": [...]}):
//   {"name": "Cannon", "id": "root", "active": true, "layer": 29, "tag": "Untagged",
//    "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//    "prefab": "Towers/Base",            // start from a copy of another template
//    "components": [{"type": "UnitTower", "range": 5, "turretObject": "#turret"}],
//    "children": [{"name": "Turret", "id": "turret"}]}
// A reference field holds "#id" (an object of the same file), a resource path (the root of that
// template), or null.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/scene_object.h"

namespace plat {

struct Problem {
  std::string file;
  std::string location;  // JSON pointer, or "line L, column C" for syntax errors
  std::string message;
  std::string ToString() const;
};

class Resources {
 public:
  // Folder that holds Resources/ and scenes/ (default: the build's asset folder, or $ORVAN_ASSETS).
  static void SetAssetRoot(std::string dir);
  static const std::string& AssetRoot();

  // The template at a resource path, loaded once per process; empty (with logged problems) on failure.
  static SceneObject Load(std::string_view path);
  template <class T>
  static T* Load(std::string_view path) {
    return Load(path).GetComponent<T>();
  }
  // Makes an in-memory file visible under a resource path (tests, tools). Replaces a cached template.
  static void Provide(std::string_view path, std::string json);
  static void ProvideScene(std::string_view name, std::string json);
  // Forgets cached templates (they are destroyed) and provided files.
  static void Clear();

  // Problems of the most recent failed load (also written to the log); valid until the next load.
  static const std::vector<Problem>& LastProblems();
  // Reads a whole file as bytes; false when it is missing or unreadable.
  static bool ReadTextFile(const std::string& path, std::string& out);
  // Validates a scene or template file on disk (or a resource path / scene name) without keeping it.
  static std::vector<Problem> Check(const std::string& pathOrName);
};

class SceneManager {
 public:
  // Replaces the current scene. Inside a frame the change happens at the end of that frame.
  // A scene with problems is refused and the current scene stays.
  static bool LoadScene(std::string_view name);
  // Loads now, whatever the frame loop is doing (tools and tests between frames).
  static bool LoadSceneNow(std::string_view name);
  static bool LoadSceneFromString(std::string_view name, std::string_view json);
  static const std::string& ActiveSceneName();
  static bool HasPendingLoad();
  // Runs a scene change requested during the frame (the frame loop calls it).
  static void RunPendingLoad();
};

}  // namespace plat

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
//
// Files are outside input (levels are shared between players): the loader never follows a path
// out of the asset folder, and the sizes it accepts are those of platform/data_limits.h.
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
  // One line, with control characters written as \uXXXX (names in data may hold any bytes).
  std::string ToString() const;
};

// Text as one terminal line shows it: control characters written as \uXXXX.
std::string PrintableText(std::string_view text);

// Lets a load check report a problem at an object of the file being loaded.
class LoadCheckReport {
 public:
  virtual ~LoadCheckReport() = default;
  // `key` names the object's field or key at fault ("scale"), or is empty for the whole object.
  virtual void Add(SceneObject object, std::string_view key, std::string message) = 0;
};
// A rule that no single field can check: a collider's size in the world needs its object's
// scale, a platform's size in cells the build grid's size from another object. Checks run on
// every object of a scene or template after it is read and before it is used; any problem
// refuses the file. `scene` is true for a whole scene: rules about a level look only at those.
using LoadCheck = void (*)(const std::vector<SceneObject>& objects, bool scene, LoadCheckReport& report);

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
  // A template the game can do without: empty and nothing reported when its file does not
  // exist; a file with problems is reported as by Load.
  static SceneObject TryLoad(std::string_view path);

  // Problems of every template load through Load or TryLoad that failed since the last
  // ClearFailedLoads: the catalogues and templates the game loads when it needs them. A level
  // that needed a template it could not load is not the level its designer made.
  static const std::vector<Problem>& FailedLoads();
  static void ClearFailedLoads();
  // Makes an in-memory file visible under a resource path (tests, tools). Replaces a cached template.
  static void Provide(std::string_view path, std::string json);
  static void ProvideScene(std::string_view name, std::string json);
  // Forgets cached templates (they are destroyed) and provided files.
  static void Clear();

  // Problems of the most recent failed load (also written to the log); valid until the next load.
  static const std::vector<Problem>& LastProblems();
  // Reads a whole data file as bytes; false when it is missing, unreadable, not a plain file
  // or larger than a data file may be (`why`, when given, says which).
  static bool ReadTextFile(const std::string& path, std::string& out, std::string* why = nullptr);
  // Adds a rule that every scene and template must pass (game code registers its own at start-up).
  static bool AddLoadCheck(LoadCheck check);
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

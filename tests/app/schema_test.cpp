// `orvan schema`: the schemas accept every shipped level, template and catalogue, and refuse
// what the loader refuses at the location the loader names (checked with python3-jsonschema
// when it is installed). `orvan check`'s warnings for levels that load but do not work as meant.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "tests/common/orvan_command.h"

namespace {

namespace fs = std::filesystem;
using orvtest::Lines;
using orvtest::Orvan;
using orvtest::Slurp;
using orvtest::TempDir;

const std::string kData = ORVAN_TEST_DATA;
const std::string kAssets = kData + "/../../assets";

struct SchemaProblem {
  std::string file, location;
};

class Schema : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = (TempDir() / "schemas").string();
    auto r = Orvan("schema --out " + dir_);
    ASSERT_EQ(r.rc, 0) << r.err;
    ASSERT_NE(r.out.find(dir_ + "/scene.schema.json"), std::string::npos) << r.out;
  }
  // The schema's problems with the files; skips the test without python3-jsonschema.
  std::vector<SchemaProblem> Validate(const std::string& schema, const std::vector<std::string>& files) {
    std::string cmd = "python3 " + std::string(ORVAN_TEST_DATA) + "/../app/validate_schema.py " + dir_ + "/" + schema;
    for (const std::string& f : files) cmd += " '" + f + "'";
    std::string out = (TempDir() / "validate.out").string();
    int rc = std::system((cmd + " > " + out + " 2>&1").c_str());
    if (WEXITSTATUS(rc) == 3) {
      skipped_ = true;
      return {};
    }
    EXPECT_EQ(WEXITSTATUS(rc), 0) << Slurp(out);
    std::vector<SchemaProblem> found;
    for (const std::string& l : Lines(Slurp(out))) {
      size_t a = l.find('\t'), b = l.find('\t', a + 1);
      if (a == std::string::npos || b == std::string::npos) continue;
      found.push_back({l.substr(0, a), l.substr(a + 1, b - a - 1)});
    }
    return found;
  }
  // The loader's locations for a file, from orvan check ("file: /location: message").
  std::set<std::string> LoaderLocations(const std::string& file, bool withReferences) {
    std::set<std::string> out;
    for (const std::string& l : Lines(Orvan("check " + file).out)) {
      if (l.rfind(file + ": /", 0) != 0) continue;
      std::string rest = l.substr(file.size() + 2);
      // A reference to an id or template that does not exist is found by loading, not by shape.
      if (!withReferences && (rest.find("no object with id") != std::string::npos ||
                              rest.find("template") != std::string::npos))
        continue;
      out.insert(rest.substr(0, rest.find(": ")));
    }
    return out;
  }
  std::string dir_;
  bool skipped_ = false;
};

TEST_F(Schema, AcceptsEveryShippedFile) {
  std::vector<std::string> scenes, templates;
  for (auto& e : fs::directory_iterator(kAssets + "/scenes"))
    if (e.path().extension() == ".json") scenes.push_back(e.path().string());
  // Models/ holds mesh descriptions for the renderer, not scene objects.
  for (auto& e : fs::recursive_directory_iterator(kAssets + "/Resources"))
    if (e.path().extension() == ".json" && e.path().string().find("/Models/") == std::string::npos)
      templates.push_back(e.path().string());
  ASSERT_GE(scenes.size(), 4u);
  ASSERT_GE(templates.size(), 30u);
  std::vector<SchemaProblem> p = Validate("scene.schema.json", scenes);
  std::vector<SchemaProblem> q = Validate("template.schema.json", templates);
  if (skipped_) GTEST_SKIP() << "python3-jsonschema is not installed";
  p.insert(p.end(), q.begin(), q.end());
  for (auto& x : p) ADD_FAILURE() << x.file << ": " << x.location;
}

TEST_F(Schema, RefusesWhatTheLoaderRefusesWhereItDoes) {
  // The shipped broken fixtures, and shipped files with one fault each.
  nlohmann::json tower = nlohmann::json::parse(Slurp(kAssets + "/Resources/Towers/Cannon.json"));
  nlohmann::json level = nlohmann::json::parse(Slurp(kAssets + "/scenes/Orvan_Demo_Maze.json"));
  struct Mutation {
    const char* name;
    bool scene;
    std::function<void(nlohmann::json&)> change;
  };
  const Mutation mutations[] = {
      {"unknown_record_field", false, [](auto& j) { j["components"][0]["stats"][0]["rnage"] = 4; }},
      {"vector_of_two", false, [](auto& j) { j["position"] = {1, 2}; }},
      {"layer_out_of_range", false, [](auto& j) { j["layer"] = 40; }},
      {"enum_number", false, [](auto& j) { j["components"][0]["targetPriority"] = 9; }},
      {"component_without_type", true, [](auto& j) { j["objects"][0]["components"].push_back({{"fieldOfView", 50}}); }},
      {"unknown_object_key", true, [](auto& j) { j["objects"][1]["colour"] = "red"; }},
      {"list_not_list", true, [](auto& j) { j["objects"][0]["children"] = 3; }},
      {"unknown_scene_key", true, [](auto& j) { j["levels"] = 1; }},
  };
  std::vector<std::pair<std::string, bool>> files = {{kData + "/broken_fields.json", true},
                                                     {kData + "/broken_tower.json", false}};
  for (const Mutation& m : mutations) {
    nlohmann::json j = m.scene ? level : tower;
    m.change(j);
    std::string path = (TempDir() / (std::string(m.name) + ".json")).string();
    std::ofstream(path) << j.dump(1);
    files.push_back({path, m.scene});
  }
  for (auto& [file, scene] : files) {
    std::vector<SchemaProblem> found = Validate(scene ? "scene.schema.json" : "template.schema.json", {file});
    if (skipped_) GTEST_SKIP() << "python3-jsonschema is not installed";
    std::set<std::string> schemaAt;
    for (auto& p : found) schemaAt.insert(p.location);
    std::set<std::string> loaderAt = LoaderLocations(file, false), anyLoaderAt = LoaderLocations(file, true);
    EXPECT_FALSE(loaderAt.empty()) << file << ": the loader took it";
    // Every fault of shape the loader finds, the schema finds at the same place, and nothing else.
    for (const std::string& l : loaderAt) EXPECT_TRUE(schemaAt.contains(l)) << file << ": the schema misses " << l;
    for (const std::string& l : schemaAt) EXPECT_TRUE(anyLoaderAt.contains(l)) << file << ": only the schema finds " << l;
  }
}

TEST(Check, WarnsOfLevelsThatLoadButDoNotWorkAsMeant) {
  const std::string file = kData + "/level_warnings.json";
  auto r = Orvan("check " + file);
  EXPECT_EQ(r.rc, 0) << r.out << r.err;  // warnings leave a level playable
  std::vector<std::string> lines = Lines(r.out);
  const char* expected[] = {
      "warning: towers placed in the scene (1) but the level has no BuildManager",
      "warning: object \"SpawnManager\": waveList/0/subWaveList/0/unit: the template \"LooseWalker\" is an active "
      "object of the scene",
      "warning: object \"SpawnManager\": defaultPath: the SpawnManager has no default path",
      "warning: object \"PathNorth\": wpList: the path runs across the platform \"PlatformCentre\" without it",
      "ok, with 4 warnings",
  };
  ASSERT_EQ(lines.size(), std::size(expected)) << r.out;
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i].rfind(file + ": " + expected[i], 0), 0u) << lines[i];
  // The demo levels have nothing to warn of.
  auto demos = Orvan("check Orvan_Demo_FixedPath Orvan_Demo_Maze Orvan_Demo_Maze_Loop Orvan_Demo_Maze_Terrain");
  EXPECT_EQ(demos.rc, 0);
  EXPECT_EQ(demos.out.find("warning"), std::string::npos) << demos.out;
}

}  // namespace

/*
 * Builds the level list by scanning the scenes folder itself, without descending into subfolders,
 * and reading each file's top-level comment as its description.
 */
#include "app/levels.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/resources.h"

namespace orvan::app {

std::vector<LevelInfo> ListLevels() {
  namespace fs = std::filesystem;
  std::vector<LevelInfo> out;
  std::error_code ec;
  fs::path dir = fs::path(plat::Resources::AssetRoot()) / "scenes";
  // The error code keeps a missing folder from throwing; the list is then empty.
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code fileEc;
    if (!it->is_regular_file(fileEc) || it->path().extension() != ".json") continue;
    LevelInfo info{it->path().stem().string(), ""};
    std::string text;
    if (plat::Resources::ReadTextFile(it->path().string(), text)) {
      // With exceptions off, malformed JSON yields a discarded value that is no object, so the
      // level is still listed, undescribed.
      nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
      if (j.is_object() && j.contains("comment") && j["comment"].is_string()) info.description = j["comment"];
    }
    out.push_back(std::move(info));
  }
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.name < b.name; });
  return out;
}

}  // namespace orvan::app

/*
 * Turns mesh names into lists of coloured primitive parts and keeps the results. Get looks in the
 * cache first, then among the built-in shape names, and last reads a JSON file and passes its text
 * to Parse. When reading or parsing fails, it logs a warning and uses StandIn's template. Failures
 * are cached like good templates, so a bad file is neither read nor reported again until the cache
 * is emptied.
 */
#include "platform/mesh_template.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace plat {

namespace {

struct PaletteEntry {
  const char* name;
  Color colour;
};
constexpr PaletteEntry kPalette[] = {
    {"black", {0.0f, 0.0f, 0.0f, 1}},        {"orange", {0.902f, 0.624f, 0.0f, 1}},
    {"skyblue", {0.337f, 0.706f, 0.914f, 1}}, {"green", {0.0f, 0.620f, 0.451f, 1}},
    {"yellow", {0.941f, 0.894f, 0.259f, 1}},  {"blue", {0.0f, 0.447f, 0.698f, 1}},
    {"vermillion", {0.835f, 0.369f, 0.0f, 1}}, {"purple", {0.800f, 0.475f, 0.655f, 1}},
    {"white", {1, 1, 1, 1}},                  {"grey", {0.55f, 0.55f, 0.55f, 1}},
    {"darkgrey", {0.28f, 0.28f, 0.30f, 1}},    {"stone", {0.62f, 0.60f, 0.55f, 1}},
    {"grass", {0.36f, 0.50f, 0.30f, 1}},       {"soil", {0.45f, 0.37f, 0.28f, 1}},
};

struct Cache {
  // std::less<> lets Get search with a string_view without building a string. Each template has
  // its own heap allocation, so its address holds while other names are added.
  std::map<std::string, std::unique_ptr<MeshTemplate>, std::less<>> byName;
};
Cache& TheCache() {
  static auto* c = new Cache();
  return *c;
}
ORV_ON_ENGINE_RESET("mesh templates", [] { TheCache().byName.clear(); });

// On failure `out` is left as it was, so a caller's default survives a bad value.
bool ReadVec3(const nlohmann::json& j, Vec3& out) {
  if (!j.is_array() || j.size() != 3) return false;
  for (auto& e : j)
    if (!e.is_number()) return false;
  out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
  return true;
}

// A list without a fourth number gets alpha 1. Unlike a bad list, an unknown palette name still
// changes `out`, to the magenta that PaletteColour returns.
bool ReadColour(const nlohmann::json& j, Color& out) {
  if (j.is_string()) {
    bool found = false;
    out = PaletteColour(j.get<std::string>(), &found);
    return found;
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return false;
  for (auto& e : j)
    if (!e.is_number()) return false;
  out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.0f};
  return true;
}

}  // namespace

bool MeshShapeFromName(std::string_view name, MeshShape& out) {
  static constexpr std::pair<const char*, MeshShape> kNames[] = {
      {"box", MeshShape::Box},         {"cube", MeshShape::Box},      {"sphere", MeshShape::Sphere},
      {"cylinder", MeshShape::Cylinder}, {"cone", MeshShape::Cone},   {"capsule", MeshShape::Capsule},
      {"quad", MeshShape::Quad}};
  for (auto& [n, s] : kNames)
    if (name == n) {
      out = s;
      return true;
    }
  return false;
}

Color PaletteColour(std::string_view name, bool* found) {
  for (const PaletteEntry& e : kPalette)
    if (name == e.name) {
      if (found) *found = true;
      return e.colour;
    }
  if (found) *found = false;
  return {1, 0, 1, 1};
}

MeshTemplate MeshTemplates::StandIn(std::string_view path) {
  MeshTemplate t;
  t.path = std::string(path);
  t.standIn = true;
  // The body is 0.8 high and centred at 0.4, so it spans 0 to 0.8; the cap, 0.1 high and centred
  // at 0.85, sits exactly on it. Both glow, so they are drawn unlit.
  t.parts.push_back({MeshShape::Box, {0, 0.4f, 0}, {}, {0.8f, 0.8f, 0.8f}, {1, 0, 1, 1}, false, true});
  t.parts.push_back({MeshShape::Box, {0, 0.85f, 0}, {}, {0.6f, 0.1f, 0.6f}, {1, 1, 0, 1}, false, true});
  return t;
}

// Stops after the first part with a problem; if that part has several, the last one found is
// reported. The template returned with an error may hold only some of the parts, so callers must
// check `error` before using it, as Get does.
MeshTemplate MeshTemplates::Parse(std::string_view path, std::string_view json, std::string& error) {
  MeshTemplate t;
  t.path = std::string(path);
  error.clear();
  // The final false turns parse exceptions off: malformed text comes back as a discarded value,
  // tested next.
  nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = "not a JSON object";
    return t;
  }
  if (j.contains("turretPivot") && !ReadVec3(j["turretPivot"], t.turretPivot)) error = "/turretPivot: expected [x, y, z]";
  if (!j.contains("parts") || !j["parts"].is_array() || j["parts"].empty()) {
    error = "/parts: expected a list of parts";
    return t;
  }
  for (size_t i = 0; i < j["parts"].size() && error.empty(); ++i) {
    const nlohmann::json& p = j["parts"][i];
    std::string at = "/parts/" + std::to_string(i);
    MeshPart part;
    if (!p.is_object()) {
      error = at + ": expected an object";
      break;
    }
    std::string shape = p.value("shape", std::string("box"));
    if (!MeshShapeFromName(shape, part.shape)) error = at + "/shape: unknown shape \"" + shape + "\"";
    Vec3 euler;
    if (p.contains("position") && !ReadVec3(p["position"], part.position)) error = at + "/position: expected [x, y, z]";
    if (p.contains("rotation")) {
      if (ReadVec3(p["rotation"], euler)) part.rotation = Quat::Euler(euler);
      else error = at + "/rotation: expected Euler degrees [x, y, z]";
    }
    if (p.contains("scale") && !ReadVec3(p["scale"], part.scale)) error = at + "/scale: expected [x, y, z]";
    if (p.contains("color") && !ReadColour(p["color"], part.color))
      error = at + "/color: expected [r, g, b], [r, g, b, a] or a palette name";
    // Must come after "color", since it scales the colour read there, or the default white.
    // Vermillion (0.835, 0.369, 0) at 0.8 becomes (0.668, 0.295, 0); at 1.5 its red would be 1.25
    // and is held at 1. Alpha is kept.
    if (p.contains("shade")) {
      if (!p["shade"].is_number()) error = at + "/shade: expected a number";
      else {
        float s = p["shade"].get<float>();
        part.color = {std::min(1.0f, part.color.r * s), std::min(1.0f, part.color.g * s), std::min(1.0f, part.color.b * s),
                      part.color.a};
      }
    }
    part.turret = p.value("turret", false);
    part.glow = p.value("glow", false);
    t.parts.push_back(part);
  }
  return t;
}

const MeshTemplate& MeshTemplates::Get(std::string_view name) {
  Cache& c = TheCache();
  if (auto it = c.byName.find(name); it != c.byName.end()) return *it->second;
  auto t = std::make_unique<MeshTemplate>();
  MeshShape shape;
  // Built-in names win: a resource file called "box" at the root would not be read.
  if (MeshShapeFromName(name, shape)) {
    t->path = std::string(name);
    t->parts.push_back({shape, {}, {}, {1, 1, 1}, {1, 1, 1, 1}, false, false});
  } else {
    std::string file = Resources::AssetRoot() + "/Resources/" + std::string(name) + ".json";
    std::string text, error;
    if (!Resources::ReadTextFile(file, text)) {
      error = "cannot read the file";
    } else {
      *t = Parse(name, text, error);
    }
    if (!error.empty()) {
      Log::Warning("mesh " + std::string(name) + " (" + file + "): " + error + "; drawn as a stand-in");
      *t = StandIn(name);
    }
  }
  // Taken before the move below empties `t`; the template itself stays where it is.
  const MeshTemplate& ref = *t;
  c.byName.emplace(std::string(name), std::move(t));
  return ref;
}

// Ends the life of every reference Get has returned. The next Get of a name reads its file again,
// so changed files are picked up.
void MeshTemplates::Clear() { TheCache().byName.clear(); }

}  // namespace plat

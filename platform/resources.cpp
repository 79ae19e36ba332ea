#include "platform/resources.h"

#include "platform/dirs.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include <fmt/format.h>

#include "platform/dirs.h"
#include "platform/engine.h"
#include "platform/engine_internal.h"
#include "platform/fields.h"
#include "platform/log.h"

namespace plat {

using json = nlohmann::json;

std::string Problem::ToString() const {
  if (location.empty()) return fmt::format("{}: {}", file, message);
  return fmt::format("{}: {}: {}", file, location, message);
}

namespace {

struct CacheEntry {
  ObjId root;
  bool loading = false;
};

struct ResState {
  std::string root;
  std::map<std::string, std::string, std::less<>> provided;
  std::map<std::string, std::string, std::less<>> providedScenes;
  std::map<std::string, CacheEntry, std::less<>> cache;
  std::vector<Problem> lastProblems;
  std::string activeScene;
  std::string pendingScene;
  bool pending = false;
};

ResState& R() {
  static ResState* r = [] {
    auto* s = new ResState();
    // $ORVAN_ASSETS, then the installed game's own assets, then the build's source folder.
    const char* env = std::getenv("ORVAN_ASSETS");
    std::string installed = env && env[0] ? std::string() : Dirs::InstalledAssetDir();
#ifdef ORVAN_ASSET_DIR
    const char* built = ORVAN_ASSET_DIR;
#else
    const char* built = "assets";
#endif
    s->root = env && env[0] ? env : !installed.empty() ? installed : built;
    return s;
  }();
  return *r;
}

const char* KindName(const json& j) {
  switch (j.type()) {
    case json::value_t::null: return "null";
    case json::value_t::object: return "an object";
    case json::value_t::array: return "a list";
    case json::value_t::string: return "a string";
    case json::value_t::boolean: return "true/false";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "a whole number";
    case json::value_t::number_float: return "a number";
    default: return "something else";
  }
}

bool ValidName(std::string_view p) {
  if (p.empty() || p.front() == '/' || p.find('\\') != std::string_view::npos) return false;
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    std::string_view seg = p.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return true;
}

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  out = ss.str();
  return true;
}

std::string LineCol(const std::string& text, size_t byte) {
  size_t line = 1, col = 1;
  for (size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return fmt::format("line {}, column {}", line, col);
}

class Loader;

// Reads one component's (or record's) fields from JSON.
class JsonReader final : public FieldVisitor {
 public:
  JsonReader(Loader& l, const json& j, std::string path) : L(l) { stack_.push_back({&j, std::move(path), {}, false, 0}); }
  void Finish(const char* skipKey) { CheckUnknown(stack_.back(), skipKey); }

  void Bool(const char* name, bool& v) override {
    std::string p;
    if (const json* j = Take(name, p)) {
      if (j->is_boolean()) v = j->get<bool>();
      else Wrong(p, "true or false", *j);
    }
  }
  void Int(const char* name, int& v) override {
    std::string p;
    if (const json* j = Take(name, p)) {
      if (j->is_number_integer() || j->is_number_unsigned()) {
        long long x = j->get<long long>();
        if (x < INT32_MIN || x > INT32_MAX) Problem(p, "whole number out of range");
        else v = static_cast<int>(x);
      } else if (j->is_number_float() && std::floor(j->get<double>()) == j->get<double>() &&
                 std::fabs(j->get<double>()) < 2e9) {
        v = static_cast<int>(j->get<double>());
      } else {
        Wrong(p, "a whole number", *j);
      }
    }
  }
  void Float(const char* name, float& v) override {
    std::string p;
    if (const json* j = Take(name, p)) {
      if (j->is_number()) v = j->get<float>();
      else Wrong(p, "a number", *j);
    }
  }
  void String(const char* name, std::string& v) override {
    std::string p;
    if (const json* j = Take(name, p)) {
      if (j->is_string()) v = j->get<std::string>();
      else Wrong(p, "a string", *j);
    }
  }
  void Vector2(const char* name, Vec2& v) override {
    float f[2];
    if (Numbers(name, f, 2, 2)) v = {f[0], f[1]};
  }
  void Vector3(const char* name, Vec3& v) override {
    float f[3];
    if (Numbers(name, f, 3, 3)) v = {f[0], f[1], f[2]};
  }
  void Rotation(const char* name, Quat& v) override {
    float f[3];
    if (Numbers(name, f, 3, 3)) v = Quat::Euler(f[0], f[1], f[2]);
  }
  void Colour(const char* name, Color& v) override {
    float f[4] = {1, 1, 1, 1};
    if (Numbers(name, f, 3, 4)) v = {f[0], f[1], f[2], f[3]};
  }
  void Enum(const char* name, int& v, const EnumInfo* info) override {
    std::string p;
    const json* j = Take(name, p);
    if (!j) return;
    if (j->is_number_integer() || j->is_number_unsigned()) {
      int x = j->get<int>();
      if (info && !info->NameOf(x)) Problem(p, fmt::format("{} is not one of the allowed values ({})", x, Allowed(info)));
      else v = x;
      return;
    }
    if (j->is_string() && info) {
      std::string s = j->get<std::string>();
      for (int i = 0; i < info->count; ++i)
        if (s == info->names[i]) {
          v = info->values[i];
          return;
        }
      Problem(p, fmt::format("\"{}\" is not one of {}", s, Allowed(info)));
      return;
    }
    Wrong(p, info ? "a name or a whole number" : "a whole number", *j);
  }
  void Object(const char* name, ObjId& id) override;
  void ComponentRef(const char* name, Component*& ptr, ObjId& id, const ComponentType& type) override;

  bool BeginRecord(const char* name) override {
    std::string p;
    const json* j = Take(name, p);
    if (!j) return false;
    if (!j->is_object()) {
      Wrong(p, "an object", *j);
      return false;
    }
    stack_.push_back({j, p, {}, false, 0});
    return true;
  }
  void EndRecord() override {
    CheckUnknown(stack_.back(), nullptr);
    stack_.pop_back();
  }
  bool BeginList(const char* name, std::size_t& count, bool fixedSize) override {
    std::string p;
    const json* j = Take(name, p);
    if (!j) return false;
    if (!j->is_array()) {
      Wrong(p, "a list", *j);
      return false;
    }
    if (fixedSize && j->size() > count) {
      Problem(p, fmt::format("a list of at most {} entries, got {}", count, j->size()));
      return false;
    }
    count = j->size();
    stack_.push_back({j, p, {}, true, 0});
    return true;
  }
  void Element(std::size_t index) override { stack_.back().index = index; }
  void EndList() override { stack_.pop_back(); }

 private:
  struct Level {
    const json* j;
    std::string path;
    std::vector<std::string> used;
    bool list;
    size_t index;
  };

  const json* Take(const char* name, std::string& path) {
    Level& top = stack_.back();
    if (top.list) {
      path = top.path + "/" + std::to_string(top.index);
      return &(*top.j)[top.index];
    }
    if (!name) return nullptr;
    auto it = top.j->find(name);
    if (it == top.j->end()) return nullptr;
    top.used.emplace_back(name);
    path = top.path + "/" + name;
    return &*it;
  }
  bool Numbers(const char* name, float* out, int minN, int maxN) {
    std::string p;
    const json* j = Take(name, p);
    if (!j) return false;
    if (!j->is_array() || static_cast<int>(j->size()) < minN || static_cast<int>(j->size()) > maxN) {
      Wrong(p, minN == maxN ? fmt::format("a list of {} numbers", minN) : fmt::format("a list of {} to {} numbers", minN, maxN), *j);
      return false;
    }
    for (size_t i = 0; i < j->size(); ++i) {
      if (!(*j)[i].is_number()) {
        Wrong(p + "/" + std::to_string(i), "a number", (*j)[i]);
        return false;
      }
      out[i] = (*j)[i].get<float>();
    }
    return true;
  }
  static std::string Allowed(const EnumInfo* info) {
    std::string s;
    for (int i = 0; i < info->count; ++i) s += (i ? ", " : "") + std::string(info->names[i]);
    return s;
  }
  void CheckUnknown(const Level& lv, const char* skipKey);
  void Wrong(const std::string& path, std::string_view want, const json& got) {
    Problem(path, fmt::format("expected {}, got {}", want, KindName(got)));
  }
  void Problem(const std::string& path, std::string msg);
  bool ResolveTarget(const json& j, const std::string& path, ObjectNode*& out);

  Loader& L;
  std::vector<Level> stack_;
};

// Loads one file: builds its objects as inactive templates, then fills their fields.
class Loader {
 public:
  Loader(std::string file, std::vector<Problem>& problems) : file_(std::move(file)), problems_(problems) {}

  void Add(std::string location, std::string message) {
    problems_.push_back({file_, std::move(location), std::move(message)});
  }
  size_t ProblemCount() const { return problems_.size(); }

  bool Parse(const std::string& text, json& out) {
    try {
      out = json::parse(text);
      return true;
    } catch (const json::parse_error& e) {
      std::string what = e.what();
      size_t pos = what.find("parse error");
      Add(LineCol(text, e.byte ? e.byte - 1 : 0), "JSON syntax error: " + (pos == std::string::npos ? what : what.substr(pos)));
      return false;
    }
  }

  // Pass 1: objects, ids, components created with default values.
  ObjectNode* Build(const json& j, const std::string& path, ObjectNode* parent) {
    if (!j.is_object()) {
      Add(path, fmt::format("expected an object, got {}", KindName(j)));
      return nullptr;
    }
    static const char* const kKeys[] = {"name", "id", "active", "layer", "tag", "position", "rotation",
                                        "scale", "components", "children", "prefab", "comment"};
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool known = false;
      for (const char* k : kKeys) known = known || it.key() == k;
      if (!known) Add(path + "/" + it.key(), fmt::format("unknown object key \"{}\"", it.key()));
    }
    ObjectNode* n = nullptr;
    if (auto it = j.find("prefab"); it != j.end()) {
      if (!it->is_string()) {
        Add(path + "/prefab", fmt::format("expected a resource path, got {}", KindName(*it)));
      } else {
        SceneObject t = Template(it->get<std::string>(), path + "/prefab");
        if (ObjectNode* tn = t.node()) n = internal::CopyHierarchy(tn, true);
      }
    }
    if (!n) n = internal::NewNode("", true);
    created_.push_back(n);
    if (parent) {
      n->parent = parent;
      parent->children.push_back(n);
    }
    auto str = [&](const char* key, std::string& dst) {
      if (auto it = j.find(key); it != j.end()) {
        if (it->is_string()) dst = it->get<std::string>();
        else Add(path + "/" + key, fmt::format("expected a string, got {}", KindName(*it)));
      }
    };
    str("name", n->name);
    str("tag", n->tag);
    if (auto it = j.find("id"); it != j.end()) {
      if (!it->is_string()) {
        Add(path + "/id", fmt::format("expected a string, got {}", KindName(*it)));
      } else {
        std::string id = it->get<std::string>();
        for (auto& [k, v] : ids_)
          if (k == id) Add(path + "/id", fmt::format("the id \"{}\" is used twice in this file", id));
        ids_.emplace_back(id, n);
      }
    }
    if (auto it = j.find("active"); it != j.end()) {
      if (it->is_boolean()) n->activeSelf = it->get<bool>();
      else Add(path + "/active", fmt::format("expected true or false, got {}", KindName(*it)));
    }
    if (auto it = j.find("layer"); it != j.end()) {
      if (it->is_number_integer() && it->get<int>() >= 0 && it->get<int>() <= 31) n->layer = it->get<int>();
      else Add(path + "/layer", "expected a layer number from 0 to 31");
    }
    // Transform fields go through the same reader as component fields.
    {
      JsonReader r(*this, j, path);
      Field(r, "position", n->localPosition);
      Field(r, "rotation", n->localRotation);
      Field(r, "scale", n->localScale);
    }
    if (auto it = j.find("components"); it != j.end()) {
      if (!it->is_array()) {
        Add(path + "/components", fmt::format("expected a list, got {}", KindName(*it)));
      } else {
        for (size_t i = 0; i < it->size(); ++i) BuildComponent((*it)[i], path + "/components/" + std::to_string(i), n);
      }
    }
    if (auto it = j.find("children"); it != j.end()) {
      if (!it->is_array()) {
        Add(path + "/children", fmt::format("expected a list, got {}", KindName(*it)));
      } else {
        for (size_t i = 0; i < it->size(); ++i) Build((*it)[i], path + "/children/" + std::to_string(i), n);
      }
    }
    return n;
  }

  void BuildComponent(const json& j, const std::string& path, ObjectNode* n) {
    if (!j.is_object()) {
      Add(path, fmt::format("expected an object, got {}", KindName(j)));
      return;
    }
    auto t = j.find("type");
    if (t == j.end() || !t->is_string()) {
      Add(path, "a component needs a \"type\" naming its kind");
      return;
    }
    std::string type = t->get<std::string>();
    const ComponentType* ct = ComponentRegistry::Find(type);
    if (!ct || !ct->create) {
      Add(path + "/type", fmt::format("unknown component type \"{}\"", type));
      return;
    }
    // A component of a kind the copied template already has takes these values over its own.
    Component* c = nullptr;
    for (auto& existing : n->components)
      if (&existing->Type() == ct) c = existing.get();
    if (!c) c = internal::AttachComponent(n, ct->create());
    pending_.push_back({c, &j, path});
  }

  // Pass 2: field values (every object and component of the file exists by now).
  void FillFields() {
    for (auto& p : pending_) {
      JsonReader r(*this, *p.j, p.path);
      p.c->DescribeFields(r);
      r.Finish("type");
    }
  }

  ObjectNode* Local(std::string_view id) const {
    for (auto& [k, v] : ids_)
      if (k == id) return v;
    return nullptr;
  }
  SceneObject Template(const std::string& resPath, const std::string& where);

  void DestroyCreated() {
    for (ObjectNode* n : created_)
      if (!n->parent) internal::DestroyNode(n);
    created_.clear();
  }
  const std::vector<ObjectNode*>& Created() const { return created_; }
  const std::string& file() const { return file_; }

 private:
  struct PendingComponent {
    Component* c;
    const json* j;
    std::string path;
  };
  std::string file_;
  std::vector<Problem>& problems_;
  std::vector<std::pair<std::string, ObjectNode*>> ids_;
  std::vector<PendingComponent> pending_;
  std::vector<ObjectNode*> created_;
};

void JsonReader::Problem(const std::string& path, std::string msg) { L.Add(path, std::move(msg)); }

void JsonReader::CheckUnknown(const Level& lv, const char* skipKey) {
  if (!lv.j->is_object()) return;
  for (auto it = lv.j->begin(); it != lv.j->end(); ++it) {
    const std::string& k = it.key();
    if (skipKey && k == skipKey) continue;
    if (k == "comment") continue;
    bool used = false;
    for (auto& u : lv.used) used = used || u == k;
    if (!used) Problem(lv.path + "/" + k, fmt::format("unknown field \"{}\"", k));
  }
}

bool JsonReader::ResolveTarget(const json& j, const std::string& path, ObjectNode*& out) {
  out = nullptr;
  if (j.is_null()) return true;
  if (!j.is_string()) {
    Wrong(path, "a reference (\"#id\" or a resource path)", j);
    return false;
  }
  std::string s = j.get<std::string>();
  if (!s.empty() && s[0] == '#') {
    out = L.Local(std::string_view(s).substr(1));
    if (!out) Problem(path, fmt::format("no object with id \"{}\" in this file", s.substr(1)));
    return out != nullptr;
  }
  out = L.Template(s, path).node();
  return out != nullptr;
}

void JsonReader::Object(const char* name, ObjId& id) {
  std::string p;
  const json* j = Take(name, p);
  if (!j) return;
  ObjectNode* n;
  if (ResolveTarget(*j, p, n)) id = n ? n->id : ObjId{};
}

void JsonReader::ComponentRef(const char* name, Component*& ptr, ObjId& id, const ComponentType& type) {
  std::string p;
  const json* j = Take(name, p);
  if (!j) return;
  ObjectNode* n;
  if (!ResolveTarget(*j, p, n)) return;
  if (!n) {
    ptr = nullptr;
    id = {};
    return;
  }
  for (auto& c : n->components)
    if (c->Type().IsA(type)) {
      ptr = c.get();
      id = n->id;
      return;
    }
  Problem(p, fmt::format("\"{}\" has no {} component", j->get<std::string>(), type.name));
}

std::string ResourceFile(std::string_view path) { return R().root + "/Resources/" + std::string(path) + ".json"; }
std::string SceneFile(std::string_view name) { return R().root + "/scenes/" + std::string(name) + ".json"; }

// Loads a template file into the cache. Problems are appended to `problems`.
SceneObject LoadTemplate(std::string_view path, std::vector<Problem>& problems) {
  ResState& r = R();
  if (auto it = r.cache.find(path); it != r.cache.end()) {
    if (ResolveNode(it->second.root)) return SceneObject(it->second.root);
    r.cache.erase(it);
  }
  std::string file = ResourceFile(path);
  if (!ValidName(path)) {
    problems.push_back({std::string(path), "", "not a valid resource path"});
    return {};
  }
  std::string text;
  if (auto p = r.provided.find(path); p != r.provided.end()) {
    text = p->second;
  } else if (!ReadFile(file, text)) {
    problems.push_back({file, "", "file not found or unreadable"});
    return {};
  }
  Loader L(file, problems);
  size_t before = problems.size();
  json j;
  if (!L.Parse(text, j)) return {};
  // The root exists before its fields are read, so a template may refer to itself.
  ObjectNode* root = L.Build(j, "", nullptr);
  if (!root) return {};
  auto& entry = r.cache[std::string(path)];
  entry.root = root->id;
  entry.loading = true;
  L.FillFields();
  entry.loading = false;
  if (problems.size() > before) {
    L.DestroyCreated();
    r.cache.erase(std::string(path));
    return {};
  }
  return SceneObject(root->id);
}

SceneObject Loader::Template(const std::string& resPath, const std::string& where) {
  std::vector<Problem> inner;
  SceneObject t = LoadTemplate(resPath, inner);
  if (!t) {
    if (!ValidName(resPath)) {
      Add(where, fmt::format("\"{}\" is not a valid resource path", resPath));
    } else if (inner.size() == 1 && inner[0].message == "file not found or unreadable") {
      Add(where, fmt::format("missing template \"{}\" (no file {})", resPath, ResourceFile(resPath)));
    } else {
      Add(where, fmt::format("template \"{}\" could not be loaded", resPath));
      for (auto& p : inner) problems_.push_back(p);
    }
  }
  return t;
}

void Report(const std::vector<Problem>& problems) {
  for (auto& p : problems) Log::Error(p.ToString());
}

// Builds a scene from text without touching the current scene. Returns the new roots.
bool BuildScene(const std::string& file, const std::string& text, std::vector<ObjectNode*>& roots,
                std::vector<Problem>& problems, Loader*& loaderOut, std::unique_ptr<Loader>& holder) {
  holder = std::make_unique<Loader>(file, problems);
  Loader& L = *holder;
  loaderOut = holder.get();
  json j;
  if (!L.Parse(text, j)) return false;
  if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array()) {
    L.Add("", "a scene file holds an object with an \"objects\" list");
    return false;
  }
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "objects" && it.key() != "comment") L.Add("/" + it.key(), fmt::format("unknown scene key \"{}\"", it.key()));
  const json& objs = j["objects"];
  for (size_t i = 0; i < objs.size(); ++i)
    if (ObjectNode* n = L.Build(objs[i], "/objects/" + std::to_string(i), nullptr)) roots.push_back(n);
  L.FillFields();
  return problems.empty();
}

void MarkScene(ObjectNode* n) {
  n->isAsset = false;
  for (ObjectNode* c : n->children) MarkScene(c);
}

bool LoadSceneText(std::string_view name, const std::string& file, const std::string& text) {
  ResState& r = R();
  std::vector<Problem> problems;
  std::vector<ObjectNode*> roots;
  Loader* L = nullptr;
  std::unique_ptr<Loader> holder;
  if (!BuildScene(file, text, roots, problems, L, holder)) {
    if (L) L->DestroyCreated();
    r.lastProblems = problems;
    Report(problems);
    return false;
  }
  internal::DestroySceneObjects();
  r.activeScene = std::string(name);
  for (ObjectNode* n : roots) MarkScene(n);
  // Creation steps for the whole scene first, then activation, in file order.
  internal::ActivateAll(roots);
  return true;
}

}  // namespace

bool Resources::ReadTextFile(const std::string& path, std::string& out) { return ReadFile(path, out); }

void Resources::SetAssetRoot(std::string dir) { R().root = std::move(dir); }
const std::string& Resources::AssetRoot() { return R().root; }

SceneObject Resources::Load(std::string_view path) {
  std::vector<Problem> problems;
  SceneObject t = LoadTemplate(path, problems);
  if (!t) {
    R().lastProblems = problems;
    Report(problems);
  }
  return t;
}

void Resources::Provide(std::string_view path, std::string text) {
  ResState& r = R();
  r.provided[std::string(path)] = std::move(text);
  if (auto it = r.cache.find(path); it != r.cache.end()) {
    internal::DestroyNode(ResolveNode(it->second.root));
    r.cache.erase(it);
  }
}

void Resources::ProvideScene(std::string_view name, std::string text) { R().providedScenes[std::string(name)] = std::move(text); }

void Resources::Clear() {
  ResState& r = R();
  for (auto& [k, e] : r.cache) internal::DestroyNode(ResolveNode(e.root));
  r.cache.clear();
  r.provided.clear();
  r.providedScenes.clear();
  Engine::CollectDestroyed();
}

const std::vector<Problem>& Resources::LastProblems() { return R().lastProblems; }

std::vector<Problem> Resources::Check(const std::string& pathOrName) {
  std::vector<Problem> problems;
  std::string text, file = pathOrName;
  bool found = ReadFile(pathOrName, text);
  if (!found && ValidName(pathOrName)) {
    if (ReadFile(SceneFile(pathOrName), text)) {
      file = SceneFile(pathOrName);
      found = true;
    } else if (ReadFile(ResourceFile(pathOrName), text)) {
      file = ResourceFile(pathOrName);
      found = true;
    }
  }
  if (!found) {
    problems.push_back({pathOrName, "", "file not found or unreadable"});
    return problems;
  }
  json probe;
  bool isScene = false;
  try {
    probe = json::parse(text);
    isScene = probe.is_object() && probe.contains("objects");
  } catch (...) {
  }
  if (isScene) {
    std::vector<ObjectNode*> roots;
    Loader* L = nullptr;
    std::unique_ptr<Loader> holder;
    BuildScene(file, text, roots, problems, L, holder);
    if (L) L->DestroyCreated();
  } else {
    Loader L(file, problems);
    json j;
    if (L.Parse(text, j)) {
      L.Build(j, "", nullptr);
      L.FillFields();
    }
    L.DestroyCreated();
  }
  Engine::CollectDestroyed();
  return problems;
}

bool SceneManager::LoadScene(std::string_view name) {
  ResState& r = R();
  if (Engine::InFrame()) {
    r.pending = true;
    r.pendingScene = std::string(name);
    return true;
  }
  return LoadSceneNow(name);
}

bool SceneManager::LoadSceneNow(std::string_view name) {
  ResState& r = R();
  std::string text, file;
  if (auto p = r.providedScenes.find(name); p != r.providedScenes.end()) {
    text = p->second;
    file = std::string(name);
  } else {
    if (!ValidName(name)) {
      r.lastProblems = {{std::string(name), "", "not a valid scene name"}};
      Report(r.lastProblems);
      return false;
    }
    file = SceneFile(name);
    if (!ReadFile(file, text)) {
      r.lastProblems = {{file, "", fmt::format("scene \"{}\" not found", name)}};
      Report(r.lastProblems);
      return false;
    }
  }
  return LoadSceneText(name, file, text);
}

bool SceneManager::LoadSceneFromString(std::string_view name, std::string_view text) {
  return LoadSceneText(name, std::string(name), std::string(text));
}

const std::string& SceneManager::ActiveSceneName() { return R().activeScene; }
bool SceneManager::HasPendingLoad() { return R().pending; }

void SceneManager::RunPendingLoad() {
  ResState& r = R();
  if (!r.pending) return;
  r.pending = false;
  std::string name = r.pendingScene;
  LoadSceneNow(name);
}

namespace {
[[maybe_unused]] const bool g_hooked = [] {
  Engine::SetEndOfFrameHook([] { SceneManager::RunPendingLoad(); });
  return true;
}();
}  // namespace

}  // namespace plat

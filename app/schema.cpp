/*
 * Builds the JSON Schemas by letting each component type describe its fields to a visitor that
 * records their shape. Defs gathers one definition per type that can be created, a "component"
 * that picks among them by "type", and an "object" that holds components and child objects. Both
 * public schemas carry these same definitions and differ in what they expect at the root. Since
 * the types come from the registry, a newly registered component appears without a change here.
 * The ordered JSON type keeps keys in the order they are added.
 */
#include "app/schema.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>

#include "platform/platform.h"

namespace orvan::app {

namespace {

using J = nlohmann::ordered_json;
using plat::FieldVisitor;

// Unknown keys are refused one by one, so an editor marks the key itself, as the loader does.
J Unknown() { return J{{"not", J::object()}, {"description", "unknown field"}}; }

// "additionalProperties" looks only at the "properties" beside it, so fields have to be added to
// that same object, and "comment" has to be listed to be accepted at all.
J Record() {
  J r = {{"type", "object"}, {"properties", J::object()}, {"additionalProperties", Unknown()}};
  r["properties"]["comment"] = J{{"description", "a note for the level's designers; ignored"}};
  return r;
}

J Numbers(int minN, int maxN) {
  return {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", minN}, {"maxItems", maxN}};
}

// Six significant digits: the value a designer wrote, not the float's binary tail.
double Tidy(float f) { return std::strtod(fmt::format("{:.6g}", f).c_str(), nullptr); }

// Walks a freshly made component's fields and writes the schema of each, with its default.
class SchemaWriter final : public FieldVisitor {
 public:
  // Takes the "properties" object itself, not the schema around it, and keeps a pointer to it: the
  // caller must not move it during the walk.
  explicit SchemaWriter(J& record) { stack_.push_back({&record, false}); }

  void Bool(const char* n, bool& v) override { Put(n, {{"type", "boolean"}, {"default", v}}); }
  void Int(const char* n, int& v) override {
    Put(n, {{"type", "integer"}, {"minimum", INT32_MIN}, {"maximum", INT32_MAX}, {"default", v}});
  }
  void Float(const char* n, float& v) override {
    J s = {{"type", "number"}};
    // JSON has no infinity or NaN, so such a field goes without a default. Tidy turns 0.1f into
    // 0.1 rather than 0.10000000149011612.
    if (std::isfinite(v)) s["default"] = Tidy(v);
    Put(n, s);
  }
  void String(const char* n, std::string& v) override { Put(n, {{"type", "string"}, {"default", v}}); }
  void Vector2(const char* n, plat::Vec2&) override { Put(n, Numbers(2, 2)); }
  void Vector3(const char* n, plat::Vec3&) override { Put(n, Numbers(3, 3)); }
  void Rotation(const char* n, plat::Quat&) override {
    J s = Numbers(3, 3);
    s["description"] = "Euler angles in degrees";
    Put(n, s);
  }
  void Colour(const char* n, plat::Color&) override {
    J s = Numbers(3, 4);
    s["description"] = "red, green, blue and optional alpha from 0 to 1";
    Put(n, s);
  }
  // Either a name or its number is accepted; the default is given by name, and left out if the
  // current value has none.
  void Enum(const char* n, int& v, const plat::EnumInfo* info) override {
    if (!info) {
      Put(n, {{"type", "integer"}, {"default", v}});
      return;
    }
    J names = J::array(), values = J::array();
    for (int i = 0; i < info->count; ++i) {
      names.push_back(info->names[i]);
      values.push_back(info->values[i]);
    }
    J s = {{"anyOf", J::array({{{"enum", names}}, {{"enum", values}}})}};
    if (const char* d = info->NameOf(v)) s["default"] = d;
    Put(n, s);
  }
  void Object(const char* n, plat::ObjId&) override { Put(n, Reference("an object")); }
  void ComponentRef(const char* n, plat::Component*&, plat::ObjId&, const plat::ComponentType& type) override {
    Put(n, Reference(fmt::format("an object with a {} component", type.name)));
  }
  // Fields that follow land in this record until EndRecord. A null name is kept as "" and turned
  // back into null by Close.
  bool BeginRecord(const char* n) override {
    pending_.push_back({n ? n : "", Record(), false});
    stack_.push_back({&pending_.back().schema["properties"], false});
    return true;
  }
  void EndRecord() override { Close(); }
  bool BeginList(const char* n, std::size_t& count, bool fixedSize) override {
    J s = {{"type", "array"}};
    // A fixed list keeps its count, which becomes the upper limit; fewer elements are still
    // accepted.
    if (fixedSize) s["maxItems"] = count;
    // One element is enough to learn what the list holds.
    if (!fixedSize) count = 1;
    pending_.push_back({n ? n : "", s, true});
    stack_.push_back({&pending_.back().schema, true});
    return true;
  }
  // Elements need no step of their own: all share one "items" schema, and each Put into the list
  // replaces the one before.
  void Element(std::size_t) override {}
  void EndList() override { Close(); }

 private:
  // Where the next field goes; the top of the stack is the innermost open record or list.
  struct Target {
    J* at;      // a record's properties, or a list's schema
    bool list;
  };
  // A nested schema is built here, apart from its parent, and attached only when complete. A list
  // keeps its entries in place as others are added, where a vector could move them and leave
  // Target::at dangling.
  struct Pending {
    std::string name;
    J schema;
    bool list;
  };
  static J Reference(const std::string& what) {
    return {{"type", J::array({"string", "null"})},
            {"description", fmt::format("{}: \"#id\" of an object in this file, or a template's resource path", what)}};
  }
  // In a list the name is ignored; in a record a field without a name is dropped.
  void Put(const char* n, J s) {
    Target& t = stack_.back();
    if (t.list) (*t.at)["items"] = std::move(s);
    else if (n) (*t.at)[n] = std::move(s);
  }
  // The target goes first because it points into the pending entry about to be removed; the parent
  // is then on top and receives the schema. For a list "points" of records, EndRecord fills the
  // list's "items" and EndList puts the list under "points".
  void Close() {
    stack_.pop_back();
    Pending p = std::move(pending_.back());
    pending_.pop_back();
    Put(p.name.empty() ? nullptr : p.name.c_str(), std::move(p.schema));
    // The pointers into pending_ stay valid: it is a list, popped from the back only.
  }
  std::vector<Target> stack_;
  std::list<Pending> pending_;
};

J Defs() {
  J defs = J::object();
  std::vector<const plat::ComponentType*> types = plat::ComponentRegistry::All();
  // Sorting by name keeps the output independent of the registry's order.
  std::sort(types.begin(), types.end(),
            [](const plat::ComponentType* a, const plat::ComponentType* b) { return std::string_view(a->name) < b->name; });
  J names = J::array(), dispatch = J::array();
  for (const plat::ComponentType* t : types) {
    // A type that cannot be created has no fields to walk, so it is missing from the accepted
    // names as well.
    if (!t->create) continue;
    std::unique_ptr<plat::Component> c = t->create();
    J s = Record();
    s["properties"]["type"] = {{"const", t->name}};
    SchemaWriter w(s["properties"]);
    c->DescribeFields(w);
    // Added only after the walk: ordered_json stores members in a vector, so a new key in `s` may
    // move "properties" away from the writer's pointer.
    s["required"] = J::array({"type"});
    defs[t->name] = std::move(s);
    names.push_back(t->name);
    // "required" is needed in the condition: "properties" alone also holds for an object with no
    // "type", and every "then" would apply to it at once.
    dispatch.push_back({{"if", {{"properties", {{"type", {{"const", t->name}}}}}, {"required", J::array({"type"})}}},
                        {"then", {{"$ref", fmt::format("#/$defs/{}", t->name)}}}});
  }
  // The list of names refuses an unknown kind, which would match none of the conditions and pass
  // unchecked.
  defs["component"] = {{"type", "object"},
                       {"required", J::array({"type"})},
                       {"properties", {{"type", {{"enum", names}, {"description", "the component's kind"}}}}},
                       {"allOf", dispatch}};
  J o = Record();
  J& p = o["properties"];
  p["name"] = {{"type", "string"}};
  p["id"] = {{"type", "string"}, {"description", "what \"#id\" references in this file name"}};
  p["active"] = {{"type", "boolean"}, {"default", true}};
  p["layer"] = {{"type", "integer"}, {"minimum", 0}, {"maximum", 31}, {"default", 0}};
  p["tag"] = {{"type", "string"}, {"default", "Untagged"}};
  p["position"] = Numbers(3, 3);
  p["rotation"] = Numbers(3, 3);
  p["rotation"]["description"] = "Euler angles in degrees";
  p["scale"] = Numbers(3, 3);
  p["prefab"] = {{"type", "string"}, {"description", "resource path of a template this object starts as a copy of"}};
  p["components"] = {{"type", "array"}, {"items", {{"$ref", "#/$defs/component"}}}};
  p["children"] = {{"type", "array"}, {"items", {{"$ref", "#/$defs/object"}}}};
  defs["object"] = std::move(o);
  return defs;
}

J Base(const char* id, const char* title) {
  return {{"$schema", "https://json-schema.org/draft/2020-12/schema"}, {"$id", id}, {"title", title}};
}

}  // namespace

J SceneSchema() {
  J s = Base("orvan-scene.schema.json", "Orvan level scene");
  s["type"] = "object";
  s["required"] = J::array({"objects"});
  // The root is not made by Record, so "comment" is listed by hand.
  s["properties"] = {{"objects", {{"type", "array"}, {"items", {{"$ref", "#/$defs/object"}}}}},
                     {"comment", {{"description", "a note for the level's designers; ignored"}}}};
  s["additionalProperties"] = Unknown();
  s["$defs"] = Defs();
  return s;
}

J TemplateSchema() {
  J s = Base("orvan-template.schema.json", "Orvan template or catalogue");
  // The root is itself an object definition, so unknown keys are refused there too; this draft
  // allows "$ref" to stand beside other keywords.
  s["$ref"] = "#/$defs/object";
  s["$defs"] = Defs();
  return s;
}

bool WriteSchemas(const std::string& dir, std::string& why) {
  std::error_code ec;
  // The error is not examined here: if the folder could not be made, opening the file fails and is
  // reported below.
  std::filesystem::create_directories(dir, ec);
  for (auto& [file, schema] : {std::pair{"scene.schema.json", SceneSchema()}, {"template.schema.json", TemplateSchema()}}) {
    std::string path = (std::filesystem::path(dir) / file).string();
    std::ofstream f(path, std::ios::binary);
    f << schema.dump(2) << "\n";
    // Covers a failed open as well as a failed write, since output to a stream that did not open
    // leaves it failed. The scene schema is written first and stays if the second file fails.
    if (!f.flush()) {
      why = fmt::format("{}: cannot write the schema", path);
      return false;
    }
  }
  return true;
}

}  // namespace orvan::app

// Loading templates and scenes from data: values, references, and one message per problem.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/data_limits.h"
#include "platform/fields.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "tests/common/world.h"

using namespace plat;

namespace {

// The values leave a gap, so a loader that took the position of a name for its value would read
// Fancy as 1.
enum class Kind : int { Plain = 0, Fancy = 3 };

// A plain struct and not a component, so DescribeFields is an ordinary method here. The default of
// 1 makes a field missing from the data visible in the tests.
struct Inner {
  int count = 1;
  std::vector<float> weights;
  void DescribeFields(FieldVisitor& v) {
    ORV_FIELD(count);
    ORV_FIELD(weights);
  }
};

// A component with one field for each sort of value the loader reads. The field names double as
// the keys in the JSON.
class Holder : public Component {
  ORV_COMPONENT(Holder, Component)
  int number = 0;
  float ratio = 0;
  bool flag = false;
  std::string text;
  Vec3 offset;
  Kind kind = Kind::Plain;
  Inner inner;
  std::vector<Inner> inners;
  // In the data part is written as "#id" and points to an object of the same file, while other and
  // peer take the path of another template.
  SceneObject part;
  SceneObject other;
  Ref<Holder> peer;
  // The limits on lives and sizes are set where the fields are described; for a list, the range
  // applies to each element.
  int lives = 1;
  std::vector<float> sizes;
  // The order matters to the tests: problems with values are reported in the order in which the
  // fields are described here, and unknown keys come after them.
  void DescribeFields(FieldVisitor& v) override {
    ORV_FIELD_MIN(lives, 0);
    ORV_FIELD_RANGE(sizes, 0, 10);
    ORV_FIELD(number);
    ORV_FIELD(ratio);
    ORV_FIELD(flag);
    ORV_FIELD(text);
    ORV_FIELD(offset);
    ORV_FIELD(kind);
    ORV_FIELD(inner);
    ORV_FIELD(inners);
    ORV_FIELD(part);
    ORV_FIELD(other);
    ORV_FIELD(peer);
  }
};

class LoaderTest : public orvtest::WorldTest {};

TEST_F(LoaderTest, TemplateValuesAndReferences) {
  // Registers text under a resource path, so a load finds it without a file on disk.
  Resources::Provide("Things/Other", R"({"name": "Other", "components": [{"type": "Holder", "number": 7}]})");
  Resources::Provide("Things/Main", R"({
    "name": "Main", "layer": 29, "position": [1, 2, 3], "rotation": [0, 90, 0],
    "components": [{"type": "Holder", "number": 4, "ratio": 0.5, "flag": true, "text": "hi",
                    "offset": [1, 0, -1], "kind": "Fancy", "inner": {"count": 3, "weights": [1, 2]},
                    "inners": [{"count": 5}, {}], "part": "#barrel", "other": "Things/Other",
                    "peer": "Things/Other", "comment": "designers may leave notes"}],
    "children": [{"name": "Barrel", "id": "barrel", "position": [0, 0, 1]}]
  })");
  SceneObject t = Resources::Load("Things/Main");
  ASSERT_TRUE(t);
  EXPECT_TRUE(t.IsAsset());
  auto* h = t.GetComponent<Holder>();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->number, 4);
  EXPECT_FLOAT_EQ(h->ratio, 0.5f);
  EXPECT_TRUE(h->flag);
  EXPECT_EQ(h->text, "hi");
  EXPECT_EQ(h->kind, Kind::Fancy);
  EXPECT_EQ(h->inner.count, 3);
  EXPECT_EQ(h->inner.weights, (std::vector<float>{1, 2}));
  ASSERT_EQ(h->inners.size(), 2u);
  // The second list element is an empty object, so it keeps the default of the struct.
  EXPECT_EQ(h->inners[1].count, 1);
  // The reference names the child's id, "barrel", and not its name. The child comes later in the
  // text than the component that points to it, so references are resolved after the objects have
  // been made.
  EXPECT_EQ(h->part, t.Find("Barrel"));
  EXPECT_EQ(h->other, Resources::Load("Things/Other"));
  ASSERT_TRUE(h->peer);
  // The path names a template, and the typed reference lands on the Holder of that template.
  EXPECT_EQ(h->peer->number, 7);
  EXPECT_EQ(t.layer(), 29);
  // Loaded once per process: the same template comes back.
  EXPECT_EQ(Resources::Load("Things/Main"), t);

  // A scene copy remaps the reference into the copy and keeps the outside one.
  SceneObject copy = Instantiate(t, {}, Quat::Identity());
  auto* ch = copy.GetComponent<Holder>();
  // A reference to an object inside the template has to point to the copy's own child, or changing
  // the copy would reach into the shared template.
  EXPECT_EQ(ch->part, copy.Find("Barrel"));
  EXPECT_EQ(ch->other, h->other);
  EXPECT_FALSE(copy.IsAsset());
}

TEST_F(LoaderTest, ATemplateMayReferToItself) {
  Resources::Provide("Self", R"({"name": "Splitter", "components": [{"type": "Holder", "other": "Self"}]})");
  SceneObject t = Resources::Load("Self");
  ASSERT_TRUE(t);
  // The reference is filled in once the object exists, so it leads back to the same template and
  // not to a second load of it.
  EXPECT_EQ(t.GetComponent<Holder>()->other, t);
}

TEST_F(LoaderTest, EveryProblemIsReportedWithFileAndLocation) {
  Resources::Provide("Broken", R"({
    "name": "Broken",
    "components": [
      {"type": "Holder", "number": "four", "ratio": 1, "flag": 1, "kind": "Weird", "rnage": 3,
       "inner": {"count": 1.5, "extra": 0}, "part": "#nobody", "other": "Missing/Template"},
      {"type": "NoSuchComponent"},
      {"number": 3}
    ],
    "colour": "red"
  })");
  LogCapture log;
  EXPECT_FALSE(Resources::Load("Broken"));
  std::vector<std::string> got;
  for (const Problem& p : Resources::LastProblems()) got.push_back(p.location + " | " + p.message);
  // Problems with the structure come first (keys of the object, then the list of components), and
  // those with field values follow, which is why component 1 appears before component 0. Within a
  // component the order is that of DescribeFields.
  std::vector<std::string> want = {
      "/colour | unknown object key \"colour\"",
      "/components/1/type | unknown component type \"NoSuchComponent\"",
      "/components/2 | a component needs a \"type\" naming its kind",
      "/components/0/number | expected a whole number, got a string",
      "/components/0/flag | expected true or false, got a whole number",
      "/components/0/kind | \"Weird\" is not one of Plain, Fancy",
      "/components/0/inner/count | expected a whole number, got a number",
      "/components/0/inner/extra | unknown field \"extra\"",
      "/components/0/part | no object with id \"nobody\" in this file",
      "/components/0/other | missing template \"Missing/Template\"",
      "/components/0/rnage | unknown field \"rnage\"",
  };
  // Checked with ASSERT because the loop below indexes both lists with one counter.
  ASSERT_EQ(got.size(), want.size()) << ::testing::PrintToString(got);
  // Compares only the beginning, so a message may go on after the part given here.
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i].substr(0, want[i].size()), want[i]) << got[i];
  for (const Problem& p : Resources::LastProblems()) EXPECT_NE(p.file.find("Broken.json"), std::string::npos);
  // One log line of error level per problem: the list and the log must agree.
  EXPECT_EQ(log.Count(LogLevel::Error), static_cast<int>(want.size()));
  EXPECT_EQ(Engine::LiveObjectCount(), 0u);  // nothing of the broken file is kept
}

TEST_F(LoaderTest, SyntaxErrorsNameTheLineAndColumn) {
  Resources::Provide("Bad", "{\n  \"name\": \"x\",\n  \"components\": [ , ]\n}");
  EXPECT_FALSE(Resources::Load("Bad"));
  ASSERT_EQ(Resources::LastProblems().size(), 1u);
  EXPECT_EQ(Resources::LastProblems()[0].location, "line 3, column 19");
  EXPECT_NE(Resources::LastProblems()[0].message.find("JSON syntax error"), std::string::npos);
}

TEST_F(LoaderTest, ABrokenSceneLeavesTheCurrentSceneAlone) {
  ASSERT_TRUE(SceneManager::LoadSceneFromString("Good", R"({"objects": [{"name": "Keeper"}]})"));
  SceneObject keeper = FindObject("Keeper");
  ASSERT_TRUE(keeper);
  LogCapture log;
  EXPECT_FALSE(SceneManager::LoadSceneFromString("Bad", R"({"objects": [{"name": "X", "prefab": "Nope"}]})"));
  // A handle turns false when its object is destroyed, so this shows that the old scene was not
  // torn down before the new one was known to be good.
  EXPECT_TRUE(keeper);
  EXPECT_EQ(SceneManager::ActiveSceneName(), "Good");
  // A name that climbs out of the scene folder is refused as a name, with its own message rather
  // than as a missing file.
  EXPECT_FALSE(SceneManager::LoadSceneNow("../../etc/passwd"));
  EXPECT_NE(Resources::LastProblems()[0].message.find("not a valid scene name"), std::string::npos);
  EXPECT_FALSE(Resources::Load("../secret"));
}

TEST_F(LoaderTest, PrefabInstancesTakeOverridesInTheScene) {
  Resources::Provide("Towers/Base", R"({"name": "Base", "components": [{"type": "Holder", "number": 1, "text": "base"}]})");
  ASSERT_TRUE(SceneManager::LoadSceneFromString("S", R"({"objects": [
    {"name": "Placed", "prefab": "Towers/Base", "position": [5, 0, 5],
     "components": [{"type": "Holder", "number": 9}]}]})"));
  SceneObject placed = FindObject("Placed");
  ASSERT_TRUE(placed);
  auto* h = placed.GetComponent<Holder>();
  EXPECT_EQ(h->number, 9);
  // The scene's Holder entry changes the Holder that came with the prefab: number is replaced by
  // 9, and text, which the scene does not mention, keeps the prefab's value.
  EXPECT_EQ(h->text, "base");
  EXPECT_EQ(placed.position(), (Vec3{5, 0, 5}));
  EXPECT_EQ(Resources::Load<Holder>("Towers/Base")->number, 1);  // the template is untouched
}

// Problems of loading a template made of `json`, as "location | message".
std::vector<std::string> LoadProblems(const std::string& json) {
  // Loaded templates are kept, so without the clear a second probe would get the template of the
  // first one back.
  Resources::Clear();
  Resources::Provide("Probe", json);
  // An empty list means that the template loaded, which is what the callers test for.
  if (Resources::Load("Probe")) return {};
  std::vector<std::string> got;
  for (const Problem& p : Resources::LastProblems()) got.push_back(p.location + " | " + p.message);
  return got;
}

// Puts `depth` copies of open before the leaf and as many of close after it: Nested("[", "", "]",
// 2) gives "[[]]".
std::string Nested(const std::string& open, const std::string& leaf, const std::string& close, int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += open;
  s += leaf;
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

// Objects nested `depth` deep (the outermost counts as the first level).
std::string Hierarchy(int depth) {
  // The leaf is a level itself, so depth - 1 wrappers go round it; a depth of 1 gives the leaf
  // alone.
  return Nested(R"({"name": "n", "children": [)", R"({"name": "leaf"})", "]}", depth - 1);
}

TEST_F(LoaderTest, NumbersThatDoNotFitAreRefusedNamingTheirPlace) {
  struct Case {
    // Spliced into the JSON of a Holder, so it has to be a complete "key": value pair.
    std::string fields;
    std::string location, message;  // expected fragments
  };
  // The values are chosen so that narrowing before checking would hide them: 4294967299 is 2^32 +
  // 3, which cut to 32 bits becomes 3, the valid value of Fancy, and 18446744073709551615 would
  // become -1. For ratio, 1e39 fits a double but not a float, whose largest value is about 3.4e38.
  const std::vector<Case> cases = {
      // Beyond a double: the JSON reader cannot hold them, so the place is a line and column.
      {R"("ratio": 1e309)", "line 1, column", "number out of range: 1e309"},
      {R"("ratio": -1e309)", "line 1, column", "number out of range: -1e309"},
      // Beyond what the field holds: checked before the conversion.
      {R"("number": 18446744073709551615)", "/components/0/number", "whole number out of range: 18446744073709551615"},
      {R"("number": 2147483648)", "/components/0/number", "whole number out of range"},
      {R"("number": -9223372036854775808)", "/components/0/number", "whole number out of range"},
      {R"("kind": 4294967299)", "/components/0/kind", "is not one of the allowed values"},
      {R"("ratio": 1e39)", "/components/0/ratio", "number out of range: 1e+39"},
      {R"("offset": [0, 1e300, 0])", "/components/0/offset/1", "number out of range"},
      // Values the field cannot mean.
      {R"("lives": -1)", "/components/0/lives", "-1 is not allowed here: the value must be at least 0"},
      {R"("sizes": [1, 11])", "/components/0/sizes/1", "11 is not allowed here: the value must be from 0 to 10"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got = LoadProblems(R"({"name": "P", "components": [{"type": "Holder", )" + c.fields + "}]}");
    ASSERT_EQ(got.size(), 1u) << c.fields << ::testing::PrintToString(got);
    // rfind with position 0 tests whether the text begins with the location.
    EXPECT_EQ(got[0].rfind(c.location, 0), 0u) << c.fields << ": " << got[0];
    EXPECT_NE(got[0].find(c.message), std::string::npos) << c.fields << ": " << got[0];
  }
  // Engine components bound their fields the same way.
  std::vector<std::string> particles =
      LoadProblems(R"({"name": "P", "components": [{"type": "ParticleEmitter", "maxParticles": 2000000000}]})");
  ASSERT_EQ(particles.size(), 1u);
  EXPECT_EQ(particles[0], "/components/0/maxParticles | 2000000000 is not allowed here: the value must be from 0 to 10000");
  // 4294967323 is 2^32 + 27, so cutting it to 32 bits first would give 27, a layer that is
  // allowed.
  std::vector<std::string> layer = LoadProblems(R"({"name": "P", "layer": 4294967323})");
  ASSERT_EQ(layer.size(), 1u);
  EXPECT_EQ(layer[0], "/layer | expected a layer number from 0 to 31");
  // The largest values that fit are kept as they are.
  ASSERT_TRUE(LoadProblems(R"({"name": "P", "components": [{"type": "Holder", "number": 2147483647, "lives": 0,
                              "ratio": 3.4e38, "sizes": [0, 10]}]})").empty());
  // The template from the last probe is still loaded, so the value can be read back: the largest
  // int arrives unchanged.
  EXPECT_EQ(Resources::Load<Holder>("Probe")->number, 2147483647);
}

TEST_F(LoaderTest, NestingBeyondTheDeepestIsRefusedNotFollowed) {
  using limits::kDeepestHierarchy;
  using limits::kDeepestNesting;
  // Lists inside lists, at and past the deepest a file may nest (the template's object, its
  // components list and the component take three levels).
  const std::string head = R"({"name": "P", "components": [{"type": "Holder", "weights": )";
  EXPECT_EQ(LoadProblems(head + Nested("[", "", "]", kDeepestNesting - 3) + "}]}").size(), 1u);  // a list, not a number
  // With the three outer levels, kDeepestNesting - 2 lists are one level too many. The depth of
  // 100000 would exhaust the stack if the reader followed it by recursion.
  for (int depth : {kDeepestNesting - 2, 100000}) {
    std::vector<std::string> got = LoadProblems(head + Nested("[", "", "]", depth) + "}]}");
    ASSERT_EQ(got.size(), 1u) << depth;
    EXPECT_NE(got[0].find("nest more than 64 deep here"), std::string::npos) << got[0];
    // The place is a line and column and not a path, as the refusal comes while the text is still
    // being read.
    EXPECT_EQ(got[0].rfind("line 1, column ", 0), 0u) << got[0];
  }
  // Children inside children: the deepest hierarchy loads, one level more is refused, and so
  // are thousands (they once overflowed the stack).
  EXPECT_TRUE(LoadProblems(Hierarchy(kDeepestHierarchy)).empty());
  for (int depth : {kDeepestHierarchy + 1, 14000}) {
    std::vector<std::string> got = LoadProblems(Hierarchy(depth));
    ASSERT_EQ(got.size(), 1u) << depth;
    EXPECT_NE(got[0].find("nest more than"), std::string::npos) << got[0];
  }
  // A prefab's own children count where it is placed.
  Resources::Clear();
  Resources::Provide("Tall", Hierarchy(20));
  // Thirteen wrappers round an object that brings 20 levels make 33. Neither text is that deep
  // alone, so the limit can only be noticed by counting through the prefab.
  Resources::Provide("Placed", Nested(R"({"name": "n", "children": [)", R"({"name": "p", "prefab": "Tall"})", "]}", 13));
  EXPECT_TRUE(Resources::Load("Tall"));
  EXPECT_FALSE(Resources::Load("Placed"));
  ASSERT_EQ(Resources::LastProblems().size(), 1u);
  EXPECT_NE(Resources::LastProblems()[0].message.find("counting those its prefab brings"), std::string::npos);
  std::string at;
  // Builds the path of the object that names the prefab: the problem is placed there and not
  // inside the prefab's own file.
  for (int i = 0; i < 13; ++i) at += "/children/0";
  EXPECT_EQ(Resources::LastProblems()[0].location, at);
}

TEST_F(LoaderTest, TemplatesThatStartFromThemselvesAreRefused) {
  struct Case {
    // The first file is the one that gets loaded; the others are there for it to find.
    std::vector<std::pair<std::string, std::string>> files;
    std::string message;
  };
  // Forty-one templates, each starting from the next, with no loop among them. It is the length of
  // the chain alone that must be refused.
  std::vector<std::pair<std::string, std::string>> chain;
  for (int i = 0; i < 40; ++i)
    chain.emplace_back("Chain/" + std::to_string(i), R"({"name": "c", "prefab": "Chain/)" + std::to_string(i + 1) + R"("})");
  chain.emplace_back("Chain/40", R"({"name": "end"})");
  // The loops are a template starting from itself, two starting from each other, and one placed
  // among its own children. The message spells out the path round the loop, so the author of the
  // data can see where to break it.
  const std::vector<Case> cases = {
      {{{"A", R"({"name": "a", "prefab": "A"})"}}, R"("A" cannot be a prefab here: the templates would start from themselves (A -> A))"},
      {{{"A", R"({"name": "a", "prefab": "B"})"}, {"B", R"({"name": "b", "prefab": "A"})"}}, "(A -> B -> A)"},
      {{{"A", R"({"name": "a", "children": [{"name": "c", "prefab": "A"}]})"}}, "(A -> A)"},
      // A prefab whose field needs the template being loaded, before that one exists.
      {{{"A", R"({"name": "a", "prefab": "B"})"}, {"B", R"({"name": "b", "components": [{"type": "Holder", "other": "A"}]})"}},
       "the templates need one another to load: A -> B -> A"},
      {chain, "more than 32 deep to load"},
  };
  for (const Case& c : cases) {
    // The cases reuse the names A and B, so what the previous case left must go first.
    Resources::Clear();
    for (auto& [path, json] : c.files) Resources::Provide(path, json);
    LogCapture log;
    EXPECT_FALSE(Resources::Load(c.files[0].first)) << c.message;
    bool found = false;
    // Searches the whole list, because a failure deep in a chain may be reported along with
    // others.
    for (const Problem& p : Resources::LastProblems()) found = found || p.message.find(c.message) != std::string::npos;
    EXPECT_TRUE(found) << c.message << "\nfirst problem: "
                       << (Resources::LastProblems().empty() ? "" : Resources::LastProblems()[0].ToString());
    // Objects already made for the templates along the way have to be destroyed as well when the
    // load fails.
    EXPECT_EQ(Engine::LiveObjectCount(), 0u) << c.message;
  }
  // Needing one another through fields is fine once both exist: each refers to the other.
  Resources::Clear();
  Resources::Provide("A", R"({"name": "a", "components": [{"type": "Holder", "other": "B"}]})");
  Resources::Provide("B", R"({"name": "b", "components": [{"type": "Holder", "other": "A"}]})");
  SceneObject a = Resources::Load("A");
  ASSERT_TRUE(a);
  // Loading A makes its object and then loads B, whose reference finds A already there. Following
  // other twice therefore leads from a through b back to a.
  EXPECT_EQ(a.GetComponent<Holder>()->other.GetComponent<Holder>()->other, a);
}

TEST_F(LoaderTest, NamesAndPathsThatCannotNameAFileAreRefused) {
  // One name exactly at the limit of 200 characters and one just past it, so that an error of one
  // in the comparison shows up on either side.
  const std::string longest(limits::kLongestName, 'n'), tooLong(limits::kLongestName + 1, 'n');
  EXPECT_TRUE(LoadProblems(R"({"name": ")" + longest + R"(", "id": ")" + longest + R"("})").empty());
  struct Case {
    std::string json, location, message;
  };
  const std::vector<Case> cases = {
      {R"({"name": ")" + tooLong + R"("})", "/name", "the name has 201 characters; a name may have at most 200"},
      {R"({"name": "x", "tag": ")" + tooLong + R"("})", "/tag", "at most 200"},
      {R"({"name": "x", "prefab": "Things/)" + tooLong + R"("})", "/prefab", "at most 200"},
      {R"({"name": "x", "prefab": "Things/Other\u0000.json"})", "/prefab", "the name contains a NUL character"},
      {R"({"name": "x", "components": [{"type": "Holder", "other": "../Secret"}]})", "/components/0/other",
       "not a valid resource path"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got = LoadProblems(c.json);
    ASSERT_EQ(got.size(), 1u) << c.location << ::testing::PrintToString(got);
    // The separator is part of the comparison, so the location must match in full and not just
    // begin the same.
    EXPECT_EQ(got[0].rfind(c.location + " | ", 0), 0u) << got[0];
    EXPECT_NE(got[0].find(c.message), std::string::npos) << got[0];
  }
  // A NUL byte shows as an escape, not as a cut in the middle of the line.
  LoadProblems(R"({"name": "x", "prefab": "A\u0000B"})");
  EXPECT_NE(Resources::LastProblems()[0].ToString().find(R"("A\u0000B")"), std::string::npos)
      << Resources::LastProblems()[0].ToString();
  // Scene names are held to the same length limit as names inside a file.
  EXPECT_FALSE(SceneManager::LoadSceneNow(tooLong));
  EXPECT_NE(Resources::LastProblems()[0].message.find("at most 200"), std::string::npos);
}

TEST_F(LoaderTest, ObjectsBeyondTheFarthestPlaceAreRefused) {
  // The limit itself is still allowed, and it applies to each axis: this point lies about 1414213
  // units from the centre in a straight line and yet loads.
  EXPECT_TRUE(LoadProblems(R"({"name": "Edge", "position": [1000000, -1000000, 0]})").empty());
  struct Case {
    std::string json, location;
  };
  // Positions are checked in world space: 900000 + 200000 puts the child at 1100000, though
  // neither number is too large alone. A scale of 1e30 times 1e10 overflows a float to infinity,
  // which has to be refused as well.
  const std::vector<Case> cases = {
      {R"({"name": "Far", "position": [0, 0, 1000001]})", "/position"},
      // Far by its parent: the place in the world counts.
      {R"({"name": "P", "position": [900000, 0, 0], "children": [{"name": "C", "position": [200000, 0, 0]}]})",
       "/children/0/position"},
      {R"({"name": "P", "scale": [1e30, 1, 1], "children": [{"name": "C", "position": [1e10, 0, 0]}]})", "/children/0/position"},
      {R"({"name": "Nowhere", "position": [3e38, 0, 0], "children": [{"name": "C", "position": [3e38, 0, 0]}]})", "/position"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got = LoadProblems(c.json);
    // A far parent can draw its child into the list too, so the number of problems is left open
    // and the first one is checked.
    ASSERT_FALSE(got.empty()) << c.json;
    EXPECT_EQ(got[0].rfind(c.location + " | the object is at (", 0), 0u) << got[0];
    EXPECT_NE(got[0].find("farther than 1000000 units from the centre, the farthest place in a level"), std::string::npos)
        << got[0];
  }
  EXPECT_FALSE(SceneManager::LoadSceneFromString("Far", R"({"objects": [{"name": "Far", "position": [-2e6, 0, 0]}]})"));
  EXPECT_EQ(Resources::LastProblems()[0].location, "/objects/0/position");
}

// An asset folder of its own, with a file outside it.
class AssetFolderTest : public LoaderTest {
 protected:
  // The base fixture is set up first, and the asset root is moved last, when the folders and files
  // it will point to exist.
  void SetUp() override {
    LoaderTest::SetUp();
    char tmpl[] = "/tmp/orvan-assets-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::create_directories(dir_ / "assets" / "Resources" / "Things");
    std::filesystem::create_directories(dir_ / "assets" / "scenes");
    // Lies next to the asset folder and not in it, as the target for the links that lead out.
    Write(dir_ / "outside.json", R"({"name": "Outside"})");
    Write(dir_ / "assets" / "Resources" / "Things" / "Inside.json", R"({"name": "Inside"})");
    Resources::SetAssetRoot((dir_ / "assets").string());
  }
  void TearDown() override {
    // The asset root outlives the test, so it is pointed away from the folder before that is
    // deleted; later tests would otherwise look in a place that is gone.
    Resources::SetAssetRoot(std::string(ORVAN_TEST_DATA) + "/no_assets");
    std::error_code ec;
    // The overload with an error code does not throw, so a failed cleanup cannot keep the base
    // TearDown from running.
    std::filesystem::remove_all(dir_, ec);
    LoaderTest::TearDown();
  }
  static void Write(const std::filesystem::path& p, const std::string& text) { std::ofstream(p) << text; }
  std::filesystem::path dir_;
};

TEST_F(AssetFolderTest, LinksOutOfTheAssetFolderDevicesAndHugeFilesAreNotRead) {
  namespace fs = std::filesystem;
  fs::path res = dir_ / "assets" / "Resources" / "Things";
  fs::create_symlink(dir_ / "outside.json", res / "Escape.json");
  fs::create_symlink(res / "Inside.json", res / "Alias.json");
  fs::create_symlink(dir_ / "outside.json", dir_ / "assets" / "scenes" / "Escape.json");
  // Two links that point to each other. A link may be made before its target exists, so the order
  // does not matter, and opening either one fails in the system call.
  fs::create_symlink(res / "Loop.json", res / "Loop2.json");
  fs::create_symlink(res / "Loop2.json", res / "Loop.json");
  ASSERT_EQ(mkfifo((res / "Pipe.json").c_str(), 0600), 0);  // would never end reading
  std::ofstream(res / "Big.json") << R"({"name": "Big", "comment": ")";
  // Extends the file to one byte past the limit without writing 16 MB. The text is left
  // unfinished, which does not matter, as the size is to be refused before anything is parsed.
  fs::resize_file(res / "Big.json", static_cast<uintmax_t>(limits::kLargestFile) + 1);

  LogCapture log;
  EXPECT_TRUE(Resources::Load("Things/Inside"));
  EXPECT_TRUE(Resources::Load("Things/Alias"));  // a link that stays inside is followed
  struct Case {
    const char* path;
    const char* message;
  };
  for (const Case& c : {Case{"Things/Escape", "the file is a link to a place outside the asset folder"},
                        Case{"Things/Loop", "file not found or unreadable"},
                        Case{"Things/Pipe", "not a plain file"},
                        Case{"Things/Big", "the file is larger than 16 MB, the largest data file"}}) {
    EXPECT_FALSE(Resources::Load(c.path)) << c.path;
    // Exactly one problem each: the refusal ends the load, with no parse error to follow.
    ASSERT_EQ(Resources::LastProblems().size(), 1u) << c.path;
    EXPECT_EQ(Resources::LastProblems()[0].message, c.message) << c.path;
  }
  // Scenes are read through the same check as templates.
  EXPECT_FALSE(SceneManager::LoadSceneNow("Escape"));
  EXPECT_EQ(Resources::LastProblems()[0].message, "the file is a link to a place outside the asset folder");
  std::string text, why;
  // A device that delivers bytes without end, so it must be turned away by its type and not by
  // reading up to a limit. The reason comes back through the last argument.
  EXPECT_FALSE(Resources::ReadTextFile("/dev/zero", text, &why));
  EXPECT_EQ(why, "not a plain file");
}

TEST_F(LoaderTest, FailedLoadsAreKeptForTheLevelThatNeededThem) {
  Resources::Provide("Broken", R"({"name": "B", "components": [{"type": "Holder", "number": "x"}]})");
  Resources::Provide("Fine", R"({"name": "F"})");
  LogCapture log;
  // The list grows over many loads, unlike LastProblems, so the test starts from an empty one.
  Resources::ClearFailedLoads();
  EXPECT_TRUE(Resources::Load("Fine"));
  EXPECT_FALSE(Resources::TryLoad("Optional/Missing"));  // may be missing: nothing to report
  EXPECT_TRUE(Resources::FailedLoads().empty());
  EXPECT_FALSE(Resources::Load("Broken"));
  // TryLoad forgives a template that is absent, but one that exists and is broken counts as a
  // failure here too.
  EXPECT_FALSE(Resources::TryLoad("Broken"));  // may be missing, not broken
  EXPECT_FALSE(Resources::Load("Missing"));
  std::vector<std::string> got;
  for (const Problem& p : Resources::FailedLoads()) got.push_back(p.ToString());
  // Three loads failed, two of them on the same broken template, which leaves two entries in the
  // order of their first failure.
  ASSERT_EQ(got.size(), 2u) << ::testing::PrintToString(got);  // the same problem is kept once
  EXPECT_NE(got[0].find("Broken.json: /components/0/number: expected a whole number"), std::string::npos) << got[0];
  EXPECT_NE(got[1].find("Missing.json: file not found"), std::string::npos) << got[1];
  Resources::ClearFailedLoads();
  EXPECT_TRUE(Resources::FailedLoads().empty());
}

// A rule about a whole scene, as game code registers one.
void NoTwoHolders(const std::vector<SceneObject>& objects, bool, LoadCheckReport& report) {
  // Counts the Holders met so far. Comparing with exactly 2 gives one report, on the second
  // Holder; a third or fourth adds nothing.
  int n = 0;
  for (const SceneObject& o : objects)
    if (o.GetComponent<Holder>() && ++n == 2) report.Add(o, "components", "a scene holds one Holder at most");
}
// Runs while the program starts, before any test, and holds for the whole program: every template
// and scene loaded in these tests has to pass it. The variable exists only to make the call
// happen.
[[maybe_unused]] const bool g_check = Resources::AddLoadCheck(NoTwoHolders);

TEST_F(LoaderTest, LoadChecksRefuseASceneOrTemplatePointingAtTheObject) {
  // The Holder sits on a child inside the prefab, so the scene that places it contains no entry
  // for the offending object.
  Resources::Provide("WithHolder", R"({"name": "H", "children": [{"name": "Inner", "components": [{"type": "Holder"}]}]})");
  ASSERT_TRUE(SceneManager::LoadSceneFromString("One", R"({"objects": [{"name": "A", "components": [{"type": "Holder"}]}]})"));
  LogCapture log;
  EXPECT_FALSE(SceneManager::LoadSceneFromString(
      "Two", R"({"objects": [{"name": "A", "components": [{"type": "Holder"}]}, {"name": "B", "prefab": "WithHolder"}]})"));
  ASSERT_EQ(Resources::LastProblems().size(), 1u);
  // The prefab's child was not described in the scene: the place is the object that brought it.
  EXPECT_EQ(Resources::LastProblems()[0].location, "/objects/1/components");
  EXPECT_EQ(Resources::LastProblems()[0].message, "a scene holds one Holder at most");
  // A scene refused by a check is given up like one with broken data, and the scene before it
  // stays active.
  EXPECT_EQ(SceneManager::ActiveSceneName(), "One");
  // Templates pass the same rules.
  Resources::Provide("TwoHolders", R"({"name": "T", "components": [{"type": "Holder"}],
                                      "children": [{"name": "C", "components": [{"type": "Holder"}]}]})");
  EXPECT_FALSE(Resources::Load("TwoHolders"));
  ASSERT_EQ(Resources::LastProblems().size(), 1u);
  // Here the second Holder is on a child written in this very file, so the place is the child's
  // own.
  EXPECT_EQ(Resources::LastProblems()[0].location, "/children/0/components");
}

}  // namespace

// Pairs names and values by position, "Plain" with 0 and "Fancy" with 3, so both lists must stay
// in step with Kind. The names are also the ones listed in the message about a wrong value.
ORV_ENUM_NAMES(Kind, ({"Plain", "Fancy"}), ({0, 3}));
// Makes "Holder" usable as a "type" in the data; without it the entries above would be reported as
// an unknown component type.
ORV_REGISTER_COMPONENT(Holder);

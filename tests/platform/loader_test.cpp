// Loading templates and scenes from data: values, references, and one message per problem.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fields.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "tests/common/world.h"

using namespace plat;

namespace {

enum class Kind : int { Plain = 0, Fancy = 3 };

struct Inner {
  int count = 1;
  std::vector<float> weights;
  void DescribeFields(FieldVisitor& v) {
    ORV_FIELD(count);
    ORV_FIELD(weights);
  }
};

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
  SceneObject part;
  SceneObject other;
  Ref<Holder> peer;
  void DescribeFields(FieldVisitor& v) override {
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
  EXPECT_EQ(h->inners[1].count, 1);
  EXPECT_EQ(h->part, t.Find("Barrel"));
  EXPECT_EQ(h->other, Resources::Load("Things/Other"));
  ASSERT_TRUE(h->peer);
  EXPECT_EQ(h->peer->number, 7);
  EXPECT_EQ(t.layer(), 29);
  // Loaded once per process: the same template comes back.
  EXPECT_EQ(Resources::Load("Things/Main"), t);

  // A scene copy remaps the reference into the copy and keeps the outside one.
  SceneObject copy = Instantiate(t, {}, Quat::Identity());
  auto* ch = copy.GetComponent<Holder>();
  EXPECT_EQ(ch->part, copy.Find("Barrel"));
  EXPECT_EQ(ch->other, h->other);
  EXPECT_FALSE(copy.IsAsset());
}

TEST_F(LoaderTest, ATemplateMayReferToItself) {
  Resources::Provide("Self", R"({"name": "Splitter", "components": [{"type": "Holder", "other": "Self"}]})");
  SceneObject t = Resources::Load("Self");
  ASSERT_TRUE(t);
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
  ASSERT_EQ(got.size(), want.size()) << ::testing::PrintToString(got);
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i].substr(0, want[i].size()), want[i]) << got[i];
  for (const Problem& p : Resources::LastProblems()) EXPECT_NE(p.file.find("Broken.json"), std::string::npos);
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
  EXPECT_TRUE(keeper);
  EXPECT_EQ(SceneManager::ActiveSceneName(), "Good");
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
  EXPECT_EQ(h->text, "base");
  EXPECT_EQ(placed.position(), (Vec3{5, 0, 5}));
  EXPECT_EQ(Resources::Load<Holder>("Towers/Base")->number, 1);  // the template is untouched
}

}  // namespace

ORV_ENUM_NAMES(Kind, ({"Plain", "Fancy"}), ({0, 3}));
ORV_REGISTER_COMPONENT(Holder);

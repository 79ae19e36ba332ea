// The widget tree: placement by anchors, pivot, scaler and layout groups; the pointer's ray
// cast and events for the mouse and each finger; groups that hide or block; text that wraps
// and shrinks instead of overflowing; and the headless record of what is shown.
#include <gtest/gtest.h>

#include <string>

#include "backends/headless/headless.h"
#include "platform/font.h"
#include "platform/widget.h"
#include "tests/common/world.h"

using namespace plat;

namespace {

// A canvas scaled against 1280x720 with a bar of three buttons along the bottom, a label in the
// top-left corner and a grid panel in the middle.
const char* kCanvas = R"({"name": "Canvas",
  "components": [{"type": "Widget", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
                 {"type": "Scaler", "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5}],
  "children": [
    {"name": "Bar", "components": [
       {"type": "Widget", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0], "size": [340, 100]},
       {"type": "LayoutGroup", "kind": "Horizontal", "spacing": 20, "childAlignment": "MiddleCenter"}],
     "children": [
       {"name": "A", "components": [{"type": "Widget", "size": [100, 80]}, {"type": "Image"}, {"type": "Button"}]},
       {"name": "B", "components": [{"type": "Widget", "size": [100, 80]}, {"type": "Image"}, {"type": "Button"}]},
       {"name": "C", "components": [{"type": "Widget", "size": [100, 80]}, {"type": "Image"}, {"type": "Button"}]}]},
    {"name": "Life", "position": [10, -10, 0], "components": [
       {"type": "Widget", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "size": [120, 30]},
       {"type": "Text", "text": "20/20", "fontSize": 20}]},
    {"name": "Panel", "components": [
       {"type": "Widget", "size": [400, 300]}, {"type": "Image", "color": [0, 0, 0, 0.5]},
       {"type": "WidgetGroup"},
       {"type": "LayoutGroup", "kind": "Grid", "cellSize": [90, 90], "spacing": 10, "padding": [10, 10]}],
     "children": [
       {"name": "G1", "components": [{"type": "Widget"}, {"type": "Image"}, {"type": "Button"}]},
       {"name": "G2", "components": [{"type": "Widget"}, {"type": "Image"}, {"type": "Button"}]},
       {"name": "G3", "components": [{"type": "Widget"}, {"type": "Image"}, {"type": "Button"}]},
       {"name": "G4", "components": [{"type": "Widget"}, {"type": "Image"}, {"type": "Button"}]},
       {"name": "G5", "components": [{"type": "Widget"}, {"type": "Image"}, {"type": "Button"}]}]}]})";

class WidgetTest : public orvtest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Resources::Provide("Test/Canvas", kCanvas);
    canvas = Instantiate(Resources::Load("Test/Canvas"));
    // (The problems of the last failed load, which may be another test's.)
    if (!canvas)
      for (auto& p : Resources::LastProblems()) ADD_FAILURE() << p.ToString();
    ASSERT_TRUE(canvas);
  }
  void TearDown() override {
    Screen::SetSize(1280, 720);
    WorldTest::TearDown();
  }
  Rect RectOf(std::string_view path) {
    const FrameRecord::Element* e = backend.lastFrame().Find(path);
    return e ? e->rect : Rect{-1, -1, -1, -1};
  }
  int Clicks(std::string_view path) {
    auto* b = canvas.Find(path).GetComponent<Button>();
    if (!subscribed_.count(std::string(path))) {
      subscribed_[std::string(path)] = 0;
      subs_.push_back(b->onClick().Subscribe([this, p = std::string(path)] { ++subscribed_[p]; }));
    }
    return subscribed_[std::string(path)];
  }
  HeadlessBackend backend;
  SceneObject canvas;
  std::map<std::string, int> subscribed_;
  std::vector<Subscription> subs_;
};

TEST_F(WidgetTest, PlacesByAnchorsPivotLayoutAndScreenScale) {
  backend.Frame();
  // Desktop reference: one unit a pixel.
  EXPECT_EQ(RectOf("Canvas"), (Rect{0, 0, 1280, 720}));
  EXPECT_EQ(RectOf("Bar"), (Rect{470, 0, 340, 100}));
  EXPECT_EQ(RectOf("Bar/A"), (Rect{470, 10, 100, 80}));
  EXPECT_EQ(RectOf("Bar/C"), (Rect{710, 10, 100, 80}));
  EXPECT_EQ(RectOf("Life"), (Rect{10, 680, 120, 30}));
  // The grid fits three 90-unit cells a row in 380 units: two rows, the fifth cell under the second.
  EXPECT_EQ(RectOf("Panel/G1"), (Rect{450, 410, 90, 90}));
  EXPECT_EQ(RectOf("Panel/G5"), (Rect{550, 310, 90, 90}));

  // A phone in portrait: the scale blends width and height (0.5 here), anchors keep the corners.
  Screen::SetSize(360, 640);
  backend.Frame();
  const float s = 0.5f;
  EXPECT_EQ(RectOf("Canvas"), (Rect{0, 0, 360, 640}));
  EXPECT_NEAR(RectOf("Bar").width, 340 * s, 0.01f);
  EXPECT_NEAR(RectOf("Bar").x, 180 - 170 * s, 0.01f);
  EXPECT_NEAR(RectOf("Life").y + RectOf("Life").height, 640 - 10 * s, 0.01f);
  EXPECT_NEAR(RectOf("Panel/G5").width, 90 * s, 0.01f);
}

TEST_F(WidgetTest, ClickOnlyReachesTheButtonUnderThePointerForMouseAndEachFinger) {
  backend.Frame();
  Vec2 a = backend.lastFrame().Find("Bar/A")->centre(), c = backend.lastFrame().Find("Bar/C")->centre();
  Clicks("Bar/A");
  Clicks("Bar/C");
  backend.script().At(1).Click(a).Then(3).Click({5, 5});
  // Two fingers at once: each presses its own button.
  backend.script().At(10).Tap(a, 0).Tap(c, 1);
  // Down on A, up on C: no click anywhere.
  backend.script().At(20).TouchDown(a, 2).Then(1).TouchMove(c, 2).Then(1).TouchUp(c, 2);
  backend.Frames(2);
  EXPECT_TRUE(Input::IsPointerOverUI(-1));
  EXPECT_EQ(backend.lastFrame().Find("Bar/A")->buttonState, ButtonState::Hover);
  backend.Frames(4);
  EXPECT_FALSE(Input::IsPointerOverUI(-1));  // the click at (5, 5) is on the world
  EXPECT_EQ(backend.lastFrame().Find("Bar/A")->buttonState, ButtonState::Normal);
  EXPECT_EQ(Clicks("Bar/A"), 1);
  backend.Frames(6);
  EXPECT_EQ(Clicks("Bar/A"), 2);
  EXPECT_EQ(Clicks("Bar/C"), 1);
  backend.Frames(12);
  EXPECT_EQ(Clicks("Bar/A"), 2);
  EXPECT_EQ(Clicks("Bar/C"), 1);
}

TEST_F(WidgetTest, GroupsHideBlockAndDisable) {
  auto* group = canvas.Find("Panel").GetComponent<WidgetGroup>();
  backend.Frame();
  Vec2 g1 = backend.lastFrame().Find("Panel/G1")->centre();
  Clicks("Panel/G1");

  group->interactable = false;  // shown greyed, catches the click, presses nothing
  backend.script().At(1).Click(g1);
  backend.Frames(3);
  EXPECT_EQ(Clicks("Panel/G1"), 0);
  EXPECT_TRUE(Input::IsPointerOverUI(-1));
  EXPECT_EQ(backend.lastFrame().Find("Panel/G1")->buttonState, ButtonState::Disabled);

  group->interactable = true;
  group->blocksRaycasts = false;  // the pointer goes through to the world
  backend.script().At(4).Click(g1);
  backend.Frames(3);
  EXPECT_EQ(Clicks("Panel/G1"), 0);
  EXPECT_FALSE(Input::IsPointerOverUI(-1));

  group->blocksRaycasts = true;
  group->alpha = 0;  // invisible, so not in the record
  backend.Frame();
  EXPECT_FALSE(backend.lastFrame().Shows("Panel/G1"));
  canvas.Find("Panel").SetActive(false);
  backend.Frame();
  EXPECT_EQ(Widgets::Raycast(g1), nullptr);
}

TEST_F(WidgetTest, TextWrapsAtSpacesAndShrinksToFitItsBox) {
  ASSERT_TRUE(Font::Default().loaded()) << Font::Default().file();
  auto* life = canvas.Find("Life").GetComponent<Text>();
  std::vector<TextLine> lines;
  life->text = "Not enough resource to build";
  life->Lines(Font::Default(), 20, 120, lines);
  ASSERT_GE(lines.size(), 2u);
  for (const TextLine& l : lines) {
    EXPECT_LE(l.width, 120.5f);
    EXPECT_NE(life->text[l.begin], ' ');
  }
  EXPECT_EQ(life->text.substr(lines[0].begin, lines[0].end - lines[0].begin), "Not enough");
  life->text = "a\nb";
  life->Lines(Font::Default(), 20, 120, lines);
  EXPECT_EQ(lines.size(), 2u);

  // Three lines do not fit a 30-unit box at 20 units: drawn smaller.
  life->text = "Not enough resource to build";
  backend.Frame();
  EXPECT_LT(life->pixelSize, 20);
  life->text = "15/20";
  backend.Frame();
  EXPECT_FLOAT_EQ(life->pixelSize, 20);
  EXPECT_EQ(backend.lastFrame().TextOf("Life"), "15/20");
}

TEST_F(WidgetTest, DestroyedElementsLeaveTheTreeAndThePointer) {
  backend.Frame();
  Vec2 a = backend.lastFrame().Find("Bar/A")->centre();
  backend.script().At(1).MouseMove(a).MouseButton(0, true);
  backend.Frames(2);
  Destroy(canvas.Find("Bar/A"));
  backend.script().At(3).MouseButton(0, false);
  backend.Frames(2);
  EXPECT_FALSE(backend.lastFrame().Shows("Bar/A"));
  EXPECT_TRUE(backend.lastFrame().Shows("Bar/B"));
}

}  // namespace

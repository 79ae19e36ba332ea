// The interface's cost per frame on the CPU: laying out the widget tree and gathering its
// triangles, with 500 health bars (a background and a partly filled bar each) and 200 floating
// numbers on screen over the HUD's panels. Reports the draw calls and vertices the frame takes.
#include <benchmark/benchmark.h>

#include <string>

#include "backends/gl/ui_builder.h"
#include "platform/platform.h"

using namespace plat;

namespace {

SceneObject Element(const char* name, SceneObject parent, Vec2 anchor, Vec2 size, Vec3 pos) {
  SceneObject o = SceneObject::Create(name, parent);
  auto* w = o.AddComponent<Widget>();
  w->anchorMin = w->anchorMax = anchor;
  w->size = size;
  o.SetLocalPosition(pos);
  return o;
}

void MakeInterface(int bars, int texts) {
  Engine::Reset();
  Screen::SetSize(1280, 720);
  SceneObject canvas = Element("Canvas", {}, {0, 0}, {0, 0}, {});
  canvas.GetComponent<Widget>()->anchorMax = {1, 1};
  canvas.AddComponent<Scaler>();
  // A HUD-like panel with a few labelled buttons in a layout group.
  SceneObject hud = Element("HUD", canvas, {0, 1}, {600, 60}, {310, -40, 0});
  hud.AddComponent<Image>()->color = {0.1f, 0.1f, 0.15f, 0.8f};
  hud.AddComponent<LayoutGroup>()->spacing = 8;
  for (int i = 0; i < 6; ++i) {
    SceneObject b = Element("Button", hud, {0.5f, 0.5f}, {90, 40}, {});
    b.AddComponent<Image>();
    b.AddComponent<Button>();
    SceneObject t = Element("Text", b, {0.5f, 0.5f}, {90, 40}, {});
    t.AddComponent<Text>()->text = "Button " + std::to_string(i);
  }
  for (int i = 0; i < bars; ++i) {
    Vec3 at{static_cast<float>(40 + (i % 25) * 48), static_cast<float>(60 + (i / 25) * 30), 0};
    SceneObject bar = Element("HPOverlay", canvas, {0, 0}, {40, 6}, at);
    bar.AddComponent<Image>()->color = {0, 0, 0, 0.7f};
    SceneObject fill = Element("Fill", bar, {0, 0}, {0, 0}, {});
    fill.GetComponent<Widget>()->anchorMax = {1, 1};
    auto* img = fill.AddComponent<Image>();
    img->color = {0.2f, 0.9f, 0.3f, 1};
    img->fillMethod = FillMethod::Horizontal;
    img->fillAmount = static_cast<float>(i % 10) / 10;
  }
  for (int i = 0; i < texts; ++i) {
    Vec3 at{static_cast<float>(30 + (i % 20) * 60), static_cast<float>(80 + (i / 20) * 55), 0};
    SceneObject t = Element("Text", canvas, {0, 0}, {60, 24}, at);
    auto* label = t.AddComponent<Text>();
    label->text = std::to_string(10 + i * 7);
    label->fontSize = 16;
  }
  Engine::Frame(1.0f / 60.0f);
}

void BM_InterfaceFrame(benchmark::State& state) {
  MakeInterface(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  gl::UiBuilder builder;
  for (auto _ : state) {
    builder.Build();  // lays the tree out and gathers the triangles
    benchmark::DoNotOptimize(builder.vertices().data());
  }
  state.counters["draw_calls"] = builder.DrawCallCount();
  state.counters["vertices"] = static_cast<double>(builder.vertices().size());
  state.counters["elements"] = static_cast<double>(Widgets::drawList().size());
  Engine::Reset();
}
BENCHMARK(BM_InterfaceFrame)->Args({500, 200})->Args({0, 0})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// What a frame hands a backend: the live lists kept on activation, the sound command queue,
// the screen record, and the headless backend's record of it all.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "platform/backend.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "support/object_pool.h"
#include "tests/common/world.h"

using namespace plat;

namespace {

using Kind = SoundCommand::Kind;

class PresentationTest : public orvtest::WorldTest {
 protected:
  void TearDown() override {
    Presentation::TakeSoundCommands(taken);
    AudioListener::SetVolume(1);
    Presentation::TakeSoundCommands(taken);
    Screen::SetSize(1280, 720);
    WorldTest::TearDown();
  }
  std::vector<SoundCommand> Take() {
    Presentation::TakeSoundCommands(taken);
    return taken;
  }
  std::vector<SoundCommand> taken;
};

template <class T>
std::vector<T*> Listed(std::span<T* const> s) {
  return {s.begin(), s.end()};
}

// Names of the objects whose mesh renderers are listed, in list order.
std::string MeshNames() {
  std::string out;
  for (MeshRenderer* m : Presentation::meshRenderers()) out += std::string(out.empty() ? "" : " ") + std::string(m->gameObject().name());
  return out;
}

TEST_F(PresentationTest, ComponentsAreListedExactlyWhileActiveAndEnabled) {
  SceneObject a = SceneObject::Create("a"), b = SceneObject::Create("b"), c = SceneObject::Create("c");
  for (SceneObject o : {a, b, c}) o.AddComponent<MeshRenderer>();
  EXPECT_EQ(MeshNames(), "a b c");

  // Leaving swaps the last entry into the gap, so the order depends only on what happened.
  a.SetActive(false);
  EXPECT_EQ(MeshNames(), "c b");
  a.SetActive(true);
  EXPECT_EQ(MeshNames(), "c b a");
  b.GetComponent<MeshRenderer>()->SetEnabled(false);
  EXPECT_EQ(MeshNames(), "c a");
  b.GetComponent<MeshRenderer>()->SetEnabled(true);
  EXPECT_EQ(MeshNames(), "c a b");

  // A parent's deactivation takes its children's renderers along; destruction removes at once.
  SceneObject child = SceneObject::Create("child", c);
  child.AddComponent<MeshRenderer>();
  EXPECT_EQ(MeshNames(), "c a b child");
  c.SetActive(false);
  EXPECT_EQ(MeshNames(), "b a");
  c.SetActive(true);
  EXPECT_EQ(MeshNames(), "b a c child");
  Destroy(a);
  EXPECT_EQ(MeshNames(), "b child c");
  Frames(1);  // the destroyed object is freed: nothing dangles
  EXPECT_EQ(MeshNames(), "b child c");

  // A copy of a listed object is listed on its own; destroying it leaves the original listed.
  SceneObject copy = Instantiate(b, {}, Quat::Identity());
  copy.SetName("copy");
  EXPECT_EQ(MeshNames(), "b child c copy");
  Destroy(copy);
  EXPECT_EQ(MeshNames(), "b child c");

  // Templates are never listed.
  Resources::Provide("Props/Crate", R"({"name": "Crate", "components": [{"type": "MeshRenderer"}]})");
  SceneObject crate = Resources::Load("Props/Crate");
  ASSERT_TRUE(crate);
  EXPECT_EQ(MeshNames(), "b child c");
  Instantiate(crate, {}, Quat::Identity());
  EXPECT_EQ(MeshNames(), "b child c Crate");

  Engine::Reset();
  EXPECT_TRUE(Presentation::meshRenderers().empty());
}

TEST_F(PresentationTest, EveryKindHasItsListAndPoolReturnsLeaveThem) {
  orvan::ObjectPoolManager::Init();
  SceneObject shot = SceneObject::Create("Shot");
  shot.AddComponent<MeshRenderer>();
  shot.AddComponent<LineRenderer>();
  shot.AddComponent<ParticleEmitter>();
  shot.AddComponent<AudioSource>();
  shot.AddComponent<Camera>();
  shot.SetActive(false);  // the pool's template
  auto sizes = [] {
    return std::vector<size_t>{Presentation::meshRenderers().size(), Presentation::lineRenderers().size(),
                               Presentation::particleEmitters().size(), Presentation::audioSources().size(),
                               Presentation::cameras().size()};
  };
  EXPECT_EQ(sizes(), std::vector<size_t>(5, 0));
  SceneObject one = orvan::ObjectPoolManager::Spawn(shot, {1, 0, 0});
  SceneObject two = orvan::ObjectPoolManager::Spawn(shot, {2, 0, 0});
  EXPECT_EQ(sizes(), std::vector<size_t>(5, 2));
  EXPECT_EQ(Listed(Presentation::audioSources()), (std::vector<AudioSource*>{one.GetComponent<AudioSource>(),
                                                                            two.GetComponent<AudioSource>()}));
  orvan::ObjectPoolManager::Unspawn(one);
  EXPECT_EQ(sizes(), std::vector<size_t>(5, 1));
  EXPECT_EQ(Listed(Presentation::lineRenderers()), std::vector<LineRenderer*>{two.GetComponent<LineRenderer>()});
  EXPECT_EQ(orvan::ObjectPoolManager::Spawn(shot, {3, 0, 0}), one);  // reused
  EXPECT_EQ(sizes(), std::vector<size_t>(5, 2));
}

// A run that draws nothing (the simulator) keeps no particles, and its emitters still count
// what they emit; kept again, they fill as before.
TEST_F(PresentationTest, EmittersCountButKeepNoParticlesWhileNoneAreKept) {
  SceneObject o = SceneObject::Create("Sparks");
  auto* sparks = o.AddComponent<ParticleEmitter>();
  sparks->emissionRate = 0;
  sparks->startSpeed = 3;
  ParticleEmitter::KeepParticles(false);
  sparks->Emit(4);
  ParticleEmitter::KeepParticles(true);
  EXPECT_EQ(sparks->emitCount, 4);
  EXPECT_EQ(sparks->AliveCount(), 0);
  sparks->Emit(2);
  EXPECT_EQ(sparks->emitCount, 6);
  EXPECT_EQ(sparks->AliveCount(), 2);
}

TEST_F(PresentationTest, MainCameraIsTheFirstTaggedCameraInObjectOrderNotListOrder) {
  SceneObject a = SceneObject::Create("A"), b = SceneObject::Create("B");
  Camera* ca = a.AddComponent<Camera>();
  Camera* cb = b.AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), nullptr) << "not tagged";
  a.SetTag("MainCamera");
  b.SetTag("MainCamera");
  // Object order is the object table's (as a walk over the scene meets them).
  Camera* first = a.id().index < b.id().index ? ca : cb;
  Camera* second = first == ca ? cb : ca;
  EXPECT_EQ(Camera::main(), first);
  first->gameObject().SetActive(false);
  EXPECT_EQ(Camera::main(), second);
  first->gameObject().SetActive(true);  // now listed after the other
  EXPECT_EQ(Listed(Presentation::cameras()), (std::vector<Camera*>{second, first}));
  EXPECT_EQ(Camera::main(), first);
  first->SetEnabled(false);
  EXPECT_EQ(Camera::main(), second);
  second->gameObject().SetTag("Untagged");
  EXPECT_EQ(Camera::main(), nullptr);
}

// A level framed for a desktop keeps the desktop's horizontal view on any screen: first by a
// wider field of view, then, once that is at its widest, by the rig standing farther back.
TEST_F(PresentationTest, NarrowScreensKeepTheWideScreensHorizontalView) {
  Camera* cam = SceneObject::Create("Cam").AddComponent<Camera>();
  auto halfWidth = [&](float aspect) {  // the horizontal view's half-tangent at one unit of distance
    return std::tan(cam->FieldOfViewAt(aspect) * 0.5f * kDeg2Rad) * aspect * cam->PullBackAt(aspect);
  };
  struct Case {
    float fieldOfView, aspect;
    bool widened, pulledBack;
  };
  const Case cases[] = {
      {60, 16.0f / 9.0f, false, false}, {60, 21.0f / 9.0f, false, false}, {60, 4.0f / 3.0f, true, false},
      {60, 9.0f / 16.0f, true, true},   {30, 9.0f / 16.0f, true, false},  {60, 9.0f / 19.5f, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fieldOfView << " degrees at " << c.aspect);
    cam->fieldOfView = c.fieldOfView;
    EXPECT_EQ(cam->FieldOfViewAt(c.aspect) != c.fieldOfView, c.widened);
    EXPECT_LE(cam->FieldOfViewAt(c.aspect), 100.0f);
    EXPECT_EQ(cam->PullBackAt(c.aspect) > 1, c.pulledBack);
    if (c.aspect < 16.0f / 9.0f) EXPECT_NEAR(halfWidth(c.aspect), halfWidth(16.0f / 9.0f), 1e-4f);
    else EXPECT_EQ(cam->PullBackAt(c.aspect), 1.0f);
  }
  cam->orthographic = true;  // an orthographic view has no distance to stand back by
  EXPECT_EQ(cam->PullBackAt(9.0f / 16.0f), 1.0f);
}

TEST_F(PresentationTest, SoundCommandsArriveInTheOrderGiven) {
  SceneObject speaker = SceneObject::Create("Speaker");
  speaker.SetPosition({1, 2, 3});
  auto* src = speaker.AddComponent<AudioSource>();
  src->clip = {"Sounds/Hum", 2};
  src->volume = 0.5f;
  src->loop = true;
  src->spatial = true;
  const AudioClip shot{"Sounds/Shot", 0.25f};
  const uint32_t id = src->soundId();

  src->Play();
  src->PlayOneShot(shot, 0.5f);
  src->PlayOneShot({}, 1);  // no clip: nothing
  AudioListener::SetVolume(2);  // clamped
  src->Stop();
  const std::vector<SoundCommand> expected = {
      {Kind::Play, id, {"Sounds/Hum", 2}, 0.5f, true, true, {1, 2, 3}},
      {Kind::PlayOneShot, id, shot, 0.25f, false, true, {1, 2, 3}},
      {Kind::SetMasterVolume, 0, {}, 1, false, false, {}},
      {Kind::Stop, id, {}, 0, false, true, {1, 2, 3}},
  };
  EXPECT_EQ(Presentation::soundCommands().size(), expected.size());
  EXPECT_EQ(Take(), expected);
  EXPECT_TRUE(Presentation::soundCommands().empty()) << "taking empties the queue";

  // A playing source that goes away stops; a silent one sends nothing; an inactive one cannot play.
  src->loop = false;
  src->Play();
  EXPECT_TRUE(src->isPlaying());
  speaker.SetActive(false);
  EXPECT_FALSE(src->isPlaying());
  src->Play();
  speaker.SetActive(true);
  speaker.SetActive(false);
  std::vector<SoundCommand> got = Take();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].kind, Kind::Play);
  EXPECT_EQ(got[1].kind, Kind::Stop);

  // playOnAwake plays each time the source becomes active (pooled effects sound every time),
  // and a copy is a source of its own.
  src->playOnAwake = true;
  speaker.SetActive(true);
  SceneObject copy = Instantiate(speaker, {5, 0, 0}, Quat::Identity());
  got = Take();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].source, id);
  EXPECT_NE(got[1].source, id);
  EXPECT_EQ(got[1].source, copy.GetComponent<AudioSource>()->soundId());
  EXPECT_EQ(got[1].position, Vec3(5, 0, 0));
}

TEST_F(PresentationTest, PlayingFollowsTheClipLengthsInRealTime) {
  SceneObject speaker = SceneObject::Create("Speaker");
  auto* src = speaker.AddComponent<AudioSource>();
  src->clip = {"Sounds/Long", 1.0f};
  src->Play();
  RealTime(0.5f);
  src->PlayOneShot({"Sounds/Blip", 0.1f});  // shorter than what is left: the long clip decides
  RealTime(0.4f);
  EXPECT_TRUE(src->isPlaying());
  RealTime(0.2f);
  EXPECT_FALSE(src->isPlaying());
  src->PlayOneShot({"Sounds/Blip", 0.1f});
  EXPECT_TRUE(src->isPlaying());
  RealTime(0.2f);
  EXPECT_FALSE(src->isPlaying());
  src->loop = true;
  src->PlayOneShot({"Sounds/Blip", 0.1f});  // a one-shot never loops
  RealTime(0.2f);
  EXPECT_FALSE(src->isPlaying());
}

TEST_F(PresentationTest, AnUntakenQueueStopsGrowing) {
  LogCapture log;
  for (size_t i = 0; i < Presentation::kMaxQueuedSounds + 10; ++i) AudioListener::SetVolume(0.5f);
  EXPECT_EQ(Presentation::soundCommands().size(), Presentation::kMaxQueuedSounds);
  EXPECT_EQ(log.Count("no backend takes the sound commands"), 1);
  Engine::Reset();
  EXPECT_TRUE(Presentation::soundCommands().empty()) << "a reset drops commands nobody played";
}

TEST_F(PresentationTest, ScreenKeepsSizeScaleAndSafeAreaSane) {
  struct Case {
    ScreenInfo given, kept;
  };
  const Case cases[] = {
      {{2400, 1080, 3, {120, 0, 2160, 1080}}, {2400, 1080, 3, {120, 0, 2160, 1080}}},
      {{0, -5, 0, {}}, {1, 1, 1, {0, 0, 1, 1}}},                          // nonsense sizes
      {{800, 600, 1, {-10, 500, 2000, 300}}, {800, 600, 1, {0, 500, 800, 100}}},  // clipped to the screen
      {{800, 600, 2, {900, 0, 10, 10}}, {800, 600, 2, {0, 0, 800, 600}}},        // outside: whole screen
  };
  for (const Case& c : cases) {
    Screen::Set(c.given);
    EXPECT_EQ(Screen::info(), c.kept) << c.given.width << "x" << c.given.height;
  }
  Screen::SetSize(1024, 768);
  EXPECT_EQ(Screen::width(), 1024);
  EXPECT_EQ(Screen::safeArea(), (Rect{0, 0, 1024, 768}));
  // Cameras project onto the screen the backend reports.
  SceneObject cam = SceneObject::Create("Cam");
  Camera* c = cam.AddComponent<Camera>();
  EXPECT_EQ(c->WorldToScreenPoint({0, 0, 10}), Vec3(512, 384, 10));
}

// A small scene as data: a camera, a scaled parent with a textured mesh and a local-space line,
// an emitter and a silent sound source.
constexpr const char* kScene = R"({"objects": [
  {"name": "Cam", "tag": "MainCamera", "position": [0, 10, -10], "rotation": [45, 0, 0],
   "components": [{"type": "Camera", "fieldOfView": 50}]},
  {"name": "Platform", "position": [4, 0, 0], "scale": [2, 1, 2],
   "components": [{"type": "MeshRenderer", "mesh": "quad",
                   "material": {"color": [0.5, 0.5, 1], "texture": "Textures/Grid", "textureOffset": [0.5, 0.5],
                                "textureScale": [4, 4]}}],
   "children": [
     {"name": "Edge", "position": [0, 1, 0],
      "components": [{"type": "LineRenderer", "useWorldSpace": false, "positions": [[0, 0, 0], [1, 0, 0]],
                      "width": 0.3, "endWidth": 0.1, "color": [1, 0, 0]}]},
     {"name": "Hidden", "components": [{"type": "MeshRenderer", "visible": false}]}]},
  {"name": "Sparks", "position": [0, 1, 0],
   "components": [{"type": "ParticleEmitter", "emissionRate": 0, "startLifetime": 0.5, "texture": "Sprites/Spark"}]},
  {"name": "Speaker", "components": [{"type": "AudioSource", "clip": {"path": "Sounds/Ping", "length": 0.1}}]}
]})";

TEST_F(PresentationTest, HeadlessRecordsWhatAWindowWouldReceive) {
  HeadlessBackend backend;
  ASSERT_TRUE(SceneManager::LoadSceneFromString("Record", kScene));
  EXPECT_EQ(backend.lastFrame().frame, -1);
  auto* sparks = FindObject("Sparks").GetComponent<ParticleEmitter>();
  auto* speaker = FindObject("Speaker").GetComponent<AudioSource>();
  sparks->Emit(2);
  speaker->Play();
  backend.Frame();
  const FrameRecord& r = backend.lastFrame();

  EXPECT_EQ(r.frame, 0);
  EXPECT_EQ(r.screen, (ScreenInfo{1280, 720, 1, {0, 0, 1280, 720}}));
  ASSERT_TRUE(r.camera.present);
  EXPECT_EQ(r.camera.object, FindObject("Cam").id());
  EXPECT_EQ(r.camera.position, Vec3(0, 10, -10));
  EXPECT_FLOAT_EQ(r.camera.fieldOfView, 50);

  ASSERT_EQ(r.meshes.size(), 1u) << "invisible meshes are not drawn";
  const FrameRecord::Mesh& m = r.meshes[0];
  EXPECT_EQ(m.object, FindObject("Platform").id());
  EXPECT_EQ(m.mesh, "quad");
  EXPECT_EQ(m.material, (Material{{0.5f, 0.5f, 1, 1}, "Textures/Grid", {0.5f, 0.5f}, {4, 4}}));
  EXPECT_EQ(m.position, Vec3(4, 0, 0));
  EXPECT_EQ(m.scale, Vec3(2, 1, 2));

  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0].points, (std::vector<Vec3>{{4, 1, 0}, {6, 1, 0}})) << "local points through the scaled parent";
  EXPECT_FLOAT_EQ(r.lines[0].startWidth, 0.3f) << "\"width\" sets both ends";
  EXPECT_FLOAT_EQ(r.lines[0].endWidth, 0.1f) << "an end given beside it wins";
  EXPECT_EQ(r.lines[0].color, (Color{1, 0, 0, 1}));

  ASSERT_EQ(r.particles.size(), 1u);
  EXPECT_EQ(r.particles[0].texture, "Sprites/Spark");
  ASSERT_EQ(r.particles[0].alive.size(), 2u);
  EXPECT_EQ(r.particles[0].alive[0].position, Vec3(0, 1, 0));

  ASSERT_EQ(r.sources.size(), 1u);
  EXPECT_EQ(r.sources[0].soundId, speaker->soundId());
  EXPECT_TRUE(r.sources[0].playing);
  ASSERT_EQ(r.sounds.size(), 1u);
  EXPECT_EQ(r.sounds[0].kind, Kind::Play);
  EXPECT_EQ(r.sounds[0].clip.path, "Sounds/Ping");

  // The next frame: sounds were taken, particles age out, hidden things and removed ones go.
  FindObject("Platform").GetComponent<MeshRenderer>()->visible = false;
  Destroy(FindObject("Platform").Find("Edge"));
  Screen::Set({2400, 1080, 3, {120, 0, 2160, 1080}});
  backend.Frames(40);
  EXPECT_EQ(r.frame, 40);
  EXPECT_TRUE(r.sounds.empty());
  EXPECT_TRUE(r.meshes.empty());
  EXPECT_TRUE(r.lines.empty());
  EXPECT_TRUE(r.particles[0].alive.empty());
  EXPECT_FALSE(r.sources[0].playing);
  EXPECT_EQ(r.screen.width, 2400);
  EXPECT_FLOAT_EQ(r.screen.scale, 3);
}

// Entries are reused from frame to frame: a reused one carries nothing of the object it showed
// before. A backend not recording keeps no entries but still takes the sound queue.
TEST_F(PresentationTest, HeadlessRecordReusesEntriesAndCanBeSwitchedOff) {
  HeadlessBackend backend;
  ASSERT_TRUE(SceneManager::LoadSceneFromString("Reuse", R"({"objects":[
    {"name":"A","position":[1,0,0],"components":[{"type":"MeshRenderer","mesh":"Models/SomethingLong","material":{"texture":"Textures/A"}}]},
    {"name":"B","position":[2,0,0],"scale":[3,3,3],"components":[{"type":"MeshRenderer","mesh":"cube"}]},
    {"name":"Speaker","components":[{"type":"AudioSource","clip":{"path":"Sounds/Ping","length":0.1}}]}]})"));
  backend.Frame();
  const FrameRecord& r = backend.lastFrame();
  ASSERT_EQ(r.meshes.size(), 2u);
  FindObject("A").GetComponent<MeshRenderer>()->visible = false;
  backend.Frame();
  ASSERT_EQ(r.meshes.size(), 1u);
  EXPECT_EQ(r.meshes[0].object, FindObject("B").id());
  EXPECT_EQ(r.meshes[0].mesh, "cube");
  EXPECT_EQ(r.meshes[0].material, Material{});
  EXPECT_EQ(r.meshes[0].position, Vec3(2, 0, 0));
  EXPECT_EQ(r.meshes[0].scale, Vec3(3, 3, 3));

  backend.SetRecording(false);
  FindObject("A").GetComponent<MeshRenderer>()->visible = true;
  FindObject("Speaker").GetComponent<AudioSource>()->Play();
  backend.Frame();
  EXPECT_EQ(r.frame, 2);
  EXPECT_EQ(r.sounds.size(), 1u) << "the queue is taken all the same";
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(r.meshes.size(), 1u) << "the last recorded frame stays as it was";
  backend.SetRecording(true);
  backend.Frame();
  ASSERT_EQ(r.meshes.size(), 2u);
  EXPECT_EQ(r.meshes[0].mesh, "Models/SomethingLong");
  EXPECT_EQ(r.meshes[0].material.texture, "Textures/A");
}

}  // namespace

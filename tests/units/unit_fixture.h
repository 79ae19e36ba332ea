// Helpers for unit tests: plain units with a sphere collider placed in code, a recorder of the
// random draws, and a sink for floating texts.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/orvan.h"
#include "platform/colliders.h"
#include "tests/common/level.h"
#include "units/damage_table.h"
#include "units/unit.h"
#include "ui/text_overlay.h"

namespace orvtest {

using namespace orvan;

// Records every draw of the game's generator while alive.
struct DrawLog {
  std::vector<double> values;
  DrawLog() {
    plat::Random::SetObserver([this](plat::Random::DrawKind, double v) { values.push_back(v); });
  }
  ~DrawLog() { plat::Random::SetObserver(nullptr); }
  size_t size() const { return values.size(); }
};

struct TextLog {
  struct Entry {
    plat::Vec3 pos;
    std::string text;
    plat::Color color;
  };
  std::vector<Entry> entries;
  plat::Subscription sub = orvan::TextOverlay::onTextOverlayE.Subscribe(
      [this](const orvan::TextOverlay& t) { entries.push_back({t.pos, t.msg, t.color}); });
};

class UnitTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    DamageTable::Clear();
  }
  void TearDown() override {
    plat::Physics::Sync();  // see KillObject
    DamageTable::Clear();
    LevelTest::TearDown();
  }

  // A unit on `layer` at `pos`, configured before its creation step runs.
  template <class U = Unit>
  U* MakeUnit(plat::Vec3 pos, int layer, const std::function<void(U&)>& cfg = {}, float radius = 0.5f) {
    plat::SceneObject o = plat::SceneObject::Create("unit");
    o.SetActive(false);
    o.SetPosition(pos);
    o.SetLayer(layer);
    o.AddComponent<plat::SphereCollider>()->radius = radius;
    U* u = o.AddComponent<U>();
    if (cfg) cfg(*u);
    o.SetActive(true);
    return u;
  }
  Unit* Creep(plat::Vec3 pos, float hp = 100, const std::function<void(Unit&)>& cfg = {}) {
    return MakeUnit<Unit>(pos, Orvan::GetLayerCreep(), [&](Unit& u) {
      u.isCreep = true;
      u.defaultHP = u.HP = hp;
      if (cfg) cfg(u);
    });
  }
  // A tower-layer shooter whose one stat block always hits (unless told otherwise).
  Unit* Shooter(plat::Vec3 pos, const std::function<void(Unit&)>& cfg = {}) {
    return MakeUnit<Unit>(pos, Orvan::GetLayerTower(), [&](Unit& u) {
      UnitStat s;
      s.hit = 1;
      u.stats = {s};
      u.maskTarget = plat::LayerSet::Of(Orvan::GetLayerCreep()) | plat::LayerSet::Of(Orvan::GetLayerCreepF());
      if (cfg) cfg(u);
    });
  }
  // Destroys an object. Moves are synced to physics first: the engine keeps moved objects in a
  // queue that does not yet forget objects destroyed before the next query.
  static void KillObject(plat::SceneObject o) {
    plat::Physics::Sync();
    plat::Destroy(o);
  }
  // The level controller, for its settings (a test level of its own).
  void LevelWithControl(bool resetTargetAfterShoot) {
    ASSERT_TRUE(Level({Json(R"({"name": "GameControl", "components": [
                                 {"type": "GameControl", "resetTargetAfterShoot": $reset}]})",
                            {{"reset", resetTargetAfterShoot}})}));
    Frames(1);
  }
};

}  // namespace orvtest

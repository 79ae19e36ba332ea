// The capable bot (see builder_bot.cpp).
#pragma once

#include <vector>

#include "app/bot.h"
#include "app/bot_world.h"
#include "core/common.h"
#include "paths/build_manager.h"

namespace orvan::app {

class BuilderBot : public Bot {
 public:
  void Begin(BotInput& input) override;
  void Frame() override;

 private:
  // Catalogue ids of the towers it builds.
  static constexpr int kCannon = 0, kTesla = 1, kMint = 3;
  void SampleRoutes();
  float Coverage(Vec3 at, float range) const;
  float RouteGain(const BuildInfo& info) const;
  bool TryBuild(int catalogID, bool wantMaze);
  bool TryUpgrade();
  void CallWaves();
  // How much tower damage per second already covers each route sample.
  void MeasureGuard();

  RouteSampleSet samples_;
  // The routes the samples were taken along, and the routes now (scratch).
  std::vector<std::vector<Vec3>> routes_, routesNow_;
  bool sampled_ = false, resampled_ = false;
  // What the guard was measured from (each fighting tower in order), and the same now (scratch).
  struct Guard {
    Vec3 at;
    float dps, range;
  };
  std::vector<Guard> guardBy_, guardNow_;
  std::vector<float> guarded_;
  // The player's towers as the last sampling found them: nothing but the bot's own actions
  // changes them within a think, and every action that succeeds samples again.
  std::vector<UnitTower*> towers_;
  bool idle_ = false;
  double nextThink_ = 0;
  double quietSince_ = 0;
  double lastCall_ = -100;
  int lastLife_ = 0;
};

}  // namespace orvan::app

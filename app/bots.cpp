/*
 * Maps bot names to bot objects and connects pointing bots to the headless backend's input. The
 * names listed by Bots and those tested in MakeBot are separate, so a new bot must be added to
 * both. The simplest bot, which only calls waves, is defined here too.
 */
#include "app/bot.h"

#include "app/builder_bot.h"
#include "app/novice_bot.h"
#include "app/strategist_bot.h"
#include "backends/headless/headless.h"
#include "core/game_control.h"
#include "waves/spawn_manager.h"

namespace orvan::app {

plat::InputScript& HeadlessBotInput::Script() { return backend_.script(); }
// Frames are numbered from 0, so the count already run is the number of the next: after frames 0,
// 1 and 2 it is 3.
long HeadlessBotInput::NextFrame() const { return backend_.framesRun(); }


namespace {

// Builds nothing; starts the first wave and calls each further wave only when the level
// waits for the player to do so.
class NoneBot : public Bot {
 public:
  void Frame() override {
    SpawnManager* sm = SpawnManager::instance.get();
    if (!sm || GameControl::IsGameOver()) return;
    // A negative wave number means no wave has been called yet. After that, other spawn modes get
    // no call from this bot.
    if (sm->currentWaveID < 0) {
      SpawnManager::Spawn();
    } else if (sm->spawnMode == SpawnManager::_SpawnMode::Round) {
      SpawnManager::Spawn();  // refused until the wave in play is cleared
    }
  }
};

}  // namespace

const std::vector<BotInfo>& Bots() {
  static const std::vector<BotInfo> bots = {
      {"none", "builds nothing, only calls the waves"},
      {"novice", "plays like a new player: affordable towers beside the road, no mazing, few upgrades, no early calls"},
      {"builder", "builds turrets along the routes, mazes on platforms, upgrades, calls waves early when safe"},
      {"strategist", "builds as the builder does, buys the perks that pay, uses abilities on crowds and damaged towers"},
      {"auto", "the best bot there is (strategist)"},
  };
  return bots;
}

std::string BestBotName() { return "strategist"; }

std::unique_ptr<Bot> MakeBot(const std::string& name, uint64_t seed) {
  // Resolves in one step, as long as BestBotName never returns "auto" itself, which would recurse
  // without end.
  if (name == "auto") return MakeBot(BestBotName(), seed);
  if (name == "none") return std::make_unique<NoneBot>();
  if (name == "novice") return std::make_unique<NoviceBot>(seed);
  if (name == "builder") return std::make_unique<BuilderBot>();
  if (name == "strategist") return std::make_unique<StrategistBot>();
  return nullptr;
}

}  // namespace orvan::app

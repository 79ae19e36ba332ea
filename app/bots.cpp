#include "app/bot.h"

#include "core/game_control.h"
#if __has_include("waves/spawn_manager.h")
#include "waves/spawn_manager.h"
#define ORVAN_HAVE_WAVES 1
#endif

namespace orvan::app {

namespace {

// Builds nothing; starts the first wave and calls each further wave only when the level
// waits for the player to do so.
class NoneBot : public Bot {
 public:
  void Frame() override {
#ifdef ORVAN_HAVE_WAVES
    SpawnManager* sm = SpawnManager::instance.get();
    if (!sm || GameControl::IsGameOver()) return;
    if (sm->currentWaveID < 0) {
      SpawnManager::Spawn();
    } else if (sm->spawnMode == SpawnManager::_SpawnMode::Round) {
      SpawnManager::Spawn();  // refused until the wave in play is cleared
    }
#endif
  }
};

}  // namespace

const std::vector<BotInfo>& Bots() {
  static const std::vector<BotInfo> bots = {
      {"none", "builds nothing, only calls the waves"},
      {"auto", "the best bot there is"},
  };
  return bots;
}

std::string BestBotName() { return "none"; }

std::unique_ptr<Bot> MakeBot(const std::string& name) {
  if (name == "auto") return MakeBot(BestBotName());
  if (name == "none") return std::make_unique<NoneBot>();
  return nullptr;
}

}  // namespace orvan::app

// Bots play a level in the simulator through the same operations the interface calls
// (build-point checks from screen positions, building, upgrading, selling, calling waves),
// never by writing game state, so a bot's game runs the same code as a player's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvan::app {

class Bot {
 public:
  virtual ~Bot() = default;
  // Once, after the level has loaded and before its first frame.
  virtual void Begin() {}
  // Before every frame.
  virtual void Frame() = 0;
};

struct BotInfo {
  std::string name;
  std::string summary;
};

// Every bot name the command accepts, "auto" included.
const std::vector<BotInfo>& Bots();
// The bot "auto" stands for: always the best one we have.
std::string BestBotName();
// Null for an unknown name. `seed` is the run's seed, for a bot that makes choices of its own.
std::unique_ptr<Bot> MakeBot(const std::string& name, uint64_t seed = 1);

}  // namespace orvan::app

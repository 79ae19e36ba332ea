// Bots play a level in the simulator through the same operations the interface calls
// (build-point checks from screen positions, building, upgrading, selling, calling waves),
// never by writing game state, so a bot's game runs the same code as a player's.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace plat {
class HeadlessBackend;
}

namespace orvan::app {

class Bot {
 public:
  virtual ~Bot() = default;
  // Once, after the level's first frame. A bot that points and clicks does so through the
  // backend's input script, as a player's mouse would.
  virtual void Begin(plat::HeadlessBackend& backend) { (void)backend; }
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
// Null for an unknown name.
std::unique_ptr<Bot> MakeBot(const std::string& name);

}  // namespace orvan::app

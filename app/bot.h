// Bots play a level in the simulator through the same operations the interface calls
// (build-point checks from screen positions, building, upgrading, selling, calling waves),
// never by writing game state, so a bot's game runs the same code as a player's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {
class HeadlessBackend;
class InputScript;
}

namespace orvan::app {

// Where a pointing bot's input goes, in the simulator and in a window alike: the input script
// the frame loop applies, and the number of the next frame it will apply.
class BotInput {
 public:
  virtual ~BotInput() = default;
  virtual plat::InputScript& Script() = 0;
  virtual long NextFrame() const = 0;
};

// The simulator's: the headless backend's own script.
class HeadlessBotInput final : public BotInput {
 public:
  explicit HeadlessBotInput(plat::HeadlessBackend& backend) : backend_(backend) {}
  plat::InputScript& Script() override;
  long NextFrame() const override;

 private:
  plat::HeadlessBackend& backend_;
};

class Bot {
 public:
  virtual ~Bot() = default;
  // Once, after the level's first frame. A bot that points and clicks does so through the
  // input script, as a player's mouse would.
  virtual void Begin(BotInput& input) { (void)input; }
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

// A bot that plays like a new player (see novice_bot.cpp).
#pragma once

#include <cstdint>

#include "app/bot.h"

namespace orvan::app {

class NoviceBot : public Bot {
 public:
  // The seed drives the bot's own choices (which spot, which tower); the game's random
  // generator is left alone.
  explicit NoviceBot(uint64_t seed);
  void Frame() override;

 private:
  double Roll();  // uniform in [0, 1)
  int Pick(int n);  // uniform in [0, n)
  bool TryBuild();
  bool TryUpgrade();
  void CallWaves(bool busy);

  uint64_t rng_;
  double nextThink_ = 0;
  bool placedFirst_ = false;
};

}  // namespace orvan::app

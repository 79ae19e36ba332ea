// The capable bot with progression: builds as the builder does, buys the perks that pay for
// themselves in what is left of the level, and uses abilities the way a player does (the
// ability's button, then a click on the target) on clusters of creeps or towers in trouble.
#pragma once

#include <string>
#include <vector>

#include "app/builder_bot.h"
#include "core/common.h"

namespace orvan {
class Unit;
class UnitCreep;
struct Perk;
struct Ability;
}  // namespace orvan

namespace orvan::app {

class StrategistBot : public BuilderBot {
 public:
  void Begin(BotInput& input) override;
  void Frame() override;

 private:
  // Gold the perk is worth over the rest of the level (0: of no use to this bot), given the gold
  // standing in fighting towers.
  float PerkValue(const Perk& p, float invested) const;
  void BuyPerks();
  void UseAbilities();
  // Where an ability would do most: the world point (and unit) to click; false when not worth it.
  // `creeps`: the creeps alive, as Creeps() finds them (one look for every ability weighed).
  bool ChooseTarget(const Ability& ab, const std::vector<UnitCreep*>& creeps, Vec3& point, Ref<Unit>& unit) const;
  void Aim();
  int FightingTowers(float* invested) const;

  BotInput* input_ = nullptr;
  Subscription income_;
  float goldEarned_ = 0;
  double nextPerk_ = 0;
  double nextAbility_ = 0;
  // The selection in progress: the ability's index, where to click, and from which frame.
  int aiming_ = -1;
  Vec3 aimPoint_;
  Ref<Unit> aimUnit_;
  long clickFrame_ = 0;
  bool clicked_ = false;
};

}  // namespace orvan::app

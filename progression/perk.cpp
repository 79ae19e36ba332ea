/*
 * Tells whether a perk can be bought now, and takes the payment and marks the perk when it is.
 * Both answers are strings: "" means yes, other text is the reason. The two are separate steps:
 * Purchase looks at the purchased flag and the resources, so the level, wave, perk point and
 * prerequisite limits hold only if the caller asks IsAvailable first.
 */
#include "progression/perk.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/game_control.h"
#include "core/resource_manager.h"
#include "progression/perk_manager.h"
#include "waves/spawn_manager.h"

namespace orvan {

void Perk::DescribeFields(FieldVisitor& v) {
  OrvanItem::DescribeFields(v);
  ORV_FIELD(iconUnavailable);
  ORV_FIELD(iconPurchased);
  ORV_FIELD(repeatable);
  ORV_FIELD(purchased);
  ORV_FIELD(purchasedCount);
  ORV_FIELD(type);
  ORV_FIELD(cost);
  ORV_FIELD(minLevel);
  ORV_FIELD(minWave);
  ORV_FIELD(minPerkPoint);
  ORV_FIELD(prereq);
  ORV_FIELD(itemIDList);
  ORV_FIELD(itemID);
  ORV_FIELD(value);
  ORV_FIELD(valueAlt);
  ORV_FIELD(valueRscList);
  ORV_FIELD(stats);
  ORV_FIELD(effects);
  ORV_FIELD(HP);
  ORV_FIELD(HPRegen);
  ORV_FIELD(HPStagger);
  ORV_FIELD(shield);
  ORV_FIELD(shieldRegen);
  ORV_FIELD(shieldStagger);
  ORV_FIELD(buildCost);
  ORV_FIELD(upgradeCost);
  ORV_FIELD(abCost);
  ORV_FIELD(abCooldown);
  ORV_FIELD(abAOERadius);
  ORV_FIELD(desp);
}

std::string Perk::IsAvailable() const {
  if (GameControl::GetLevelID() < minLevel) return fmt::format("Unlocked at level {}", minLevel);
  // Wave numbers count from 1; before the first wave the player is "in" wave 1.
  if (std::max(SpawnManager::GetCurrentWaveID() + 1, 1) < minWave) return fmt::format("Unlocked at Wave {}", minWave);
  if (PerkManager::GetPerkPoint() < minPerkPoint) return "Insufficient perk point";
  if (prereq.empty()) return "";
  std::string text = "Require: ";
  bool first = true;
  // With ids {3, 7} still missing and both perks in the manager's list, the text names the two,
  // joined by a comma.
  for (int id : prereq) {
    const Perk* p = PerkManager::GetPerk(id);
    if (!p) continue;
    text += (first ? "" : ", ") + p->name;
    first = false;
  }
  return text;
}

std::string Perk::Purchase(bool useRsc) {
  if (purchased) return "Purchased";
  if (useRsc) {
    // -1 means the cost is covered; another value is used as the index of the resource that falls
    // short.
    int r = ResourceManager::HasSufficientResource(cost);
    if (r != -1) {
      const std::vector<Rsc>& list = ResourceManager::GetResourceList();
      std::string rscName = r >= 0 && r < static_cast<int>(list.size()) ? list[static_cast<size_t>(r)].name : "Resource";
      return "Insufficient " + rscName;
    }
    ResourceManager::SpendResource(cost);
  }
  // A repeatable perk is not flagged, so it can be bought again and purchasedCount keeps the
  // tally.
  if (!repeatable) purchased = true;
  ++purchasedCount;
  return "";
}

}  // namespace orvan

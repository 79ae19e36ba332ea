/*
 * Runs one perk action against a preferences file and prints the outcome. Clearing works on the
 * stored progress alone, whereas listing and buying first load the shop level on a headless
 * backend, because the perk and resource managers supply the data. Any action other than clear or
 * buy prints the list.
 */
#include "app/perks_command.h"

#include <fmt/format.h>

#include "app/sim.h"
#include "backends/headless/headless.h"
#include "core/resource_manager.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "progression/perk_manager.h"

namespace orvan::app {

namespace {

constexpr const char* kShop = "Orvan_PerkShop";

std::string CostText(const Perk& p) {
  std::string s;
  const std::vector<Rsc>& kinds = ResourceManager::GetResourceList();
  // Costs pair with resources by index. Zero amounts are dropped, so {0, 50} shows only the second
  // resource, and an amount beyond the resource list gets "?" as its name.
  for (size_t i = 0; i < p.cost.size(); ++i) {
    if (p.cost[i] == 0) continue;
    s += fmt::format("{}{} {}", s.empty() ? "" : " + ", p.cost[i], i < kinds.size() ? kinds[i].name : "?");
  }
  return s.empty() ? "free" : s;
}

std::string Status(const Perk& p) {
  if (p.purchased) return "bought";
  std::string why = p.IsAvailable();
  if (!why.empty()) return why;
  return p.repeatable && p.purchasedCount > 0 ? fmt::format("bought x{}, available", p.purchasedCount) : "available";
}

}  // namespace

int RunPerksCommand(const PerksOptions& opt, std::FILE* out, std::FILE* err) {
  // The path has to be set before anything touches the stored progress.
  Preferences::SetPath(opt.prefsFile);
  if (opt.action == "clear") {
    PerkManager::ClearProgress();
    Preferences::Close();
    std::fprintf(out, "stored perks cleared (%s)\n", Preferences::Path().c_str());
    return 0;
  }
  // Log output is silenced only while the level loads, then the caller's setting is put back.
  bool quiet = Log::Quiet();
  Log::SetQuiet(true);
  HeadlessBackend backend(1.0f / 60.0f);
  bool loaded = LoadLevel(kShop, err) && PerkManager::IsOn();
  Log::SetQuiet(quiet);
  if (!loaded) {
    std::fprintf(err, "%s: the perk shop could not be set up\n", kShop);
    return 1;
  }
  int rc = 0;
  if (opt.action == "buy") {
    Perk* p = PerkManager::GetPerk(opt.perkID);
    std::string why = PerkManager::IsPerkAvailable(opt.perkID);
    // A perk already bought is refused here even if the availability check gave no reason against
    // it.
    if (why.empty() && p && p->purchased) why = "Purchased";
    // The purchase is tried only when nothing has refused it so far, and may itself return a
    // reason.
    if (why.empty()) why = PerkManager::PurchasePerk(opt.perkID, true);
    if (why.empty()) {
      std::fprintf(out, "bought %d %s\n", p->ID, p->name.c_str());
    } else {
      std::fprintf(out, "cannot buy perk %d%s: %s\n", opt.perkID, p ? (" " + p->name).c_str() : "", why.c_str());
      rc = 1;
    }
  } else {
    std::fprintf(out, "perk points: %d   purse: ", PerkManager::GetPerkPoint());
    const std::vector<Rsc>& kinds = ResourceManager::GetResourceList();
    for (size_t i = 0; i < kinds.size(); ++i) std::fprintf(out, "%s%d %s", i ? ", " : "", kinds[i].value, kinds[i].name.c_str());
    std::fprintf(out, "\n");
    for (const Perk& p : PerkManager::GetPerkList())
      std::fprintf(out, "%3d  %-22s %-24s %s\n", p.ID, p.name.c_str(), CostText(p).c_str(), Status(p).c_str());
  }
  Preferences::Close();
  return rc;
}

}  // namespace orvan::app

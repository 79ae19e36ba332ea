/*
 * Holds a level's resource amounts, matched to every value list by position. Init clones the
 * catalogue and fills in starting or carried amounts. Spending and gaining both go through Apply,
 * which scales gains, keeps totals from 0 to INT32_MAX and then raises the resource event. An
 * optional routine adds income each second. A win saves the amounts for a later level, and a
 * restart puts back those this level began with.
 */
#include <algorithm>
#include <climits>
#include "core/resource_manager.h"

#include <cmath>

#include "core/databases.h"
#include "core/game_control.h"
#include "core/level_setup.h"
#include "core/orvan.h"
#include "progression/perk_manager.h"

namespace orvan {

ORV_REGISTER_COMPONENT(ResourceManager);

namespace {
[[maybe_unused]] const bool g_setup = LevelSetup::Register(SetupStep::ResourceManager, [] {
  if (auto* rm = FindObjectOfType<ResourceManager>()) rm->Init();
});
std::vector<Rsc> g_noResources;
}  // namespace

// Amounts carried from level to level belong to one run.
ORV_ON_ENGINE_RESET("resources carried between levels", [] {
  ResourceManager::lastLevelValueList.clear();
  ResourceManager::initialValueList.clear();
});

void ResourceManager::DescribeFields(FieldVisitor& v) {
  ORV_FIELD(carryFromLastScene);
  ORV_FIELD(enableRscGen);
  ORV_FIELD(rscGenRateList);
  ORV_FIELD(startingValueList);
}

void ResourceManager::Init() {
  instance = this;
  rscList = ResourceDB::LoadClone();
  // A source list of another length is accepted: with three resources and {50, 20}, the third
  // keeps its catalogue value, and surplus entries are ignored.
  const std::vector<int>& src = carryFromLastScene ? lastLevelValueList : startingValueList;
  for (size_t i = 0; i < rscList.size() && i < src.size(); ++i) rscList[i].value = src[i];
  initialValueList.clear();
  // Taken after the amounts are filled in, so OnRestartLevel can bring back exactly this opening
  // state.
  for (const Rsc& r : rscList) initialValueList.push_back(r.value);
  if (enableRscGen) StartRoutine(GenerationRoutine());
}

int ResourceManager::GetResourceCount() { return instance ? static_cast<int>(instance->rscList.size()) : 0; }

std::vector<Rsc>& ResourceManager::GetResourceList() {
  if (!instance) {
    // Callers get a mutable reference and may have added to it, so it is emptied again on each
    // request.
    g_noResources.clear();
    return g_noResources;
  }
  return instance->rscList;
}

RscValues ResourceManager::GetResourceValues() {
  RscValues out;
  for (const Rsc& r : GetResourceList()) out.push_back(r.value);
  return out;
}

// Returns -1 when everything is affordable, otherwise the index of the first resource that falls
// short, or -99 for a length mismatch. Holding {50, 3} against a cost of {40, 5} gives 1. Index 0
// also means a shortage, so the result can't be read as a bool.
int ResourceManager::HasSufficientResource(const RscValues& rscL) {
  auto& list = GetResourceList();
  if (rscL.size() != list.size()) {
    Log::Message("error, resource number doesnt match!    " + std::to_string(list.size()) + "     " +
                 std::to_string(rscL.size()));
    return -99;
  }
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].value < rscL[i]) return static_cast<int>(i);
  return -1;
}

// A list of the wrong length changes nothing and raises no event. Spending is never scaled.
void ResourceManager::Apply(const RscValues& rscL, const std::vector<float>* mulL, bool useMul, int sign) {
  if (rscL.size() != rscList.size()) return;
  ScratchList<int> scratch;
  RscValues& amount = *scratch;
  amount.assign(rscL.begin(), rscL.end());
  if (sign > 0 && useMul) {
    // Without a perk manager there is no multiplier at all, also none of the caller's.
    const std::vector<float>& gain = PerkManager::GetRscGain();
    for (size_t i = 0; i < gain.size() && i < amount.size(); ++i) {
      // The two multipliers are added, not compounded: 0.25 and 0.25 turn 5 into 7.5, which the
      // cast below cuts to 7.
      const float m = mulL && i < mulL->size() ? gain[i] + (*mulL)[i] : gain[i];
      const float scaled = static_cast<float>(amount[i]) * (1.0f + m);
      // A multiplier that is not a number (also an infinite one on nothing, or two infinite
      // ones that cancel) scales nothing; a huge or infinite one saturates.
      if (std::isnan(scaled)) continue;
      // The bounds lie inside the int range because INT32_MAX has no exact float; it would round
      // up to 2^31, which an int cannot hold.
      amount[i] = static_cast<int>(std::clamp(scaled, -2.0e9f, 2.0e9f));
    }
  }
  // Negating INT32_MIN would overflow, so it becomes INT32_MAX.
  if (sign < 0)
    for (int& a : amount) a = a == INT32_MIN ? INT32_MAX : -a;
  // The sum is widened so that two large amounts cannot overflow before the clamp. Overspending is
  // not refused: 3 held minus 5 leaves 0, while the event still reports -5. Callers check
  // HasSufficientResource first if that matters.
  for (size_t i = 0; i < rscList.size(); ++i)
    rscList[i].value = static_cast<int>(std::clamp<long long>(static_cast<long long>(rscList[i].value) + amount[i], 0, INT32_MAX));
  Orvan::OnResource(amount);
}

void ResourceManager::SpendResource(const RscValues& rscL) {
  if (instance) instance->Apply(rscL, nullptr, false, -1);
}

void ResourceManager::GainResource(const RscValues& rscL, const std::vector<float>* mulL, bool useMul) {
  if (instance) instance->Apply(rscL, mulL, useMul, +1);
}

// Overwrites the amounts without multipliers and without raising the resource event; negative
// entries become 0.
void ResourceManager::SetResourceValue(const RscValues& rscL) {
  auto& list = GetResourceList();
  if (rscL.size() != list.size()) {
    Log::Message("error, resource number doesnt match!");
    return;
  }
  for (size_t i = 0; i < list.size(); ++i) list[i].value = std::max(0, rscL[i]);
}

void ResourceManager::OnGameOver(bool won) {
  // A level without resources has nothing to carry: what an earlier level carried stays.
  if (!won || !instance) return;
  lastLevelValueList.clear();
  for (const Rsc& r : instance->rscList) lastLevelValueList.push_back(r.value);
}

// Matters to levels that carry amounts over, since Init then reads lastLevelValueList; other
// levels start from their own list anyway.
void ResourceManager::OnRestartLevel() { lastLevelValueList = initialValueList; }

Routine ResourceManager::GenerationRoutine() {
  // Lives across turns of the loop, so a rate below one per second can build up over several
  // seconds.
  std::vector<float> temp(rscList.size(), 0.0f);
  RscValues valueList(rscList.size(), 0);
  while (true) {
    co_await Seconds(1);
    // Fetched again after each wait, so perk changes count from the next second and no reference
    // is kept across the suspension.
    const std::vector<float>& perkRegen = PerkManager::GetRscRegen();
    std::fill(valueList.begin(), valueList.end(), 0);
    bool increased = false;
    for (size_t i = 0; i < temp.size(); ++i) {
      temp[i] += (i < rscGenRateList.size() ? rscGenRateList[i] : 0.0f) + (i < perkRegen.size() ? perkRegen[i] : 0.0f);
      valueList[i] = TakeWholePart(temp[i]);
      increased = increased || valueList[i] > 0;
    }
    // Seconds that yield nothing whole raise no event. Generated income passes through the gain
    // multipliers like any other gain.
    if (increased) GainResource(valueList, nullptr, true);
  }
}

}  // namespace orvan

// The player's resources in the running level: several kinds at once, gained with perk
// multipliers, spent, generated over time, and carried from a won level to the next.
#pragma once

#include <vector>

#include "core/common.h"
#include "core/orvan_item.h"

namespace orvan {

class ResourceManager : public Component {
  ORV_COMPONENT(ResourceManager, Component)

  bool carryFromLastScene = false;
  static inline std::vector<int> lastLevelValueList;
  static inline std::vector<int> initialValueList;
  bool enableRscGen = false;
  std::vector<float> rscGenRateList;
  std::vector<int> startingValueList;
  std::vector<Rsc> rscList;
  static inline Ref<ResourceManager> instance;

  void DescribeFields(FieldVisitor& v) override;
  void Init();

  static int GetResourceCount();
  static std::vector<Rsc>& GetResourceList();
  static int HasSufficientResource(const RscValues& rscL);
  static void SpendResource(const RscValues& rscL);
  static void GainResource(const RscValues& rscL, const std::vector<float>* mulL = nullptr, bool useMul = true);
  static void GainResource(const RscValues& rscL, const std::vector<float>& mulL, bool useMul) {
    GainResource(rscL, &mulL, useMul);
  }
  static void SetResourceValue(const RscValues& rscL);
  static void OnGameOver(bool won);
  static void OnRestartLevel();
  // The current amounts as a plain list (for messages, bots and the trace).
  static RscValues GetResourceValues();

 private:
  void Apply(const RscValues& rscL, const std::vector<float>* mulL, bool useMul, int sign);
  Routine GenerationRoutine();
};

}  // namespace orvan

/*
 * Keeps one list of functions per step value and runs the lists in enum order, so the order
 * between steps is fixed while functions that share a step run in the order they registered.
 */
#include "core/level_setup.h"

#include <vector>

#include "core/orvan.h"
#include "support/object_pool.h"

namespace orvan {

namespace {
// A function-local static is built on first use, so registrations made while other source files
// initialise their statics find the table ready whichever comes first. It is not freed.
std::vector<LevelSetup::Fn>* Steps() {
  static auto* s = new std::vector<LevelSetup::Fn>[static_cast<int>(SetupStep::Count)];
  return s;
}
std::vector<LevelSetup::Fn>* FirstSteps() {
  static auto* s = new std::vector<LevelSetup::Fn>[static_cast<int>(FirstFrameStep::Count)];
  return s;
}

[[maybe_unused]] const bool g_builtin = [] {
  LevelSetup::Register(SetupStep::ObjectPool, [] { ObjectPoolManager::Init(); });
  LevelSetup::Register(SetupStep::Databases, [] { Orvan::InitDB(); });
  return true;
}();
}  // namespace

bool LevelSetup::Register(SetupStep step, Fn fn) {
  Steps()[static_cast<int>(step)].push_back(fn);
  return true;
}
bool LevelSetup::Register(FirstFrameStep step, Fn fn) {
  FirstSteps()[static_cast<int>(step)].push_back(fn);
  return true;
}
void LevelSetup::RunCreationSteps() {
  for (int i = 0; i < static_cast<int>(SetupStep::Count); ++i)
    for (Fn fn : Steps()[i]) fn();
}
void LevelSetup::RunFirstFrameSteps() {
  for (int i = 0; i < static_cast<int>(FirstFrameStep::Count); ++i)
    for (Fn fn : FirstSteps()[i]) fn();
}

}  // namespace orvan

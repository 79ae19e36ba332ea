// Test entry point: quiet logs unless ORVAN_TEST_LOG is set, and a fixed seed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/resources.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!std::getenv("ORVAN_TEST_LOG")) plat::Log::SetQuiet(true);
  plat::Random::Seed(1);
  // Stored perks never reach the player's own file: a test that wants a file names its own.
  plat::Preferences::UseMemory();
  // Unit tests bring their own data; the shipped levels and catalogues are tried end to end.
  plat::Resources::SetAssetRoot(std::string(ORVAN_TEST_DATA) + "/no_assets");
  return RUN_ALL_TESTS();
}

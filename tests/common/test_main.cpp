// Test entry point: quiet logs unless ORVAN_TEST_LOG is set, and a fixed seed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/log.h"
#include "platform/random.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!std::getenv("ORVAN_TEST_LOG")) plat::Log::SetQuiet(true);
  plat::Random::Seed(1);
  return RUN_ALL_TESTS();
}

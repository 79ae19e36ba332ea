// libFuzzer's entry point for the target this executable was built for (ORVAN_FUZZ_TARGET).
#include <cstdio>
#include <cstdlib>

#include "fuzz/targets.h"

namespace {
orvan::fuzz::Target g_target = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const orvan::fuzz::TargetInfo* t = orvan::fuzz::FindTarget(ORVAN_FUZZ_TARGET);
  if (!t) {
    std::fprintf(stderr, "no fuzz target named %s\n", ORVAN_FUZZ_TARGET);
    std::abort();
  }
  g_target = t->run;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return g_target(data, size); }

// The program's version and the commit it was built from (filled in at build time).
#pragma once

namespace orvan::app {

extern const char* const kVersion;  // the project's version, "0.1.0"
extern const char* const kCommit;   // short commit id, "-modified" when built from changed files; "unknown"

}  // namespace orvan::app

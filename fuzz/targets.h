// Fuzz targets: functions over any bytes that must never crash, hang, use unbounded memory or
// play a game after an error. libFuzzer runs them in the fuzz build (fuzz_main.cpp, one
// executable each, scripts/fuzz.sh); the tests run them on every kept input in every build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace orvan::fuzz {

using Target = int (*)(const uint8_t* data, size_t size);

struct TargetInfo {
  const char* name;  // also the folder of its inputs under fuzz/corpus and fuzz/regressions
  Target run;
  const char* input;  // what its bytes are
  // The folder of its inputs when it shares another target's (a loader-only target reads the
  // inputs of the target that also plays them).
  const char* inputs = nullptr;
  const char* folder() const { return inputs ? inputs : name; }
};

const std::vector<TargetInfo>& Targets();
const TargetInfo* FindTarget(std::string_view name);

// A scene file, played a few hundred frames with the best bot when it loads.
int Scene(const uint8_t* data, size_t size);
// "LEVEL RESOURCE_PATH" on the first line, then a template or catalogue file used at that
// path (more may follow, each after a line "@@ RESOURCE_PATH"); the level is checked, then
// played a few hundred frames with the best bot, and both must agree.
int Template(const uint8_t* data, size_t size);
// The same inputs, loaded only: a level (or a template under a level) is either refused with
// each problem naming its file, or loaded with every object started and one frame run. Many
// thousands a second, where the targets above play hundreds of frames for each input.
int SceneLoad(const uint8_t* data, size_t size);
int TemplateLoad(const uint8_t* data, size_t size);
// The preferences file's bytes; the store reads, writes and reopens it.
int PrefsBytes(const uint8_t* data, size_t size);
// SQL that builds the preferences file; the store reads, writes and reopens it.
int PrefsSql(const uint8_t* data, size_t size);
// The orvan command line: arguments separated by newlines.
int Command(const uint8_t* data, size_t size);
// An input script, replayed over a level.
int InputScript(const uint8_t* data, size_t size);

// Stops the run with a message when a target finds the game doing what it must not (a crash
// would only be the lesser half: an exit 0 after an error is a fault too).
[[noreturn]] void Fail(std::string_view what);

}  // namespace orvan::fuzz

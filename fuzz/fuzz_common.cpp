/*
 * Gives the fuzz targets their common ground: a table to find them by name, a clean world before a
 * run, and checks that turn a wrong result into an abort. ResetWorld keeps stored preferences in a
 * temporary folder made once per process, and Capture collects stream output as text that
 * ExpectProblemLines can examine.
 */
#include "fuzz/fuzz_common.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "core/orvan.h"
#include "core/resource_manager.h"
#include "fuzz/targets.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/resources.h"

namespace orvan::fuzz {

const std::vector<TargetInfo>& Targets() {
  static const std::vector<TargetInfo> targets = {
      {"scene", Scene, "a level file"},
      {"template", Template, "\"LEVEL RESOURCE_PATH\" line, then a template or catalogue file"},
      {"scene_load", SceneLoad, "a level file", "scene"},
      {"template_load", TemplateLoad, "as template", "template"},
      {"prefs_bytes", PrefsBytes, "a preferences file"},
      {"prefs_sql", PrefsSql, "SQL that builds a preferences file"},
      {"command", Command, "orvan's arguments, one per line"},
      {"input_script", InputScript, "an input script"},
  };
  return targets;
}

// Compares whole names and returns null for an unknown one. The pointer stays valid, as the table
// is static.
const TargetInfo* FindTarget(std::string_view name) {
  for (const TargetInfo& t : Targets())
    if (name == t.name) return &t;
  return nullptr;
}

void Fail(std::string_view what) {
  std::fprintf(stderr, "\n==== fuzz target found a fault: %s\n", plat::PrintableText(what).c_str());
  std::fflush(stderr);
  // Aborting makes the process end as a crash, which a fuzzer records along with the input. Exit
  // handlers do not run, so the private folder stays behind.
  std::abort();
}

const std::string& PrivateDir() {
  static const std::string dir = [] {
    std::string base = std::filesystem::temp_directory_path().string() + "/orvan-fuzz-XXXXXX";
    if (!mkdtemp(base.data())) Fail("cannot make a private folder");
    // The exit handler cannot capture, so it needs a static copy of the path. Built before the
    // handler is registered, the copy is destroyed only after the handler has run.
    static std::string keep;
    keep = base;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(keep, ec);
    });
    return base;
  }();
  return dir;
}

void ResetWorld() {
  plat::Log::SetQuiet(true);
  plat::Engine::Reset();
  plat::Resources::Clear();
  plat::Resources::SetAssetRoot(ORVAN_ASSET_DIR);
  // Whatever a level keeps in the store goes to a file of this run, never to the player's own.
  plat::Preferences::SetPath(PrivateDir() + "/prefs.sqlite");
  Orvan::ClearAllHandlers();
  Orvan::ResetDB();
  Orvan::SetTrace(nullptr);
  // These lists are static and outlive the level's objects, so amounts from one input would
  // otherwise reach the next.
  ResourceManager::lastLevelValueList.clear();
  ResourceManager::initialValueList.clear();
  plat::Time::SetTimeScale(1);
  // A fixed seed makes the same input draw the same random numbers each time.
  plat::Random::Seed(1);
}

Capture::Capture() { f_ = open_memstream(&buf_, &len_); }
Capture::~Capture() {
  if (f_) std::fclose(f_);
  // The buffer from open_memstream belongs to the caller and must be freed even after the stream
  // is closed.
  std::free(buf_);
}
const std::string& Capture::Text() {
  // Closing the stream brings the buffer and length up to date. It also ends the capture, and
  // later calls return the same text.
  if (f_) {
    std::fclose(f_);
    f_ = nullptr;
    text_.assign(buf_ ? buf_ : "", len_);
  }
  return text_;
}

void ExpectProblemLines(std::string_view err, std::string_view what) {
  if (err.empty()) Fail(std::string(what) + ": refused without saying why");
  size_t start = 0;
  while (start < err.size()) {
    size_t end = err.find('\n', start);
    if (end == std::string_view::npos) end = err.size();
    std::string_view line = err.substr(start, end - start);
    size_t colon = line.find(": ");
    // A line needs some text before its first colon and space: "a.txt: bad" passes, while ": bad"
    // and "bad" fail. Blank lines are skipped.
    if (!line.empty() && (colon == std::string_view::npos || colon == 0))
      Fail(std::string(what) + ": a problem that names no file: " + std::string(line));
    start = end + 1;
  }
}

}  // namespace orvan::fuzz

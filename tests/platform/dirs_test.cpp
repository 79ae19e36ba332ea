// Where the game's files go (the XDG base directories), the log file beside a session, and the
// crash note a fatal signal leaves.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/crash_note.h"
#include "platform/dirs.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace {

namespace fs = std::filesystem;
using namespace plat;

// Sets or clears an environment variable for one test, putting it back afterwards.
class EnvVar {
 public:
  // A null value clears the variable. The name is kept as a pointer, so it has to outlive this
  // object; string literals do.
  EnvVar(const char* name, const char* value) : name_(name) {
    // The old value is copied before the change, since the text getenv points to may not survive
    // setenv.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvVar() {
    // An empty optional means that the variable was not set at all, which differs from being set
    // to empty text.
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A file that cannot be opened reads as empty text, so a missing file shows up as a failed
// comparison.
std::string Read(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// mkdtemp writes the final name into its argument, hence the local array instead of a literal. On
// failure the path is empty, which callers check first.
fs::path MakeTempDir() {
  char tmpl[] = "/tmp/orvan-dirs-XXXXXX";
  return mkdtemp(tmpl) ? fs::path(tmpl) : fs::path();
}

TEST(Dirs, EachKindOfFileGoesToItsXdgHomeOrTheUsualPlaceUnderHome) {
  struct Row {
    const char* var;
    std::string (*home)();
    const char* underHome;
  } rows[] = {{"XDG_DATA_HOME", Dirs::DataHome, "/h/.local/share/orvan"},
              {"XDG_CONFIG_HOME", Dirs::ConfigHome, "/h/.config/orvan"},
              {"XDG_STATE_HOME", Dirs::StateHome, "/h/.local/state/orvan"},
              {"XDG_CACHE_HOME", Dirs::CacheHome, "/h/.cache/orvan"}};
  EnvVar home("HOME", "/h");
  for (const Row& r : rows) {
    {
      EnvVar xdg(r.var, "/x/y");
      EXPECT_EQ(r.home(), "/x/y/orvan") << r.var;
    }
    // A relative or empty value counts as if the variable were not set.
    for (const char* ignored : {"relative/dir", ""}) {
      EnvVar xdg(r.var, ignored);
      EXPECT_EQ(r.home(), r.underHome) << r.var << "=" << ignored;
    }
    EnvVar xdg(r.var, nullptr);
    EXPECT_EQ(r.home(), r.underHome) << r.var;
    // Destroyed before xdg at the end of each round, which puts HOME back to "/h" for the next
    // row.
    EnvVar noHome("HOME", nullptr);
    EXPECT_EQ(r.home(), "") << r.var << " without HOME";
  }
  EnvVar data("XDG_DATA_HOME", "/d");
  Preferences::SetPath("");
  EXPECT_EQ(Preferences::Path(), "/d/orvan/prefs.sqlite") << "perks and settings live in the data home";
}

TEST(Dirs, ABuildFolderHasNoInstalledAssets) {
  EXPECT_FALSE(Dirs::ProgramDir().empty());
  EXPECT_EQ(Dirs::InstalledAssetDir(), "");
}

TEST(LogFile, EveryLineGoesToTheFileQuietOrNotAndTheLastSessionIsKept) {
  fs::path dir = MakeTempDir();
  ASSERT_FALSE(dir.empty());
  // The "state" folder does not exist yet; opening the log has to create it.
  fs::path file = dir / "state" / "orvan.log";
  std::string why;
  {
    LogCapture quiet;  // nothing on stderr
    ASSERT_TRUE(Log::OpenFile(file.string(), why)) << why;
    EXPECT_EQ(Log::FilePath(), file.string());
    Log::Message("first session");
    Log::CloseFile();
    // Opening the same path again moves the first session's file to ".1" and starts an empty one.
    ASSERT_TRUE(Log::OpenFile(file.string(), why)) << why;
    Log::Warning("second session");
    Log::CloseFile();
    // The log is closed by now, so this line must appear in neither file.
    Log::Message("after closing");
  }
  EXPECT_EQ(Read(file), "warning: second session\n");
  EXPECT_EQ(Read(file.string() + ".1"), "first session\n");
  EXPECT_EQ(Log::FilePath(), "");
  // Here orvan.log would have to be a folder, but it is a file, so opening fails and the reason
  // names it.
  EXPECT_FALSE(Log::OpenFile((dir / "state" / "orvan.log" / "x").string(), why)) << "a file where a folder must be";
  EXPECT_NE(why.find("orvan.log"), std::string::npos) << why;
  fs::remove_all(dir);
}

TEST(CrashNoteDeathTest, AFatalSignalLeavesANoteAndStillEndsTheProgram) {
  fs::path dir = MakeTempDir();
  ASSERT_FALSE(dir.empty());
  fs::path notes = dir / "state";
  // The block runs in a child process, so the signal ends only that one and this process can look
  // at the folder afterwards.
  EXPECT_EXIT(
      {
        CrashNote::Install(notes.string(), "orvan 1.2.3 (commit abc)\nplaying: Orvan_Demo_Maze (seed 7)");
        raise(SIGABRT);
      },
      ::testing::KilledBySignal(SIGABRT), "crash note was written to .*crash-[0-9]+\\.txt");
  int found = 0;
  for (auto& e : fs::directory_iterator(notes)) {
    std::string name = e.path().filename().string();
    // rfind from position 0 tests whether the name starts with "crash-".
    ASSERT_EQ(name.rfind("crash-", 0), 0u) << name;
    std::string text = Read(e.path());
    EXPECT_NE(text.find("SIGABRT"), std::string::npos) << text;
    // The text handed to Install has no line break at its end, so the note must add one.
    EXPECT_NE(text.find("playing: Orvan_Demo_Maze (seed 7)\n"), std::string::npos) << text;
    ++found;
  }
  // One signal leaves exactly one note.
  EXPECT_EQ(found, 1);
  fs::remove_all(dir);
}

}  // namespace

// The orvan command as an installed desktop program: its version, help that lists every option,
// and settings that one run writes and the next reads, each run a process of its own with a
// home folder of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/prefs.h"
#include "tests/common/orvan_command.h"

namespace {

namespace fs = std::filesystem;
using orvtest::CommandResult;
using orvtest::Orvan;
using orvtest::TempDir;

// The program run with XDG_DATA_HOME and XDG_STATE_HOME under `home`.
CommandResult OrvanAt(const fs::path& home, const std::string& args) {
  // The assignments stand before the command, and the single quotes keep a folder name with spaces
  // in one piece.
  return Orvan(args, "XDG_DATA_HOME='" + (home / "data").string() + "' XDG_STATE_HOME='" + (home / "state").string() + "'");
}

// "name   value" lines of `orvan settings`.
std::string Value(const std::string& out, const std::string& name) {
  std::smatch m;
  // Dots and hyphens in the name are escaped first, so key.fire becomes key\.fire and cannot match
  // another character in that place. The name must start a line and be followed by at least one
  // space. The second group takes the rest of the line, so values containing spaces come back
  // whole, and an absent name gives a marker instead of an exception.
  std::regex re("(^|\n)" + std::regex_replace(name, std::regex(R"([.\-])"), R"(\$&)") + R"( +([^\n]*))");
  return std::regex_search(out, m, re) ? m[2].str() : "<missing>";
}

TEST(OrvanDesktop, VersionGivesTheProjectVersionAndTheCommit) {
  CommandResult r = Orvan("--version");
  EXPECT_EQ(r.rc, 0);
  // The whole output must match, including the final newline. A hash needs at least seven hex
  // digits and may end in -modified, while a build that does not know its commit has to say
  // unknown.
  EXPECT_TRUE(std::regex_match(r.out, std::regex(R"(orvan \d+\.\d+\.\d+ \(commit ([0-9a-f]{7,}(-modified)?|unknown)\)\n)")))
      << r.out;
}

TEST(OrvanDesktop, EveryCommandsHelpListsEveryOption) {
  // The row with an empty command asks for the program's own help, which has to name the
  // subcommands too.
  struct Row {
    const char* command;
    std::vector<const char*> options;
  } rows[] = {
      {"", {"--help", "--version", "sim", "lab", "levels", "check", "play", "settings"}},
      {"sim", {"level", "--seed", "--bot", "--max-time", "--events", "--result-json", "--log"}},
      {"lab", {"levels", "--seeds", "--bots", "--jobs", "--out", "--max-time"}},
      {"levels", {"--help"}},
      {"check", {"paths"}},
      {"play",
       {"level", "--seed", "--bot", "--script", "--frames", "--screenshot", "--compare", "--tolerance", "--hidden",
        "--gles", "--stats", "--log"}},
      {"settings", {"--set", "--reset"}},
  };
  for (const Row& row : rows) {
    CommandResult r = Orvan(std::string(row.command) + " --help");
    EXPECT_EQ(r.rc, 0) << row.command;
    for (const char* o : row.options) EXPECT_NE(r.out.find(o), std::string::npos) << row.command << " --help lacks " << o;
  }
}

class OrvanSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named after the running test and emptied first, so neither another test nor an
    // earlier run can supply stored settings.
    home_ = TempDir() / ("home_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(home_);
    fs::create_directories(home_);
  }
  fs::path home_;
};

TEST_F(OrvanSettings, OneRunWritesWhatTheNextReadsAndResetForgetsIt) {
  CommandResult first = OrvanAt(home_, "settings --set key.fire=F --set 'palette=protanopia' --set music-volume=40");
  ASSERT_EQ(first.rc, 0) << first.err;
  EXPECT_TRUE(fs::exists(home_ / "data" / "orvan" / "prefs.sqlite"));

  CommandResult next = OrvanAt(home_, "settings");
  ASSERT_EQ(next.rc, 0) << next.err;
  EXPECT_EQ(next.err, "");
  EXPECT_EQ(Value(next.out, "key.fire"), "F");
  EXPECT_EQ(Value(next.out, "palette"), "protanopia");
  EXPECT_EQ(Value(next.out, "music-volume"), "40");
  // A setting that was never set still shows its default beside the stored ones.
  EXPECT_EQ(Value(next.out, "key.reload"), "R");
  EXPECT_EQ(Value(next.out, "settings and perks"), (home_ / "data" / "orvan" / "prefs.sqlite").string());
  EXPECT_EQ(Value(next.out, "log and crash notes"), (home_ / "state" / "orvan").string());

  // A refused change writes nothing, the earlier ones included.
  CommandResult refused = OrvanAt(home_, "settings --set sound-volume=10 --set key.reload=F");
  // F belongs to fire since the first run, so giving it to reload is refused. The volume change
  // before it is valid by itself, yet the next run still shows the default 75 and not 10, which
  // proves that the whole command is checked before anything is stored.
  EXPECT_EQ(refused.rc, 2);
  EXPECT_NE(refused.err.find("already the key for fire"), std::string::npos) << refused.err;
  EXPECT_EQ(Value(OrvanAt(home_, "settings").out, "sound-volume"), "75");

  CommandResult reset = OrvanAt(home_, "settings --reset");
  ASSERT_EQ(reset.rc, 0);
  EXPECT_EQ(Value(reset.out, "key.fire"), "Space");
  // A fresh process reads the palette, so the reset must have reached the store and not just the
  // printed output.
  EXPECT_EQ(Value(OrvanAt(home_, "settings").out, "palette"), "standard");
}

TEST_F(OrvanSettings, ABrokenStoredValueIsWarnedAboutAndTheOthersKept) {
  // The store as a hand edit or an older game could leave it.
  plat::Preferences::SetPath((home_ / "data" / "orvan" / "prefs.sqlite").string());
  // Writing through Preferences bypasses the checks of the settings command. The values 400 and 17
  // are unacceptable to the reader, while 20 and T are valid and have to survive next to them.
  plat::Preferences::SetInt("Settings_MusicVolume", 400);
  plat::Preferences::SetInt("Settings_Palette", 17);
  plat::Preferences::SetInt("Settings_SoundVolume", 20);
  plat::Preferences::SetInt("Settings_Key_Reload", 'T');
  plat::Preferences::SetPath("");

  CommandResult r = OrvanAt(home_, "settings");
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(Value(r.out, "music-volume"), "75");
  EXPECT_EQ(Value(r.out, "palette"), "standard");
  EXPECT_EQ(Value(r.out, "sound-volume"), "20");
  EXPECT_EQ(Value(r.out, "key.reload"), "T");
  EXPECT_NE(r.err.find("warning: settings: the stored music-volume (Settings_MusicVolume) is 400"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Settings_Palette"), std::string::npos) << r.err;
  // Exactly one line for each of the two bad values, so the valid settings cause no warning.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
}

TEST_F(OrvanSettings, BadSettingsArgumentsExitWithTwo) {
  // In turn: no equals sign, an unknown name, a value below the range and an unknown option.
  for (const char* args : {"settings --set volume", "settings --set nothing=1", "settings --set music-volume=-1",
                           "settings --bogus"}) {
    CommandResult r = OrvanAt(home_, args);
    EXPECT_EQ(r.rc, 2) << args;
    EXPECT_NE(r.err, "") << args;
  }
  // All four runs share this home, so one check after the loop covers every refusal.
  EXPECT_FALSE(fs::exists(home_ / "data" / "orvan" / "prefs.sqlite")) << "a refused change makes no store";
}

}  // namespace

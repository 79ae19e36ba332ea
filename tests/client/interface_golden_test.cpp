// Golden images of the interface's screens at a desktop window (1280x720) and a phone in
// portrait (360x640): the demo menu, the HUD in play, the pause screen, the perk menu, the
// game-over screen and the tower view, each reached by clicks and keys at screen positions
// (tests/client/scripts).
// Compared as the level golden images are; a mismatch leaves the picture in build/<preset>/golden/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

namespace {

struct Shot {
  const char* name;
  const char* level;
  const char* bot;
  int frames;
  const char* script;  // under tests/client/scripts, "" for none; "%s" takes the size
};

void PrintTo(const Shot& s, std::ostream* os) { *os << s.name; }

class InterfaceGolden : public testing::TestWithParam<std::tuple<Shot, const char*>> {};

TEST_P(InterfaceGolden, MatchesStoredPicture) {
  const auto& [shot, size] = GetParam();
  const std::string base = std::string(shot.name) + "_" + size;
  std::filesystem::create_directories(ORVAN_GOLDEN_OUT);
  const std::string actual = std::string(ORVAN_GOLDEN_OUT) + "/" + base + ".png";
  const std::string expected = std::string(ORVAN_GOLDEN_DIR) + "/" + base + ".png";
  std::string script;
  if (*shot.script) {
    char file[128];
    std::snprintf(file, sizeof file, shot.script, size);
    script = std::string(" --script ") + ORVAN_GOLDEN_DIR + "/../scripts/" + file;
  }
  std::string cmd = "ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null " +
                    std::string(ORVAN_BINARY) + " play " + shot.level + " --bot " + shot.bot + " --seed 1 --frames " +
                    std::to_string(shot.frames) + " --size " + size + script + " --hidden --screenshot " + actual +
                    " --compare " + expected + " --tolerance 8 > " + actual + ".log 2>&1";
  int rc = std::system(cmd.c_str());
  EXPECT_EQ(rc, 0) << "see " << actual << ".log, " << actual << " and its .diff.png";
}

const Shot kShots[] = {
    {"demo_menu", "menu/Orvan_DemoMenu", "player", 10, ""},
    {"hud", "Orvan_Demo_Maze", "auto", 1260, ""},
    {"pause", "Orvan_Demo_Maze", "auto", 660, "pause.json"},
    {"perk_menu", "Orvan_Demo_Maze", "auto", 120, "perks_%s.json"},
    {"game_over", "Orvan_Demo_Maze", "none", 3000, "gameover_%s.json"},
    // A cannon built by hand, then tapped: its view beside it.
    {"tower_view", "Orvan_Demo_Maze", "player", 540, "towerview_%s.json"},
};

INSTANTIATE_TEST_SUITE_P(Screens, InterfaceGolden, testing::Combine(testing::ValuesIn(kShots), testing::Values("1280x720", "360x640")),
                         [](const auto& info) {
                           std::string s = std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
                           for (char& c : s)
                             if (c == 'x') c = '_';
                           return s;
                         });

}  // namespace

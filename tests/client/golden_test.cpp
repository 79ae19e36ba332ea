// Golden images: each demo level with its interface, played by the best bot with seed 1 for 1260 frames of 1/60 s
// (about 21 s: towers built, the first creeps on the platforms), rendered by the windowed
// client with no GPU and no display (SDL's offscreen driver, Mesa's llvmpipe) and compared
// with the picture stored in tests/client/golden/. llvmpipe draws the same pixels on every run
// and thread count, so the tolerance is small: a colour channel may differ by 8 in at most
// 0.1% of the pixels. A mismatch leaves the actual image and a difference image (differences
// in red) in build/<preset>/golden/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

class GoldenImage : public testing::TestWithParam<const char*> {};

TEST_P(GoldenImage, MatchesStoredPicture) {
  const std::string level = GetParam();
  std::filesystem::create_directories(ORVAN_GOLDEN_OUT);
  const std::string actual = std::string(ORVAN_GOLDEN_OUT) + "/" + level + ".png";
  const std::string expected = std::string(ORVAN_GOLDEN_DIR) + "/" + level + ".png";
  // The system GL driver keeps a few allocations to the end of the process; the sanitizer build
  // is told not to count them (the game's own leaks are caught by every other test).
  std::string cmd = "ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null " +
                    std::string(ORVAN_BINARY) +
                    " play " + level + " --bot auto --seed 1 --frames 1260 --hidden --screenshot " + actual +
                    " --compare " + expected + " --tolerance 8 > " + actual + ".log 2>&1";
  int rc = std::system(cmd.c_str());
  EXPECT_EQ(rc, 0) << "see " << actual << ".log, " << actual << " and its .diff.png";
}

// An OpenGL ES 3.0 context (what phones and the web have) draws the same picture as desktop GL:
// the shaders are written in the subset both share. Mesa rounds a little differently under ES
// (about one pixel in ten is off by one or two levels, a few edge pixels by more), well within
// the golden tolerance.
TEST(GlesContext, DrawsTheDesktopGoldenPicture) {
  const std::string level = "Orvan_Demo_Maze";
  std::filesystem::create_directories(ORVAN_GOLDEN_OUT);
  const std::string actual = std::string(ORVAN_GOLDEN_OUT) + "/" + level + ".gles.png";
  const std::string expected = std::string(ORVAN_GOLDEN_DIR) + "/" + level + ".png";
  std::string cmd = "ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null " +
                    std::string(ORVAN_BINARY) + " play " + level +
                    " --gles --bot auto --seed 1 --frames 1260 --hidden --stats --screenshot " + actual + " --compare " +
                    expected + " --tolerance 8 > " + actual + ".log 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << "see " << actual << ".log, " << actual << " and its .diff.png";
  std::ifstream log(actual + ".log");
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("OpenGL ES"), std::string::npos) << "not an ES context: " << text;
}

// A scripted run plays with perks in memory: the player's stored progress is neither read nor
// written, or the strategist's purchases in one run would change the next run of the same script.
TEST(ScriptedPlay, LeavesThePlayersStoredPerksAlone) {
  const std::filesystem::path home = std::filesystem::path(ORVAN_GOLDEN_OUT) / "scripted_home";
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home);
  std::string cmd = "XDG_DATA_HOME=" + home.string() + " XDG_STATE_HOME=" + home.string() +
                    " ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null " +
                    std::string(ORVAN_BINARY) + " play Orvan_Demo_Maze_Terrain --bot auto --seed 1 --frames 4000 --hidden > " +
                    (home / "play.log").string() + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "see " << (home / "play.log").string();
  EXPECT_FALSE(std::filesystem::exists(home / "orvan" / "prefs.sqlite"));
}

INSTANTIATE_TEST_SUITE_P(DemoLevels, GoldenImage,
                         testing::Values("Orvan_Demo_FixedPath", "Orvan_Demo_Maze", "Orvan_Demo_Maze_Loop",
                                         "Orvan_Demo_Maze_Terrain"));

}  // namespace

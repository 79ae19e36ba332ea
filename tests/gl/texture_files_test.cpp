// Texture files: the shipped ones decode, and a missing, broken or oversized file is reported
// once by name and gives no image (the surface is then drawn in its plain colour).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "backends/gl/texture_files.h"
#include "platform/platform.h"

namespace {

using namespace plat;

class TextureFilesTest : public ::testing::Test {
 protected:
  void TearDown() override { Resources::SetAssetRoot(std::string(ORVAN_TEST_DATA) + "/no_assets"); }
};

TEST_F(TextureFilesTest, EveryTextureTheDataNamesDecodes) {
  Resources::SetAssetRoot(ORVAN_ASSET_DIR);
  std::set<std::string> named = {gl::kDeckTexture, gl::kGroundTexture};
  const std::regex field(R"re("texture"\s*:\s*"([^"]+)")re");
  for (const auto& f : std::filesystem::recursive_directory_iterator(ORVAN_ASSET_DIR)) {
    if (f.path().extension() != ".json") continue;
    std::ifstream in(f.path());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::sregex_iterator m(text.begin(), text.end(), field), end; m != end; ++m)
      if ((*m)[1] != "grid") named.insert((*m)[1]);
  }
  EXPECT_GE(named.size(), 3u);  // the deck, the ground and the path indicator's chevron at least
  LogCapture log;
  gl::TextureFiles files;
  for (const std::string& path : named) {
    const gl::TextureImage* img = files.Get(path);
    ASSERT_NE(img, nullptr) << path;
    EXPECT_GT(img->width, 0) << path;
    EXPECT_EQ(img->rgba.size(), static_cast<size_t>(img->width) * img->height * 4) << path;
  }
  EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST_F(TextureFilesTest, AnUnusableFileIsReportedOnceByNameAndGivesNoImage) {
  const std::filesystem::path root = std::filesystem::temp_directory_path() / "orvan_texture_files_test";
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "Textures");
  std::ofstream(root / "Textures" / "Broken.png") << "not a picture at all";
  {
    // A valid PNG signature and header that claims 5000 x 5000 pixels.
    std::ofstream big(root / "Textures" / "Huge.png", std::ios::binary);
    const unsigned char head[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                  0, 0, 0x13, 0x88, 0, 0, 0x13, 0x88, 8, 6, 0, 0, 0, 0, 0, 0, 0};
    big.write(reinterpret_cast<const char*>(head), sizeof head);
  }
  Resources::SetAssetRoot(root.string());
  gl::TextureFiles files;
  for (const char* path : {"Textures/Missing.png", "Textures/Broken.png", "Textures/Huge.png"}) {
    LogCapture log;
    EXPECT_EQ(files.Get(path), nullptr) << path;
    EXPECT_EQ(files.Get(path), nullptr) << path;
    EXPECT_EQ(log.Count(LogLevel::Warning), 1) << path;
    EXPECT_EQ(log.Count(path), 1) << path;
  }
  std::filesystem::remove_all(root);
}

}  // namespace

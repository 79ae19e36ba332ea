// PNG files for screenshots and golden images (stb), and the comparison of two images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::sdl {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // top row first
};

bool WritePng(const std::string& file, const Image& image);
bool ReadPng(const std::string& file, Image& image, std::string& why);

struct ImageDifference {
  bool sameSize = false;
  int maxChannelDelta = 0;   // largest difference of one colour channel, 0..255
  double differing = 0;      // fraction of pixels with a channel differing by more than the tolerance
  Image picture;             // differences as brightness, for a person to look at
};
ImageDifference Compare(const Image& actual, const Image& expected, int channelTolerance);

}  // namespace plat::sdl

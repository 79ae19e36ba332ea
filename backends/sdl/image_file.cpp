/*
 * Reads and writes PNG files through stb as packed rows of four bytes a pixel, and compares two
 * such images pixel by pixel.
 */
#include "backends/sdl/image_file.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdlib>

namespace plat::sdl {

bool WritePng(const std::string& file, const Image& image) {
  if (image.width <= 0 || image.height <= 0) return false;
  return stbi_write_png(file.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4) != 0;
}

bool ReadPng(const std::string& file, Image& image, std::string& why) {
  int w = 0, h = 0, n = 0;
  // Asks for four channels whatever the file holds; `n` receives the file's own count and is not
  // used.
  unsigned char* p = stbi_load(file.c_str(), &w, &h, &n, 4);
  if (!p) {
    why = stbi_failure_reason() ? stbi_failure_reason() : "unreadable";
    return false;
  }
  image.width = w;
  image.height = h;
  image.rgba.assign(p, p + static_cast<size_t>(w) * h * 4);
  stbi_image_free(p);
  return true;
}

ImageDifference Compare(const Image& a, const Image& b, int tolerance) {
  ImageDifference d;
  // The buffer lengths must match too, since the loop indexes both by one pixel count.
  d.sameSize = a.width == b.width && a.height == b.height && a.rgba.size() == b.rgba.size();
  if (!d.sameSize) return d;
  d.picture.width = a.width;
  d.picture.height = a.height;
  d.picture.rgba.assign(a.rgba.size(), 255);
  size_t bad = 0, pixels = static_cast<size_t>(a.width) * a.height;
  for (size_t i = 0; i < pixels; ++i) {
    int worst = 0;
    // Alpha is left out of the comparison.
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a.rgba[i * 4 + c] - b.rgba[i * 4 + c]));
    d.maxChannelDelta = std::max(d.maxChannelDelta, worst);
    if (worst > tolerance) ++bad;
    // Differences in red on a dimmed copy of the expected image.
    uint8_t grey = static_cast<uint8_t>((b.rgba[i * 4] + b.rgba[i * 4 + 1] + b.rgba[i * 4 + 2]) / 12);
    // Grey is a quarter of the expected pixel's average. For 120, 120, 120 and a worst difference
    // of 10, grey is 30 and red 30 + 40 = 70.
    d.picture.rgba[i * 4] = static_cast<uint8_t>(std::min(255, grey + worst * 4));
    d.picture.rgba[i * 4 + 1] = grey;
    d.picture.rgba[i * 4 + 2] = grey;
  }
  d.differing = pixels ? static_cast<double>(bad) / static_cast<double>(pixels) : 0;
  return d;
}

}  // namespace plat::sdl

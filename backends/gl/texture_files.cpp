/*
 * Loads images from disk on first request and keeps each outcome, image or failure, in a map keyed
 * by path. Get looks the path up, runs Decode on a miss and logs the reason Decode gives.
 */
#include "backends/gl/texture_files.h"

#if ORVAN_HAVE_STB
#include <stb/stb_image.h>
#endif

#include "platform/log.h"
#include "platform/resources.h"

namespace plat::gl {

namespace {

std::optional<TextureImage> Decode(const std::string& path, std::string& why) {
#if ORVAN_HAVE_STB
  const std::string file = Resources::AssetRoot() + "/" + path;
  int w = 0, h = 0, n = 0;
  // Reads the size without decoding, so an oversized image is refused before its pixels are
  // allocated.
  if (!stbi_info(file.c_str(), &w, &h, &n)) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    why = f ? "not an image the game can read" : "no such file";
    if (f) std::fclose(f);
    return std::nullopt;
  }
  if (w <= 0 || h <= 0 || w > TextureFiles::kLargestSide || h > TextureFiles::kLargestSide) {
    why = std::to_string(w) + " x " + std::to_string(h) + " pixels (at most " + std::to_string(TextureFiles::kLargestSide) +
          " a side)";
    return std::nullopt;
  }
  // The last argument forces four channels whatever the file holds, which the w * h * 4 copy below
  // relies on.
  unsigned char* p = stbi_load(file.c_str(), &w, &h, &n, 4);
  if (!p) {
    why = stbi_failure_reason() ? stbi_failure_reason() : "unreadable";
    return std::nullopt;
  }
  TextureImage img;
  img.width = w;
  img.height = h;
  img.rgba.assign(p, p + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(p);
  return img;
#else
  (void)path;
  why = "this build reads no image files";
  return std::nullopt;
#endif
}

}  // namespace

const TextureImage* TextureFiles::Get(const std::string& path) {
  auto it = files_.find(path);
  if (it == files_.end()) {
    std::string why;
    // An empty optional is stored too, so a failed path is not decoded or logged again. Map nodes
    // do not move, so pointers returned earlier survive later insertions.
    it = files_.emplace(path, Decode(path, why)).first;
    if (!it->second)
      Log::Warning("texture " + path + " (" + Resources::AssetRoot() + "/" + path + "): " + why + "; drawn without it");
  }
  return it->second ? &*it->second : nullptr;
}

}  // namespace plat::gl

// The game's texture files: PNG images under the asset folder, named by their asset path
// ("Textures/Deck.png"), decoded once each with no GL call. A file that is missing, unreadable,
// not an image or too large is reported once, by name, and gives no image: whatever uses it is
// drawn in its plain colour (the platforms' deck with drawn grid lines).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace plat::gl {

// The textures the renderer itself draws with (scripts/make_textures.py makes them): the
// platforms' deck plate, one build cell per repeat, and the terrain's detail.
inline constexpr const char* kDeckTexture = "Textures/Deck.png";
inline constexpr const char* kGroundTexture = "Textures/Ground.png";

struct TextureImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // top row first
};

class TextureFiles {
 public:
  static constexpr int kLargestSide = 4096;
  // The decoded image, or nullptr (reported the first time it was asked for).
  const TextureImage* Get(const std::string& path);

 private:
  std::map<std::string, std::optional<TextureImage>> files_;
};

}  // namespace plat::gl

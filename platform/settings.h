// The player's settings: sound volumes, fullscreen, the colour-blind palette and the key
// bindings. They live in the preferences store beside the bought perks (keys "Settings_..."), so
// one file holds everything a player keeps between runs. A stored value that is out of range or
// unknown falls back to its default with a warning; the other values are kept.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.h"

namespace plat {

// Recolours what is drawn so colours that a colour-blind player confuses stay apart.
enum class ColourPalette { Standard = 0, Deuteranopia = 1, Protanopia = 2, Tritanopia = 3 };
constexpr int kColourPaletteCount = 4;
std::string_view PaletteName(ColourPalette p);  // "standard", "deuteranopia", ...
std::optional<ColourPalette> PaletteFromName(std::string_view name);
// Row-major 3x3 matrix taking a linear colour to its recoloured one (the identity for Standard).
std::array<float, 9> PaletteMatrix(ColourPalette p);
// Applies the matrix to an RGB triple in place, clamped to [0, 1].
void ApplyPalette(const std::array<float, 9>& m, float* rgb);

struct Settings {
  int musicVolume = 75;  // percent, 0..100
  int soundVolume = 75;  // sound effects, percent, 0..100
  bool fullscreen = false;
  ColourPalette palette = ColourPalette::Standard;
  KeyBindings keys;

  bool operator==(const Settings&) const = default;

  // The stored settings (defaults for what was never stored; broken values warned about).
  static Settings Load();
  // Writes every value to the store.
  void Save() const;
  // Forgets every stored setting; the next Load() gives the defaults. Perks are not touched.
  static void Reset();

  // Text forms, for `orvan settings` and its --set: one "name = value" line per setting, and
  // Set("music-volume", "40") / Set("key.reload", "T") / Set("key.camera-left.2", "none").
  std::vector<std::pair<std::string, std::string>> Describe() const;
  // False (with why) for an unknown name or a value it cannot take; nothing changes then.
  bool Set(std::string_view name, std::string_view value, std::string& why);
};

}  // namespace plat

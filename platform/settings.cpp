/*
 * Moves the player's settings between memory, Preferences and text. Load starts from the defaults
 * and takes over each stored value that passes its check, while Set parses a name and value into
 * the object alone, so a change lasts only once Save is called. Describe lists the settings under
 * the names that Set understands. The palette functions stand apart: PaletteMatrix builds a 3x3
 * colour matrix and ApplyPalette runs one colour through it.
 */
#include "platform/settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fmt/format.h>

#include "platform/log.h"
#include "platform/prefs.h"

namespace plat {
namespace {

// Indexed by the value of ColourPalette, so the order must follow the enum. Save stores that same
// number, so renumbering the enum would change what saved palettes mean.
constexpr const char* kPaletteNames[kColourPaletteCount] = {"standard", "deuteranopia", "protanopia", "tritanopia"};

bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts matter because tolower is undefined for a negative char.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// "PreviousWeapon" -> "previous-weapon".
std::string Kebab(std::string_view camel) {
  std::string out;
  for (char c : camel) {
    // Every capital after the first character starts a new word, so a run of capitals is split
    // letter by letter: "UIBack" would give "u-i-back".
    if (std::isupper(static_cast<unsigned char>(c)) && !out.empty()) out += '-';
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// An action named PreviousWeapon is stored under Settings_Key_PreviousWeapon and
// Settings_Key2_PreviousWeapon. Any slot but 0 gets the "2", so a third slot would share the
// second one's key, and renaming an action cuts it off from its stored binding.
std::string StoreKey(Action a, int slot) {
  return fmt::format("Settings_Key{}_{}", slot == 0 ? "" : "2", ActionName(a));
}

bool ValidKeyCode(int code) { return code >= 0 && code < kKeyCount; }

std::string KeyText(Key k) {
  if (k == Key::None) return "none";
  std::string_view n = KeyName(k);
  return n.empty() ? fmt::format("{}", static_cast<int>(k)) : std::string(n);
}

// Reads one stored int; a value that `valid` refuses is reported and gives nothing.
std::optional<int> Stored(const char* what, const std::string& key, bool (*valid)(int), const char* expected,
                          std::string_view fallback) {
  // A missing key gives the default without a warning. A refused value stays in Preferences, so it
  // is reported at each Load until Save overwrites it or Reset deletes it.
  if (!Preferences::HasKey(key)) return std::nullopt;
  int v = Preferences::GetInt(key);
  if (valid(v)) return v;
  Log::Warning(fmt::format("settings: the stored {} ({}) is {}, which is not {}; using the default ({})", what, key, v,
                           expected, fallback));
  return std::nullopt;
}

bool ValidPercent(int v) { return v >= 0 && v <= 100; }
bool ValidFlag(int v) { return v == 0 || v == 1; }
bool ValidPalette(int v) { return v >= 0 && v < kColourPaletteCount; }

// The member pointer lets one table row serve Load, Save, Reset, Describe and Set, so a new volume
// needs only its field and a row in kVolumes.
struct Percent {
  const char* name;
  const char* key;
  int Settings::*field;
};
constexpr Percent kVolumes[] = {{"music-volume", "Settings_MusicVolume", &Settings::musicVolume},
                                {"sound-volume", "Settings_SoundVolume", &Settings::soundVolume}};
constexpr const char* kFullscreenKey = "Settings_Fullscreen";
constexpr const char* kPaletteKey = "Settings_Palette";

}  // namespace

std::string_view PaletteName(ColourPalette p) {
  int i = static_cast<int>(p);
  return i >= 0 && i < kColourPaletteCount ? kPaletteNames[i] : "";
}

std::optional<ColourPalette> PaletteFromName(std::string_view name) {
  for (int i = 0; i < kColourPaletteCount; ++i)
    if (SameNoCase(kPaletteNames[i], name)) return static_cast<ColourPalette>(i);
  return std::nullopt;
}

// Daltonisation: the part of a colour that the player cannot see (the colour less its
// simulation for that vision) is moved into channels they can see.
std::array<float, 9> PaletteMatrix(ColourPalette p) {
  using M = std::array<float, 9>;
  // All matrices here are row by row: entry r * 3 + c is how much of input channel c goes into
  // output channel r.
  const M identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  M sim, shift;
  switch (p) {
    case ColourPalette::Deuteranopia:
      // Each row of a simulation sums to about 1, so greys have no lost part and come out
      // unchanged. New numbers must keep this.
      sim = {0.367322f, 0.860646f, -0.227968f, 0.280085f, 0.672501f, 0.047413f, -0.011820f, 0.042940f, 0.968881f};
      // The zero first row leaves red as it is; green and blue each take back their own loss plus
      // 0.7 of red's.
      shift = {0, 0, 0, 0.7f, 1, 0, 0.7f, 0, 1};
      break;
    case ColourPalette::Protanopia:
      sim = {0.152286f, 1.052583f, -0.204868f, 0.114503f, 0.786281f, 0.099216f, -0.003882f, -0.048116f, 1.051998f};
      shift = {0, 0, 0, 0.7f, 1, 0, 0.7f, 0, 1};
      break;
    case ColourPalette::Tritanopia:
      sim = {1.255528f, -0.076749f, -0.178779f, -0.078411f, 0.930809f, 0.147602f, 0.004733f, 0.691367f, 0.303900f};
      // Here blue is the channel left alone, and its loss goes to red and green.
      shift = {1, 0, 0.7f, 0, 1, 0.7f, 0, 0, 0};
      break;
    default: return identity;
  }
  // identity + shift * (identity - sim)
  M out{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      float v = identity[r * 3 + c];
      // For deuteranopia, row 1 column 0 is 0 + 0.7 * (1 - 0.367322) + 1 * (0 - 0.280085), about
      // 0.163: some red is added to green.
      for (int k = 0; k < 3; ++k) v += shift[r * 3 + k] * (identity[k * 3 + c] - sim[k * 3 + c]);
      out[r * 3 + c] = v;
    }
  return out;
}

void ApplyPalette(const std::array<float, 9>& m, float* rgb) {
  // The input is copied because rgb is overwritten channel by channel while later rows still need
  // the old values. The matrix can push a result outside 0 to 1, hence the clamp.
  float in[3] = {rgb[0], rgb[1], rgb[2]};
  for (int r = 0; r < 3; ++r)
    rgb[r] = std::clamp(m[r * 3] * in[0] + m[r * 3 + 1] * in[1] + m[r * 3 + 2] * in[2], 0.0f, 1.0f);
}

Settings Settings::Load() {
  Settings s;
  const Settings d;
  for (const Percent& p : kVolumes)
    if (auto v = Stored(p.name, p.key, ValidPercent, "a percentage from 0 to 100", std::to_string(d.*p.field)))
      s.*p.field = *v;
  // The default named in this warning and the next is written out by hand, so it must be changed
  // together with the field's default.
  if (auto v = Stored("fullscreen switch", kFullscreenKey, ValidFlag, "0 or 1", "0")) s.fullscreen = *v == 1;
  if (auto v = Stored("colour palette", kPaletteKey, ValidPalette, "a palette number from 0 to 3", "standard"))
    s.palette = static_cast<ColourPalette>(*v);
  for (int i = 0; i < kActionCount; ++i) {
    auto a = static_cast<Action>(i);
    for (int slot = 0; slot < KeyBindings::kSlots; ++slot) {
      std::string what = fmt::format("key for {}", ActionName(a));
      if (auto v = Stored(what.c_str(), StoreKey(a, slot), ValidKeyCode, "a key code",
                          KeyText(d.keys.Get(a, slot))))
        s.keys.Set(a, slot, static_cast<Key>(*v));
    }
  }
  return s;
}

void Settings::Save() const {
  // Every setting is written, even one still at its default, so a later change of defaults does
  // not reach a player who has saved until Reset.
  for (const Percent& p : kVolumes) Preferences::SetInt(p.key, this->*p.field);
  Preferences::SetInt(kFullscreenKey, fullscreen ? 1 : 0);
  Preferences::SetInt(kPaletteKey, static_cast<int>(palette));
  // Empty slots are written too, because Load takes a missing key to mean the default binding, not
  // an unbound slot.
  for (int i = 0; i < kActionCount; ++i)
    for (int slot = 0; slot < KeyBindings::kSlots; ++slot)
      Preferences::SetInt(StoreKey(static_cast<Action>(i), slot), static_cast<int>(keys.Get(static_cast<Action>(i), slot)));
}

// Only the stored keys go; no field changes, so the defaults appear at the next Load.
void Settings::Reset() {
  for (const Percent& p : kVolumes) Preferences::DeleteKey(p.key);
  Preferences::DeleteKey(kFullscreenKey);
  Preferences::DeleteKey(kPaletteKey);
  for (int i = 0; i < kActionCount; ++i)
    for (int slot = 0; slot < KeyBindings::kSlots; ++slot) Preferences::DeleteKey(StoreKey(static_cast<Action>(i), slot));
}

std::vector<std::pair<std::string, std::string>> Settings::Describe() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (const Percent& p : kVolumes) out.emplace_back(p.name, std::to_string(this->*p.field));
  out.emplace_back("fullscreen", fullscreen ? "on" : "off");
  out.emplace_back("palette", std::string(PaletteName(palette)));
  for (int i = 0; i < kActionCount; ++i) {
    auto a = static_cast<Action>(i);
    std::string base = "key." + Kebab(ActionName(a));
    out.emplace_back(base, KeyText(keys.Get(a, 0)));
    out.emplace_back(base + ".2", KeyText(keys.Get(a, 1)));
  }
  return out;
}

// On failure the settings stay as they were and `why` holds the reason; on success `why` is not
// touched. Setting names must match exactly, while words given as values may be in any case.
bool Settings::Set(std::string_view name, std::string_view value, std::string& why) {
  for (const Percent& p : kVolumes) {
    if (name != p.name) continue;
    int v = -1;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    // The whole text must be the number: "50%" parses as 50 but stops before the end, so it is
    // refused, as are an empty value and "101".
    if (ec != std::errc() || end != value.data() + value.size() || !ValidPercent(v)) {
      why = fmt::format("{} takes a percentage from 0 to 100, not \"{}\"", name, value);
      return false;
    }
    this->*p.field = v;
    return true;
  }
  if (name == "fullscreen") {
    if (SameNoCase(value, "on") || value == "1" || SameNoCase(value, "true")) fullscreen = true;
    else if (SameNoCase(value, "off") || value == "0" || SameNoCase(value, "false")) fullscreen = false;
    else {
      why = fmt::format("fullscreen takes on or off, not \"{}\"", value);
      return false;
    }
    return true;
  }
  if (name == "palette") {
    auto p = PaletteFromName(value);
    if (!p) {
      why = fmt::format("palette takes standard, deuteranopia, protanopia or tritanopia, not \"{}\"", value);
      return false;
    }
    palette = *p;
    return true;
  }
  if (name.substr(0, 4) == "key.") {
    std::string_view rest = name.substr(4);
    int slot = 0;
    // "key.previous-weapon.2" leaves "previous-weapon" with slot 1; without the suffix slot 0 is
    // meant.
    if (rest.size() > 2 && rest.substr(rest.size() - 2) == ".2") {
      slot = 1;
      rest.remove_suffix(2);
    }
    for (int i = 0; i < kActionCount; ++i) {
      auto a = static_cast<Action>(i);
      if (rest != Kebab(ActionName(a))) continue;
      Key k = Key::None;
      if (!SameNoCase(value, "none")) {
        auto named = KeyFromName(value);
        if (!named) {
          why = fmt::format("\"{}\" is not a key name (keys are named like Escape, R, Space, Up, Alpha1, F5)", value);
          return false;
        }
        k = *named;
        // A key may sit in one slot only, counting the other slot of the same action. The slot
        // being set is skipped, so giving it the key it already has succeeds. "none" never gets
        // here, so many slots can be empty.
        for (int j = 0; j < kActionCount; ++j)
          for (int s = 0; s < KeyBindings::kSlots; ++s)
            if ((j != i || s != slot) && keys.Get(static_cast<Action>(j), s) == k) {
              why = fmt::format("{} is already the key for {}; give that action another key first", KeyName(k),
                                Kebab(ActionName(static_cast<Action>(j))));
              return false;
            }
      }
      keys.Set(a, slot, k);
      return true;
    }
  }
  // A "key." name that matches no action also ends up here.
  why = fmt::format("there is no setting \"{}\" (see orvan settings)", name);
  return false;
}

}  // namespace plat

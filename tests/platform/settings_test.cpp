// The player's settings: kept in the preferences store between runs, broken values falling back
// one by one, a reset that leaves the perks; key bindings as the input layer applies them; the
// colour-blind palettes.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdlib.h>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/settings.h"

namespace {

namespace fs = std::filesystem;
using namespace plat;

// Gives each test a preferences file in a new temporary directory, so nothing one test saves can
// be read by another.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so this must be a writable array and not a pointer
    // to a literal.
    char tmpl[] = "/tmp/orvan-settings-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    Preferences::SetPath((dir_ / "prefs.sqlite").string());
  }
  void TearDown() override {
    Preferences::SetPath("");
    // With an error code remove_all reports a failed cleanup instead of throwing, so leftovers do
    // not fail the test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // What the next run of the game reads: the store closed and opened again from its file.
  static Settings NextRun() {
    Preferences::Close();
    return Settings::Load();
  }
  fs::path dir_;
};

TEST_F(SettingsTest, WhatOneRunSavesTheNextReads) {
  LogCapture log;
  EXPECT_EQ(Settings::Load(), Settings()) << "nothing stored reads as the defaults";
  Settings s;
  // 0 and 100 are the ends of the volume range and must both survive storing; 0 must not be
  // mistaken for a missing value.
  s.musicVolume = 0;
  s.soundVolume = 100;
  s.fullscreen = true;
  s.palette = ColourPalette::Tritanopia;
  s.keys.Set(Action::Fire, 0, Key::F);
  // CameraLeft's second key is Left by default, so an emptied slot has to be stored as such or the
  // arrow would be back on the next run.
  s.keys.Set(Action::CameraLeft, 1, Key::None);
  s.Save();
  EXPECT_EQ(NextRun(), s);
  EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST_F(SettingsTest, ABrokenValueFallsBackToItsDefaultWithAWarningAndTheOthersAreKept) {
  Settings good;
  good.musicVolume = 30;
  good.soundVolume = 40;
  good.palette = ColourPalette::Protanopia;
  good.keys.Set(Action::Reload, 0, Key::T);
  good.Save();
  struct Broken {
    const char* key;
    int value;
  } broken[] = {{"Settings_SoundVolume", 101}, {"Settings_Fullscreen", 2}, {"Settings_Key_Fire", 9999},
                {"Settings_Key2_CameraBack", -1}};
  // Written straight to the store, and after the save, so that the bad numbers replace good ones.
  for (auto& b : broken) Preferences::SetInt(b.key, b.value);

  LogCapture log;
  Settings read = NextRun();
  Settings expected = good;
  // Only the sound volume differs from the saved settings: fullscreen and the two broken keys were
  // still at their defaults when saved, so falling back leaves them equal.
  expected.soundVolume = Settings().soundVolume;
  EXPECT_EQ(read, expected);
  EXPECT_EQ(read.keys.Get(Action::Fire), Key::Space);
  EXPECT_EQ(read.keys.Get(Action::CameraBack, 1), Key::Down);
  EXPECT_EQ(log.Count(LogLevel::Warning), 4);
  // Four warnings in all and one for each key together mean that no broken value is reported twice
  // and no sound one is reported at all.
  for (auto& b : broken) EXPECT_EQ(log.Count(b.key), 1) << b.key;
}

TEST_F(SettingsTest, ResetGivesTheDefaultsAndKeepsThePerks) {
  Settings s;
  s.musicVolume = 5;
  s.keys.Set(Action::Cancel, 0, Key::Backspace);
  s.Save();
  // The perk sits in the same store as the settings, so a reset that emptied the whole store would
  // lose it.
  Preferences::SetInt("Orvan_UnlockedPerk_ID_3", 1);
  Settings::Reset();
  EXPECT_EQ(NextRun(), Settings());
  EXPECT_EQ(Preferences::GetInt("Orvan_UnlockedPerk_ID_3"), 1);
}

TEST(SettingsText, SetTakesWhatAPlayerTypesAndRefusesTheRestUnchanged) {
  struct Case {
    const char* name;
    const char* value;
    bool ok;
  } cases[] = {
      {"music-volume", "0", true},         {"music-volume", "100", true},   {"music-volume", "101", false},
      {"sound-volume", "4x", false},       {"sound-volume", "", false},     {"fullscreen", "on", true},
      {"fullscreen", "maybe", false},      {"palette", "Deuteranopia", true}, {"palette", "sepia", false},
      {"key.reload", "t", true},           {"key.camera-left.2", "none", true}, {"key.fire", "NoSuchKey", false},
      {"key.fire", "Q", false},  // Q already switches to the previous weapon
      {"key.jump", "J", false},            {"volume", "3", false},
  };
  for (const Case& c : cases) {
    // Fresh settings for each case keep an earlier binding from clashing with a later one, and let
    // a refusal be checked by comparing with the defaults.
    Settings s;
    std::string why;
    EXPECT_EQ(s.Set(c.name, c.value, why), c.ok) << c.name << "=" << c.value;
    if (c.ok) {
      // What Describe shows can be given back to Set.
      for (auto& [n, v] : s.Describe()) {
        Settings again;
        std::string why2;
        // Only the entry just set is given back, in the spelling Describe chose, which may differ
        // from what was typed.
        if (n == c.name) { EXPECT_TRUE(again.Set(n, v, why2)) << n << "=" << v << ": " << why2; }
      }
    } else {
      EXPECT_EQ(s, Settings()) << c.name;
      EXPECT_FALSE(why.empty());
    }
  }
  Settings s;
  std::string why;
  ASSERT_TRUE(s.Set("key.reload", "T", why));
  // The suffix ".2" means the second key, slot 1 in the bindings; without a suffix the name means
  // slot 0.
  ASSERT_TRUE(s.Set("key.camera-left.2", "none", why));
  EXPECT_EQ(s.keys.Get(Action::Reload), Key::T);
  EXPECT_EQ(s.keys.Get(Action::CameraLeft, 1), Key::None);
}

TEST(KeyBindings, DefaultsAreTheKeysTheGameAlwaysUsed) {
  const KeyBindings& d = KeyBindings::Defaults();
  struct Row {
    Action action;
    Key main, alt;
  } rows[] = {{Action::Cancel, Key::Escape, Key::None},     {Action::Reload, Key::R, Key::None},
              {Action::PreviousWeapon, Key::Q, Key::None},  {Action::NextWeapon, Key::E, Key::None},
              {Action::Fire, Key::Space, Key::None},        {Action::CameraLeft, Key::A, Key::Left},
              {Action::CameraRight, Key::D, Key::Right},    {Action::CameraForward, Key::W, Key::Up},
              {Action::CameraBack, Key::S, Key::Down}};
  for (const Row& r : rows) {
    EXPECT_EQ(d.Get(r.action, 0), r.main) << ActionName(r.action);
    EXPECT_EQ(d.Get(r.action, 1), r.alt) << ActionName(r.action);
    // Names must map back to the same action.
    EXPECT_EQ(ActionFromName(ActionName(r.action)), r.action);
  }
}

TEST(KeyBindings, TheInputLayerReadsActionsAndCameraAxesThroughTheBindings) {
  InputState s;
  // The presses come after the frame begins, so they count as going down in this frame.
  s.BeginFrame(1 / 60.0f);
  s.SetKey(Key::R, true);
  s.SetKey(Key::Left, true);
  EXPECT_TRUE(s.GetActionDown(Action::Reload));
  // Left is CameraLeft's second key, so either slot can drive the axis; panning left is -1.
  EXPECT_EQ(s.GetAxisRaw("Horizontal"), -1.0f);
  EXPECT_TRUE(s.GetButton("Horizontal"));

  KeyBindings b;
  b.Set(Action::Reload, 0, Key::T);
  b.Set(Action::CameraLeft, 1, Key::None);
  b.Set(Action::CameraForward, 0, Key::I);
  // With the first slot empty, KeyFor has to go on to the second and find Backspace.
  b.Set(Action::Cancel, 0, Key::None);
  b.Set(Action::Cancel, 1, Key::Backspace);
  // The bindings change in mid-frame with R and Left still held, and the queries below must follow
  // the new keys at once.
  s.SetBindings(b);
  EXPECT_EQ(s.KeyFor(Action::Reload), Key::T);
  EXPECT_EQ(s.KeyFor(Action::Cancel), Key::Backspace) << "a controller's button presses the key that is bound";
  EXPECT_FALSE(s.GetActionDown(Action::Reload)) << "R no longer reloads";
  EXPECT_EQ(s.GetAxisRaw("Horizontal"), 0.0f) << "the left arrow no longer pans";
  EXPECT_FALSE(s.GetButton("Horizontal"));
  s.SetKey(Key::T, true);
  s.SetKey(Key::I, true);
  EXPECT_TRUE(s.GetActionDown(Action::Reload));
  EXPECT_TRUE(s.GetAction(Action::Reload));
  EXPECT_EQ(s.GetAxisRaw("Vertical"), 1.0f);
  // The release needs a frame of its own: T went down in the previous one and is now seen to come
  // up.
  s.BeginFrame(1 / 60.0f);
  s.SetKey(Key::T, false);
  EXPECT_TRUE(s.GetActionUp(Action::Reload));
  s.Reset();
  EXPECT_EQ(s.bindings(), b) << "a reset of the input keeps the player's keys";
}

TEST(ColourPalettes, NeutralColoursStayAndRedAndGreenMoveApart) {
  // The colour is taken by value because ApplyPalette writes into the array it is given; the
  // caller's colour stays as it was for comparison.
  auto apply = [](ColourPalette p, std::array<float, 3> c) {
    ApplyPalette(PaletteMatrix(p), c.data());
    return c;
  };
  for (int i = 0; i < kColourPaletteCount; ++i) {
    // The cast relies on the palettes being numbered from 0 without gaps.
    auto p = static_cast<ColourPalette>(i);
    EXPECT_EQ(PaletteFromName(PaletteName(p)), p);
    for (float g : {0.0f, 0.5f, 1.0f}) {
      auto out = apply(p, {g, g, g});
      // Each channel may drift by 0.03, so a grey of 0.5 may come out between 0.47 and 0.53
      // without a visible tint.
      for (float v : out) EXPECT_NEAR(v, g, 0.03f) << PaletteName(p) << " grey " << g;
    }
  }
  auto same = apply(ColourPalette::Standard, {0.8f, 0.2f, 0.1f});
  // Compared exactly: the standard palette may not alter a colour even by rounding.
  EXPECT_EQ(same, (std::array<float, 3>{0.8f, 0.2f, 0.1f}));
  for (auto p : {ColourPalette::Deuteranopia, ColourPalette::Protanopia}) {
    auto red = apply(p, {0.9f, 0.1f, 0.1f});
    // The red a red-green colour-blind player would lose gains blue they can see.
    EXPECT_GT(red[2], 0.3f) << PaletteName(p);
  }
  auto blue = apply(ColourPalette::Tritanopia, {0.1f, 0.1f, 0.9f});
  // The shifts of red and green are added without their signs, so 0.15 in one and 0.1 in the other
  // would pass, whichever way they go.
  EXPECT_GT(std::abs(blue[0] - 0.1f) + std::abs(blue[1] - 0.1f), 0.2f);
}

}  // namespace

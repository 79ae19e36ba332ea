// First-person weapons: stats with the weapon perks, checked where the weapon fires; clips,
// cooldowns and reloads, a reload pressed twice, and a reload dropped by switching away.
#include <gtest/gtest.h>

#include "tests/common/fps_level.h"

namespace orvtest {
namespace {

using plat::Key;

class FPSWeaponTest : public FPSTest {
 protected:
  FPSWeapon* Weapon() { return FPSControl::GetCurrentWeapon(); }
};

TEST_F(FPSWeaponTest, PerksChangeTheNumbersTheWeaponFiresWith) {
  // Damage +50 %, clip +25 % (10 -> 12, 12.5 with the fraction dropped), reload -50 % (2 s -> 1 s).
  perksAtStart = [](PerkManager& m) {
    m.globalFPSWeaponModifier.stats.damageMin = 0.25f;
    m.FPSWeaponModifierList.push_back(PerkFPSWeaponModifier{});
    m.FPSWeaponModifierList.back().catalogID = 0;
    m.FPSWeaponModifierList.back().stats.damageMin = 0.25f;
    m.globalFPSWeaponModifier.stats.clipSize = 0.25f;
    m.globalFPSWeaponModifier.stats.reloadDuration = -0.5f;
  };
  MakeLevel({WeaponSpec{.stat = R"("damageMin":10,"damageMax":10,"cooldown":0.05,"clipSize":10,"reloadDuration":2)"}});
  Enter(Tower({0, 0, 0}));
  Unit* creep = Creep({0, 5, 8}, 10000, [](Unit& u) { u.armorType = 5; });  // outside the table: factor 1
  EXPECT_EQ(FPSControl::GetTotalAmmoCount(), 12);
  EXPECT_EQ(FPSControl::GetCurrentAmmoCount(), 12);

  Script().KeyDown(Key::Space);
  ASSERT_TRUE(backend.RunUntil([&] { return !reloads.empty(); }, 600));
  Script().KeyUp(Key::Space);
  float reloadStart = plat::Time::time();
  EXPECT_EQ(shots, 12);
  ASSERT_TRUE(backend.RunUntil([&] { return reloads.size() == 2; }, 600));
  EXPECT_NEAR(plat::Time::time() - reloadStart, 1.0f, 0.02f);
  GameSeconds(0.5f);
  EXPECT_FLOAT_EQ(creep->HP, 10000 - 12 * 15);

  // Without the perks the same weapon fires the catalogue's numbers.
  PerkManager::instance = nullptr;
  EXPECT_FLOAT_EQ(Weapon()->GetDamageMin(), 10);
  EXPECT_EQ(Weapon()->GetClipSize(), 10);
  EXPECT_FLOAT_EQ(Weapon()->GetReloadDuration(), 2);
}

TEST_F(FPSWeaponTest, FloorsOfCooldownReloadAndDamage) {
  perksAtStart = [](PerkManager& m) { m.globalFPSWeaponModifier.stats.damageMin = -1.5f; };
  MakeLevel({WeaponSpec{.stat = R"("damageMin":10,"damageMax":20,"cooldown":0.01,"clipSize":5,"reloadDuration":0)"}});
  FPSWeapon* w = fps->weaponList[0].get();
  EXPECT_FLOAT_EQ(w->GetCooldown(), 0.05f);
  EXPECT_FLOAT_EQ(w->GetReloadDuration(), 0.05f);
  EXPECT_FLOAT_EQ(w->GetDamageMin(), 0);
  EXPECT_FLOAT_EQ(w->GetDamageMax(), 0);
}

TEST_F(FPSWeaponTest, ClipCooldownAndReload) {
  MakeLevel({WeaponSpec{.stat = R"("cooldown":0.2,"clipSize":1,"reloadDuration":2)"}, WeaponSpec{.id = 1, .name = "Other"}});
  Enter(Tower({0, 0, 0}));
  FPSWeapon* w = Weapon();

  // A clip of one: the shot empties it and starts the reload at once; firing waits for it.
  EXPECT_TRUE(w->Shoot());
  EXPECT_TRUE(w->IsReloading());
  EXPECT_TRUE(w->IsOnCooldown());
  EXPECT_EQ(reloads, std::vector<bool>{true});
  EXPECT_FALSE(w->Shoot());
  // Pressed again half way: the count starts again at 2 s and two routines run it down together.
  GameSeconds(1.0f);
  Script().Press(Key::R);
  Frames(1);
  EXPECT_EQ(reloads, (std::vector<bool>{true, true}));
  float pressed = plat::Time::time();
  ASSERT_TRUE(backend.RunUntil([&] { return reloads.size() == 4; }, 600));
  EXPECT_NEAR(plat::Time::time() - pressed, 1.0f, 0.04f);
  EXPECT_EQ(reloads, (std::vector<bool>{true, true, false, false}));
  EXPECT_EQ(w->currentAmmo, 1);

  // A full clip: R does nothing.
  Script().Press(Key::R);
  Frames(2);
  EXPECT_EQ(reloads.size(), 4u);

  // Switching away during a reload and back: the clip it had, no reload running.
  w->currentAmmo = 0;
  w->Reload();
  GameSeconds(0.5f);
  Script().Press(Key::E).Then(3).Press(Key::Q);
  Frames(6);
  EXPECT_EQ(Weapon(), w);
  EXPECT_FALSE(w->IsReloading());
  EXPECT_EQ(w->currentAmmo, 0);
  GameSeconds(2.5f);
  EXPECT_EQ(w->currentAmmo, 0);
  EXPECT_EQ(reloads.size(), 5u);  // the dropped reload never completes
  // A refused shot on an empty clip starts the reload.
  EXPECT_FALSE(w->Shoot());
  EXPECT_TRUE(w->IsReloading());
}

TEST_F(FPSWeaponTest, AWeaponWithoutShootPointsStillSpendsAndRecoils) {
  MakeLevel({WeaponSpec{.stat = R"("cooldown":0.1,"clipSize":5)", .shootPoints = 0}}, R"(,"recoilMode":1)");
  Enter(Tower({0, 0, 0}));
  size_t live = plat::Engine::LiveObjectCount();
  FPSControl::Fire();
  EXPECT_EQ(FPSControl::GetCurrentAmmoCount(), 4);
  EXPECT_EQ(shots, 1);
  EXPECT_FLOAT_EQ(fps->recoilModifier, 1);
  EXPECT_EQ(plat::Engine::LiveObjectCount(), live);
}

TEST_F(FPSWeaponTest, ThreeShootPointsThreeShotsOneEventOneRoll) {
  MakeLevel({WeaponSpec{.stat = R"("damageMin":30,"damageMax":60,"cooldown":0.1,"clipSize":5)", .shootPoints = 3}});
  Enter(Tower({0, 0, 0}));
  Unit* creep = Creep({0, 5, 8}, 1000, [](Unit& u) { u.armorType = 5; });
  int flying = 0;
  FPSControl::Fire();
  for (ShootObject* so : plat::FindObjectsOfType<ShootObject>()) flying += so->gameObject().activeInHierarchy() ? 1 : 0;
  EXPECT_EQ(flying, 3);
  EXPECT_EQ(shots, 1);
  // The three rounds carry one attack: the first to strike rolls it, each delivers a third
  // (and scatters its own floating number: three draws each).
  DrawLog draws;
  GameSeconds(0.5f);
  ASSERT_EQ(draws.size(), 4u + 3u * 3u);
  EXPECT_NEAR(creep->HP, 1000 - draws.values[0], 1e-3f);
}

}  // namespace
}  // namespace orvtest

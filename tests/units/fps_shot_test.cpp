// First-person shots: each kind strikes what its cast or contact reaches and nothing else, area
// weapons give every creep around the impact its own roll, and spent shots return to the pool.
#include <gtest/gtest.h>

#include "tests/common/fps_level.h"

namespace orvtest {
namespace {

using plat::Vec3;

class FPSShotTest : public FPSTest {
 protected:
  // Takes over a tower at the origin: the view looks along +z from (0, 5, 0).
  void Ready(const WeaponSpec& w) {
    MakeLevel({w});
    Enter(Tower({0, 0, 0}));
    subs.push_back(Orvan::onUnitDamagedE.Subscribe([this](Unit* u) { damaged.push_back(u); }));
  }
  // The shots out of the pool right now.
  int Flying() {
    int n = 0;
    for (ShootObject* so : plat::FindObjectsOfType<ShootObject>()) n += so->gameObject().activeInHierarchy() ? 1 : 0;
    return n;
  }
  ShootObject* TheShot() {
    for (ShootObject* so : plat::FindObjectsOfType<ShootObject>())
      if (so->gameObject().activeInHierarchy()) return so;
    return nullptr;
  }
  std::vector<Unit*> damaged;
};

const char* kStat = R"("damageMin":10,"damageMax":10,"cooldown":0.05,"clipSize":50)";

TEST_F(FPSShotTest, BeamStrikesTheFirstUnitOnItsLineOnceAndDrawsToIt) {
  Ready(WeaponSpec{.shot = "FPSBeam", .stat = kStat, .shotFields = R"("beamDuration":0.5,"hitRadius":0.1},{"type":"LineRenderer","useWorldSpace":false)"});
  Unit* near = Creep({0, 5, 6}, 100);
  Unit* far = Creep({0, 5, 9}, 100);
  Unit* aside = Creep({3, 5, 6}, 100);
  FPSControl::Fire();
  ShootObject* beam = TheShot();
  ASSERT_NE(beam, nullptr);
  plat::LineRenderer* line = beam->gameObject().GetComponent<plat::LineRenderer>();
  ASSERT_EQ(beam->lineList.size(), 1u);
  GameSeconds(0.3f);
  // The cast leaves the muzzle (0.5 ahead) and stops on the creep's surface.
  EXPECT_NEAR(line->positions[1].z, 6 - 0.5f - 0.5f - 0.1f, 1e-3f);
  EXPECT_EQ(beam->gameObject().parent(), FPSControl::GetCurrentWeapon()->shootPoints[0]);
  GameSeconds(0.4f);
  EXPECT_EQ(damaged, std::vector<Unit*>{near});
  EXPECT_FLOAT_EQ(far->HP, 100);
  EXPECT_FLOAT_EQ(aside->HP, 100);
  EXPECT_EQ(Flying(), 0);

  // Nothing ahead: drawn to 9999, strikes nothing, back to the pool after its duration.
  fps->cameraPivot.SetRotation(plat::Quat::Euler(-30, 180, 0));
  FPSControl::Fire();
  beam = TheShot();
  GameSeconds(0.2f);
  EXPECT_FLOAT_EQ(beam->gameObject().GetComponent<plat::LineRenderer>()->positions[1].z, 9999);
  EXPECT_FALSE(beam->hit);
  GameSeconds(0.4f);
  EXPECT_EQ(Flying(), 0);
  EXPECT_EQ(damaged.size(), 1u);
}

TEST_F(FPSShotTest, EffectStrikesAfterItsDelay) {
  Ready(WeaponSpec{.shot = "FPSEffect", .stat = kStat, .shotFields = R"("hitRadius":0.4)"});
  Unit* creep = Creep({0, 5, 12}, 100);
  backend.SetFrameSeconds(0.005f);
  FPSControl::Fire();
  GameSeconds(0.04f);
  EXPECT_TRUE(damaged.empty());
  GameSeconds(0.02f);
  EXPECT_EQ(damaged, std::vector<Unit*>{creep});
  EXPECT_EQ(Flying(), 1);
  GameSeconds(0.1f);
  EXPECT_EQ(Flying(), 0);
}

TEST_F(FPSShotTest, ProjectileStrikesOnceOnContactAndExpiresAfterFiveSeconds) {
  Ready(WeaponSpec{.stat = kStat, .shotFields = R"("speed":40)"});
  Unit* first = Creep({0, 5, 8}, 100);
  Unit* second = Creep({0, 5, 9.2f}, 100);  // touching distance behind the first
  FPSControl::Fire();
  GameSeconds(1);
  EXPECT_EQ(damaged, std::vector<Unit*>{first});
  EXPECT_FLOAT_EQ(second->HP, 100);
  EXPECT_EQ(Flying(), 0);

  // Into the empty sky: gone after 5 s, not before.
  fps->cameraPivot.SetRotation(plat::Quat::Euler(-30, 180, 0));
  FPSControl::Fire();
  GameSeconds(4.8f);
  EXPECT_EQ(Flying(), 1);
  GameSeconds(0.4f);
  EXPECT_EQ(Flying(), 0);
  EXPECT_EQ(damaged.size(), 1u);
}

TEST_F(FPSShotTest, AreaWeaponsRollForEveryCreepAroundTheImpact) {
  Ready(WeaponSpec{.shot = "FPSEffect", .stat = std::string(kStat) + R"(,"aoeRadius":2)", .shotFields = R"("hitRadius":0.4)"});
  Unit* struck = Creep({0, 5, 10}, 100);
  Unit* beside = Creep({1.2f, 5, 10}, 100);
  Unit* flier = MakeUnit<Unit>({-1.2f, 5, 10}, Orvan::GetLayerCreepF(), [](Unit& u) { u.isCreep = true; });
  Unit* outside = Creep({0, 5, 14}, 100);
  Unit* tower = Tower({0, 6.2f, 10});
  DrawLog draws;
  FPSControl::Fire();
  GameSeconds(0.2f);
  EXPECT_LT(struck->HP, 100);
  EXPECT_LT(beside->HP, 100);
  EXPECT_LT(flier->HP, flier->defaultHP);
  EXPECT_FLOAT_EQ(outside->HP, 100);
  EXPECT_FLOAT_EQ(tower->HP, tower->defaultHP);
  EXPECT_EQ(draws.size(), 3u * (4u + 3u));  // one whole roll each, and the scatter of its floating number
}

TEST_F(FPSShotTest, StrikingATowerOrTheGroundDoesNothing) {
  Ready(WeaponSpec{.shot = "FPSBeam", .stat = kStat, .shotFields = R"("beamDuration":0.2)"});
  UnitTower* other = Tower({0, 5, 6});
  Creep({0, 5, 9}, 100);  // behind the tower
  FPSControl::Fire();
  GameSeconds(0.3f);
  EXPECT_TRUE(damaged.empty());
  EXPECT_FLOAT_EQ(other->HP, other->defaultHP);
}

}  // namespace
}  // namespace orvtest

// What the target panel tells about the target under the pointer: the hit
// chance class, the share of the weapon's damage that gets through and the
// aiming time of an attack on an enemy, or the chance of an item use.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "client/interface/target_info.h"
#include "rules/campaign/character_inventory.h"
#include "rules/tactical/weapon_fire.h"
#include "rules/campaign/vehicle.h"
#include "rules/tactical/player_control_queue.h"
#include "rules/tactical/shot_hits.h"
#include "tests/client/interface/hud/hud_fixture.h"
#include "tests/rules/tactical/shot_fixture.h"
#include "tests/rules/tactical_fixtures/small_catalogue.h"
#include "presentation/target_kind.h"

namespace TK = ::Game::KS::TargetKind;

namespace {

using Client::Interface::CPlayerTargetInfo;
using hud_test::CombatHudTest;

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

TEST(TargetInfoRules, ChanceClassesAndDamageShares) {
  struct HitCase {
    float value;
    int32_t chance;
  };
  for (const HitCase& c : {HitCase{-0.2f, 0}, HitCase{0.0f, 0}, HitCase{0.05f, 1}, HitCase{0.3f, 1}, HitCase{0.31f, 2},
                           HitCase{0.6f, 2}, HitCase{0.75f, 3}, HitCase{0.95f, 4}, HitCase{1.0f, 4}})
    EXPECT_EQ(CPlayerTargetInfo::HitChanceClass(c.value), c.chance) << c.value;
  for (const auto& [skill, chance] : {std::pair{95.0f, 3}, std::pair{90.0f, 2}, std::pair{66.0f, 2},
                                      std::pair{65.0f, 1}, std::pair{0.5f, 1}, std::pair{0.0f, 0}})
    EXPECT_EQ(CPlayerTargetInfo::SkillChanceClass(skill), chance) << skill;
  struct DamageCase {
    int32_t damage;
    float distance, unit, zone, armour;
    int32_t share;
  };
  // Within the weapon's reach (10 x its range unit) the damage is whole;
  // beyond it falls off to nothing at twice the reach.
  for (const DamageCase& c :
       {DamageCase{30, 50.0f, 10.0f, 1.0f, 0.0f, 100}, DamageCase{30, 50.0f, 10.0f, 0.75f, 0.0f, 73},
        DamageCase{30, 150.0f, 10.0f, 1.0f, 0.0f, 50}, DamageCase{30, 200.0f, 10.0f, 1.0f, 0.0f, 0},
        DamageCase{30, 50.0f, 10.0f, 1.0f, 10.0f, 66}, DamageCase{30, 50.0f, 10.0f, 0.5f, 40.0f, 0},
        DamageCase{0, 50.0f, 10.0f, 1.0f, 0.0f, 0}})
    EXPECT_EQ(CPlayerTargetInfo::DamageShare(c.damage, c.distance, c.unit, c.zone, c.armour), c.share)
        << c.damage << " at " << c.distance << " zone " << c.zone << " armour " << c.armour;
}

TEST_F(CombatHudTest, HoveringAnEnemyShowsHitChanceDamageShareAndAimingTime) {
  GiveSteadyRifle(0);
  PressKey(1);  // the first mercenary
  ASSERT_EQ(m_mouse->GetSelectedControl(), &Member(0));
  const Logic::KS::CPlayer& raider = *Combat().GetPlayerById(Raider());
  Aim(TK::kAttack, raider.GetPosition(), Raider());
  Frames(3);
  const CPlayerTargetInfo& panel = *m_hud->GetTargetInfo();
  ASSERT_TRUE(panel.IsVisible());
  const CUIPoint at = ScreenOf(raider.GetPosition());
  EXPECT_EQ(panel.GetRect().left, at.x) << "the panel stands at the enemy";
  EXPECT_EQ(panel.GetRect().top, at.y);
  EXPECT_EQ(panel.GetShownRows(), 5);
  const auto help = [this](int32_t id) { return m_desktop->GetText(Client::Interface::CDesktop::kHelpTexts, id); };
  EXPECT_EQ(panel.GetRow(0).label, help(CPlayerTargetInfo::kAttackLabel));
  EXPECT_EQ(panel.GetRow(1).value, help(CPlayerTargetInfo::kZoneNames + 1));
  const int32_t hit = panel.GetHitValuePercent();
  ASSERT_GT(hit, 0) << "the raider stands in the open";
  ASSERT_LE(hit, 100);
  EXPECT_EQ(panel.GetRow(2).value, help(CPlayerTargetInfo::kHitClassTexts -
                                        CPlayerTargetInfo::HitChanceClass(static_cast<float>(hit) / 100.0f)));
  EXPECT_EQ(panel.GetRow(3).label, help(CPlayerTargetInfo::kDamageLabel));
  const std::string share = Narrow(panel.GetRow(3).value);
  ASSERT_FALSE(share.empty());
  EXPECT_EQ(share.back(), '%');
  EXPECT_GT(std::atoi(share.c_str()), 0) << "the raider is in reach";
  EXPECT_EQ(panel.GetRow(4).label, help(CPlayerTargetInfo::kAimingLabel));
  const std::string aiming = Narrow(panel.GetRow(4).value);
  EXPECT_GT(std::atof(aiming.c_str()), 0.0);
  EXPECT_EQ(aiming.substr(aiming.size() - 2), " s");

  // Off the target the panel goes.
  m_target.valid = false;
  Frames(2);
  EXPECT_FALSE(panel.IsVisible());
}

// A vehicle as the target: the hit chance counts the rays that strike its
// hull, there is no hit zone, its armour is taken off the whole damage and
// the aiming time is the aimed one; smoke that hides the vehicle from the
// shooter's eyes leaves no chance, though shots would pass through it.
TEST_F(CombatHudTest, AVehicleTargetShowsTheChanceToHitItsHullAndItsArmoursShare) {
  const auto help = [this](int32_t id) { return m_desktop->GetText(Client::Interface::CDesktop::kHelpTexts, id); };
  constexpr int32_t kVehicleId = 5;
  const CMatVector3 hullAt(30.0f, 0.0f, 0.0f);
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "behind smoke" : "in the open");
    tactical_test::CShotWorld shots;
    Logic::KS::CTacticalCharacter& shooter = shots.Add(1, 0, CMatVector3(0.0f, 0.0f, 0.0f));
    shots.Arm(shooter, tactical_test::kSteadyRifle, tactical_fixtures::kAmmo9, 10);
    const Logic::KS::CVehicle vehicle(kVehicleId, Logic::KS::CVehicle::kTypePlain, 2, hullAt, 0.0f, 100, 6, 0);
    tactical_fixtures::CRayWorld::CShape& hull = shots.rays.AddBox(
        CMatVector3(28.0f, -5.0f, -5.0f), CMatVector3(32.0f, 5.0f, 5.0f), Logic::KS::ShotHits::kGroupVehicle);
    hull.ownerWord = kVehicleId;
    hull.isStatic = false;
    Logic::KS::CPlayerPose pose = shooter.MakePose();
    if (hidden) {
      // Smoke between them: it hides the hull from the eyes, while shots
      // would pass through it.
      shots.rays.AddBox(CMatVector3(14.0f, -10.0f, -10.0f), CMatVector3(16.0f, 30.0f, 10.0f),
                        Logic::KS::CCombat::kSmokeGroup);
    }
    Logic::KS::CPlayerControlQueue control(&shooter, shots.world.combat.get(), false);
    CPlayerTargetInfo panel(m_desktop.get(), CUIRect(0, 0, 0, 0));
    panel.ShowVehicleTarget(control, pose, *shots.world.combat, &shots.caster, 1, vehicle);
    const CPlayerTargetInfo::CAttackFigures& figures = panel.GetAttackFigures();
    EXPECT_EQ(panel.GetShownRows(), 4) << "attack, chance, damage and aiming: no hit zone";
    EXPECT_EQ(panel.GetRow(0).label, help(CPlayerTargetInfo::kAttackLabel));
    EXPECT_TRUE(panel.GetRow(1).label.empty() && panel.GetRow(1).value.empty());
    if (hidden) {
      EXPECT_EQ(figures.hitPercent, 0);
    } else {
      EXPECT_GT(figures.hitPercent, 90) << "nearly every ray strikes the hull";
    }
    EXPECT_EQ(panel.GetRow(2).value, help(CPlayerTargetInfo::kHitClassTexts - figures.chanceClass));
    // 30 damage within reach less 6 armour: 24 of 30 get through.
    EXPECT_EQ(figures.damageShare, 80);
    EXPECT_EQ(Narrow(panel.GetRow(3).value), "80%");
    const float aimed = Logic::KS::WeaponFire::GetAttackTimeFactor(shooter.GetWorldCharacter(), pose.GetStance(), true,
                                                                   figures.distance);
    EXPECT_FLOAT_EQ(figures.aimingSeconds, aimed);
  }
}

TEST_F(CombatHudTest, AHealerPointedAtAFriendSeesHisChanceToTreatTheWounds) {
  Logic::KS::CWorldCharacterInventory& inventory = Character(0).GetInventory();
  Logic::KS::CItemSlot medikit;
  medikit.SetFromCatalogue(Logic().GetCatalogue(), tactical_fixtures::kMedikit, 1);
  inventory.SetSlot(Logic::KS::CWorldCharacterInventory::kSlotHand, -1, medikit);
  PressKey(1);
  const Logic::KS::CPlayer& patient = Member(1).GetPlayer();
  Aim(TK::kHeal, patient.GetPosition(), Character(1).GetId());
  Frames(3);
  const CPlayerTargetInfo& panel = *m_hud->GetTargetInfo();
  ASSERT_TRUE(panel.IsVisible());
  const auto help = [this](int32_t id) { return m_desktop->GetText(Client::Interface::CDesktop::kHelpTexts, id); };
  EXPECT_EQ(panel.GetRow(0).label, help(376));
  const float chance = Character(0).GetDerivedAttribute(Logic::KS::CWorldCharacter::kDerivedHealingChance, nullptr);
  EXPECT_EQ(panel.GetRow(2).value,
            help(CPlayerTargetInfo::kSkillClassTexts - CPlayerTargetInfo::SkillChanceClass(chance)));
}

}  // namespace

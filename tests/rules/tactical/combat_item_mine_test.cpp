/*
 * Drives mines and wall charges through small test worlds and checks when they arm, when they go
 * off and what blast they leave. A test creates an item through the ordnance services, moves
 * characters or sets a state, advances time with Step and then searches the combat with ItemsOf.
 * An item that has gone off leaves the combat, so a test keeps its id, or reads nothing more
 * through the old reference. The last test brings its own world with a nav mesh, because access
 * points are found on walkable ground.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/logic/object.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/combat_item_explosion.h"
#include "rules/tactical/combat_item_mine.h"
#include "rules/tactical/player_action.h"
#include "tests/rules/tactical/ordnance_fixture.h"
#include "tests/rules/tactical/tactical_player_fixture.h"
#include "tests/rules/tactical_fixtures/tactical_nav.h"

namespace {

using Logic::KS::CCombatItem;
using Logic::KS::CCombatItemExplosion;
using Logic::KS::CCombatItemExplosivesSpot;
using Logic::KS::CCombatItemMine;
using Logic::KS::CreateExplosivesSpot;
using Logic::KS::CreateMine;
using tactical_test::OrdnanceTest;

// The disarming work on one mine, as the disarm action shows itself.
class CDisarmProbe : public Logic::KS::CPlayerAction {
 public:
  // A mine can recognise its sapper by the kDisarm type and the target id together. The open-ended
  // length and the kRunning result keep the action going over several steps.
  CDisarmProbe(Logic::KS::CPlayer* player, int32_t mine)
      : CPlayerAction(nullptr, player, Logic::KS::ActionType::kDisarm, kOpenEnded), m_mine(mine) {}
  int32_t GetTargetId() const override { return m_mine; }
  int32_t Update(float, Logic::KS::CCharacterEventQueue*, const Logic::KS::PlayerListeners&) override {
    return Logic::KS::ActionResult::kRunning;
  }

 private:
  int32_t m_mine;
};

class Mine : public OrdnanceTest {
 protected:
  // The floor's top lies at y 2. A mine created at y 2.5 therefore comes to rest at y 3, one unit
  // above the floor rather than where it was asked for.
  Mine() { rays.AddBox(CMatVector3(0.0f, -10.0f, 0.0f), CMatVector3(400.0f, 2.0f, 400.0f)); }

  // The definition is stored in the world first, because the character is built from a reference
  // to it. The probe's own reference is taken before the move: AddPlayer receives the pointer,
  // while the object stays at its address, so the caller can go on changing its action.
  tactical_test::CProbePlayer& AddProbe(int32_t id, int32_t side, const CMatVector3& at) {
    world.definitions.push_back(std::make_unique<Logic::KS::CCharacterDefinition>("probe" + std::to_string(id), side));
    auto character = std::make_unique<Logic::KS::CWorldCharacter>(id, *world.definitions.back(), world.catalogue,
                                                                  nullptr, world.random, nullptr);
    auto probe = std::make_unique<tactical_test::CProbePlayer>(std::move(character), at);
    tactical_test::CProbePlayer& stored = *probe;
    world.combat->AddPlayer(std::move(probe), 0);
    return stored;
  }
};

TEST_F(Mine, arms_once_its_side_has_left_and_goes_off_for_the_first_character_who_is_no_friend) {
  auto& planter = world.AddCharacter(1, "planter", 0, CMatVector3(50.0f, 2.0f, 50.0f));
  auto& mine = CreateMine(services, 0, 1, tactical_test::kMineItem, CMatVector3(50.0f, 2.5f, 50.0f));
  EXPECT_EQ(mine.GetPosition(), CMatVector3(50.0f, 3.0f, 50.0f));
  EXPECT_EQ(mine.GetParam(), tactical_test::kMineItem);
  Step(0.1f, 3);
  EXPECT_FALSE(mine.IsArmed());
  // The planter now stands 20.5 units from the mine on x, which is far enough for it to arm on the
  // next step. While he stood on it, three steps left it unarmed.
  planter.position = CMatVector3(70.5f, 2.0f, 50.0f);
  Step(0.1f);
  EXPECT_TRUE(mine.IsArmed());
  planter.position = CMatVector3(55.0f, 2.0f, 50.0f);  // friends walk over it
  Step(0.1f);
  ASSERT_EQ(ItemsOf<CCombatItemMine>().size(), 1u);

  // Side 5 is not the mine's side 0, and 10 units is close enough to set it off. Counter 14 goes
  // up for the victim, not for the planter.
  auto& neutral = world.AddCharacter(2, "neutral", 5, CMatVector3(60.0f, 2.0f, 50.0f));
  Step(0.1f);
  EXPECT_TRUE(ItemsOf<CCombatItemMine>().empty());
  EXPECT_EQ(neutral.GetWorldCharacter().GetStatistics().GetCounter(14), 1);
  ASSERT_EQ(ItemsOf<CCombatItemExplosion>().size(), 1u);
  const CCombatItemExplosion& blast = *ItemsOf<CCombatItemExplosion>().front();
  // The blast starts 3 units above the mine, which rested at y 3. Its owner is the planter's id,
  // passed as the third argument of CreateMine.
  EXPECT_EQ(blast.GetPosition(), CMatVector3(50.0f, 6.0f, 50.0f));
  EXPECT_EQ(blast.GetBlastKind(), CCombatItemExplosion::kBlastMine);
  EXPECT_EQ(blast.GetRadius(), 30.0f);
  EXPECT_EQ(blast.GetDamage(), 300u);
  EXPECT_EQ(blast.GetOwnerId(), 1);
}

TEST_F(Mine, the_character_disarming_it_does_not_set_it_off_but_another_does) {
  // The mine belongs to side 2 and has no owner (-1). Nobody of side 2 is near, so it arms without
  // anyone having to leave.
  auto& mine = CreateMine(services, 2, -1, tactical_test::kMineItem, CMatVector3(50.0f, 2.0f, 50.0f));
  auto& sapper = AddProbe(1, 0, CMatVector3(55.0f, 2.0f, 50.0f));
  sapper.action = std::make_unique<CDisarmProbe>(&sapper, mine.GetId());
  Step(0.1f, 3);
  EXPECT_TRUE(mine.IsArmed());
  EXPECT_EQ(ItemsOf<CCombatItemMine>().size(), 1u);
  // The sapper is still disarming and has not moved; just the target id differs. The id is read
  // before the step, since the mine is gone after it.
  sapper.action = std::make_unique<CDisarmProbe>(&sapper, mine.GetId() + 1);  // another mine's work
  Step(0.1f);
  EXPECT_TRUE(ItemsOf<CCombatItemMine>().empty());
}

TEST_F(Mine, disarm_difficulty_comes_from_the_mines_record) {
  AddUses(70, 2, 0, 0, 100, 10.0f);
  // Records 70 and 71 differ in the fourth argument alone, 0 against -3, and give 0 and -1, so a
  // negative difficulty is not raised to zero. Items for which no mine record is found give 100.
  AddUses(71, 2, 0, -3, 100, 10.0f);
  const struct {
    int32_t item;
    int32_t difficulty;
  } cases[] = {{tactical_test::kMineItem, 14}, {70, 0}, {71, -1}, {tactical_test::kBadMine, 100}, {999, 100}};
  for (const auto& c : cases) {
    EXPECT_EQ(CreateMine(services, 0, -1, c.item, CMatVector3(10.0f, 2.0f, 10.0f)).GetDifficulty(), c.difficulty)
        << c.item;
  }
}

TEST_F(Mine, a_mine_without_a_mine_record_goes_off_without_a_blast) {
  CreateMine(services, 2, -1, tactical_test::kBadMine, CMatVector3(50.0f, 2.0f, 50.0f));
  world.AddCharacter(1, "walker", 0, CMatVector3(52.0f, 2.0f, 50.0f));
  // A single step is enough both to arm the mine and to set it off, as no one of side 2 is around.
  // The mine is used up even though no explosion follows.
  Step(0.1f);
  EXPECT_TRUE(ItemsOf<CCombatItemMine>().empty());
  EXPECT_TRUE(ItemsOf<CCombatItemExplosion>().empty());
}

class ExplosivesSpot : public OrdnanceTest {
 protected:
  ExplosivesSpot() {
    wall.position = CMatVector3(100.0f, 0.0f, 100.0f);
    wall.extents = CMatVector3(10.0f, 10.0f, 2.0f);
    // Wall and door both list entity 77. That shared entry ties the door to the charge on the
    // wall, and the door item disappears when the charge fires.
    wall.lists[Logic::CObject::kListDisabledEntities] = {77, 0};
    door.lists[Logic::CObject::kListDisabledEntities] = {77};
  }
  // The charge sits at the wall's position plus its extents on x and z, 100 + 10 and 100 + 2. The
  // wall is a fixture member, so the pointer stays good for the whole test.
  CCombatItemExplosivesSpot& MakeSpot() {
    return CreateExplosivesSpot(services, 5, CMatVector3(110.0f, 0.0f, 102.0f), kMatIdentityMatrix33, &wall);
  }
  Logic::CObject wall;
  Logic::CObject door;
};

TEST_F(ExplosivesSpot, a_timed_charge_fires_after_three_seconds_rewarding_its_setter_before_the_blast) {
  // Standing with its chest just above the charge.
  auto& setter = Add(1, 0, CMatVector3(110.0f, -8.0f, 102.0f), 10.0f);
  auto& linked = world.AddItem(CCombatItem::kKindDoor, CMatVector3(100.0f, 0.0f, 100.0f), &door);
  // The id is kept because the door item is removed by the blast; afterwards it can be looked up
  // but not read through the reference.
  const int32_t linkedId = linked.GetId();
  auto& spot = MakeSpot();
  EXPECT_EQ(spot.GetNumber(), 5);
  EXPECT_EQ(spot.GetSide(), 6);
  spot.SetState(5, 1);  // not charged: nothing happens
  EXPECT_EQ(spot.GetState(), 0);
  spot.SetChargeKind(CCombatItemExplosivesSpot::kChargeTimed);
  // State 4 arms the charge, starts the fuse and stores the second argument as the parameter, here
  // the setter's id 1. A repeated call must not replace it, or the reward and the blast would go
  // to character 9.
  spot.SetState(4, 1);
  EXPECT_EQ(spot.GetState(), 4);
  EXPECT_EQ(spot.GetFuse(), 3.0f);
  spot.SetState(4, 9);  // already armed
  EXPECT_EQ(spot.GetParam(), 1);

  // Seven steps of 0.5 add up to 3.5 seconds and the charge still stands, although the fuse was
  // set to 3; the eighth step fires it.
  Step(0.5f, 7);
  EXPECT_EQ(ItemsOf<CCombatItemExplosivesSpot>().size(), 1u);
  EXPECT_TRUE(ItemsOf<CCombatItemExplosion>().empty());
  Step(0.5f);
  EXPECT_TRUE(ItemsOf<CCombatItemExplosivesSpot>().empty());
  EXPECT_EQ(world.combat->GetCombatItemById(linkedId), nullptr);
  ASSERT_EQ(ItemsOf<CCombatItemExplosion>().size(), 1u);
  const CCombatItemExplosion& blast = *ItemsOf<CCombatItemExplosion>().front();
  EXPECT_EQ(blast.GetBlastKind(), CCombatItemExplosion::kBlastExplosivesSpot);
  EXPECT_EQ(blast.GetOwnerId(), 1);
  const Logic::KS::CItemRecord* charge = world.catalogue.FindItemOfKind(4, 1);
  ASSERT_NE(charge, nullptr);
  EXPECT_EQ(blast.GetDamage(), static_cast<uint32_t>(charge->GetItemData()->efficiency));
  // The blast killed the setter, who still got the experience and the count.
  const Logic::KS::CWorldCharacter& character = setter.GetWorldCharacter();
  EXPECT_LE(character.GetHealth(), 0.0f);
  EXPECT_GT(character.GetExperience().GetExperience(), 0u);
  EXPECT_EQ(character.GetStatistics().GetCounter(41), 1);
}

TEST_F(ExplosivesSpot, a_remote_charge_waits_for_its_trigger_and_an_unknown_charge_fires_without_a_blast) {
  auto& remote = MakeSpot();
  remote.SetChargeKind(CCombatItemExplosivesSpot::kChargeRemote);
  remote.SetState(4, -1);
  // Ten seconds pass, well beyond a timed charge's fuse, and the state stays at 4.
  Step(1.0f, 10);
  EXPECT_EQ(remote.GetState(), 4);
  remote.SetState(5, -1);
  // State 5 creates the blast within the call itself, before any step. The spot is taken out of
  // the combat by the step that follows.
  ASSERT_EQ(ItemsOf<CCombatItemExplosion>().size(), 1u);
  Step(0.1f);
  EXPECT_TRUE(ItemsOf<CCombatItemExplosivesSpot>().empty());

  auto& unknown = MakeSpot();
  unknown.SetChargeKind(3);
  unknown.SetState(4, -1);
  unknown.SetState(5, -1);
  // The one explosion counted here is still the remote charge's; charge kind 3 added none.
  EXPECT_EQ(ItemsOf<CCombatItemExplosion>().size(), 1u);
}

}  // namespace

namespace {

// A spot on the tactical test ground: characters stand 5.5 beyond its -z
// face and look at the middle of its footprint.
TEST(ExplosivesSpotGround, access_point_stands_off_the_near_face_on_the_mesh) {
  std::unique_ptr<CNavMesh> mesh = tactical_fixtures::LoadTacticalNavMesh();
  ASSERT_NE(mesh, nullptr);
  tactical_fixtures::CRayWorld rays;
  tactical_fixtures::CTacticalWorld world(mesh.get());
  Logic::KS::CCombatRayCaster caster(rays, {});
  CBaseRandom spin(1);
  Logic::KS::COrdnanceServices services{*world.combat, rays, caster, spin};
  Logic::CObject wall;
  wall.position = CMatVector3(10.0f, 0.0f, 40.0f);
  wall.extents = CMatVector3(5.0f, 5.0f, 2.0f);
  auto& spot = CreateExplosivesSpot(services, 1, wall.position, kMatIdentityMatrix33, &wall);
  std::vector<CMatRay> points;
  spot.GetAccessPoints(points);
  ASSERT_EQ(points.size(), 1u);
  // The position is the footprint's corner and the extents are half sizes, so the wall covers x 10
  // to 20 and z 40 to 44. The middle is (15, 42), and 5.5 in front of the face at z 40 gives 34.5.
  // The ray's direction holds the point to look at, not a unit vector.
  EXPECT_NEAR(points[0].origin.x, 15.0f, 1e-3f);
  EXPECT_NEAR(points[0].origin.z, 34.5f, 1e-3f);
  EXPECT_EQ(points[0].direction, CMatVector3(15.0f, 0.0f, 42.0f));

  Logic::CObject offMesh;
  offMesh.position = CMatVector3(300.0f, 0.0f, 300.0f);
  offMesh.extents = CMatVector3(5.0f, 5.0f, 2.0f);
  // Emptied first, so that the final check shows that the call added nothing for a wall away from
  // the mesh.
  points.clear();
  CreateExplosivesSpot(services, 2, offMesh.position, kMatIdentityMatrix33, &offMesh).GetAccessPoints(points);
  EXPECT_TRUE(points.empty());
}

}  // namespace

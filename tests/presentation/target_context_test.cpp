// What the cursor's ray finds for the selected character: ground to move
// to, characters by their side, an empty gun, a heal that finds no one, the
// characters that are not shown, hidden buildings seen through, and a
// blastable wall that has no body in the physics the cursor's ray meets.

#include "presentation/target_context.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "code_shared/physics/actor.h"
#include "code_shared/physics/actor_layout.h"
#include "engine/logic/object.h"
#include "engine/visual/entity.h"
#include "engine/visual/groups.h"
#include "engine/visual/template_set.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/item_slot.h"
#include "rules/tactical/combat_item_mine.h"
#include "rules/tactical/combat_ray_caster.h"
#include "tests/presentation/demo_stage.h"
#include "tests/rules/tactical_fixtures/ray_world.h"
#include "tests/rules/tactical_fixtures/small_catalogue.h"

namespace target_context_test {

using Game::KS::CPlayerTargetContext;

class TargetContext : public presentation_test::DemoStage {
 protected:
  static constexpr int32_t kActing = 1, kHostile = 2, kFriend = 3;
  static inline const CMatVector3 kHostileAt{80.0f, 0.0f, 30.0f};
  static inline const CMatVector3 kFriendAt{50.0f, 0.0f, 60.0f};

  void SetUp() override {
    DemoStage::SetUp();
    Stage().Add(kActing, 0, CMatVector3(50.0f, 0.0f, 30.0f), 0.0f, presentation_test::kMercenaryLook, true);
    Stage().Add(kHostile, 2, kHostileAt, 3.14159f, presentation_test::kRaiderLook, true);
    Stage().Add(kFriend, 0, kFriendAt, 0.0f, presentation_test::kMercenaryLook, false);
    Stage().Look(CMatVector3(65.0f, 40.0f, -20.0f), CMatVector3(65.0f, 8.0f, 40.0f));
    // The hit shapes take the bodies' poses.
    Stage().Run(0.3f);
  }
  void TearDown() override {
    if (m_wall != nullptr) m_wall->Release();
  }
  Logic::KS::CTacticalCharacter& Acting() { return Stage().Logic(*Stage().players[kActing]); }
  // The context of a cursor ray from the eye towards a point.
  std::unique_ptr<CPlayerTargetContext> At(
      const CMatVector3& point, int32_t kind, bool seeThrough = false,
      const std::map<int32_t, std::unique_ptr<Game::KS::CPlayer>>* shown = nullptr) {
    const CMatVector3 eye(65.0f, 40.0f, -20.0f);
    return std::make_unique<CPlayerTargetContext>(shown != nullptr ? *shown : Stage().players, *Stage().world->combat,
                                                  hidden, (point - eye).GetNormalized(), eye, Acting(), seeThrough,
                                                  kind);
  }
  // A wall of a building (collision group 8) standing across the line from
  // the eye to the hostile, its part id 77 of kind 0 (a static entity).
  void BuildWall() {
    CPskActorLayout* layout = Stage().physics->CreateActorLayout("wall", true, false, 8);
    layout->AddBox(Stage().physics->GetMaterial("ground"), CMatVector3(20.0f, 30.0f, 1.0f), kMatIdentityTransform);
    CMatTransform pose = kMatIdentityTransform;
    pose.position = CMatVector3(75.0f, 0.0f, 10.0f);
    m_wall = Stage().physics->CreateActor(layout, pose);
    layout->Release();
    m_wall->m_userValue = 77;
    m_wall->m_userByte0 = 0;
  }
  static CMatVector3 Chest(const CMatVector3& feet) { return feet + CMatVector3(0.0f, 12.0f, 0.0f); }

  std::vector<Visual::CGroup*> hidden;
  CPskActor* m_wall = nullptr;
};

TEST_F(TargetContext, the_kind_settles_by_what_the_ray_meets) {
  const CMatVector3 ground(60.0f, 0.0f, 45.0f);
  const struct {
    const char* what;
    CMatVector3 point;
    int32_t requested;
    uint32_t kind;
    bool valid;
    int32_t character;
  } rows[] = {
      {"plain ground moves", ground, 0, 10, true, -1},
      {"a hostile is attacked", Chest(kHostileAt), 0, 1, true, kHostile},
      {"an attack on a hostile", Chest(kHostileAt), 1, 1, true, kHostile},
      {"an attack on the ground", ground, 1, 1, true, -1},
      {"a friend at full health stays automatic", Chest(kFriendAt), 0, 0, true, kFriend},
      {"no attack on a friend, but at the point", Chest(kFriendAt), 1, 1, true, -1},
      {"a heal on a hostile finds no one", Chest(kHostileAt), 16, 16, false, -1},
      {"a heal on the ground finds nothing", ground, 16, 16, false, -1},
      {"a heal on a friend", Chest(kFriendAt), 16, 16, true, kFriend},
      {"talk to a friend", Chest(kFriendAt), 23, 23, true, kFriend},
      {"melee on a hostile", Chest(kHostileAt), 2, 2, true, kHostile},
      {"an unsearched kind on the ground", ground, 5, 5, true, -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const auto context = At(row.point, row.requested);
    EXPECT_EQ(context->GetKind(), row.kind);
    EXPECT_EQ(context->IsValid(), row.valid);
    EXPECT_EQ(context->GetCharacterId(), row.character);
    if (row.character == kHostile) {
      EXPECT_NEAR(context->GetPoint().x, kHostileAt.x, 4.0f);
      EXPECT_GT(context->GetPoint().y, 5.0f);
    }
    if (row.point == ground && row.valid) {
      EXPECT_NEAR(context->GetPoint().y, 0.0f, 0.01f);
    }
  }
}

TEST_F(TargetContext, the_hand_and_the_magazine_change_the_kind) {
  Logic::KS::CWorldCharacterInventory& inventory = Acting().GetWorldCharacter().GetInventory();
  // An empty magazine: the attack becomes melee, and so does the automatic
  // kind on a hostile.
  inventory.SetSlot(Logic::KS::CWorldCharacterInventory::kSlotAmmunition, -1, Logic::KS::CItemSlot{});
  EXPECT_EQ(At(Chest(kHostileAt), 1)->GetKind(), 2u);
  EXPECT_EQ(At(Chest(kHostileAt), 0)->GetKind(), 2u);
  // A medikit in hand and a wounded friend: heal.
  Logic::KS::CItemSlot medikit;
  medikit.SetFromCatalogue(Stage().world->catalogue, tactical_fixtures::kMedikit, 1);
  inventory.SetSlot(Logic::KS::CWorldCharacterInventory::kSlotHand, -1, medikit);
  EXPECT_EQ(At(Chest(kFriendAt), 0)->GetKind(), 0u);
  Stage().Logic(*Stage().players[kFriend]).GetWorldCharacter().SetHealth(40.0f);
  const auto heal = At(Chest(kFriendAt), 0);
  EXPECT_EQ(heal->GetKind(), 16u);
  EXPECT_TRUE(heal->IsValid());
  // A camp hand (side 1) is talked to, but healed when he is wounded and
  // the kit is in hand.
  Logic::KS::CWorldCharacter& hand = Stage().Logic(*Stage().players[kFriend]).GetWorldCharacter();
  hand.SetSide(1);
  EXPECT_EQ(At(Chest(kFriendAt), 0)->GetKind(), 16u);
  inventory.SetSlot(Logic::KS::CWorldCharacterInventory::kSlotHand, -1, Logic::KS::CItemSlot{});
  EXPECT_EQ(At(Chest(kFriendAt), 0)->GetKind(), 23u);
  // One's own body is nobody to talk to.
  const auto self = At(Chest(CMatVector3(50.0f, 0.0f, 30.0f)), 23);
  EXPECT_EQ(self->GetCharacterId(), kActing);
  EXPECT_FALSE(self->IsValid());
}

TEST_F(TargetContext, characters_not_shown_are_passed_and_hidden_buildings_seen_through) {
  // Without their presentations shown the characters are passed by: the
  // ground behind the hostile.
  const std::map<int32_t, std::unique_ptr<Game::KS::CPlayer>> none;
  const auto behind = At(Chest(kHostileAt), 0, false, &none);
  EXPECT_EQ(behind->GetKind(), 10u);
  EXPECT_EQ(behind->GetCharacterId(), -1);
  EXPECT_GT(behind->GetPoint().z, kHostileAt.z);

  // A wall in the way: the cursor lands on it.
  BuildWall();
  const auto wall = At(Chest(kHostileAt), 0);
  EXPECT_EQ(wall->GetCharacterId(), -1);
  EXPECT_NEAR(wall->GetPoint().z, 9.0f, 0.01f);
  EXPECT_FALSE(wall->IsThroughHidden());
  // Its building hidden and seeing through it on: the hostile behind.
  Visual::CGroup house("house");
  const Visual::CTemplateSet noTemplates;
  auto* entity = new Visual::CStaticEntity(noTemplates, kMatIdentityTransform, 77, 0, true);
  house.AddEntity(entity);
  entity->ReleaseReference();
  hidden.push_back(&house);
  const auto through = At(Chest(kHostileAt), 0, true);
  EXPECT_TRUE(through->IsThroughHidden());
  EXPECT_EQ(through->GetCharacterId(), kHostile);
  EXPECT_EQ(through->GetKind(), 1u);
  // Hidden but not seen through, or seen through but not hidden: the wall.
  EXPECT_EQ(At(Chest(kHostileAt), 0, false)->GetCharacterId(), -1);
  hidden.clear();
  EXPECT_EQ(At(Chest(kHostileAt), 0, true)->GetCharacterId(), -1);
}

TEST_F(TargetContext, a_charge_in_hand_is_set_on_the_wall_box_the_pointer_meets_in_the_air) {
  // The wall's box stands between the eye and the ground point behind it;
  // its spot lies 10 up in the box, 10 and more from any ground the ray meets.
  tactical_fixtures::CRayWorld rays;
  Logic::KS::CCombatRayCaster caster(rays, {});
  CBaseRandom spin(1);
  Logic::KS::COrdnanceServices services{*Stage().world->combat, rays, caster, spin};
  Logic::CObject wall;
  wall.position = CMatVector3(60.0f, 0.0f, 40.0f);
  wall.extents = CMatVector3(6.0f, 10.0f, 2.0f);
  Logic::KS::CCombatItemExplosivesSpot& spot = Logic::KS::CreateExplosivesSpot(
      services, 1, wall.position + CMatVector3(6.0f, 10.0f, 0.0f), kMatIdentityMatrix33, &wall);
  spot.Materialise();
  const CMatVector3 onTheWall(66.0f, 10.0f, 40.5f);

  Logic::KS::CWorldCharacterInventory& inventory = Acting().GetWorldCharacter().GetInventory();
  Logic::KS::CItemSlot charge;
  charge.SetFromCatalogue(Stage().world->catalogue, tactical_fixtures::kRemoteCharge, 1);
  inventory.SetSlot(Logic::KS::CWorldCharacterInventory::kSlotHand, -1, charge);
  const auto set = At(onTheWall, 3);
  EXPECT_EQ(set->GetKind(), 3u);
  EXPECT_TRUE(set->IsValid());
  EXPECT_EQ(set->GetObjectId(), spot.GetId());
  EXPECT_NEAR(set->GetPoint().z, 40.0f, 0.01f) << "where the ray enters the box";

  // Without the charge the wall is found but nothing can be set on it; the
  // plain pointer walks on past it.
  inventory.SetSlot(Logic::KS::CWorldCharacterInventory::kSlotHand, -1, Logic::KS::CItemSlot{});
  const auto bare = At(onTheWall, 3);
  EXPECT_EQ(bare->GetObjectId(), spot.GetId());
  EXPECT_FALSE(bare->IsValid());
  EXPECT_EQ(At(onTheWall, 0)->GetKind(), 10u);
}

}  // namespace target_context_test

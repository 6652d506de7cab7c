/*
 * Exercises a whole tactical character inside a small combat: construction, the per-frame Update,
 * senses, hits, death, orders and the saved record. Most tests add characters through the fixture,
 * change something on the character or its campaign counterpart, run Update in steps of 0.1
 * seconds and then read the getters or the listener's log. Changes made from outside, such as a
 * weapon or a knock-out, often show only after the next Update, so the number of frames matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/character_inventory.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/item_slot.h"
#include "rules/campaign/world_character.h"
#include "rules/tactical/player_action.h"
#include "rules/tactical/player_control_local.h"
#include "rules/tactical/tactical_character.h"
#include "tests/rules/tactical/recording_listener.h"
#include "tests/rules/tactical_fixtures/ray_world.h"
#include "tests/rules/tactical_fixtures/tactical_world.h"

namespace {

using Logic::KS::CPlayerCommand;
using Logic::KS::CTacticalCharacter;
using Logic::KS::CWorldCharacter;

// A walk that keeps running in the given movement mode.
class CProbeWalk : public Logic::KS::CPlayerAction {
 public:
  // Open-ended and without a combat, so it depends on nothing but the player it moves.
  CProbeWalk(Logic::KS::CPlayer* player, int32_t mode)
      : CPlayerAction(nullptr, player, Logic::KS::ActionType::kMove, kOpenEnded), m_mode(mode) {}
  // The character's gait follows this value: a walk of mode 2 is expected to show as gait 2.
  int32_t GetVariant() const override { return m_mode; }
  // Never finishes, so the walk lasts until a test replaces it or the world goes away.
  int32_t Update(float, Logic::KS::CCharacterEventQueue*, const Logic::KS::PlayerListeners&) override {
    return Logic::KS::ActionResult::kRunning;
  }

 private:
  int32_t m_mode;
};

class TacticalCharacter : public ::testing::Test {
 protected:
  // Builds the definition, the campaign character and the tactical one in that order, since each
  // needs the one before. They are held by pointer, so they stay in place while the vectors grow.
  // A stream makes the constructor load a saved record instead of starting from defaults alone.
  CTacticalCharacter& Add(int32_t id, int32_t side, const CMatVector3& at = {}, CBaseStreamIn* stream = nullptr) {
    world.definitions.push_back(std::make_unique<Logic::KS::CCharacterDefinition>("body" + std::to_string(id), side));
    characters.push_back(std::make_unique<CWorldCharacter>(id, *world.definitions.back(), world.catalogue, nullptr,
                                                           world.random, nullptr));
    auto player =
        std::make_unique<CTacticalCharacter>(at, 0.0f, *world.combat, nullptr, *characters.back(), &rays, stream);
    // Refers to the object itself, which stays where it is when ownership moves to the combat on
    // the next line.
    CTacticalCharacter& stored = *player;
    world.combat->AddPlayer(std::move(player), 0);
    return stored;
  }

  // Changes only the inventory. A tactical character that already exists keeps its old armament
  // until it draws the weapon or is told otherwise.
  void GiveWeapon(CWorldCharacter& character, int16_t item) {
    Logic::KS::CItemSlot weapon;
    weapon.SetFromCatalogue(world.catalogue, item, 1);
    character.GetInventory().SetSlot(0, -1, weapon);
  }

  std::vector<uint8_t> Save(CTacticalCharacter& character) {
    CBaseMemoryStreamOut out;
    EXPECT_TRUE(character.Save(out));
    // Copies the bytes out, because the stream and its buffer end with this function.
    return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
  }

  // Declared first so that they outlive the combat's characters.
  tactical_test::CRecordingListener listener;
  std::vector<std::unique_ptr<CWorldCharacter>> characters;
  tactical_fixtures::CRayWorld rays;
  tactical_fixtures::CTacticalWorld world;
};

TEST_F(TacticalCharacter, construction_sets_stance_armament_and_alert_from_the_character) {
  CTacticalCharacter& plain = Add(1, 1);
  EXPECT_EQ(plain.GetStance(), 2);
  // Armament 4 means empty hands.
  EXPECT_EQ(plain.GetArmament(), 4);
  EXPECT_EQ(plain.GetAlertState(), 1);
  EXPECT_EQ(plain.GetGait(), 5);
  EXPECT_TRUE(plain.IsActive());

  world.definitions.push_back(std::make_unique<Logic::KS::CCharacterDefinition>("gunner", 0));
  characters.push_back(
      std::make_unique<CWorldCharacter>(2, *world.definitions.back(), world.catalogue, nullptr, world.random, nullptr));
  GiveWeapon(*characters.back(), tactical_fixtures::kLauncher);
  // Lives on the stack and is not added to the combat, and it has no ray world. The weapon had to
  // be in the inventory beforehand, since armament and stance are settled during construction.
  CTacticalCharacter gunner({}, 0.0f, *world.combat, nullptr, *characters.back(), nullptr, nullptr);
  EXPECT_EQ(gunner.GetArmament(), 0);
  // The launcher carrier starts at 3 where the unarmed character starts at 2, in line with the
  // rule that a launcher is not carried in stance 2.
  EXPECT_EQ(gunner.GetStance(), 3);
  EXPECT_EQ(gunner.GetAlertState(), 6);

  gunner.AddListener(&listener);
  // Adding a listener reports the present state to it at once. The repeat is ignored, so the log
  // holds that report a single time.
  gunner.AddListener(&listener);
  EXPECT_EQ(listener.log, (std::vector<std::string>{"armament 0 -1 -1 now", "stance 3 now", "placed 5 still"}));
}

TEST_F(TacticalCharacter, ground_probe_takes_the_lower_median_of_the_hits) {
  const CMatVector3 point(10.0f, 20.0f, 10.0f);
  // Nothing is below yet, so the point comes back unchanged.
  EXPECT_FLOAT_EQ(CTacticalCharacter::GroundPointBelow(&rays, point).y, 20.0f);
  // Only two of the five probes hit, both at height 3. Misses are left out: counted as 0 or as 20
  // they would be the majority and decide the median.
  rays.AddBox({9.0f, 0.0f, 9.0f}, {12.0f, 3.0f, 12.0f});  // under the centre and (+1.5, +1.5)
  EXPECT_FLOAT_EQ(CTacticalCharacter::GroundPointBelow(&rays, point).y, 3.0f);
  rays.AddBox({0.0f, 0.0f, 0.0f}, {20.0f, 1.0f, 20.0f});  // under all five
  rays.AddBox({7.0f, 0.0f, 7.0f}, {9.0f, 7.0f, 9.0f});    // under (-1.5, -1.5)
  // Heights 3, 3, 1, 1, 7: the median is 3.
  EXPECT_FLOAT_EQ(CTacticalCharacter::GroundPointBelow(&rays, point).y, 3.0f);
  // Without a ray world the point itself is the answer, as with no hits.
  EXPECT_FLOAT_EQ(CTacticalCharacter::GroundPointBelow(nullptr, point).y, 20.0f);
}

TEST_F(TacticalCharacter, state_follows_alert_and_knock_out_and_holds_back_commands) {
  CTacticalCharacter& guard = Add(1, 1);
  guard.AddListener(&listener);
  // Drops the report that AddListener has just written, so the counts below cover the updates
  // alone.
  listener.log.clear();
  guard.Update(0.1f, *world.combat);
  guard.Update(0.1f, *world.combat);
  EXPECT_EQ(guard.GetCharacterState(), 1);
  // A state is announced when it changes, but idling on every frame without an action, hence one
  // against two.
  EXPECT_EQ(std::count(listener.log.begin(), listener.log.end(), "state 1"), 1);
  EXPECT_EQ(std::count(listener.log.begin(), listener.log.end(), "idle"), 2);
  EXPECT_TRUE(guard.IsReadyForCommand());

  // Knocks the guard out for 1 second. Attacker 7 is remembered although nobody of that id is in
  // the combat.
  guard.ApplyEffect(0, 7, 1.0f);
  EXPECT_EQ(guard.GetAttackers(), std::vector<uint32_t>{7});
  guard.Update(0.1f, *world.combat);
  EXPECT_EQ(guard.GetCharacterState(), 3);
  EXPECT_FALSE(guard.HasAction());
  EXPECT_FALSE(guard.IsReadyForCommand());
  EXPECT_EQ(guard.GetGait(), 5);
  // Together with the frame above this makes 1.1 seconds, one frame more than the knock-out lasts,
  // so that rounding in the summed time steps does not matter.
  for (int i = 0; i < 10; ++i) guard.Update(0.1f, *world.combat);
  EXPECT_EQ(guard.GetCharacterState(), 1);
}

// Struck down, a character falls with the dying action and lies still; with
// empty hands and a weapon in its first body slot it takes it up in time.
TEST_F(TacticalCharacter, the_downed_fall_and_empty_hands_draw_their_weapon_in_time) {
  CTacticalCharacter& downed = Add(1, 1);
  downed.AddListener(&listener);
  // The flag is set on the campaign character; the tactical one notices it in its next Update and
  // starts the fall by itself.
  downed.GetWorldCharacter().SetFlags(CWorldCharacter::kFlagDowned, true);
  downed.Update(0.1f, *world.combat);
  EXPECT_EQ(downed.GetCharacterState(), 4);
  ASSERT_TRUE(downed.HasAction());
  EXPECT_EQ(downed.GetActionTypeCode(), Logic::KS::ActionType::kDyingFallForward);
  for (int i = 0; i < 5; ++i) downed.Update(0.1f, *world.combat);
  // The fall is announced once, however many frames follow.
  EXPECT_EQ(std::count(listener.log.begin(), listener.log.end(), "fall dead"), 1);
  EXPECT_FALSE(downed.IsReadyForCommand());

  CTacticalCharacter& drawer = Add(2, 1);
  // Given after construction, so the armament is still that of empty hands and the next Update
  // finds something to draw.
  GiveWeapon(drawer.GetWorldCharacter(), tactical_fixtures::kRifle);
  ASSERT_EQ(drawer.GetArmament(), 4);
  drawer.Update(0.1f, *world.combat);
  EXPECT_EQ(drawer.GetActionTypeCode(), Logic::KS::ActionType::kChangeArmament);
  EXPECT_EQ(drawer.GetCommandKind(), 4);
  // The change has begun, but the weapon does not count as in hand until partway through the
  // action.
  EXPECT_EQ(drawer.GetArmament(), 4);
  // Starts at 0.1 for the Update already run. The limit of 2 seconds ends the loop if the weapon
  // never appears.
  float seconds = 0.1f;
  while (drawer.GetArmament() == 4 && seconds < 2.0f) {
    drawer.Update(0.1f, *world.combat);
    seconds += 0.1f;
  }
  EXPECT_EQ(drawer.GetArmament(), 1);
  EXPECT_GE(seconds, 0.5f);
}

// A mercenary in camouflage clothing hides by the ground the strategic map
// has under her: its kind picks which of the clothing's values counts (the
// property value on ground kind 0), night camouflage counts everywhere, and
// off the map only the night's does. The other side's people never hide.
TEST_F(TacticalCharacter, camouflage_follows_the_map_ground_under_the_character) {
  constexpr int16_t kSuit = 77;
  Logic::KS::CItemClothingData data;
  data.clothingKind = 3;
  // The values are percentages and all differ, so the result shows which of them was counted: 20
  // gives 0.2, for example.
  data.camoNight = 10;
  data.camoUrban = 20;
  data.camoWoods = 30;
  data.camoDesert = 40;
  data.property = 5;
  auto record = std::make_unique<Logic::KS::CItemRecord>();
  record->InitClothing(data, kSuit, kSuit);
  tactical_fixtures::RegisterRecord(world.catalogue, std::move(record), 100, 100);
  CTacticalCharacter& mercenary = Add(1, 0, {20.0f, 0.0f, 20.0f});
  CTacticalCharacter& raider = Add(2, 1, {40.0f, 0.0f, 20.0f});
  for (CWorldCharacter* character : {&mercenary.GetWorldCharacter(), &raider.GetWorldCharacter()}) {
    Logic::KS::CItemSlot suit;
    suit.SetFromCatalogue(world.catalogue, kSuit, 1);
    character->GetInventory().SetSlot(Logic::KS::CWorldCharacterInventory::kSlotTorso, -1, suit);
  }
  int32_t area = 7;
  CMatVector3 asked;
  // Captures by reference: changing area later changes the map's answer, and asked keeps the last
  // point that was looked up.
  world.mapArea = [&](const CMatVector3& point) {
    asked = point;
    return area;
  };
  struct Case {
    int32_t area;
    float base;
  };
  // Ground kinds 0 to 6 count property, woods, urban, desert, urban, desert,
  // woods; 7 (off the map) and a kind the map should not have count nothing.
  for (const Case& c : {Case{0, 0.05f}, Case{1, 0.3f}, Case{2, 0.2f}, Case{3, 0.4f}, Case{4, 0.2f}, Case{5, 0.4f},
                        Case{6, 0.3f}, Case{7, 0.0f}, Case{12, 0.0f}}) {
    // Takes effect through the lambda in the two updates that follow.
    area = c.area;
    mercenary.Update(0.05f, *world.combat);
    raider.Update(0.05f, *world.combat);
    EXPECT_FLOAT_EQ(mercenary.GetBaseValue(), c.base) << "ground kind " << c.area;
    // The night value, 10 percent, stays the same on every kind of ground, even off the map.
    EXPECT_FLOAT_EQ(mercenary.GetConcealmentModifier(), 0.1f) << "ground kind " << c.area;
    // The raider wears the same suit, so the zeros come from his side and not from missing
    // clothing.
    EXPECT_EQ(raider.GetBaseValue(), 0.0f);
    EXPECT_EQ(raider.GetConcealmentModifier(), 0.0f);
  }
  // The raider updates last and stands at x = 40. Reading 20 here shows that the map was not asked
  // for him.
  EXPECT_FLOAT_EQ(asked.x, 20.0f) << "the map is asked at the mercenary's own place";
  EXPECT_FLOAT_EQ(asked.z, 20.0f);
  // Hidden characters are less conspicuous: fully visible, the one on the
  // desert ground in desert camouflage stands out less than in the open.
  area = 3;
  mercenary.Update(0.05f, *world.combat);
  // Desert camouflage of 0.4 leaves 0.6 of the variable half: 0.5 * 0.6 + 0.5 = 0.8. The night
  // value of 0.1 does not enter.
  EXPECT_FLOAT_EQ(mercenary.GetConspicuousness(true), 0.5f * 0.6f + 0.5f);
}

TEST_F(TacticalCharacter, turns_towards_a_facing_target_at_the_turn_rate) {
  CTacticalCharacter& turner = Add(1, 0, {0.0f, 0.0f, 0.0f});
  Add(2, 1, {0.0f, 0.0f, 50.0f});
  turner.SetFacingTarget(2);
  turner.Update(0.1f, *world.combat);
  // The target lies along +z, which is a quarter turn from heading 0.
  EXPECT_NEAR(turner.GetTargetHeading(), 1.5707964f, 1e-5f);
  // Immobile standing: 0.8 turns a second.
  EXPECT_NEAR(turner.GetHeading(), 0.8f * 2.0f * 3.14159265f * 0.1f, 1e-4f);
  // Each frame can turn about 0.503 radians, so the quarter turn of 1.571 is done on the fourth
  // frame. The remaining frames show that the heading stops exactly on target and does not swing
  // past.
  for (int i = 0; i < 5; ++i) turner.Update(0.1f, *world.combat);
  EXPECT_FLOAT_EQ(turner.GetHeading(), turner.GetTargetHeading());
  const CMatVector3 look = turner.GetLookDirection();
  // The look is tilted down by 0.2 for every unit forward and then normalised, which divides by
  // the square root of 1 + 0.2 * 0.2.
  EXPECT_NEAR(look.z, 1.0f / std::sqrt(1.04f), 1e-5f);
  EXPECT_NEAR(look.y, -0.2f / std::sqrt(1.04f), 1e-5f);
}

TEST_F(TacticalCharacter, sight_cone_narrows_by_side_alert_and_scope) {
  CTacticalCharacter& merc = Add(1, 0);
  CTacticalCharacter& guard = Add(2, 1);
  const float range = merc.GetWorldCharacter().GetDerivedAttribute(CWorldCharacter::kDerivedSecondViewRange, nullptr);
  // Whatever its name says, this attribute supplies the angle of the cone; the one above supplies
  // its length.
  const float angle = merc.GetWorldCharacter().GetDerivedAttribute(CWorldCharacter::kDerivedNearViewRange, nullptr);
  const Logic::KS::CPlayerSightCone open = merc.GetSightCone(false);
  EXPECT_FLOAT_EQ(open.angle, 110.0f);
  // Without the scope a mercenary gets half of the range attribute.
  EXPECT_FLOAT_EQ(open.range, range * 0.5f);
  EXPECT_FLOAT_EQ(open.eye.y, 17.0f);
  GiveWeapon(merc.GetWorldCharacter(), tactical_fixtures::kRifle);
  const Logic::KS::CPlayerSightCone scoped = merc.GetSightCone(true);
  // The scope gives the full range, capped at 500 for this rifle, and pays for it with half the
  // angle.
  EXPECT_FLOAT_EQ(scoped.range, std::min(range, 500.0f));
  EXPECT_FLOAT_EQ(scoped.angle, angle * 0.5f);
  EXPECT_FLOAT_EQ(guard.GetSightCone(false).angle * 2.0f,
                  guard.GetWorldCharacter().GetDerivedAttribute(CWorldCharacter::kDerivedNearViewRange, nullptr));
  // In alert state 4 a guard sees to the full range of the attribute.
  guard.SetAlertState(4);
  EXPECT_FLOAT_EQ(guard.GetSightCone(false).range,
                  guard.GetWorldCharacter().GetDerivedAttribute(CWorldCharacter::kDerivedSecondViewRange, nullptr));
}

TEST_F(TacticalCharacter, hits_stagger_record_attackers_and_report) {
  CTacticalCharacter& target = Add(1, 1);
  target.AddListener(&listener);
  listener.log.clear();
  const float before = target.GetWorldCharacter().GetHealth();
  // Damage and flags are passed as variables because ApplyHit can write back to them; here the
  // damage comes back unchanged.
  uint32_t damage = 10;
  uint32_t flags = 0;
  target.ApplyHit(*world.combat, 1, damage, flags, 0.0f, 5, true, 0);
  EXPECT_EQ(damage, 10u);
  EXPECT_FLOAT_EQ(target.GetWorldCharacter().GetHealth(), before - 10.0f);
  ASSERT_TRUE(target.HasAction());
  EXPECT_EQ(target.GetActionTypeCode(), Logic::KS::ActionType::kStagger);
  EXPECT_EQ(target.GetDamageTaken(), 10u);
  ASSERT_GE(listener.log.size(), 2u);
  EXPECT_EQ(listener.log[0], "damaged 10 0");
  // Compares only the start of the line, as the health figure after it is not the concern here.
  // The damage has to be reported before the health.
  EXPECT_EQ(listener.log[1].rfind("health ", 0), 0u);

  // Staggered and hit again: the same attacker is kept once; an attacker
  // that did no damage is not kept.
  damage = 5;
  target.ApplyHit(*world.combat, 1, damage, flags, 0.0f, 5, false, 0);
  // ApplyHit is called with no damage, so attacker 6 stays off the list and only 5 remains.
  damage = 0;
  target.ApplyHit(*world.combat, 1, damage, flags, 0.0f, 6, false, 0);
  EXPECT_EQ(target.GetAttackers(), std::vector<uint32_t>{5});

  // Stronger impacts replace weaker ones; equal ones do not.
  target.RecordImpact({3.0f, 0.0f, 4.0f}, 2);
  // Both impacts have length 5, the first as a 3-4-5 triangle. An equal one does not replace the
  // earlier, so kind 2 stays.
  target.RecordImpact({0.0f, 5.0f, 0.0f}, 3);
  EXPECT_EQ(target.GetImpactKind(), 2);
}

TEST_F(TacticalCharacter, held_characters_do_not_walk_and_sneaking_ignores_the_speed_attribute) {
  CTacticalCharacter& walker = Add(1, 0);
  walker.SetAction(std::make_unique<CProbeWalk>(&walker, 2));
  walker.Update(0.1f, *world.combat);  // the walk starts
  walker.Update(0.1f, *world.combat);
  EXPECT_EQ(walker.GetGait(), 2);
  EXPECT_FLOAT_EQ(walker.GetMoveSpeed(), 9.0f);
  EXPECT_FLOAT_EQ(walker.GetMoveRate(), 25.0f);

  // Lives on the stack while the walker belongs to the fixture, so it has to be released before
  // the test ends.
  CProbeWalk holder(&walker, 0);
  walker.AddHolder(&holder);
  // Speed reads zero as soon as the holder is added, whereas the gait changes with the next
  // Update.
  EXPECT_FLOAT_EQ(walker.GetMoveSpeed(), 0.0f);
  walker.Update(0.1f, *world.combat);
  EXPECT_EQ(walker.GetGait(), 5);
  // Holders are removed by the player they belong to, and this one was built for the walker
  // itself.
  walker.RemoveHoldersOf(&walker);
  walker.Update(0.1f, *world.combat);
  EXPECT_FLOAT_EQ(walker.GetMoveSpeed(), 9.0f);
}

TEST_F(TacticalCharacter, kill_shares_experience_among_the_player_side_attackers) {
  CTacticalCharacter& victim = Add(1, 1, {5.0f, 0.0f, 5.0f});
  CTacticalCharacter& first = Add(2, 0);
  CTacticalCharacter& second = Add(3, 0);
  Add(4, 1);
  victim.AddListener(&listener);
  // Two attackers of side 0, one of the victim's own side and one id that does not exist. Only 2
  // and 3 should receive a share.
  for (int32_t attacker : {2, 4, 3, 99}) victim.ApplyEffect(2, attacker, 0.0f);
  const uint32_t firstBefore = first.GetWorldCharacter().GetExperience().GetExperience();
  victim.OnKilled({1.0f, 0.0f, 0.0f}, 2, *world.combat);
  const uint32_t firstGain = first.GetWorldCharacter().GetExperience().GetExperience() - firstBefore;
  EXPECT_GT(firstGain, 0u);
  // Both were built the same way and so began with equal experience, which lets the first one's
  // starting value serve for the second.
  EXPECT_EQ(second.GetWorldCharacter().GetExperience().GetExperience(), firstGain + firstBefore);
  // The list is emptied once the experience is shared out, so a later call could not reward the
  // same attackers again.
  EXPECT_TRUE(victim.GetAttackers().empty());
  EXPECT_FALSE(victim.IsActive());
  EXPECT_FALSE(victim.CanAct());
  EXPECT_EQ(listener.log.back(), "death 2");
  EXPECT_EQ(world.combat->CountName("body1"), 1);
  EXPECT_NE(std::find(world.log.begin(), world.log.end(), "tracked 4 to 1"), world.log.end());

  // Attackers of other sides only: nothing to share.
  CTacticalCharacter& loner = Add(5, 0);
  loner.ApplyEffect(2, 4, 0.0f);
  loner.OnKilled({}, 1, *world.combat);
  EXPECT_TRUE(loner.GetAttackers().empty());
}

TEST_F(TacticalCharacter, queue_drives_the_character_through_a_wait_and_a_failing_stand_in) {
  CTacticalCharacter& body = Add(1, 0);
  Logic::KS::CPlayerControlLocal control(&body, world.combat.get());
  // Lets the second order line up behind the first instead of taking its place.
  control.SetAppendMode(true);
  control.QueueWait(0.0f);  // a real wait, over at once
  control.QueueHeal(2);
  control.SetAppendMode(false);
  for (int frame = 0; frame < 6; ++frame) {
    // The control goes first so that an order it hands over is already run by the body in the same
    // frame.
    control.Update(0.1f, *world.combat);
    body.Update(0.1f, *world.combat);
  }
  // The failed order has to clear away like a finished one: queue, action and both command kinds
  // are back to none.
  EXPECT_TRUE(control.GetQueue().empty());
  EXPECT_FALSE(body.HasAction());
  EXPECT_EQ(control.GetCurrentCommand().GetKind(), Logic::KS::CommandKind::kNone);
  EXPECT_EQ(body.GetCommandKind(), Logic::KS::CommandKind::kNone);

  // A death order runs the death handling at once.
  CPlayerCommand die(-1, Logic::KS::CommandKind::kDie);
  control.QueueCommand(die);
  // The body gets no Update here, so its death comes from the control alone.
  control.Update(0.1f, *world.combat);
  EXPECT_FALSE(body.IsActive());
  EXPECT_FALSE(control.CanAct());
}

TEST_F(TacticalCharacter, record_round_trips_and_refuses_bad_bodies) {
  CTacticalCharacter& saved = Add(1, 0);
  saved.SetStance(1);
  saved.SetScopeOn(true);
  saved.ApplyEffect(2, 8, 0.0f);
  saved.GetPlantedCharges().push_back(40);
  saved.GetMakeWay().AddApproach(3, {0.0f, 0.0f, 1.0f});
  const std::vector<uint8_t> bytes = Save(saved);
  // A header of 6 bytes, a fixed part of 21 and another 4, then three lists that each begin with a
  // 4-byte count. One attacker and one charge take 4 bytes each, one approach 16 for its id and
  // vector: 67 bytes in all.
  ASSERT_EQ(bytes.size(), 6u + 4 * 5 + 1 + 4 + (4 + 4) + (4 + 4) + (4 + 16));

  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  CTacticalCharacter& loaded = Add(2, 0, {}, &in);
  ASSERT_TRUE(loaded.IsLoaded());
  EXPECT_EQ(loaded.GetStance(), 1);
  EXPECT_TRUE(loaded.IsScopeOn());
  EXPECT_EQ(loaded.GetAttackers(), std::vector<uint32_t>{8});
  EXPECT_TRUE(loaded.GetMakeWay().HasApproachFrom(3));
  // The loaded character has id 2 and the saved one id 1, so equal bytes also show that the record
  // does not depend on the id.
  EXPECT_EQ(Save(loaded), bytes);

  std::vector<uint8_t> badStance = bytes;
  // The stance is the first value after the header, and 9 is outside 0 to 3.
  badStance[6] = 9;
  std::vector<uint8_t> hugeCount = bytes;
  // The high byte of the first list's count, which turns 1 into 0x7f000001. The loader must refuse
  // this before it tries to make room for that many entries.
  hugeCount[6 + 21 + 4 + 3] = 0x7f;
  // Cuts into the last approach, after everything else could be read.
  std::vector<uint8_t> truncated(bytes.begin(), bytes.end() - 3);
  int32_t id = 10;
  for (std::vector<uint8_t>* input : {&badStance, &hugeCount, &truncated}) {
    CBaseMemoryStreamIn bad(input->data(), static_cast<uint32_t>(input->size()), false, false);
    CTacticalCharacter& refused = Add(id++, 1, {}, &bad);
    EXPECT_FALSE(refused.IsLoaded());
    // The truncated record held a readable stance of 1, yet the default of 2 remains: a refused
    // record leaves none of its values behind.
    EXPECT_EQ(refused.GetStance(), 2);
    EXPECT_TRUE(refused.GetAttackers().empty());
    EXPECT_TRUE(refused.GetMakeWay().GetApproaches().empty());
  }
}

}  // namespace

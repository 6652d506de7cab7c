/*
 * Checks a campaign character from construction to saving: attributes, morale, skill rolls,
 * damage, bleeding, wounds, energy, relations and the record. The fixture builds characters from
 * definitions that share one catalogue, clock, random generator and network. Most effects need two
 * steps, a call that sets a state or timer and a TacticalUpdate or MinuteUpdate that acts on it,
 * so the tests choose frame lengths that land exactly on the limits. Where chance is involved, a
 * second generator with the same seed predicts the draws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/random.h"
#include "rules/campaign/game_time.h"
#include "rules/campaign/world_character.h"
#include "tests/rules/campaign/world_character_fixture.h"

namespace world_character_test {

using namespace world_character_fixture;
using Logic::KS::CCharacterDefinition;
using Logic::KS::CGameTime;
using Logic::KS::CWorldCharacter;
using Logic::KS::CWorldCharacterInventory;
using Logic::KS::CWorldCharacterStatistics;
using Ch = CWorldCharacter;

// Definitions and characters are held by pointer, so references returned by Make and Add stay
// valid as the vectors grow. The characters are declared last and thus destroyed first, before the
// definitions, generator and clock they were given.
class WorldCharacter : public ::testing::Test {
 protected:
  // The catalogue has to be filled before the first character is made, because starting items are
  // looked up in it.
  WorldCharacter() { FillCatalogue(m_catalogue); }

  // A character with every attribute and skill at `value`.
  Ch& Make(int32_t value, int32_t side = 0, std::initializer_list<int32_t> traits = {},
           std::initializer_list<int16_t> items = {}, const std::string& name = "Beryl") {
    auto definition = MakeDefinition(name, side, value);
    definition->traits.assign(traits);
    definition->startingItems.assign(items);
    return Add(std::move(definition));
  }

  Ch& Add(std::unique_ptr<CCharacterDefinition> definition) {
    // The definition goes into the vector first, so the character is built on the stored object,
    // which lives as long as the fixture, and not on the local pointer.
    m_definitions.push_back(std::move(definition));
    m_characters.push_back(std::make_unique<Ch>(static_cast<int32_t>(m_characters.size()), *m_definitions.back(),
                                                m_catalogue, &m_time, m_random, &m_network));
    return *m_characters.back();
  }

  // Runs tactical updates of `dt` seconds.
  static void Run(Ch& character, int32_t frames, float dt, int32_t activity = 30) {
    // The last argument of 0 marks an activity that is not free. Activity 30 lets energy recover,
    // so by default the loop passes time without spending any.
    for (int32_t i = 0; i < frames; ++i) character.TacticalUpdate(dt, activity, 0);
  }

  Logic::KS::CCatalogue m_catalogue;
  // Noon. Characters get a pointer to this clock, so setting it also changes the ones that already
  // exist.
  CGameTime m_time{12 * 3600};
  // A fixed seed makes each run draw the same numbers.
  CBaseRandom m_random{5489u};
  CRecordingNetwork m_network;
  std::vector<std::unique_ptr<CCharacterDefinition>> m_definitions;
  std::vector<std::unique_ptr<Ch>> m_characters;
};

TEST_F(WorldCharacter, ConstructionCopiesTheDefinitionAndFillsThePools) {
  auto definition = MakeDefinition("Corwin", 3, 40);
  // The attributes differ from each other so that each result shows its source: health starts at
  // Strength 70 and energy at Agility 65.
  definition->stats[Ch::kStrength] = 70;
  definition->stats[Ch::kAgility] = 65;
  definition->stats[Ch::kMechanics] = 12;
  definition->level = 3;
  definition->startingItems = {kRifle, kAmmo9};
  Ch& character = Add(std::move(definition));
  EXPECT_EQ(character.GetName(), "Corwin");
  EXPECT_EQ(character.GetSide(), 3);
  EXPECT_EQ(character.GetFlags(), Ch::kFlagCreated);
  EXPECT_EQ(character.GetHealth(), 70.0f);
  EXPECT_EQ(character.GetEnergy(), 65.0f);
  EXPECT_EQ(character.GetAttribute(Ch::kMechanics), 12);
  EXPECT_EQ(character.GetExperience().GetExperience(), 1300u);
  // One ammunition item among the starting goods arrives as a full box of 10 rounds.
  EXPECT_EQ(character.GetInventory().GetAmount(CWorldCharacterInventory::kSlotAmmunition), 10);
  EXPECT_EQ(character.GetPoolMaximum(0), 70);
  EXPECT_EQ(character.GetPoolMaximum(1), 65);
  // Pool 0 is health and pool 1 energy; any other index yields 0 here.
  EXPECT_EQ(character.GetPoolMaximum(2), 0);
}

// Values of 0 and 100 pin both ends of a range, such as 50 and 400 for the view. The comparison is
// exact, so some expected values are written as the same float operations instead of a rounded
// decimal. Kinds outside the known range give 0, as does weapon range with empty hands.
TEST_F(WorldCharacter, DerivedAttributesFollowTheirFormulas) {
  struct Case {
    int32_t value;
    int32_t kind;
    float expected;
  };
  const Case cases[] = {
      {100, Ch::kDerivedViewRange, 400.0f},
      {100, Ch::kDerivedSecondViewRange, 400.0f},
      {100, Ch::kDerivedNearViewRange, 110.0f},
      {0, Ch::kDerivedViewRange, 50.0f},
      {0, Ch::kDerivedNearViewRange, 20.0f},
      {50, Ch::kDerivedCarryingCapacity, 30000.0f},
      {50, Ch::kDerivedBodyPower, 100.0f},
      {50, Ch::kDerivedThrowRange, std::sqrt(9200.0f)},
      {30, Ch::kDerivedSlowness, 70.0f * 0.01f},
      {50, Ch::kDerivedSpeedFactor, 0.7f + 0.003f * 50.0f},
      {50, Ch::kDerivedWeaponRange, 0.0f},
      {50, 19, 0.0f},
      {50, -1, 0.0f},
      {50, Ch::kDerivedHealingChance, 0.0f},
  };
  for (const Case& c : cases) {
    Ch& character = Make(c.value);
    EXPECT_EQ(character.GetDerivedAttribute(c.kind, nullptr), c.expected) << "value " << c.value << " kind " << c.kind;
  }
  // Checks the square root of the table against a plain decimal, so the table cannot merely repeat
  // a wrong formula.
  EXPECT_NEAR(Make(50).GetDerivedAttribute(Ch::kDerivedThrowRange, nullptr), 95.9166f, 1e-3f);
  // Wounds lower the attributes the formulas read.
  Ch& wounded = Make(100);
  wounded.ApplyWound(Ch::kAgility);  // 100 - 30
  // Strength 100 and the lowered Agility of 70 add up to 170, matching the 50 + 50 = 100 in the
  // table.
  EXPECT_EQ(wounded.GetDerivedAttribute(Ch::kDerivedBodyPower, nullptr), 170.0f);
}

// Trait 6 adds a tenth and trait 7 a fifth to a sniper rifle, and together they multiply: 100 x
// 1.1 x 1.2 = 132. Trait 4 works on the assault rifle, 50 to 55, and leaves the sniper rifle
// alone. The knife gains nothing from traits 0 and 1.
TEST_F(WorldCharacter, WeaponRangeGrowsWithTheGunTypeTraits) {
  struct Case {
    std::initializer_list<int32_t> traits;
    int16_t weapon;
    float expected;
  };
  const Case cases[] = {
      {{}, kSniper, 100.0f},     {{6}, kSniper, 110.0f}, {{6, 7}, kSniper, 132.0f}, {{7}, kSniper, 120.0f},
      {{4, 5}, kSniper, 100.0f}, {{4}, kRifle, 55.0f},   {{0, 1}, kKnife, 2.0f},
  };
  for (const Case& c : cases) {
    Ch& character = Make(50, 0, c.traits, {c.weapon});
    EXPECT_FLOAT_EQ(character.GetDerivedAttribute(Ch::kDerivedWeaponRange, nullptr), c.expected) << c.weapon;
  }
}

// Puts a character at a morale level through relations, traits and state.
class WorldCharacterMorale : public WorldCharacter {
 protected:
  // Builds each level from parts. Two disliked mates give -20 for level 1, and a trait and a
  // bleeding take that to -35 for level 0. Two liked mates give +20 for level 3, and two traits
  // add 20 more at night for level 4. Level 2 gets none of these.
  Ch& MakeAtLevel(int32_t level, int32_t dexterity, int32_t marksmanship) {
    auto definition = MakeDefinition("Subject", 0, 50);
    definition->stats[Ch::kDexterity] = dexterity;
    definition->stats[Ch::kMarksmanship] = marksmanship;
    definition->relatedPersons[Logic::KS::kRelatedDisliked0] = "Dis0";
    definition->relatedPersons[Logic::KS::kRelatedDisliked1] = "Dis1";
    definition->relatedPersons[Logic::KS::kRelatedLiked0] = "Like0";
    definition->relatedPersons[Logic::KS::kRelatedLiked1] = "Like1";
    if (level == 0) definition->traits = {25};      // ShortSighted without glasses
    if (level == 4) definition->traits = {24, 20};  // Untouched, NightOps
    // The clock is shared and stays at two in the morning after this call, so a test that wants
    // daylight has to set it again.
    if (level == 4) m_time.SetSeconds(2 * 3600);
    Ch& character = Add(std::move(definition));
    // The relation is found by name, so each mate is a new character with one of the names entered
    // in the definition. State 2 means that the person has joined.
    const auto join = [&](const char* name) { character.SetRelationState(Make(50, 0, {}, {}, name), 2); };
    if (level <= 1) {
      join("Dis0");
      join("Dis1");
    }
    if (level == 0) character.AddBleeding(1);
    if (level >= 3) {
      join("Like0");
      join("Like1");
    }
    // Confirms the level itself, so that a failure later in a test cannot come from a wrong setup.
    EXPECT_EQ(character.GetMorale(), level);
    return character;
  }
};

TEST_F(WorldCharacterMorale, LevelsComeFromRelationsTraitsAndState) {
  // n = -35, -20, 0, +20 and, at night, +40
  for (int32_t level = 0; level <= 4; ++level) MakeAtLevel(level, 50, 50);
  // By day the fourth is at exactly 30: still level 3.
  Ch& untouched = MakeAtLevel(4, 50, 50);
  m_time.SetSeconds(12 * 3600);
  EXPECT_EQ(untouched.GetMorale(), 3);
  // A liked mate's state 3 turns +10 into -5: 30 - 15 = 15.
  untouched.SetRelationState(Make(50, 0, {}, {}, "Like0"), 3);
  EXPECT_EQ(untouched.GetMorale(), 3);
  // The second mate costs another 15 and leaves 0, which is level 2.
  untouched.SetRelationState(Make(50, 0, {}, {}, "Like1"), 3);
  EXPECT_EQ(untouched.GetMorale(), 2);
  untouched.ApplyWound(Ch::kNoAttribute);  // -5
  untouched.AddBleeding(1);                // -5
  // With the 10 points of trait 24 gone as well, morale falls from 0 to -20, which is level 1.
  untouched.SetHealth(49.0f);              // no longer untouched
  EXPECT_EQ(untouched.GetMorale(), 1);
}

TEST_F(WorldCharacterMorale, TraitsReadSquadNightHealthAndClothing) {
  struct Case {
    int32_t trait;
    int32_t expected;
  };
  // Alone, at noon, at full health, wearing nothing.
  const Case alone[] = {{16, 3}, {17, 2}, {18, 2}, {19, 2}, {20, 2}, {21, 2},
                        {22, 2}, {23, 2}, {24, 3}, {25, 1}, {26, 3}, {27, 2}};
  // One trait at a time against a neutral character at level 2. Traits 16, 24 and 26 help under
  // these conditions, 25 hurts, and the others wait for a condition that is not met here.
  for (const Case& c : alone) EXPECT_EQ(Make(50, 0, {c.trait}).GetMorale(), c.expected) << c.trait;
  // The morale thresholds: 10 is level 3, the loner with glasses and all
  // health stays at 20.
  EXPECT_EQ(Make(50, 0, {16, 24}, {kSunglasses}).GetMorale(), 3);

  m_time.SetSeconds(23 * 3600);
  // Traits 20 and 21 both gave level 2 at noon; at night one raises morale and the other lowers
  // it.
  EXPECT_EQ(Make(50, 0, {20}).GetMorale(), 3);
  EXPECT_EQ(Make(50, 0, {21}).GetMorale(), 1);

  Ch& low = Make(50, 0, {22});
  // The limit is 15, so 14.9 is just under it. The same health lifts the character with trait 22
  // and lowers the one with trait 23.
  low.SetHealth(14.9f);  // below 50 x 0.3
  EXPECT_EQ(low.GetMorale(), 3);
  Ch& wimp = Make(50, 0, {23});
  wimp.SetHealth(14.9f);
  EXPECT_EQ(wimp.GetMorale(), 1);

  // Gender 1 mates please the macho; gender 0 mates annoy the amazon.
  Ch& macho = Make(50, 0, {18, 19});
  auto woman = MakeDefinition("Ada", 0, 50);
  woman->gender = 1;
  macho.SetRelationState(Add(std::move(woman)), 2);
  EXPECT_EQ(macho.GetMorale(), 3);
  // Ada raised the level through one trait. Bob now lowers it through the other, so the two
  // effects cancel and leave level 2.
  macho.SetRelationState(Make(50, 0, {}, {}, "Bob"), 2);
  EXPECT_EQ(macho.GetMorale(), 2);
}

// The neutral accuracy of 0.70 equals the mean of Dexterity 60 and Marksmanship 80 in hundredths.
// Morale scales it by 0.8, 0.9, 1.0, 1.1 and 1.2 from level 0 to level 4, and AdjustByMorale
// applies the same factors to the whole number 70.
TEST_F(WorldCharacterMorale, AccuracyAndSneakingAreAdjustedByMorale) {
  const float expected[] = {0.56f, 0.63f, 0.70f, 0.77f, 0.84f};
  for (int32_t level = 0; level <= 4; ++level) {
    Ch& character = MakeAtLevel(level, 60, 80);
    EXPECT_FLOAT_EQ(character.GetDerivedAttribute(Ch::kDerivedAccuracy, nullptr), expected[level]) << level;
  }
  const int32_t adjusted[] = {56, 63, 70, 77, 84};
  for (int32_t level = 0; level <= 4; ++level) {
    EXPECT_EQ(MakeAtLevel(level, 50, 50).AdjustByMorale(70), adjusted[level]) << level;
  }
}

// The chance is skill plus item bonus less difficulty plus 50, held between 0 and 100: a toolkit
// with skill 40 against 30 gives 60. The fraction of a difficulty is dropped, so 75.5 counts as
// 75. Disarming turns a result below 50 into 0, while healing still returns its 15. The difficulty
// of -1e30 shows that extreme values are clamped and do not overflow.
TEST_F(WorldCharacter, SkillChancesNeedTheRightHandItemAndItsRequirement) {
  struct Case {
    int16_t item;
    int32_t kind;
    int32_t value;  // every attribute and skill
    float difficulty;
    float expected;
  };
  const Case cases[] = {
      {kMedikit, Ch::kDerivedHealingChance, 50, 20.0f, 100.0f},  // 50 + 30 - 20 + 50, clamped
      {kMedikit, Ch::kDerivedHealingChance, 9, 0.0f, 0.0f},      // Medical below the Requirement 10
      {kMedikit, Ch::kDerivedHealingChance, 10, 75.5f, 15.0f},   // 40 - 75 + 50
      {kToolkit, Ch::kDerivedHealingChance, 50, 20.0f, 30.0f},   // wrong kind: 0 - 20 + 50
      {kToolkit, Ch::kDerivedToolChance, 40, 30.0f, 60.0f},
      {kDefuseKit, Ch::kDerivedDisarmingChance, 40, 45.0f, 0.0f},  // 45 is below 50
      {kDefuseKit, Ch::kDerivedDisarmingChance, 40, 40.0f, 50.0f},
      {kLockPick, Ch::kDerivedLockPickingChance, 60, 10.0f, 100.0f},
      {kCrowbar, Ch::kDerivedLockPickingChance, 60, 10.0f, 0.0f},  // forcing tool, not a pick
      {kCrowbar, Ch::kDerivedForcingChance, 60, 60.0f, 50.0f},
      {kMine, Ch::kDerivedMinePlantingChance, 30, 0.0f, 80.0f},
      {kExplosive, Ch::kDerivedExplosivePlantingChance, 30, 90.0f, 0.0f},
      {kExplosive, Ch::kDerivedExplosivePlantingChance, 30, -1e30f, 100.0f},
  };
  for (const Case& c : cases) {
    Ch& character = Make(c.value, 0, {}, {c.item});
    EXPECT_EQ(character.GetDerivedAttribute(c.kind, &c.difficulty), c.expected) << c.item << " kind " << c.kind;
  }
  Ch& empty = Make(50);
  // Even a difficulty of 0 gives no chance with an empty hand.
  const float none = 0.0f;
  EXPECT_EQ(empty.GetDerivedAttribute(Ch::kDerivedToolChance, &none), 0.0f);
  Ch& keyed = Make(50, 0, {}, {kLockPick});
  // For a key match the argument carries an item index instead of a difficulty. The result is 100
  // when it equals the item in hand, and 0 otherwise or when no argument is given.
  const float key = kLockPick;
  const float otherKey = kCrowbar;
  EXPECT_EQ(keyed.GetDerivedAttribute(Ch::kDerivedKeyMatch, &key), 100.0f);
  EXPECT_EQ(keyed.GetDerivedAttribute(Ch::kDerivedKeyMatch, &otherKey), 0.0f);
  EXPECT_EQ(keyed.GetDerivedAttribute(Ch::kDerivedKeyMatch, nullptr), 0.0f);
  EXPECT_TRUE(keyed.MeetsRequirement(*m_catalogue.GetItem(kMedikit)->GetItemData()));
  EXPECT_FALSE(Make(9).MeetsRequirement(*m_catalogue.GetItem(kMedikit)->GetItemData()));
}

// A twin generator with the same seed is advanced by the expected number of draws; the next
// numbers agree only if the roll took just as many. A known action draws even when the right item
// is missing, so the random sequence does not depend on equipment. Actions 3, 5 and 9 draw
// nothing.
TEST_F(WorldCharacter, ActionRollsDrawOnceAgainstTheirChance) {
  struct Case {
    int32_t action;
    int16_t item;
    float argument;
    int32_t draws;
  };
  // Every attribute and skill 100: chances of 100 succeed, missing items fail.
  const Case cases[] = {{1, kMine, 0.0f, 1},    {1, kDefuseKit, 0.0f, 1}, {1, kToolkit, 0.0f, 1},
                        {2, kMine, 0.0f, 1},    {4, kLockPick, 0.0f, 1},  {4, kToolkit, 0.0f, 1},
                        {4, kCrowbar, 0.0f, 1}, {7, kCrowbar, 0.0f, 1},   {7, kLockPick, 0.0f, 1},
                        {3, kMine, 0.0f, 0},    {5, kMine, 0.0f, 0},      {9, kMine, 0.0f, 0}};
  // Results in the order of the cases above; both arrays must be extended together.
  const int32_t expected[] = {1, 1, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Seeding comes before Make, so the comparison also requires that building a character takes
    // no draw.
    m_random.Seed(99);
    CBaseRandom twin(99);
    Ch& character = Make(100, 0, {}, {c.item});
    EXPECT_EQ(character.RollActionSkill(c.action, &c.argument), expected[i]) << i;
    for (int32_t d = 0; d < c.draws; ++d) twin.Next();
    EXPECT_EQ(m_random.Next(), twin.Next()) << "draws of case " << i;
  }

  // The heal margin is the chance less the draw.
  m_random.Seed(7);
  CBaseRandom twin(7);
  Ch& healer = Make(50, 0, {}, {kMedikit});
  const float difficulty = 40.0f;  // chance 50 + 30 - 40 + 50 = 90
  // The twin reveals the number the healer will draw. A draw of 30 leaves a margin of 60, and a
  // draw of 95 leaves 0 instead of a negative result.
  const int32_t draw = static_cast<int32_t>(twin.NextBelow(100));
  EXPECT_EQ(healer.RollActionSkill(0, &difficulty), std::max(90 - draw, 0));

  // A graded hit is never above 0 at x = 0 and the draw itself at x = 1.
  Ch& sensor = Make(50);
  const float zero = 0.0f;
  const float one = 1.0f;
  // An argument above 1 must act like 1, which is why both calls below return the plain draw. The
  // two generators advance in step, so each comparison uses a fresh number.
  const float beyond = 7.0f;
  for (int i = 0; i < 50; ++i) EXPECT_EQ(sensor.RollActionSkill(6, &zero), 0);
  m_random.Seed(3);
  twin.Seed(3);
  EXPECT_EQ(sensor.RollActionSkill(6, &beyond), static_cast<int32_t>(twin.NextBelow(100)));
  EXPECT_EQ(sensor.RollActionSkill(6, &one), static_cast<int32_t>(twin.NextBelow(100)));
  // A chance that is no number is no chance, and still takes its draw.
  const float notANumber = NAN;
  EXPECT_EQ(sensor.RollActionSkill(6, &notANumber), 0);
  twin.NextBelow(100);
  EXPECT_EQ(m_random.Next(), twin.Next());
}

// Zone 1 sums torso and vest: 50 - 30 = 20, and a factor of 0.5 takes off just 15. Zones 0, 2 and
// 3 use head or leg armour worth 6, and damage of 3 stops at 0 without wrapping. Zone 5 averages
// the three, (30 + 6 + 6) / 3 = 14, and leaves 36. Zone 4 has no armour.
TEST_F(WorldCharacter, ArmourAbsorbsByZoneAndWearsDown) {
  struct Case {
    uint32_t zone;
    uint32_t damage;
    float armourFactor;
    uint32_t expected;
  };
  // Torso 10 + vest 20, cap 5 + gas mask 1, legs 4 + feet 2, all at full
  // condition so that nothing misses.
  const Case cases[] = {{1, 50, 1.0f, 20}, {1, 50, 0.5f, 35}, {0, 50, 1.0f, 44}, {2, 50, 1.0f, 44},
                        {3, 3, 1.0f, 0},   {5, 50, 1.0f, 36}, {4, 50, 1.0f, 50}, {1, 50, 0.0f, 50}};
  for (const Case& c : cases) {
    Ch& character = Make(200, 0, {}, {kTorso, kVest, kCap, kGasMask, kLegs, kFeet});
    // Damage and flags are passed as variables because the call writes back what got through, so
    // they are set anew for each case.
    uint32_t damage = c.damage;
    uint32_t hitFlags = 0;
    character.TakeDamage(c.zone, damage, hitFlags, c.armourFactor, 0);
    EXPECT_EQ(damage, c.expected) << "zone " << c.zone;
    EXPECT_EQ(character.GetHealth(), 200.0f - static_cast<float>(c.expected)) << "zone " << c.zone;
    EXPECT_EQ(character.GetStatistics().GetCounter(CWorldCharacterStatistics::kDamageTaken),
              static_cast<int32_t>(c.expected));
    const int16_t torsoCondition = character.GetInventory().GetSlot(CWorldCharacterInventory::kSlotTorso, 0).condition;
    // A hit that used the torso armour costs it one point of condition. With a factor of 0 the
    // armour was bypassed and does not wear.
    EXPECT_EQ(torsoCondition, (c.armourFactor > 0.0f && (c.zone == 1 || c.zone == 5)) ? 99 : 100);
  }

  // Worn clothing may miss: at condition 0 every draw misses by at least 1.
  Ch& worn = Make(200, 0, {}, {kVest});
  // An intact vest would leave 50 - 20 = 30. At condition 0 some of its protection is certain to
  // be lost, so more than 30 must get through.
  worn.GetInventory().AddCondition(CWorldCharacterInventory::kSlotVest, -100);
  uint32_t damage = 50;
  uint32_t hitFlags = 0;
  worn.TakeDamage(1, damage, hitFlags, 1.0f, 0);
  EXPECT_GT(damage, 30u);
}

TEST_F(WorldCharacter, GasMasksKeepGasOutAndInvulnerableCharactersTakeNothing) {
  Ch& masked = Make(50, 0, {}, {kGasMask});
  uint32_t damage = 5;
  uint32_t hitFlags = 0;
  // The last argument marks gas here. The armour factor is 0, so it is the mask's property that
  // stops the damage, not its armour value.
  masked.TakeDamage(0, damage, hitFlags, 0.0f, 1);
  EXPECT_EQ(damage, 0u);
  EXPECT_EQ(masked.GetHealth(), 50.0f);
  // A non-null result means that something worn kept the gas out, and then the exposure timer is
  // not started.
  EXPECT_NE(masked.EnterGas(3.0f), nullptr);
  EXPECT_EQ(masked.GetTimer(Ch::kTimerGasExposure), 0.0f);

  // Sunglasses are worn like the mask but have another property, so they do not help and the timer
  // starts at the given 3 seconds.
  Ch& plain = Make(50, 0, {}, {kSunglasses});
  EXPECT_EQ(plain.EnterGas(3.0f), nullptr);
  EXPECT_EQ(plain.GetTimer(Ch::kTimerGasExposure), 3.0f);

  Ch& invulnerable = Make(50);
  invulnerable.SetFlags(Ch::kFlagInvulnerable, true);
  damage = 30;
  hitFlags = Ch::kHitSerious;
  invulnerable.TakeDamage(1, damage, hitFlags, 0.0f, 0);
  EXPECT_EQ(invulnerable.GetHealth(), 50.0f);
  // The caller's flags come back unchanged: no bleeding or wound is added to the hit.
  EXPECT_EQ(hitFlags, Ch::kHitSerious);
}

TEST_F(WorldCharacter, SeriousHitsFirstStartBleedingThenWoundByZone) {
  Ch& character = Make(1000);
  uint32_t damage = 120;
  uint32_t hitFlags = Ch::kHitSerious;
  character.TakeDamage(1, damage, hitFlags, 0.0f, 0);
  // Bleeding starts at a tenth of the damage, 120 giving 12. The timer is set to a full 15
  // seconds, so the first loss does not come together with the hit.
  EXPECT_EQ(character.GetBleeding(), 12);
  EXPECT_EQ(character.GetTimer(Ch::kTimerBleeding), 15.0f);
  EXPECT_EQ(hitFlags, Ch::kHitSerious | Ch::kFlagBleeding);
  EXPECT_EQ(character.GetStatistics().GetCounter(CWorldCharacterStatistics::kBleedingHitsTaken), 1);

  struct Case {
    uint32_t zone;
    int32_t attribute;  // -1: none
  };
  const Case cases[] = {{0, Ch::kWisdom}, {1, Ch::kDexterity}, {2, Ch::kAgility}, {3, Ch::kAgility}, {4, -1}};
  for (const Case& c : cases) {
    Ch& bleeding = Make(1000);
    // Bleeding is set by hand so that the next serious hit takes the wound branch. It must then
    // stay at 2, as one hit causes either bleeding or a wound.
    bleeding.AddBleeding(2);
    damage = 100;
    hitFlags = Ch::kHitSerious;
    bleeding.TakeDamage(c.zone, damage, hitFlags, 0.0f, 0);
    EXPECT_EQ(bleeding.GetBleeding(), 2);
    EXPECT_TRUE(bleeding.HasFlags(Ch::kFlagWounded));
    EXPECT_EQ(hitFlags, Ch::kHitSerious | Ch::kFlagWounded);
    for (int32_t k = 0; k < Ch::kWoundableCount; ++k) {
      // The penalty is 30 percent of the attribute, 300 of 1000. It falls on the attribute of the
      // zone that was hit, and on none for zone 4, although the wounded flag is set there too.
      EXPECT_EQ(bleeding.GetWoundPenalty(k), k == c.attribute ? 300 : 0) << "zone " << c.zone;
    }
    EXPECT_EQ(bleeding.GetStatistics().GetCounter(CWorldCharacterStatistics::kWoundingDamageTaken), 100);
  }

  // The whole-body zone wounds a random one of the three.
  bool seen[5] = {};
  // One seed shows a single outcome. The results of 59 seeds are gathered so that each of the
  // three attributes turns up at least once.
  for (uint32_t seed = 1; seed < 60; ++seed) {
    m_random.Seed(seed);
    Ch& bleeding = Make(1000);
    bleeding.AddBleeding(2);
    damage = 100;
    hitFlags = Ch::kHitSerious;
    bleeding.TakeDamage(5, damage, hitFlags, 0.0f, 0);
    for (int32_t k = 0; k < Ch::kWoundableCount; ++k) seen[k] = seen[k] || bleeding.GetWoundPenalty(k) > 0;
  }
  EXPECT_TRUE(seen[Ch::kWisdom] && seen[Ch::kDexterity] && seen[Ch::kAgility]);
  EXPECT_FALSE(seen[Ch::kStrength] || seen[Ch::kPerception]);

  // Without the caller's bit nothing serious happens.
  Ch& plain = Make(1000);
  damage = 500;
  hitFlags = 0;
  plain.TakeDamage(1, damage, hitFlags, 0.0f, 0);
  EXPECT_EQ(plain.GetBleeding(), 0);
  EXPECT_EQ(hitFlags, 0u);

  // A character without Strength has no share of health to miss.
  Ch& weak = Make(0);
  damage = 50;
  hitFlags = Ch::kHitSerious;
  weak.TakeDamage(1, damage, hitFlags, 0.0f, 0);
  // The maximum health is 0 here, yet the hit must still start bleeding at a tenth of its 50
  // damage.
  EXPECT_EQ(weak.GetBleeding(), 5);
}

TEST_F(WorldCharacter, WoundsLowerAnAttributeOnceAndTheLimitsWithIt) {
  auto definition = MakeDefinition("Wounded", 0, 60);
  definition->stats[Ch::kStrength] = 50;
  Ch& character = Add(std::move(definition));
  // Just below the maximum of 60 and a fraction that rounds up to it, which shows that energy is
  // rounded before it is limited.
  character.SetEnergy(59.6f);
  character.ApplyWound(Ch::kAgility);
  EXPECT_EQ(character.GetWoundPenalty(Ch::kAgility), 18);  // trunc(18.000002)
  EXPECT_EQ(character.GetEffectiveAttribute(Ch::kAgility), 42);
  // A wound also takes 30 percent off the health limit, 50 - 15, and health above the new limit is
  // cut to it.
  EXPECT_EQ(character.GetPoolLimit(0), 35);
  EXPECT_EQ(character.GetHealth(), 35.0f);
  EXPECT_EQ(character.GetEnergy(), 45.0f);  // min(round 60, 60 - 15) before the flag
  // While the wounded flag is set the energy limit is 0. That is why the 45 above had to be worked
  // out before the flag was set.
  EXPECT_EQ(character.GetPoolLimit(1), 0);
  EXPECT_NEAR(character.GetFatigue(), 15.0f, 1e-5f);

  // A second wound to the same attribute must not take another 30 percent from it or from the
  // limits, and neither must a wound without an attribute.
  character.ApplyWound(Ch::kAgility);
  EXPECT_EQ(character.GetWoundPenalty(Ch::kAgility), 18);
  EXPECT_EQ(character.GetPoolLimit(0), 35);
  character.ApplyWound(Ch::kNoAttribute);
  EXPECT_EQ(character.GetPoolLimit(0), 35);

  // Healing the wound gives back the attribute and the limit but no health. That stays at 35 until
  // Heal adds some, and Heal stops at the limit of 50.
  character.HealWounds();
  EXPECT_FALSE(character.HasFlags(Ch::kFlagWounded));
  EXPECT_EQ(character.GetPoolLimit(0), 50);
  EXPECT_EQ(character.GetEffectiveAttribute(Ch::kAgility), 60);
  character.Heal(0);
  EXPECT_EQ(character.GetHealth(), 35.0f);
  character.Heal(100);
  EXPECT_EQ(character.GetHealth(), 50.0f);
}

// Negative values move toward zero, so -2.7 gives -2 and not -3. Values outside the 32-bit range
// are held at its ends and NaN becomes 0, because converting such a float directly is undefined in
// C++.
TEST_F(WorldCharacter, RoundingTruncatesThenRoundsPositiveHalvesUp) {
  const std::pair<float, int32_t> cases[] = {{2.5f, 3}, {2.49f, 2},         {-2.5f, -2},         {-2.7f, -2},
                                             {0.0f, 0}, {1e20f, INT32_MAX}, {-1e20f, INT32_MIN}, {NAN, 0}};
  for (const auto& [value, expected] : cases) EXPECT_EQ(Ch::Round(value), expected) << value;
}

TEST_F(WorldCharacter, AtNoHealthTheDeathModeDecidesBetweenDyingFallingAndGettingUp) {
  struct Case {
    int32_t side;
    int32_t gender;
    bool stabilised;
    float downedSeconds;  // 0: dies at once; -1: nothing happens
    bool getsUp;
  };
  const Case cases[] = {{0, 0, false, 60.0f, false}, {1, 0, false, 30.0f, false}, {0, 0, true, 60.0f, false},
                        {5, 0, false, 60.0f, true},  {2, 0, false, 0.0f, false},  {4, 1, false, 0.0f, false},
                        {3, 2, false, -1.0f, false}};
  for (const Case& c : cases) {
    auto definition = MakeDefinition("Fallen", c.side, 50);
    definition->gender = c.gender;
    Ch& character = Add(std::move(definition));
    // Bleeding and a wound are set up beforehand so that getting up can be seen to clear both.
    character.AddBleeding(4);
    character.ApplyWound(Ch::kWisdom);
    character.SetFlags(Ch::kFlagStabilised, c.stabilised);
    character.SetHealth(0.0f);
    // Health of 0 has been set, but the outcome is checked after this update, which is where the
    // death mode takes effect.
    character.TacticalUpdate(0.5f, 30, 0);
    const std::string label = "side " + std::to_string(c.side) + " gender " + std::to_string(c.gender);
    EXPECT_EQ(character.GetEnergy(), c.downedSeconds < 0.0f ? character.GetEnergy() : 0.0f);
    if (c.downedSeconds == 0.0f) {
      EXPECT_TRUE(character.HasFlags(Ch::kFlagDead)) << label;
      continue;
    }
    if (c.downedSeconds < 0.0f) {
      // 200 seconds are longer than both downed times, so a late death or fall would show as well.
      Run(character, 200, 1.0f);
      EXPECT_FALSE(character.HasFlags(Ch::kFlagDead) || character.HasFlags(Ch::kFlagDowned)) << label;
      continue;
    }
    EXPECT_TRUE(character.HasFlags(Ch::kFlagDowned)) << label;
    EXPECT_EQ(character.GetTimer(Ch::kTimerDowned), c.downedSeconds) << label;
    Run(character, static_cast<int32_t>(c.downedSeconds), 1.0f);  // the timer reaches 0, not below
    EXPECT_TRUE(character.HasFlags(Ch::kFlagDowned)) << label;
    // The timer has to go below 0 before anything is decided, and these two seconds take it there.
    Run(character, 2, 1.0f);
    if (c.getsUp) {
      EXPECT_FALSE(character.HasFlags(Ch::kFlagDowned)) << label;
      EXPECT_EQ(character.GetHealth(), 1.0f);
      EXPECT_EQ(character.GetBleeding(), 0);
      EXPECT_FALSE(character.HasFlags(Ch::kFlagWounded));
    } else {
      // A stabilised character stays down after the time has run out instead of dying.
      EXPECT_EQ(character.HasFlags(Ch::kFlagDead), !c.stabilised) << label;
      EXPECT_EQ(character.HasFlags(Ch::kFlagDowned), c.stabilised) << label;
    }
  }
}

TEST_F(WorldCharacter, BleedingDealsItsDamageToTheTorsoEveryFifteenSeconds) {
  Ch& character = Make(50, 0, {}, {kTorso, kVest});
  character.AddBleeding(7);
  EXPECT_TRUE(character.HasFlags(Ch::kFlagBleeding));
  // Bleeding added by hand leaves the timer at 0, so the first update already takes 7 points: 50
  // to 43.
  character.TacticalUpdate(0.5f, 30, 0);
  EXPECT_EQ(character.GetHealth(), 43.0f);  // armour does not stop it
  // Thirty frames of half a second bring the timer to exactly 0, which is not yet enough. The next
  // frame passes it and takes another 7.
  Run(character, 30, 0.5f);
  EXPECT_EQ(character.GetHealth(), 43.0f);
  Run(character, 1, 0.5f);
  EXPECT_EQ(character.GetHealth(), 36.0f);
  // Removing the full amount clears the flag too, so amount and flag stay in agreement.
  // StopBleeding reaches the same result without knowing the amount.
  character.AddBleeding(-7);
  EXPECT_FALSE(character.HasFlags(Ch::kFlagBleeding));
  character.AddBleeding(3);
  character.StopBleeding();
  EXPECT_EQ(character.GetBleeding(), 0);
  EXPECT_FALSE(character.HasFlags(Ch::kFlagBleeding));
}

TEST_F(WorldCharacter, StayingInGasHurtsAndBuildsUpACough) {
  Ch& character = Make(50);
  for (int32_t frame = 0; frame < 30; ++frame) {
    // The exposure lasts 3 seconds and is renewed each frame, as if the character stood in the
    // cloud, so it cannot run out during the loop.
    character.EnterGas(3.0f);
    character.TacticalUpdate(0.1f, 30, 0);
    // The build-up grows by 0.1 a frame and passes 2.5 after 25 frames.
    if (frame < 20) {
      EXPECT_FALSE(character.HasFlags(Ch::kFlagCoughing)) << frame;
    }
    // Frames 20 to 25 are left unchecked, because adding 0.1 repeatedly in float does not land
    // exactly on 2.5.
    if (frame > 25) {
      EXPECT_TRUE(character.HasFlags(Ch::kFlagCoughing)) << frame;
    }
  }
  EXPECT_EQ(character.GetHealth(), 50.0f - 5.0f);  // a point at frames 0, 6, 12, 18 and 24
  Ch& masked = Make(50, 0, {}, {kGasMask});
  for (int32_t frame = 0; frame < 30; ++frame) {
    masked.EnterGas(3.0f);
    masked.TacticalUpdate(0.1f, 30, 0);
  }
  EXPECT_EQ(masked.GetHealth(), 50.0f);
  EXPECT_FALSE(masked.HasFlags(Ch::kFlagCoughing));
}

// Activity 0 costs 2 points a second. Trait 28 takes a quarter off and trait 29 adds a quarter;
// with both the factors multiply, 2 x 0.75 x 1.25 = 1.875, which leaves 48.125. Spending also
// starts the delay of 3 seconds before energy recovers.
TEST_F(WorldCharacter, EnergyIsSpentByActivityAndRecoveredAfterADelay) {
  struct Case {
    std::initializer_list<int32_t> traits;
    float expected;
  };
  const Case cases[] = {{{}, 48.0f}, {{28}, 48.5f}, {{29}, 47.5f}, {{28, 29}, 48.125f}};
  for (const Case& c : cases) {
    Ch& character = Make(50, 0, c.traits);
    character.TacticalUpdate(1.0f, 0, 0);
    EXPECT_FLOAT_EQ(character.GetEnergy(), c.expected);
    EXPECT_EQ(character.GetTimer(Ch::kTimerRegeneration), 3.0f);
  }

  Ch& character = Make(50);
  character.TacticalUpdate(1.0f, 0, 1);  // a free activity costs nothing but delays
  EXPECT_EQ(character.GetEnergy(), 50.0f);
  character.SetEnergy(40.0f);
  character.TacticalUpdate(1.0f, 23, 0);  // resting lowers the delay twice: 3 - 1 - 1
  EXPECT_EQ(character.GetEnergy(), 40.0f);
  // The delay has just run out, so this second already restores 5 points.
  character.TacticalUpdate(1.0f, 26, 0);  // 1 - 1 = 0: no longer above 0
  EXPECT_EQ(character.GetEnergy(), 45.0f);
  // Three more seconds could bring 15 points, but the maximum of 50 ends the gain.
  Run(character, 3, 1.0f);
  EXPECT_EQ(character.GetEnergy(), 50.0f);

  // Carrying more than the capacity multiplies the cost and flags it.
  auto weak = MakeDefinition("Weak", 0, 50);
  weak->stats[Ch::kStrength] = 1;
  weak->startingItems = {kRifle};
  Ch& overloaded = Add(std::move(weak));
  overloaded.SetHealth(1.0f);
  // The frame is this short because the excess weight multiplies the cost: even so, 2401 x 0.004 =
  // 9.604 points are gone. A frame of a whole second would simply empty the pool.
  overloaded.TacticalUpdate(0.001f, 0, 0);
  EXPECT_FLOAT_EQ(overloaded.GetEnergy(), 50.0f - 2401.0f * 2.0f * 0.002f);
  EXPECT_TRUE(overloaded.HasFlags(Ch::kFlagOverloaded));
}

TEST_F(WorldCharacter, EnergyRestoresWithinTheFatigueAndWoundLimits) {
  Ch& character = Make(50);
  character.SetEnergy(10.0f);
  // With true, a minute adds 0.06 fatigue, so ten give 0.6. Energy fills up to the maximum less
  // the rounded fatigue, 50 - 1.
  for (int32_t minute = 0; minute < 10; ++minute) character.MinuteUpdate(true);
  EXPECT_NEAR(character.GetFatigue(), 0.6f, 1e-5f);
  EXPECT_EQ(character.GetEnergy(), 49.0f);  // 50 - round(0.6)
  // Restoring energy works off fatigue as well, which lifts the limit back to 50. A minute with
  // false then adds no new fatigue.
  character.RestoreEnergy(5);
  EXPECT_EQ(character.GetFatigue(), 0.0f);
  EXPECT_EQ(character.GetEnergy(), 50.0f);
  character.MinuteUpdate(false);
  EXPECT_EQ(character.GetFatigue(), 0.0f);

  character.SetHealth(20.0f);
  character.ApplyWound(Ch::kNoAttribute);
  character.SetEnergy(3.0f);
  character.MinuteUpdate(false);  // heals a point; energy stays while wounded
  EXPECT_EQ(character.GetHealth(), 21.0f);
  EXPECT_EQ(character.GetEnergy(), 3.0f);
  // While wounded the energy limit is 0, so even a call meant to restore energy cuts the remaining
  // 3 points down to 0.
  character.RestoreEnergy(10);
  EXPECT_EQ(character.GetEnergy(), 0.0f);
}

TEST_F(WorldCharacter, RelationStatesPostEventsAndKeepTheSquadMateLists) {
  auto definition = MakeDefinition("Beryl", 0, 50);
  definition->relatedPersons[Logic::KS::kRelatedHated1] = "Foe";
  definition->relatedPersons[Logic::KS::kRelatedLiked0] = "Friend";
  Ch& character = Add(std::move(definition));
  auto foeDefinition = MakeDefinition("Foe", 2, 50);
  foeDefinition->gender = 1;
  Ch& foe = Add(std::move(foeDefinition));
  Ch& friendly = Make(50, 0, {}, {}, "Friend");

  // Reads the queue without emptying it, so a single call at the end returns the events of the
  // whole test in posting order.
  const auto postedKinds = [&character]() {
    std::vector<int32_t> kinds;
    for (const auto& event : character.GetEventQueue().GetEvents()) {
      kinds.push_back(event->kind);
      EXPECT_FLOAT_EQ(event->delay, 0.2f);
    }
    return kinds;
  };
  character.SetRelationState(foe, 2);
  EXPECT_EQ(character.GetRelationState(Ch::kRowHated, 1), 2);
  EXPECT_EQ(character.GetSquadMates(1), (std::vector<std::string>{"Foe"}));
  character.SetRelationState(friendly, 2);
  // State 4 is not stored: the row still reads 2 afterwards, unlike with states 3 and 1 below.
  character.SetRelationState(friendly, 4);
  EXPECT_EQ(character.GetRelationState(Ch::kRowLiked, 0), 2);
  character.SetRelationState(friendly, 3);
  EXPECT_EQ(character.GetRelationState(Ch::kRowLiked, 0), 3);
  EXPECT_TRUE(character.GetSquadMates(0).empty());  // any state but 4 takes the name out
  character.SetRelationState(foe, 1);
  EXPECT_TRUE(character.GetSquadMates(1).empty());
  // 68 joined a hated person; 66 and 65 reported on a liked mate; 67 parted.
  EXPECT_EQ(postedKinds(), (std::vector<int32_t>{68, 66, 65, 67}));
  // The hated row has two places, and changes to the second must leave the first alone.
  EXPECT_EQ(character.GetRelationState(Ch::kRowHated, 0), 0);
}

// A character counts as recruited when it was defined on side 3 and now stands on side 0. A change
// from side 2 to 5 does not count, though the released flag makes that one available. Death modes
// match the fall test: 0 dies at once, 1 lies down first and 2 gets up again.
TEST_F(WorldCharacter, StandingQueriesFollowSideAndDefinition) {
  struct Case {
    int32_t definitionSide;
    int32_t side;
    uint32_t flags;
    bool recruited;
    bool available;
    int32_t deathMode;
  };
  const Case cases[] = {{0, 0, 0, false, true, 1},
                        {3, 0, 0, true, true, 1},
                        {4, 4, 0, false, true, 0},
                        {2, 2, 0, false, false, 0},
                        {2, 5, Ch::kFlagReleased, false, true, 2},
                        {1, 1, 0, false, false, 1}};
  for (const Case& c : cases) {
    Ch& character = Make(50, c.definitionSide);
    character.SetSide(c.side);
    character.SetFlags(c.flags, true);
    EXPECT_EQ(character.IsRecruitedFromOtherSide(), c.recruited) << c.side;
    EXPECT_EQ(character.IsAvailable(), c.available) << c.side;
    EXPECT_EQ(character.GetDeathMode(), c.deathMode) << c.side;
  }
  // Index 2 reads the woods value, 10 + 2 = 12 for the torso piece, and trait 30 adds a flat 20.
  EXPECT_EQ(Make(50, 0, {30}, {kTorso}).GetCamouflage(2), 12 + 20);
  EXPECT_EQ(Make(50, 0, {}, {kTorso}).GetCamouflage(2), 12);
}

TEST_F(WorldCharacter, DisplayedNamesWidenCodePageCharacters) {
  // In Windows code page 1252 the byte E9 has the same number as its Unicode character, but 80 and
  // 9C do not. A conversion that merely widens the bytes would fail on those two.
  Ch& character = Make(50, 0, {}, {}, "Jos\xE9 \x80\x9C");
  EXPECT_EQ(character.GetCharacterNameWide(), u"Jos\u00E9 \u20AC\u0153");
}

TEST_F(WorldCharacter, RecordRoundTripsByteForByteAndResetsWhatIsNotSaved) {
  auto definition = MakeDefinition("Beryl", 3, 60);
  definition->relatedPersons[Logic::KS::kRelatedLiked1] = "Friend";
  definition->startingItems = {kRifle, kAmmo9, kTorso};
  definition->level = 2;
  Ch& character = Add(std::move(definition));
  // The side now differs from the one in the definition, so the record has to carry the current
  // value.
  character.SetSide(0);
  character.SetRelationState(Make(50, 0, {}, {}, "Friend"), 2);
  character.ApplyWound(Ch::kDexterity);
  character.AddBleeding(4);
  character.GetExperience().AddExperience(900);
  character.GetStatistics().Add(7, 12);
  // Starts a timer that the record leaves out; after loading it must read 0.
  character.EnterGas(3.0f);
  character.TacticalUpdate(0.25f, 0, 0);

  CBaseMemoryStreamOut first;
  ASSERT_TRUE(character.Save(first));
  const std::vector<uint8_t> bytes = BytesOf(first);
  // The tag is stored low byte first, followed by version 1, the length of the name and its
  // letters without a terminator.
  EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.begin() + 15)),
            (std::vector<uint8_t>{0x72, 0x61, 0x68, 0x63, 0x01, 0x00, 5, 0, 0, 0, 'B', 'e', 'r', 'y', 'l'}));

  // The target differs in name, side and attributes, so the values checked below cannot be left
  // over from its construction.
  Ch& loaded = Make(10, 2, {}, {}, "Other");
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  ASSERT_TRUE(loaded.Load(in));
  // A load that stops early would put whatever follows this record in a longer stream out of step.
  EXPECT_TRUE(in.IsEnd());
  EXPECT_EQ(loaded.GetName(), "Beryl");
  EXPECT_EQ(loaded.GetSide(), 0);
  EXPECT_EQ(loaded.GetRelationState(Ch::kRowLiked, 1), 2);
  // The relation state returns as 2, but the list of names is not saved and stays empty until the
  // next change of state.
  EXPECT_TRUE(loaded.GetSquadMates(0).empty());
  EXPECT_EQ(loaded.GetTimer(Ch::kTimerGasExposure), 0.0f);
  EXPECT_EQ(loaded.GetInventory().GetSlot(CWorldCharacterInventory::kSlotWeapon, 0).itemIndex, kRifle);
  EXPECT_EQ(loaded.GetExperience().GetLevel(), 3);
  EXPECT_EQ(loaded.GetStatistics().GetCounter(7), 12);
  CBaseMemoryStreamOut second;
  ASSERT_TRUE(loaded.Save(second));
  // Saving again and comparing bytes also covers the saved fields that are not checked one by one
  // above.
  EXPECT_EQ(BytesOf(second), bytes);
}

TEST_F(WorldCharacter, ARecordWithADamagedInnerRecordIsRefusedAndChangesNothing) {
  Ch& source = Make(60, 0, {}, {kRifle, kAmmo9});
  source.AddBleeding(3);
  CBaseMemoryStreamOut out;
  ASSERT_TRUE(source.Save(out));
  const std::vector<uint8_t> bytes = BytesOf(out);
  // Tag and version, name length, the five letters of "Beryl" and 28 values of four bytes: 15 +
  // 112 = 127. The next check fails if the layout or the default name changes, so the damage below
  // cannot hit the wrong byte unnoticed.
  const size_t inventoryTag = 6 + 4 + 5 + 4 * (2 + 10 + 2 + 5 + 1 + 1 + 1 + 6);
  ASSERT_EQ(bytes[inventoryTag], 0x76);  // "cinv" reversed

  std::vector<std::vector<uint8_t>> damaged;
  damaged.push_back(bytes);
  damaged.back()[inventoryTag] ^= 0xFF;
  // The cut is at the very end, so the parts before it can be read in full. The refusal must still
  // leave none of them in the target.
  damaged.push_back(std::vector<uint8_t>(bytes.begin(), bytes.end() - 3));
  damaged.push_back(bytes);
  damaged.back()[6] = 0xFF;  // a name longer than the record
  // Twelve bytes end two letters into the name.
  damaged.push_back(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12));
  for (const auto& record : damaged) {
    // Each damaged record gets a new target with its own name, item and attributes, so any value
    // taken over from the record would change the second save.
    Ch& target = Make(20, 0, {}, {kPistol}, "Target");
    CBaseMemoryStreamOut before;
    ASSERT_TRUE(target.Save(before));
    CBaseMemoryStreamIn in(record.data(), static_cast<uint32_t>(record.size()), false, false);
    EXPECT_FALSE(target.Load(in));
    CBaseMemoryStreamOut after;
    ASSERT_TRUE(target.Save(after));
    EXPECT_EQ(BytesOf(after), BytesOf(before));
  }
}

}  // namespace world_character_test

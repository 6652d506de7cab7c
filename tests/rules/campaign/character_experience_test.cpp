/*
 * An experience record turns experience into levels, levels into free points, and free points into
 * pending raises of a character's attributes and skills. Pending raises reach the character either
 * at once through CommitPending or bit by bit through Train, which needs time and goes faster with
 * a better teacher. The record keeps the points and progress, while the character is passed into
 * the calls that read or change its values. Further tests cover the events sent for awards and the
 * saved form of the record.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/random.h"
#include "rules/campaign/character_experience.h"
#include "rules/campaign/world_character.h"
#include "tests/rules/campaign/world_character_fixture.h"

namespace character_experience_test {

using Logic::KS::CWorldCharacter;
using Logic::KS::CWorldCharacterExperience;
using world_character_fixture::BytesOf;
using world_character_fixture::MakeDefinition;

class CRecordingSink : public Logic::KS::CExperienceEventSink {
 public:
  std::vector<std::pair<int32_t, int32_t>> events;
  void PostCharacterEvent(int32_t kind, int32_t value) override { events.emplace_back(kind, value); }
};

// Characters and definitions are held by pointer, so the references returned by MakeCharacter stay
// valid when the vectors grow. The characters are declared last and so destroyed first, before the
// definitions, catalogue and random source they were built with.
class CharacterExperience : public ::testing::Test {
 protected:
  // A character whose attributes and skills are all `value`.
  CWorldCharacter& MakeCharacter(int32_t value) {
    m_definitions.push_back(MakeDefinition("Trainee", 0, value));
    m_characters.push_back(
        std::make_unique<CWorldCharacter>(1, *m_definitions.back(), m_catalogue, nullptr, m_random, nullptr));
    return *m_characters.back();
  }

  Logic::KS::CCatalogue m_catalogue;
  CBaseRandom m_random{5489u};
  std::vector<std::unique_ptr<Logic::KS::CCharacterDefinition>> m_definitions;
  std::vector<std::unique_ptr<CWorldCharacter>> m_characters;
};

TEST_F(CharacterExperience, ConstructionStartsAtTheExperienceOfTheLevel) {
  // Each pair is a level and the experience it starts at. Levels 0 and 1 share 0, and a negative
  // level also starts at 0.
  const std::pair<int32_t, uint32_t> cases[] = {{0, 0},    {1, 0},     {2, 500},   {3, 1300},  {4, 2500},   {5, 4300},
                                                {6, 7000}, {7, 10000}, {8, 13500}, {9, 18000}, {10, 23000}, {-3, 0}};
  for (const auto& [level, experience] : cases) {
    const CWorldCharacterExperience record(level);
    EXPECT_EQ(record.GetExperience(), experience) << level;
    EXPECT_EQ(record.GetFreePoints(), 0) << level;
  }
  // A definition's level beyond the table is held at the highest level.
  EXPECT_EQ(CWorldCharacterExperience(14).GetLevel(), 10);
}

TEST_F(CharacterExperience, LevelsAreGainedThroughTheTableUntilTheCap) {
  CWorldCharacterExperience record(1);
  EXPECT_FALSE(record.AddExperience(499));
  // Reaching the threshold is enough: 499 + 1 = 500 gives level 2 and its 7 points.
  EXPECT_TRUE(record.AddExperience(1));
  EXPECT_EQ(record.GetLevel(), 2);
  EXPECT_EQ(record.GetFreePoints(), 7);
  // Zero and negative amounts are ignored, so experience never shrinks here.
  EXPECT_FALSE(record.AddExperience(0));
  EXPECT_FALSE(record.AddExperience(-100));
  EXPECT_EQ(record.GetExperience(), 500u);

  CWorldCharacterExperience jump(1);
  // One award can cross several levels: from 1 to 10 is 9 levels at 7 points, so 63. The 500
  // beyond the last threshold is kept, but at level 10 further awards add nothing.
  EXPECT_TRUE(jump.AddExperience(23500));
  EXPECT_EQ(jump.GetLevel(), 10);
  EXPECT_EQ(jump.GetFreePoints(), 63);
  EXPECT_EQ(jump.GetExperience(), 23500u);
  EXPECT_FALSE(jump.AddExperience(100));
  EXPECT_EQ(jump.GetExperience(), 23500u);
}

TEST_F(CharacterExperience, ScaledExperienceIsHalvedRaisedByWisdomAndRoundedHalfUp) {
  CWorldCharacter& wise = MakeCharacter(40);
  CWorldCharacterExperience record(2);
  int32_t amount = 1000;
  // The amount is also an output: 1000 / 2 = 500, raised by 40% for wisdom 40 to 700. 500 + 700 =
  // 1200 stays below the 1300 of level 3.
  EXPECT_FALSE(record.AddScaledExperience(amount, wise));
  EXPECT_EQ(amount, 700);
  EXPECT_EQ(record.GetExperience(), 1200u);
  EXPECT_EQ(record.GetLevel(), 2);

  CWorldCharacter& simple = MakeCharacter(0);
  int32_t small = 3;
  record.AddScaledExperience(small, simple);
  EXPECT_EQ(small, 2);  // 1.5 rounds up

  // Wisdom is taken as stored, whatever wounds it.
  wise.ApplyWound(CWorldCharacter::kWisdom);
  // 10 / 2 x 1.4 = 7. With the wound's 30% taken off, wisdom would be about 28 and the result
  // would round to 6, so the two readings can be told apart.
  int32_t again = 10;
  record.AddScaledExperience(again, wise);
  EXPECT_EQ(again, 7);
}

TEST_F(CharacterExperience, AwardsPostTheRoundedAmountAndALevelEvent) {
  CWorldCharacter& character = MakeCharacter(0);
  CWorldCharacterExperience record(1);
  CRecordingSink sink;
  EXPECT_FALSE(record.AwardExperience(100, character, sink));
  // 901 / 2 = 450.5 rounds up to 451, and 50 + 451 = 501 passes the 500 of level 2. The amount is
  // posted as kind 42 before the level event, kind 43 with value -1.
  EXPECT_TRUE(record.AwardExperience(901, character, sink));
  const std::vector<std::pair<int32_t, int32_t>> expected = {{42, 50}, {42, 451}, {43, -1}};
  EXPECT_EQ(sink.events, expected);
  EXPECT_EQ(record.GetLevel(), 2);
}

TEST_F(CharacterExperience, PointsArePlacedWithinTheEffectiveValueAndTakenBack) {
  CWorldCharacter& character = MakeCharacter(95);
  character.ApplyWound(CWorldCharacter::kAgility);  // penalty trunc(95 x 0.3) = 28
  ASSERT_EQ(character.GetEffectiveAttribute(CWorldCharacter::kAgility), 67);
  CWorldCharacterExperience record(1);
  record.AddExperience(23000);  // 63 free points
  // A raise is allowed while the effective value plus the pending points is at most 99, so the
  // last one may reach 100. From 67 that makes 33 raises.
  for (int32_t i = 0; i < 32; ++i) ASSERT_TRUE(record.RaiseAttribute(0, character));
  EXPECT_EQ(record.GetPendingAttribute(0), 32);  // 67 + 32 = 99
  EXPECT_TRUE(record.CanRaiseAttribute(0, character));
  EXPECT_TRUE(record.RaiseAttribute(0, character));
  EXPECT_FALSE(record.CanRaiseAttribute(0, character));
  EXPECT_FALSE(record.RaiseAttribute(0, character));
  // Skills count no wound penalty: 95 + 4 = 99, then one more.
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(record.RaiseSkill(2, character), i < 5);
  EXPECT_FALSE(record.RaiseSkill(2, character));
  EXPECT_EQ(record.GetFreePoints(), 63 - 33 - 5);
  EXPECT_TRUE(record.LowerSkill(2));
  EXPECT_FALSE(record.LowerSkill(3));
  EXPECT_FALSE(record.LowerAttribute(1));
  // 63 - 33 - 5 = 25, plus the one point that LowerSkill gave back. The refused calls had nothing
  // pending to return.
  EXPECT_EQ(record.GetFreePoints(), 26);
  EXPECT_TRUE(record.HasPendingSkill(2));
  EXPECT_FALSE(record.HasPendingAttribute(4));

  record.CommitPending(character);
  // Pending points are added to the stored value, not to the wounded one of 67, so the result can
  // pass 100.
  EXPECT_EQ(character.GetAttribute(CWorldCharacter::kAgility), 95 + 33);
  EXPECT_EQ(character.GetAttribute(CWorldCharacter::kMarksmanship), 99);
  EXPECT_FALSE(record.HasPendingPoints());

  CWorldCharacterExperience broke(1);
  // A new level 1 record has no free points, which alone rules out a raise.
  EXPECT_FALSE(broke.CanRaiseSkill(0, character));
  EXPECT_FALSE(broke.RaiseSkill(0, character));
}

TEST_F(CharacterExperience, TrainingNeedsProgressAboveOneAndDoublesWithATeacher) {
  CWorldCharacter& character = MakeCharacter(50);
  CWorldCharacterExperience record(1);
  record.AddExperience(500);  // 7 points
  record.RaiseAttribute(2, character);
  record.RaiseAttribute(2, character);
  record.RaiseSkill(0, character);
  record.RaiseSkill(1, character);
  std::array<uint8_t, 10> flags{};

  // 1440 units are one full step for an attribute and two for a skill. A point needs progress
  // above 1.0, so strength waits at exactly 1.0, while the skill at 2.0 gains one point and keeps
  // 1.0.
  record.Train(character, 1440.0f, flags);
  EXPECT_EQ(character.GetAttribute(CWorldCharacter::kStrength), 50);  // exactly 1.0 is not enough
  EXPECT_EQ(character.GetAttribute(CWorldCharacter::kMedical), 51);   // 2.0 days of skill
  EXPECT_FLOAT_EQ(record.GetSkillProgress(0), 1.0f);
  record.Train(character, 1.0f, flags);
  EXPECT_EQ(character.GetAttribute(CWorldCharacter::kStrength), 51);
  EXPECT_EQ(record.GetPendingAttribute(2), 1);
  // Skill 0 has nothing pending any more: its progress is dropped.
  EXPECT_EQ(record.GetSkillProgress(0), 0.0f);

  // Flags 0 to 4 stand for the attributes and 5 to 9 for the skills, so 6 is skill 1. Doubled, 721
  // counts as 1442 of 1440 and completes the strength point; undoubled it would be only about half
  // a step.
  flags[2] = 1;
  flags[6] = 1;
  record.Train(character, 721.0f, flags);
  EXPECT_EQ(character.GetAttribute(CWorldCharacter::kStrength), 52);
  EXPECT_EQ(character.GetAttribute(CWorldCharacter::kExplosives), 51);  // 2 x 721 / 720, capped by 1 pending
  EXPECT_FALSE(record.HasPendingPoints());
}

TEST_F(CharacterExperience, BoostsComeFromOthersWithHigherEffectiveValues) {
  CWorldCharacter& pupil = MakeCharacter(50);
  CWorldCharacter& strong = MakeCharacter(50);
  strong.SetAttribute(CWorldCharacter::kStrength, 70);
  strong.SetAttribute(CWorldCharacter::kSneak, 60);
  CWorldCharacter& wounded = MakeCharacter(50);
  wounded.SetAttribute(CWorldCharacter::kDexterity, 60);
  wounded.ApplyWound(CWorldCharacter::kDexterity);  // 60 - 18 = 42 effective
  std::array<uint8_t, 10> flags;
  // Starts with every flag set, so the call has to clear the ones without a boost.
  flags.fill(1);
  const CWorldCharacter* others[] = {&strong, &wounded};
  CWorldCharacterExperience::ComputeTrainingBoosts(flags, pupil, others);
  // Equal values of 50 give no boost. Strength 70 sets flag 2 and sneak 60 sets flag 8, but the
  // dexterity of 60 counts as 42 and sets nothing.
  EXPECT_EQ(flags, (std::array<uint8_t, 10>{0, 0, 1, 0, 0, 0, 0, 0, 1, 0}));
}

TEST_F(CharacterExperience, RecordRoundTripsAndRefusesLevelsOutsideTheTable) {
  CWorldCharacter& character = MakeCharacter(50);
  CWorldCharacterExperience record(3);
  record.AddExperience(1500);  // level 4, 7 points
  record.RaiseAttribute(1, character);
  record.RaiseSkill(4, character);
  std::array<uint8_t, 10> flags{};
  // Leaves unfinished progress in the record, so the round trip also covers fractions.
  record.Train(character, 100.0f, flags);
  CBaseMemoryStreamOut first;
  ASSERT_TRUE(record.Save(first));
  const std::vector<uint8_t> bytes = BytesOf(first);
  ASSERT_EQ(bytes.size(), 6u + 12u + 80u);
  EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6)),
            (std::vector<uint8_t>{0x70, 0x78, 0x65, 0x63, 0x01, 0x00}));

  CWorldCharacterExperience loaded(0);
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  ASSERT_TRUE(loaded.Load(in));
  EXPECT_EQ(loaded.GetLevel(), record.GetLevel());
  EXPECT_EQ(loaded.GetPendingSkill(4), 1);
  CBaseMemoryStreamOut second;
  ASSERT_TRUE(loaded.Save(second));
  // Saving the loaded record again compares every stored byte, including fields without a check of
  // their own.
  EXPECT_EQ(BytesOf(second), bytes);

  std::vector<uint8_t> badLevel = bytes;
  // The level starts right after the 6-byte header. 11 is one past the highest level, and the
  // refused load must leave the old level and experience in place.
  badLevel[6] = 11;
  CWorldCharacterExperience untouched(2);
  CBaseMemoryStreamIn badIn(badLevel.data(), static_cast<uint32_t>(badLevel.size()), false, false);
  EXPECT_FALSE(untouched.Load(badIn));
  EXPECT_EQ(untouched.GetLevel(), 2);
  EXPECT_EQ(untouched.GetExperience(), 500u);
}

}  // namespace character_experience_test

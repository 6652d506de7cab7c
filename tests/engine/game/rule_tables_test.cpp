// The campaign's rule texts: reading them, and the water-effect and
// move-effect tables they fill (conditions with half-open ranges, actions,
// triggers by water material and by move type), with what a text may get
// wrong: triggers naming what was never defined, names defined again,
// material numbers beyond any level.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/math/matrix33.h"
#include "engine/game/move_effects.h"
#include "engine/game/rule_text.h"
#include "engine/game/water_effects.h"

namespace rule_tables_test {
namespace {

// Loads short rule texts into the tables and checks which triggers come out and which values their
// conditions accept. A text defines conditions and actions by name, and a trigger then joins one
// of each under a water material, or under a move type with a contact number. Names are looked up
// when the trigger line is read, so the order of the text matters. The tables are built with null
// pointers for the systems behind them, so rules load without effects or decals. The last test
// checks the heading function alone.
TEST(RuleText, ATextIsReadWholeAndCutAtItsFirstZeroByte) {
  // The length is given because a plain C string would end at the zero byte: 12 + 4 characters,
  // the zero and "rest" make 21.
  const std::string bytes("Condition A\nEnd\n\0rest", 21);
  CBaseMemoryStreamIn stream(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  std::string text;
  ASSERT_TRUE(Game::ReadRuleText(stream, text));
  EXPECT_EQ(text, "Condition A\nEnd\n");
  CBaseMemoryStreamIn empty(nullptr, 0, false, false);
  // text still holds the first result here, so this also shows that an empty stream succeeds and
  // clears the string.
  EXPECT_TRUE(Game::ReadRuleText(empty, text));
  EXPECT_TRUE(text.empty());
}

constexpr const char* kWaterText = R"(// Two definitions of Fast: the trigger made before the second keeps the first.
Condition Fast
  MinSpeed 5
  MaxSpeed 20
  MinAngle -1
  MaxAngle 1
  MaxXZRadius 10
  MinBelowSurface 0.1
  Cooldown 0.5 30
End
Action Splash
  PlayEffect 77
End
Material 2
  Trigger Fast Splash
  Trigger Missing Splash
  Trigger Fast Nothing
End
Condition Fast
  MinSpeed 100
End
Material 2
  Trigger Fast Splash
End
Material 70000
  Trigger Fast Splash
End
)";

TEST(WaterEffectTable, TriggersPairWhatWasDefinedBeforeThemByWaterMaterial) {
  Game::CWaterEffectTable table(nullptr);
  table.LoadText(kWaterText);
  // Each Trigger line takes a serial, whether it is kept or not. The second and third name
  // something undefined and the fifth belongs to material 70000, so material 2 keeps serials 1 and
  // 4 out of 5.
  EXPECT_EQ(table.GetTriggerCount(), 5u);
  const auto& triggers = table.GetTriggers(2);
  ASSERT_EQ(triggers.size(), 2u);
  EXPECT_FLOAT_EQ(triggers[0].condition->minSpeed, 5.0f);
  EXPECT_FLOAT_EQ(triggers[1].condition->minSpeed, 100.0f);
  EXPECT_EQ(triggers[0].serial, 1u);
  EXPECT_EQ(triggers[1].serial, 4u);
  EXPECT_EQ(triggers[0].action, table.FindAction("Splash"));
  // The name now leads to the second definition, while the first lives on for the trigger that
  // points to it.
  EXPECT_EQ(table.FindCondition("Fast"), triggers[1].condition);
  EXPECT_TRUE(table.GetTriggers(1).empty());
  // A number outside the table gives an empty list, even the largest possible index.
  EXPECT_TRUE(table.GetTriggers(70000).empty());
  EXPECT_TRUE(table.GetTriggers(~0u).empty());
  // Without templates the action plays nothing but keeps its number.
  EXPECT_EQ(table.FindAction("Splash")->effectId, 77u);
  EXPECT_EQ(table.FindAction("Splash")->effectTemplate, nullptr);
  EXPECT_FLOAT_EQ(triggers[0].condition->cooldownTime, 0.5f);
  EXPECT_FLOAT_EQ(triggers[0].condition->cooldownDistance, 30.0f);
}

TEST(WaterEffectTable, AConditionsRangesIncludeTheirLowEndsOnly) {
  Game::CWaterEffectTable table(nullptr);
  table.LoadText(kWaterText);
  const Game::CWaterEffectCondition& fast = *table.GetTriggers(2)[0].condition;
  // Fast takes speeds from 5 up to but not including 20 and angles from -1 up to but not including
  // 1. Limits the text leaves out do not restrict, so a radius of -5 and a depth of 1e30 pass.
  const struct {
    float speed, angle, radius, below;
    bool matches;
  } cases[] = {
      {5.0f, 0.0f, 0.0f, 0.1f, true},    {20.0f, 0.0f, 0.0f, 0.1f, false}, {4.99f, 0.0f, 0.0f, 0.1f, false},
      {10.0f, 1.0f, 0.0f, 0.1f, false},  {10.0f, -1.0f, 0.0f, 0.1f, true}, {10.0f, 0.0f, 10.0f, 0.1f, false},
      {10.0f, 0.0f, -5.0f, 1e30f, true}, {10.0f, 0.0f, 0.0f, 0.0f, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fast.Matches(c.speed, c.angle, c.radius, c.below), c.matches)
        << c.speed << " " << c.angle << " " << c.radius << " " << c.below;
  // A condition that sets nothing matches everything.
  EXPECT_TRUE(Game::CWaterEffectCondition().Matches(-1e30f, 1e30f, 0.0f, 0.0f));
}

// In Cooldown, 12 is the distance and the final 1 sets the latch. AddDecal ends with the delay and
// the X and Z offsets, and the number after Trigger is the contact index.
constexpr const char* kMoveText = R"(Condition Step
  MinSpeed 5
  MaxDistanceToGround 3
  MaxRatioBelowWater 0.2
  Material Mud
  Cooldown 0.3 12 1
End
Action Print
  AddDecal Footprint 0.25 -1 0.5
End
MoveType Walking
  Trigger 0 Step Print
  Trigger 1 Step Print
  Trigger 2 Step Missing
End
MoveType Crawling
End
)";

TEST(MoveEffectTable, MoveTypesListTheirContactsTriggers) {
  Game::CMoveEffectTable table(nullptr, nullptr);
  table.LoadText(kMoveText);
  const int32_t walking = table.FindMoveType("Walking");
  // The index is used for lookups below, so an unknown type, reported as -1, ends the test here.
  ASSERT_GE(walking, 0);
  EXPECT_GE(table.FindMoveType("Crawling"), 0);
  EXPECT_EQ(table.FindMoveType("Swimming"), -1);
  const auto& triggers = table.GetTriggers(walking);
  // The third trigger names an action that is not defined and is dropped.
  ASSERT_EQ(triggers.size(), 2u);
  EXPECT_EQ(triggers[0].contactIndex, 0u);
  EXPECT_EQ(triggers[1].contactIndex, 1u);
  // A type without triggers and an index outside the table both give an empty list. Only
  // FindMoveType tells them apart.
  EXPECT_TRUE(table.GetTriggers(table.FindMoveType("Crawling")).empty());
  EXPECT_TRUE(table.GetTriggers(-1).empty());
  EXPECT_TRUE(table.GetTriggers(99).empty());

  const Game::CMoveEffectCondition& step = *triggers[0].condition;
  EXPECT_TRUE(step.latch);
  EXPECT_FLOAT_EQ(step.cooldownDistance, 12.0f);
  // A physics material the physics system does not know leaves any ground.
  EXPECT_EQ(step.materialId, Game::CMoveEffectCondition::kAnyMaterial);
  // These ranges are half-open too: speed 5 is in, while distance 3 and ratio 0.2 are out.
  EXPECT_TRUE(step.MatchesWithMaterial(5.0f, 0.0f, 0.0f, 3));
  EXPECT_FALSE(step.Matches(5.0f, 3.0f, 0.0f));
  EXPECT_FALSE(step.Matches(5.0f, 0.0f, 0.2f));
  // Without decal rules the action lays nothing; its delay and offsets stay.
  const Game::CMoveEffectAction& print = *triggers[0].action;
  EXPECT_EQ(print.decalTemplate, nullptr);
  EXPECT_FLOAT_EQ(print.delay, 0.25f);
  EXPECT_FLOAT_EQ(print.offsetX, -1.0f);
  EXPECT_FLOAT_EQ(print.offsetZ, 0.5f);
}

TEST(MoveEffects, TheHeadingOfARotationIsItsTurnAboutTheVerticalAxis) {
  for (const float heading : {0.0f, 0.5f, -2.0f, 3.0f}) {
    CMatMatrix33 turn;
    turn.RotationCardinal(1, heading);
    // The difference is taken modulo a full turn, so a heading returned as 3.0 - 6.283 would still
    // equal 3.0.
    EXPECT_NEAR(std::remainder(Game::HeadingFromRotation(turn) - heading, 6.2831853f), 0.0f, 1e-5f) << heading;
  }
}

}  // namespace
}  // namespace rule_tables_test

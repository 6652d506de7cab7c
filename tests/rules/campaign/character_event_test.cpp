/*
 * Checks that Init clears what a reused character event held, with position zero and both values
 * -1, and that InitAt stores its position unrounded.
 */
#include <gtest/gtest.h>

#include <memory>

#include "rules/campaign/character_event.h"

namespace {

using Logic::KS::CCharacterEvent;

TEST(CharacterEvent, init_gives_no_place_and_no_values) {
  auto event = std::make_unique<CCharacterEvent>();
  // Dirties the fields first, so that Init has to reset the position and both values itself.
  event->InitAt(3, CMatVector3(9, 9, 9), 1.0f);
  event->value = 12;
  event->secondValue = 13;
  event->Init(51, 0.2f);
  EXPECT_EQ(event->kind, 51);
  EXPECT_EQ(event->position, CMatVector3(0, 0, 0));
  EXPECT_EQ(event->value, -1);
  EXPECT_EQ(event->secondValue, -1);
  EXPECT_FLOAT_EQ(event->delay, 0.2f);
}

TEST(CharacterEvent, init_at_copies_the_position_exactly) {
  CCharacterEvent event;
  const CMatVector3 at(1.0e-7f, -123456.79f, 3.3333333f);
  event.InitAt(8, at, 0.5f);
  EXPECT_EQ(event.kind, 8);
  EXPECT_EQ(event.position, at);
  EXPECT_EQ(event.value, -1);
  EXPECT_EQ(event.secondValue, -1);
  EXPECT_FLOAT_EQ(event.delay, 0.5f);
}

}  // namespace

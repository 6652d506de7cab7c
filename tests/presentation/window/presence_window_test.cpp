// What a mercenary wears shows on her in the fight: the field cap she was
// hired with is drawn on her head from the level's first frame; taken off
// in the character screen (C) and put into the bag, it is gone from her head
// once the screen has closed, and put back on, it is drawn again. Nothing is
// lost or doubled on the way. Given an order then, she answers it aloud.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/harness/demo_items.h"
#include "tests/harness/game_harness.h"
#include "tests/harness/level_view.h"
#include "tests/presentation/window/character_screen.h"
#include "tests/presentation/window/old_mine_entry.h"

namespace presence_window_test {

// The body slot a cap is worn in.
constexpr int32_t kCapSlot = 2;
constexpr size_t kFirstSmallBagPlace = 3;
// Brann Tolle's voice (the first hired, the first quick bar) and the kind of
// line that answers an order.
constexpr int32_t kFirstVoice = 1;
constexpr int32_t kAcknowledged = 8;
// The body parts reported per character: cap first.
constexpr size_t kCapPart = 0;
// The mercenary's height in the level's units, and where her cap sits.
constexpr float kHeight = 18.0f;
constexpr float kCapHeight = 16.5f;
// The cap covers this many pixels of her head or more, at the distance the
// level's camera starts from.
constexpr int32_t kCapPixels = 6;

// Where the item lies, as (slot, bag index); (-1, -1) when the member does
// not hold it.
std::pair<int32_t, int32_t> PlaceOf(const harness::StateReport& state, int32_t id, int32_t item) {
  for (const harness::MemberSlot& slot : state.MemberSlots(id)) {
    if (slot.item == item) return {slot.slot, slot.bagIndex};
  }
  return {-1, -1};
}

// How many of the item the member holds.
int32_t CountOf(const harness::StateReport& state, int32_t id, int32_t item) {
  int32_t count = 0;
  for (const harness::MemberSlot& slot : state.MemberSlots(id))
    if (slot.item == item) count += std::max(1, slot.amount);
  return count;
}

// Dark red-brown pixels (the cap's cloth) in a box around the top of the
// member's head on the screen; -1 when she is not in view.
int32_t CapPixels(harness::Game& game, int32_t id) {
  const auto members = harness::SquadMembers(game.State());
  const auto found = members.find(id);
  if (found == members.end()) return -1;
  const harness::WorldPoint feet = found->second;
  const auto foot = harness::Project(game.State(), feet);
  const auto top = harness::Project(game.State(), {feet.x, feet.y + kHeight, feet.z});
  const auto cap = harness::Project(game.State(), {feet.x, feet.y + kCapHeight, feet.z});
  if (!foot || !top || !cap) return -1;
  const int32_t size = std::max(8, static_cast<int32_t>(std::hypot(foot->x - top->x, foot->y - top->y) / 2.0f));
  harness::Picture screen;
  if (!game.TakePicture(screen)) return -1;
  const int32_t left = std::max(0, cap->x - size / 2), upper = std::max(0, cap->y - size / 2);
  const harness::Picture box =
      screen.Crop(left, upper, std::min(size, screen.width - left), std::min(size, screen.height - upper));
  int32_t red = 0;
  for (uint32_t pixel : box.pixels) {
    const auto r = static_cast<int32_t>(pixel >> 16 & 0xFF), g = static_cast<int32_t>(pixel >> 8 & 0xFF),
               b = static_cast<int32_t>(pixel & 0xFF);
    // The cloth seen from above in the night's moonlight lies dark: a red
    // above its green and blue, darker than the face, whose skin is of a
    // like hue.
    if (r >= 20 && r < 160 && r * 10 > g * 14 && r * 10 > b * 13) ++red;
  }
  return red;
}

// Closes the screen and waits until the member is drawn with `caps` caps.
::testing::AssertionResult CloseUntilDrawn(harness::Game& game, int32_t id, int32_t caps) {
  if (auto r = game.PressKey(XK_Escape); !r) return r;
  return game.RunUntil(
      "the screen closed and the outfit changed",
      [&](const harness::StateReport& state) {
        const auto parts = state.BodyParts(id);
        return !state.Has("overlay", {harness::overlay::kCharacter}) && parts && (*parts)[kCapPart] == caps;
      },
      180);
}

}  // namespace presence_window_test

namespace pwt = presence_window_test;

TEST(PresenceWindow, TheCapAMercenaryWearsIsDrawnOnHerHeadAndGoesWhenSheTakesItOffAndSheAnswersAnOrder) {
  harness::GameOptions options = old_mine_entry::OptionsWithTheRaidersDown();
  options.environment.push_back({"KST_TEST_GIVE_ITEM", std::to_string(harness::item::kFieldCap)});
  harness::Game game(options);
  ASSERT_TRUE(old_mine_entry::EnterOldMine(game));
  ASSERT_TRUE(game.RunFrames(10));
  const int32_t member = character_screen::FirstMember(game.State());
  ASSERT_NE(member, -1) << game.State().Text();

  // Hired with the cap on, she enters the level wearing it.
  ASSERT_EQ(pwt::PlaceOf(game.State(), member, harness::item::kFieldCap).first, pwt::kCapSlot) << game.State().Text();
  std::optional<std::vector<int32_t>> parts = game.State().BodyParts(member);
  ASSERT_TRUE(parts.has_value()) << game.State().Text();
  EXPECT_EQ((*parts)[pwt::kCapPart], 1);
  const int32_t capped = pwt::CapPixels(game, member);
  ASSERT_GE(capped, 0) << "the mercenary is in view";
  EXPECT_TRUE(game.ExpectGolden("presence_cap_worn", {12, 3000}));

  // Taken off into the bag: her head shows no cap, the rest of her is drawn
  // as before.
  ASSERT_TRUE(character_screen::Open(game));
  const std::vector<harness::ReportedWindow> bag = game.State().Windows("CD_INV_Bag");
  ASSERT_EQ(bag.size(), 18u);
  const int32_t units = pwt::CountOf(game.State(), member, harness::item::kFieldCap);
  ASSERT_EQ(units, 1);
  // The first free place of the bag's small items (the first three places
  // take long ones): the windows stand in bag index order.
  size_t free = pwt::kFirstSmallBagPlace;
  while (free < bag.size() &&
         game.State().Has("member_slot",
                          {std::to_string(member), std::to_string(harness::kBagPlace), std::to_string(free)}))
    ++free;
  ASSERT_LT(free, bag.size());
  ASSERT_TRUE(character_screen::Drag(game, *game.State().Window("CD_INV_Head"), bag[free]));
  EXPECT_EQ(pwt::PlaceOf(game.State(), member, harness::item::kFieldCap).first, harness::kBagPlace)
      << game.State().Text();
  ASSERT_TRUE(pwt::CloseUntilDrawn(game, member, 0));
  ASSERT_TRUE(game.RunFrames(10));
  std::optional<std::vector<int32_t>> bare = game.State().BodyParts(member);
  ASSERT_TRUE(bare.has_value());
  for (size_t part = 1; part < bare->size(); ++part) EXPECT_EQ((*bare)[part], (*parts)[part]) << "part " << part;
  const int32_t bareHead = pwt::CapPixels(game, member);
  EXPECT_GE(capped, bareHead + pwt::kCapPixels) << "the cap's cloth was drawn on her head, and is gone";
  EXPECT_TRUE(game.ExpectGolden("presence_cap_off", {12, 3000}));

  // Put on again from the bag: drawn again.
  ASSERT_TRUE(character_screen::Open(game));
  const int32_t at = pwt::PlaceOf(game.State(), member, harness::item::kFieldCap).second;
  ASSERT_GE(at, 0);
  ASSERT_LT(static_cast<size_t>(at), bag.size());
  ASSERT_TRUE(character_screen::Drag(game, game.State().Windows("CD_INV_Bag")[static_cast<size_t>(at)],
                                     *game.State().Window("CD_INV_Head")));
  EXPECT_EQ(pwt::PlaceOf(game.State(), member, harness::item::kFieldCap).first, pwt::kCapSlot);
  ASSERT_TRUE(pwt::CloseUntilDrawn(game, member, 1));
  ASSERT_TRUE(game.RunFrames(10));
  EXPECT_GE(pwt::CapPixels(game, member), bareHead + pwt::kCapPixels);
  EXPECT_EQ(pwt::CountOf(game.State(), member, harness::item::kFieldCap), 1) << "neither lost nor doubled";

  // Sent off with a right click on the ground beside her, she answers the
  // order aloud: her voice begins a line, and the mixer plays it.
  // Selecting her may start a line of its own: the order is given once she
  // is silent, as the acknowledgement does not cut into another line.
  ASSERT_TRUE(game.PressKey(XK_1));
  ASSERT_TRUE(game.RunUntil(
      "her voice silent",
      [&](const harness::StateReport& state) {
        const auto voice = state.Voice(pwt::kFirstVoice);
        return voice && voice->sounding == -1;
      },
      150));
  const std::optional<harness::ReportedVoice> before = game.State().Voice(pwt::kFirstVoice);
  ASSERT_TRUE(before.has_value()) << game.State().Text();
  const harness::WorldPoint stands = harness::SquadMembers(game.State()).at(member);
  const auto ground = harness::Project(game.State(), {stands.x + 20.0f, stands.y, stands.z + 20.0f});
  ASSERT_TRUE(ground.has_value());
  ASSERT_TRUE(game.Click(ground->x, ground->y, harness::Game::kRightButton));
  ASSERT_TRUE(game.RunUntil(
      "the order answered aloud",
      [&](const harness::StateReport& state) {
        const auto voice = state.Voice(pwt::kFirstVoice);
        return voice && voice->started > before->started && voice->sounding == pwt::kAcknowledged;
      },
      60));

  ASSERT_TRUE(game.RequestClose());
  ASSERT_TRUE(game.RunUntilExit(30));
  EXPECT_EQ(game.ExitStatus(), 0) << game.StandardError();
}

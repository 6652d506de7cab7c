// What a person says when a squad member walks up to it: a comment in a
// speech bubble over its head, never from an enemy, the dead, the
// unconscious or the member itself; and successive comments of one kind
// running through their variants.
#include <gtest/gtest.h>

#include <string>

#include "client/interface/combat_hud_events.h"
#include "rules/campaign/character_event.h"
#include "tests/client/interface/hud/hud_fixture.h"

namespace {

using Client::Interface::CCommentPicker;
using hud_test::CombatHudTest;

constexpr int32_t kReachedCharacter = 44;
constexpr float kCommentSeconds = 5.0f;

class CommentsTest : public CombatHudTest {
 protected:
  // Member `from` has reached character `to` this frame: the HUD reads the
  // event from the member's record.
  void Reach(int32_t from, int32_t to) {
    for (auto& [id, record] : m_presentation.records) {
      record->bubble.clear();
      record->bubbleSeconds = 0.0f;
    }
    Logic::KS::CCharacterEvent event;
    event.kind = kReachedCharacter;
    event.value = to;
    m_presentation.Record(Character(from).GetId()).events.push_back(event);
    m_desktop->Update(hud_test::kFrame);
    m_presentation.Record(Character(from).GetId()).events.clear();
  }
  const hud_test::StandInRecord& RecordOf(int32_t id) { return m_presentation.Record(id); }
};

TEST_F(CommentsTest, OnlyAFriendStandingAndAwakeAnswersAMemberWhoReachesIt) {
  Frames(2);
  const int32_t friendId = Character(1).GetId();
  // A friend who can speak answers for five seconds.
  Reach(0, friendId);
  EXPECT_FALSE(RecordOf(friendId).bubble.empty());
  EXPECT_FLOAT_EQ(RecordOf(friendId).bubbleSeconds, kCommentSeconds);

  struct Case {
    const char* what;
    int32_t target;
    uint32_t flags;
  };
  for (const Case& c : {Case{"the enemy", Raider(), 0u}, Case{"the member itself", Character(0).GetId(), 0u},
                        Case{"a dead friend", friendId, Logic::KS::CWorldCharacter::kFlagDead},
                        Case{"an unconscious friend", friendId, Logic::KS::CWorldCharacter::kFlagDowned}}) {
    Logic::KS::CWorldCharacter& target = Combat().GetPlayerById(c.target)->GetWorldCharacter();
    if (c.flags != 0) target.SetFlags(c.flags, true);
    Reach(0, c.target);
    EXPECT_TRUE(RecordOf(c.target).bubble.empty()) << c.what;
    EXPECT_EQ(m_desktop->GetOpenOverlay(), nullptr) << c.what << " opens no screen";
    if (c.flags != 0) target.SetFlags(c.flags, false);
  }

  // Up again, the friend answers again.
  Reach(0, friendId);
  EXPECT_FALSE(RecordOf(friendId).bubble.empty());
}

TEST_F(CommentsTest, CommentsOfAKindRunThroughTheirVariantsAndStartAgain) {
  CCommentPicker picker(m_desktop.get());
  const auto text = [this](int32_t id) { return m_desktop->GetText(Client::Interface::CDesktop::kCharacterTexts, id); };
  // Kind 7 in its second variant starts at 3311; fifteen texts, then the
  // first again. Other kinds keep their own count.
  for (int32_t round = 0; round < 2; ++round) {
    for (int32_t i = 0; i < CCommentPicker::kVariants; ++i)
      EXPECT_EQ(picker.GetCommentText(7, 1), text(3311 + i)) << "round " << round << " variant " << i;
  }
  EXPECT_EQ(picker.GetCommentText(7, 0), text(3049));
  EXPECT_EQ(picker.GetCommentText(0, 0), text(3033));
  // The quest comments run through five.
  for (int32_t i = 0; i < 2 * CCommentPicker::kQuestVariants; ++i) {
    EXPECT_EQ(picker.GetQuestCommentText(0), text(3455 + i % CCommentPicker::kQuestVariants)) << i;
    EXPECT_EQ(picker.GetQuestCommentText(1), text(3462 + i % CCommentPicker::kQuestVariants)) << i;
  }
}

}  // namespace

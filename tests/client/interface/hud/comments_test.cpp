// What a person says when a squad member walks up to it: a comment in a
// speech bubble over its head, never from an enemy, the dead, the
// unconscious or the member itself; a quest person whom an open quest is
// about speaks longer and offers nothing; and successive comments of one
// kind running through their variants.
#include <gtest/gtest.h>

#include <string>

#include "client/interface/combat_hud_events.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/character_event.h"
#include "rules/campaign/quest_manager.h"
#include "rules/campaign/world.h"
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

// A quest person among the raiders, the one the campaign's open quest is
// about (it asks for his death) and who gives that quest himself.
constexpr const char* kForeman = "Mine Foreman";
constexpr int32_t kForemanQuest = 90;
constexpr float kQuestCommentSeconds = 7.0f;
constexpr int32_t kQuestPersonSide = 4;

class QuestCommentTest : public CommentsTest {
 protected:
  void Recast(gl_level::CFightCast& cast) const override { cast.raiders.names = {"Hill Raider", kForeman}; }
  void AddToCatalogue(Logic::KS::CCatalogue& catalogue) override {
    catalogue.ReadCharacters(std::string("Character(\"") + kForeman + "\", 4)\n{\n    NPCType 1\n    Gender 0\n}\n");
    catalogue.ReadQuests("Quest(" + std::to_string(kForemanQuest) + ", \"" + kForeman +
                         "\", 1)\n{\n    ConditionKillType \"" + kForeman + "\" 1\n    ActiveByDefault\n}\n");
  }
  int32_t Foreman() const {
    for (const auto& [id, player] : Combat().GetPlayers())
      if (player->GetWorldCharacter().GetName() == kForeman) return id;
    return -1;
  }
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

TEST_F(QuestCommentTest, AQuestPersonAnOpenQuestIsAboutSpeaksSevenSecondsAndOffersNoScreen) {
  Frames(2);
  const int32_t foreman = Foreman();
  ASSERT_NE(foreman, -1);
  Logic::KS::CWorldCharacter& person = Combat().GetPlayerById(foreman)->GetWorldCharacter();
  // He stands apart from the raiders, and the quest about him is open.
  person.SetSide(1);
  ASSERT_EQ(person.GetDefinition().side, kQuestPersonSide);
  ASSERT_TRUE(Logic().GetWorld()->GetQuests().HasOpenQuestFor(kForeman));

  Reach(0, foreman);
  const auto text = [this](int32_t id) { return m_desktop->GetText(Client::Interface::CDesktop::kCharacterTexts, id); };
  EXPECT_EQ(RecordOf(foreman).bubble, text(3462)) << "the first quest comment";
  EXPECT_FLOAT_EQ(RecordOf(foreman).bubbleSeconds, kQuestCommentSeconds);
  // Not the quest's conversation, though he gives it; and he now keeps to
  // the quest people's side.
  EXPECT_EQ(m_desktop->GetOpenOverlay(), nullptr);
  EXPECT_EQ(person.GetSide(), kQuestPersonSide);

  // Having spoken he stands against the squad: reached again, he says
  // nothing more.
  Reach(0, foreman);
  EXPECT_TRUE(RecordOf(foreman).bubble.empty());
  EXPECT_EQ(m_desktop->GetOpenOverlay(), nullptr);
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

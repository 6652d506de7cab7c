// The demo's texts as its screens ask for them: every e-mail the campaign
// can send has its sender, subject and body; every line a mercenary of the
// agency can say on a hiring call is written for its voice; the game-over
// screen has a text for each of its outros. A missing one shows as
// "<invalid text>" or an empty mail.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "client/interface/conversation.h"
#include "client/interface/game_over.h"
#include "client/interface/laptop.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/message_log.h"
#include "rules/campaign/quest_definition.h"
#include "rules/campaign/world_object_location.h"
#include "tools/text_table/text_table_writer.h"

namespace demo_texts_test {
namespace {

using Client::Interface::CDialog;
using Hiring = Client::Interface::CDialogHiring;

std::string ReadDemoFile(const std::string& path) {
  std::ifstream file(std::string(KST_DEMO_SOURCE) + "/" + path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The ids of the table's English texts that are not empty.
std::set<uint32_t> TextIds(const std::string& source) {
  Kit::TextTable table;
  std::string error;
  EXPECT_TRUE(Kit::ParseTextTableSource(ReadDemoFile("interface/" + source), table, error)) << source << ": " << error;
  std::set<uint32_t> ids;
  for (const auto& language : table.languages)
    if (language.code == "eng")
      for (const auto& record : language.records)
        if (!record.text.empty()) ids.insert(record.id);
  return ids;
}

class CDemoFiles final : public Logic::KS::CCatalogueFileSource {
 public:
  bool ReadWholeFile(const std::string& path, std::string& text) const override {
    const std::string name = path.substr(path.find_last_of('\\') + 1);
    text = ReadDemoFile("packages/configs/" + name);
    return !text.empty();
  }
};

TEST(DemoTexts, EveryMailTheCampaignSendsHasItsSenderSubjectAndBody) {
  const std::set<uint32_t> mail = TextIds("mail.txt");
  const CDemoFiles files;
  const Logic::KS::CCatalogue catalogue("data\\", "main_", files);
  ASSERT_FALSE(catalogue.GetQuestDefinitions().empty());
  // The four opening mails, the first day's gift parcels, the base taken,
  // the shop's three, and the quests' rewards.
  std::vector<int32_t> kinds = {0, 1, 2, 3, Logic::KS::CWorldObjectLocation::kMessagePlayerBaseTaken,
                                Logic::KS::CWorldFinances::kMessageOrderPlaced,
                                Logic::KS::CWorldFinances::kMessageDelivered,
                                Logic::KS::CWorldFinances::kMessageNewStock};
  for (const auto& pack : Logic::KS::CWorldCommunication::kGiftPacks) kinds.push_back(pack.messageKind);
  for (const auto& [number, quest] : catalogue.GetQuestDefinitions())
    for (const auto& reward : quest->rewards)
      if (reward.type == Logic::KS::CQuestReward::kEmail) kinds.push_back(reward.value);
  using Emails = Client::Interface::CLaptopEmailsWindow;
  for (const int32_t kind : kinds) {
    SCOPED_TRACE("mail kind " + std::to_string(kind));
    EXPECT_TRUE(mail.contains(static_cast<uint32_t>(kind + Emails::kSenderBase))) << "sender";
    EXPECT_TRUE(mail.contains(static_cast<uint32_t>(kind + Emails::kSubjectBase))) << "subject";
    EXPECT_TRUE(mail.contains(static_cast<uint32_t>(kind + Emails::kBodyBase))) << "body";
  }
}

TEST(DemoTexts, EveryLineOfAHiringCallIsWrittenForEachMercenaryOfTheAgency) {
  const std::set<uint32_t> spoken = TextIds("character.txt");
  const CDemoFiles files;
  const Logic::KS::CCatalogue catalogue("data\\", "main_", files);
  int32_t mercenaries = 0;
  for (const auto& [name, definition] : catalogue.GetCharacterDefinitions()) {
    if (!definition->IsHireable()) continue;
    ++mercenaries;
    SCOPED_TRACE(name);
    // Greeting, too little money, the three reminders, hired; the refusals
    // when the mercenary asks for progress or counts the dead; the
    // conflicts when it names people it will or will not work with.
    std::vector<int32_t> lines = {Hiring::kLineGreeting,  Hiring::kLineNoMoney,   Hiring::kLineReminder1,
                                  Hiring::kLineReminder2, Hiring::kLineReminder3, Hiring::kLineHired};
    if (definition->hiringReputation > 0) lines.push_back(Hiring::kLineProgress);
    if (definition->hiringDeathRate > 0) lines.push_back(Hiring::kLineDeadMercenaries);
    bool related = false;
    for (const std::string& person : definition->relatedPersons) related = related || !person.empty();
    if (related) {
      lines.push_back(Hiring::kLineConflict);
      lines.push_back(Hiring::kLineDisliked);
      lines.push_back(Hiring::kLineLiked);
    }
    for (const int32_t key : lines) {
      const CDialog::CVoiceLine* line = CDialog::FindVoiceLine(key);
      ASSERT_NE(line, nullptr) << key;
      for (const int32_t base : line->base) {
        if (base == 0) continue;
        EXPECT_TRUE(spoken.contains(static_cast<uint32_t>(base + definition->voiceType)))
            << "line " << key << ": text " << base + definition->voiceType;
      }
    }
  }
  EXPECT_EQ(mercenaries, 4);
}

TEST(DemoTexts, EachOutroOfTheGameOverHasItsText) {
  const std::set<uint32_t> main = TextIds("main.txt");
  for (int32_t outro = 0; outro < Client::Interface::CGameOver::kNoOutro; ++outro)
    EXPECT_TRUE(main.contains(static_cast<uint32_t>(Client::Interface::CGameOver::kOutroText + outro))) << outro;
}

}  // namespace
}  // namespace demo_texts_test

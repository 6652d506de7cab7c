// The demo's texts as its screens ask for them: every text a layout names;
// every e-mail the campaign can send has its sender, subject and body; the
// names and descriptions of its quests, characters and items; every line a
// mercenary of the agency can say on a hiring call is written for its
// voice; the game-over screen has a text for each of its outros. A missing
// one shows as "<invalid text>" or an empty mail. And every clip a screen
// plays is built, since a missing one leaves a blank rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "client/interface/conversation.h"
#include "client/interface/desktop.h"
#include "client/interface/game_over.h"
#include "client/interface/laptop.h"
#include "client/interface/laptop_agency.h"
#include "client/interface/laptop_files.h"
#include "client/interface/main_menu.h"
#include "client/interface/trade.h"
#include "client/intro_screen.h"
#include "presentation/equipment_table.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/character_definition.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/message_log.h"
#include "rules/campaign/quest_definition.h"
#include "rules/campaign/world_object_location.h"
#include "tests/client/interface/demo_templates.h"
#include "tools/cui/cui_source.h"
#include "tools/text_table/text_table_writer.h"

namespace demo_texts_test {
namespace {

using Client::Interface::CDialog;
using Hiring = Client::Interface::CDialogHiring;

using demo_templates::ReadDemoFile;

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

using demo_templates::CDemoFiles;

// One missing text: its id in the table a screen looks it up in.
struct CTextUse {
  int32_t table;
  int32_t id;
  std::string what;
};

// Each use whose text the table lacks, one per line.
std::string MissingTexts(const std::vector<CTextUse>& uses) {
  std::vector<std::set<uint32_t>> tables;
  for (const char* file : Client::Interface::CDesktop::kTextFiles)
    tables.push_back(TextIds(std::string(file) + ".txt"));
  std::string missing;
  for (const CTextUse& use : uses) {
    if (use.table >= 0 && use.table < Client::Interface::CDesktop::kTextTableCount &&
        tables[static_cast<size_t>(use.table)].contains(static_cast<uint32_t>(use.id)))
      continue;
    const char* table = use.table >= 0 && use.table < Client::Interface::CDesktop::kTextTableCount
                            ? Client::Interface::CDesktop::kTextFiles[use.table]
                            : "(no table)";
    missing += use.what + ": text " + std::to_string(use.id) + " of " + table + "\n";
  }
  return missing;
}

void CollectElementTexts(const Kit::CuiElement& element, const std::map<int32_t, int32_t>& slotOfTable,
                         const std::string& layout, std::vector<CTextUse>& uses) {
  // The desktop looks a table number up among the templates' names; a number
  // it names no slot for finds no table.
  const auto slot = [&slotOfTable](int32_t table) {
    const auto found = slotOfTable.find(table);
    return found != slotOfTable.end() ? found->second : -1;
  };
  const std::string where = layout + " " + element.name;
  if (element.text != -1) uses.push_back({slot(element.textTable), element.text, where + " text"});
  if (element.toolTip != -1) uses.push_back({slot(element.toolTipTable), element.toolTip, where + " tool tip"});
  if (element.altToolTip != -1)
    uses.push_back({slot(element.altToolTipTable), element.altToolTip, where + " second tool tip"});
  for (const Kit::CuiElement& child : element.children) CollectElementTexts(child, slotOfTable, layout, uses);
}

TEST(DemoTexts, EveryTextALayoutNamesIsInItsTable) {
  Kit::CuiFile templates;
  ASSERT_TRUE(demo_templates::LoadDemoTemplates(templates));
  std::map<int32_t, int32_t> slotOfTable;
  for (int32_t slot = 0; slot < Client::Interface::CDesktop::kTextTableCount; ++slot)
    for (const Kit::CuiName& name : templates.names)
      if (name.name == Client::Interface::CDesktop::kTextIdNames[slot]) slotOfTable.emplace(name.id, slot);
  std::vector<CTextUse> uses;
  for (const Kit::CuiLayout& layout : templates.layouts)
    for (const Kit::CuiElement& element : layout.elements) CollectElementTexts(element, slotOfTable, layout.name, uses);
  ASSERT_GT(uses.size(), 100u);
  EXPECT_EQ(MissingTexts(uses), "");
}

// What the laptop's quest log, the quest notices, a quest giver's
// conversation, the agency's pages, a recruit's offer, the trader's greeting and the item screens show for the
// demo's quests, characters and items.
TEST(DemoTexts, EveryQuestCharacterAndItemOfTheDemoHasItsTexts) {
  using Client::Interface::CDesktop;
  using QuestLog = Client::Interface::CLaptopQuestLogWindow;
  using Agency = Client::Interface::CLaptopBrowserKVRMercDetailsWindow;
  const CDemoFiles files;
  Logic::KS::CCatalogue catalogue("data\\", "main_", files);
  Game::KS::CEquipment equipment;
  std::string error;
  ASSERT_TRUE(equipment.Load("", files, nullptr, catalogue, error)) << error;
  ASSERT_FALSE(catalogue.GetQuestDefinitions().empty());
  ASSERT_FALSE(catalogue.GetItems().empty());

  std::vector<CTextUse> uses;
  for (const auto& [number, quest] : catalogue.GetQuestDefinitions()) {
    const std::string what = "quest " + std::to_string(number);
    uses.push_back({CDesktop::kQuestTexts, number, what + " name"});
    for (const int32_t offset : {QuestLog::kDescriptionOffset, QuestLog::kFulfilledOffset, QuestLog::kFailedOffset,
                                 QuestLog::kCompletedOffset})
      uses.push_back({CDesktop::kQuestTexts, number + offset, what + " description"});
    if (quest->reportDocument != -1)
      uses.push_back({CDesktop::kQuestTexts, quest->reportDocument + QuestLog::kReportTextBase, what + " report"});
    // The conversation with its giver: each page of the offer with its two
    // answers, the thanks and the farewell, unless the quest starts active;
    // then the report: not yet done, accepted (an answer and a last word),
    // refused.
    std::vector<int32_t> lines = {9, 8, 24, 11, 10};
    if (!quest->activeAtStart) {
      for (int32_t page = 0; page < quest->lineCount; ++page) lines.insert(lines.end(), {page, 12 + page, 18 + page});
      lines.insert(lines.end(), {6, 7});
    }
    for (const int32_t line : lines)
      uses.push_back({CDesktop::kQuestTexts, Client::Interface::CDialogQuest::kBases[line] + number,
                      what + " conversation line " + std::to_string(line)});
  }
  using Recruiting = Client::Interface::CDialogRecruiting;
  for (const auto& [name, definition] : catalogue.GetCharacterDefinitions()) {
    const int32_t text = definition->textIndex;
    if (text != -1 && definition->IsHireable()) {
      uses.push_back({CDesktop::kCharacterTexts, text, name + " agency name"});
      uses.push_back({CDesktop::kCharacterTexts, text + Agency::kDescriptionOffset, name + " agency description"});
      uses.push_back({CDesktop::kCharacterTexts, text + Agency::kAdditionalOffset, name + " agency remark"});
    } else if (text != -1) {
      // Anyone else with texts of its own offers to join a squad.
      for (const int32_t base : {Recruiting::kOfferBase, Recruiting::kFirstOption, Recruiting::kSecondOption,
                                 Recruiting::kAcceptedBase, Recruiting::kDeclinedBase})
        uses.push_back({CDesktop::kCharacterTexts, base + text, name + " offer to join"});
    }
    if (!definition->traderGoods.empty())
      uses.push_back({CDesktop::kCharacterTexts, Client::Interface::CPlayerTrade::kGreetingText + std::max(text, 0),
                      name + " trader greeting"});
  }
  uses.push_back({CDesktop::kEquipmentTexts, 0, "an empty slot"});
  for (const auto& [index, record] : catalogue.GetItems()) {
    const std::string what = "item " + std::to_string(index);
    uses.push_back({CDesktop::kEquipmentTexts, index, what + " name"});
    uses.push_back({CDesktop::kEquipmentTexts, 7001 + index, what + " description"});
    if (const Logic::KS::CItemWeaponData* weapon = record->GetWeaponData())
      uses.push_back({CDesktop::kEquipmentTexts, 14002 + weapon->calibre, what + " ammunition kind"});
  }
  EXPECT_EQ(MissingTexts(uses), "");
}

TEST(DemoTexts, EveryMailTheCampaignSendsHasItsSenderSubjectAndBody) {
  const std::set<uint32_t> mail = TextIds("mail.txt");
  const CDemoFiles files;
  const Logic::KS::CCatalogue catalogue("data\\", "main_", files);
  ASSERT_FALSE(catalogue.GetQuestDefinitions().empty());
  // The four opening mails, the first day's gift parcels, the base taken,
  // the shop's three, and the quests' rewards.
  std::vector<int32_t> kinds = {0,
                                1,
                                2,
                                3,
                                Logic::KS::CWorldObjectLocation::kMessagePlayerBaseTaken,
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

// The clips the main menu, the intro and the game-over screen play.
TEST(DemoClips, EveryClipAScreenPlaysIsBuilt) {
  std::vector<std::string> clips = {Client::Interface::CMainMenuBGWindow::kVideo};
  for (const char* intro : Client::CIntroScreen::kVideos) clips.emplace_back(intro);
  for (const int32_t outro : Client::Interface::CGameOver::kOutroVideo)
    clips.push_back("outro_" + std::to_string(outro));
  std::string missing;
  for (const std::string& clip : clips) {
    const std::filesystem::path file = std::filesystem::path(KST_DEMO_DATA) / "videos" / (clip + ".wmv");
    if (!std::filesystem::is_regular_file(file) || std::filesystem::file_size(file) == 0)
      missing += file.string() + "\n";
  }
  EXPECT_EQ(missing, "");
}

}  // namespace
}  // namespace demo_texts_test

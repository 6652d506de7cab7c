#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "client/interface/desktop.h"
#include "client/interface/options.h"
#include "client/interface/save_load.h"
#include "client/system.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/text_util.h"
#include "code_shared/physics/main.h"
#include "presentation/system.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/level_info.h"
#include "rules/campaign/savegames.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "tests/client/client_fixture.h"

namespace system_saves_test {

using Client::Interface::CDesktop;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The record naming the level a save was made in, as it follows the world.
std::string LevelRecord(const std::string& levelFile) {
  CBaseMemoryStreamOut out;
  Logic::KS::CLevelInfo info("", levelFile, nullptr);
  EXPECT_TRUE(info.Save(out));
  return std::string(reinterpret_cast<const char*>(out.GetBuffer()), out.GetPosition());
}

// A campaign under way on the strategic map, with one mercenary.
class SavesTest : public client_test::ClientWorld {
 protected:
  void SetUp() override {
    ClientWorld::SetUp();
    m_system = std::make_unique<Client::CSystem>("bin_win32\\", UserFolder(), nullptr, nullptr);
    ASSERT_TRUE(m_system->StartCampaign(1));
    Desktop().OnMessage(0, 3200, 0);
    Logic::KS::CWorldCharacter* merc = World()->FindCharacter("Brann Tolle");
    ASSERT_NE(merc, nullptr);
    ASSERT_TRUE(World()->HireMercenary(*merc, 1000));
    Desktop().OnMessage(0, 3232, 0);
    ASSERT_EQ(Desktop().GetCurrentModule(), CDesktop::kStrategicMap);
    // A save a minute, so that the newest is always known.
    Saves().SetClock([this] {
      CBaseDateTime date;
      date.date.Set(2, 5, 2025);
      date.hour = 9;
      date.minute = static_cast<uint8_t>(m_minutes++);
      return date;
    });
  }
  void TearDown() override {
    m_system.reset();
    if (CPskMain::Instance != nullptr) CPskMain::Instance->Release();
    ClientWorld::TearDown();
  }
  CDesktop& Desktop() const { return *m_system->GetDesktop(); }
  Logic::KS::CSystem& Logic() const { return *m_system->GetGame()->GetCampaignLogicSystem(); }
  Logic::KS::CWorld* World() const { return Logic().GetWorld(); }
  Logic::KS::CSavegames& Saves() const { return Logic().GetSavegames(); }
  // The notice the options window shows, or "" when none shows.
  std::string Notice() const {
    auto* options = dynamic_cast<Client::Interface::COptionsWindow*>(Desktop().GetOpenOverlay());
    if (options == nullptr || !options->GetNotice()->IsVisible()) return std::string();
    std::string text;
    NarrowString(options->GetNotice()->GetText(), text);
    return text;
  }
  // Days and money a player would tell two worlds apart by.
  std::pair<uint32_t, int32_t> Figures() const {
    return {World()->GetTime().GetSeconds(), World()->GetFinances().GetBalance()};
  }

  std::unique_ptr<Client::CSystem> m_system;
  int32_t m_minutes = 0;
};

TEST_F(SavesTest, a_loaded_save_is_the_world_it_was_made_from_to_the_byte) {
  m_system->SaveGame(0, -1);
  ASSERT_EQ(Saves().GetEntries().size(), 1u);
  const std::string first = ReadFile(Saves().GetSlotFileName(0));
  // The client's byte, the visual system's, then the logic's marker.
  ASSERT_GT(first.size(), 3u);
  EXPECT_EQ(first.substr(0, 3), std::string("\x01\x01\x01", 3));
  const auto saved = Figures();
  // Saved again at once: what any later save of the same world must be.
  m_system->SaveGame(0, -1);
  const std::string again = ReadFile(Saves().GetSlotFileName(1));

  World()->SetTime(Logic::KS::CGameTime(saved.first + 3 * Logic::KS::CGameTime::kSecondsPerDay));
  ASSERT_TRUE(World()->GetFinances().ChangeBalance(0, "", -500));
  Desktop().SetModule(CDesktop::kMainMenu, false);
  m_system->LoadGame(0);
  EXPECT_EQ(Figures(), saved);
  EXPECT_EQ(World()->GetTroops().GetPlayerCount(), 1);
  EXPECT_EQ(Desktop().GetCurrentModule(), CDesktop::kStrategicMap);
  EXPECT_EQ(Notice(), "");
  m_system->SaveGame(0, -1);
  // Compared whole (a failure would print thousands of bytes).
  EXPECT_TRUE(ReadFile(Saves().GetSlotFileName(2)) == again);

  // Over an old slot: the slot keeps its one entry, which tells the new day.
  World()->SetTime(Logic::KS::CGameTime(saved.first + 2 * Logic::KS::CGameTime::kSecondsPerDay));
  m_system->SaveGame(0, 0);
  EXPECT_EQ(Saves().GetEntries().size(), 3u);
  EXPECT_EQ(Saves().GetEntries().back().slot, 0);
  EXPECT_EQ(Saves().GetEntries().back().campaignDay, static_cast<int32_t>(saved.first / 86400 + 2));
  m_system->LoadGame(0);
  EXPECT_EQ(World()->GetTime().GetSeconds(), saved.first + 2 * Logic::KS::CGameTime::kSecondsPerDay);
  m_system->LoadGame(-1);  // nothing chosen: nothing happens
  EXPECT_EQ(World()->GetTime().GetSeconds(), saved.first + 2 * Logic::KS::CGameTime::kSecondsPerDay);
}

TEST_F(SavesTest, a_damaged_save_is_refused_with_a_notice_and_the_world_and_the_other_saves_stay) {
  m_system->SaveGame(0, -1);
  m_system->SaveGame(0, -1);
  const std::string good = ReadFile(Saves().GetSlotFileName(0));
  const std::string damagedPath = Saves().GetSlotFileName(1);
  const struct {
    const char* what;
    std::string bytes;  // empty: the file is gone
    const char* says;   // a part of the notice
  } cases[] = {
      {"an empty file", std::string(), "ends before"},
      {"the client's byte alone", good.substr(0, 1), "ends before"},
      {"a save cut in its world", good.substr(0, good.size() / 2), " at byte "},
      {"a save cut before its last byte", good.substr(0, good.size() - 1), "stopped at byte "},
      {"a world record of another kind", good.substr(0, 7) + std::string(4, 'x') + good.substr(11), "record"},
      {"no file at all", std::string("-"), "missing"},
      {"a save with bytes after its end", good + "xyz", "3 bytes follow the saved game"},
      // Not read whole: a file this large is no save of this game.
      {"a file larger than any save", good + std::string(Logic::KS::CSavegames::kMaxFileBytes, 'x'),
       "holds more than 16777216 bytes"},
      // The world whole, then a fight (the last byte says whether one
      // follows) in a level that is not there: refused only once the world
      // has been taken in, and the running one comes back.
      {"a fight in a level that is not there", good.substr(0, good.size() - 1) + '\x01' + LevelRecord("Nowhere.lvl"),
       "Nowhere.lvl"},
  };
  World()->SetTime(Logic::KS::CGameTime(World()->GetTime().GetSeconds() + 999));
  const auto running = Figures();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.bytes == "-") std::filesystem::remove(damagedPath);
    else std::ofstream(damagedPath, std::ios::binary | std::ios::trunc) << c.bytes;
    Desktop().CloseOverlay();
    m_system->LoadGame(1);
    EXPECT_EQ(Figures(), running) << "the running world stays";
    EXPECT_EQ(Notice().rfind("This saved game cannot be loaded: ", 0), 0u) << Notice();
    EXPECT_NE(Notice().find(c.says), std::string::npos) << Notice();
    EXPECT_EQ(Desktop().GetCurrentModule(), CDesktop::kStrategicMap);
  }
  // The list still offers both, and the good save loads.
  auto* options = dynamic_cast<Client::Interface::COptionsWindow*>(Desktop().GetOpenOverlay());
  ASSERT_NE(options, nullptr);
  options->GetNotice()->OnMessage(0, Client::Interface::COptionsNoticeWindow::kClose, 0);
  options->OnMessage(0, Client::Interface::COptionsWindow::kShowLoad, 0);
  EXPECT_EQ(options->GetLoadList()->GetShownSlots(), (std::vector<int32_t>{1, 0}));
  Desktop().CloseOverlay();
  m_system->LoadGame(0);
  EXPECT_NE(Figures(), running);
  EXPECT_EQ(Notice(), "");
}

TEST_F(SavesTest, a_save_that_cannot_be_written_says_so_and_keeps_the_saves_as_they_were) {
  m_system->SaveGame(0, -1);
  const std::string old = ReadFile(Saves().GetSlotFileName(0));
  const std::string index = ReadFile(Saves().GetIndexPath());
  // Something that is no file stands where the next save would go.
  std::filesystem::create_directory(Saves().GetSlotFileName(1));
  m_system->SaveGame(0, -1);
  EXPECT_EQ(Notice(), "The game could not be saved. Your saved games are as they were.");
  EXPECT_EQ(ReadFile(Saves().GetSlotFileName(0)), old);
  EXPECT_EQ(ReadFile(Saves().GetIndexPath()), index);
  EXPECT_EQ(Saves().GetEntries().size(), 1u);
}

}  // namespace system_saves_test

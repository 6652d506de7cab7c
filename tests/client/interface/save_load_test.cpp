/*
 * Tests the list of saved games that serves both the load page and the save page. Real saves are
 * written through the campaign's savegame index with a controlled clock, then the list is opened
 * on the in-game options and its rows, paging, selection and buttons are checked. Picking a row
 * only stores a slot number; the action message passes that on as a request, which the tests read
 * from the recorded callbacks. Deleting, in contrast, works on the index and the files directly.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "client/interface/main_menu.h"
#include "client/interface/options.h"
#include "client/interface/save_load.h"
#include "code_shared/base/stream_out.h"
#include "code_shared/base/system_info.h"
#include "code_shared/base/text_util.h"
#include "rules/campaign/finances.h"
#include "rules/campaign/savegames.h"
#include "tests/client/interface/desktop_fixture.h"

using namespace Client::Interface;
using desktop_test::DesktopTest;

namespace save_load_test {

using desktop_test::TextOf;

// A window that is missing reads as disabled, so a failed lookup cannot pass for an enabled
// button.
bool Enabled(CUIWindow* window) { return window != nullptr && !window->HasFlag(UIW_DISABLED); }

// Offers short helpers to write a save, open one of the two lists and read its rows as plain day
// numbers.
class SaveListTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    m_game->StartNewGame(0);
    // Each reading of the clock is a minute later than the last, starting at 14:00 on one fixed
    // date. Saves made in quick succession so still have a definite newest-first order.
    Saves().SetClock([this] {
      CBaseDateTime date;
      date.date.Set(9, 3, 2024);
      date.hour = 14;
      date.minute = static_cast<uint8_t>(m_minute++);
      return date;
    });
  }
  Logic::KS::CSavegames& Saves() { return m_game->GetCampaignLogicSystem()->GetSavegames(); }
  // A save of the key on the campaign's day; the file holds a byte.
  int32_t Save(int32_t key, int32_t day) {
    // The day is stored as world time, which is what lets the tests recognise a save by the day in
    // its row.
    World()->SetTime(Logic::KS::CGameTime(static_cast<uint32_t>(day) * Logic::KS::CGameTime::kSecondsPerDay));
    int32_t slot = -1;
    // The slot argument of -1 asks for a new slot, and the one chosen comes back through the last
    // argument. If writing fails, the test is marked as failed and -1 is returned.
    EXPECT_TRUE(Saves().WriteSave(
        key, -1, *World(),
        [](CBaseStreamOut& out) {
          const uint8_t one = 1;
          return out.Write(&one, 1);
        },
        &slot));
    return slot;
  }
  // The list of the in-game options, shown.
  COptionsLoadingWindow& Open(int32_t page) {
    // The screens are built on the first call and kept, so a test can open the lists several
    // times.
    CDesktop& desktop = m_desktop != nullptr ? *m_desktop : MakeScreens();
    desktop.SetModule(CDesktop::kStrategicMap, false);
    desktop.ShowOverlay(CDesktop::kOptions);
    auto* options = dynamic_cast<COptionsWindow*>(desktop.GetOverlay(CDesktop::kOptions));
    EXPECT_NE(options, nullptr);
    options->OnMessage(0, page == COptionsWindow::kLoadPage ? COptionsWindow::kShowLoad : COptionsWindow::kShowSave, 0);
    return page == COptionsWindow::kLoadPage ? *options->GetLoadList() : *options->GetSaveList();
  }
  // The days of the visible rows, top to bottom (-1 for the new-save row).
  static std::vector<int32_t> Days(COptionsLoadingWindow& list) {
    std::vector<int32_t> days;
    for (int32_t r = 0; r < COptionsLoadingWindow::kRows; ++r) {
      COptionsLoadingItemWindow* row = list.GetRow(r);
      // Hidden rows are skipped, so the length of the result is the number of rows in use on the
      // page.
      if (!row->IsVisible()) continue;
      CUIWindow* day = row->GetElements().GetWindow(COptionsLoadingItemWindow::kDay);
      days.push_back(day->IsVisible() ? std::stoi(TextOf(day)) : -1);
    }
    return days;
  }

  int32_t m_minute = 0;
};

TEST_F(SaveListTest, the_load_list_shows_every_save_newest_first_six_a_page) {
  // Day 5 gets another key than the rest, and must still appear in its place. Thirteen saves at
  // six a page make three pages, the last with a single row.
  for (int32_t day = 1; day <= 13; ++day) Save(day == 5 ? 1 : 0, day);
  COptionsLoadingWindow& list = Open(COptionsWindow::kLoadPage);
  EXPECT_EQ(list.GetScroller().GetPageCount(), 3);
  ASSERT_NE(list.GetScrollBar(), nullptr);
  EXPECT_EQ(list.GetScrollBar()->GetDivisionCount(), 3);
  EXPECT_TRUE(list.GetElements().GetWindow(COptionsLoadingWindow::kDeleteButton)->IsVisible());
  EXPECT_EQ(Days(list), (std::vector<int32_t>{13, 12, 11, 10, 9, 8}));
  list.OnMessage(0, CPageScroller::kNextPage, 0);
  EXPECT_EQ(Days(list), (std::vector<int32_t>{7, 6, 5, 4, 3, 2}));
  EXPECT_EQ(list.GetScrollBar()->GetSelected(), 1);
  // Moving the bar turns no page by itself; the message that follows makes the list read the bar's
  // position.
  list.GetScrollBar()->SetSelected(2);
  list.OnMessage(0, CPageScroller::kSelectPage, 0);
  EXPECT_EQ(Days(list), (std::vector<int32_t>{1})) << "the thirteenth in row 0, rows 1 to 5 hidden";
  list.OnMessage(0, CPageScroller::kNextPage, 0);
  EXPECT_EQ(list.GetScroller().GetPage(), 2) << "no page after the last";
}

TEST_F(SaveListTest, the_save_list_offers_a_new_save_first_and_only_the_players_own_saves) {
  for (int32_t day = 1; day <= 11; ++day) Save(0, day);
  // These two are the newest of all, so they would head the list if saves with keys 1 and 2 were
  // not left out.
  Save(1, 20);
  Save(2, 21);
  COptionsLoadingWindow& list = Open(COptionsWindow::kSavePage);
  // Eleven saves and the new-save row make twelve, exactly two pages of six with no empty third.
  EXPECT_EQ(list.GetScroller().GetPageCount(), 2) << "twelve rows fill two pages";
  EXPECT_FALSE(list.GetElements().GetWindow(COptionsLoadingWindow::kDeleteButton)->IsVisible());
  EXPECT_EQ(TextOf(list.GetElements().GetWindow(COptionsLoadingWindow::kActionButton)), "Save");
  EXPECT_EQ(TextOf(list.GetElements().GetWindow(COptionsLoadingWindow::kTitle)), "Save the Game");
  EXPECT_EQ(Days(list), (std::vector<int32_t>{-1, 11, 10, 9, 8, 7}));
  EXPECT_EQ(TextOf(list.GetRow(0)->GetElements().GetWindow(COptionsLoadingItemWindow::kType)), "New saved game");
  EXPECT_FALSE(list.GetRow(0)->GetElements().GetWindow(COptionsLoadingItemWindow::kDate)->IsVisible());
  list.OnMessage(0, CPageScroller::kNextPage, 0);
  EXPECT_EQ(Days(list), (std::vector<int32_t>{6, 5, 4, 3, 2, 1}));
}

TEST_F(SaveListTest, a_row_shows_its_save_in_the_players_language) {
  // Takes the whole balance away, so the row has to show its form for zero, a dash.
  World()->GetFinances().ChangeBalance(0, "", -World()->GetFinances().GetBalance());
  Save(1, 4);
  COptionsLoadingWindow& list = Open(COptionsWindow::kLoadPage);
  CElementList& row = list.GetRow(0)->GetElements();
  const struct {
    int32_t language;
    const char* date;
  } cases[] = {{0, "3/9/2024  14:00"}, {2, "9/3/2024  14:00"}};
  CBaseSystemInfo::Create();
  CBaseSystemInfo* info = CBaseSystemInfo::Instance();
  // The language is shared by the whole program, so it is kept here and put back after the loop.
  const int32_t language = info->m_language;
  for (const auto& c : cases) {
    info->m_language = c.language;
    // The date text is made when the list is filled, so a change of language shows only after a
    // refill.
    list.FillList(0);
    EXPECT_EQ(TextOf(row.GetWindow(COptionsLoadingItemWindow::kDate)), c.date) << c.language;
  }
  info->m_language = language;
  EXPECT_EQ(TextOf(row.GetWindow(COptionsLoadingItemWindow::kType)), "Autosave");
  EXPECT_EQ(TextOf(row.GetWindow(COptionsLoadingItemWindow::kDay)), "4");
  EXPECT_EQ(TextOf(row.GetWindow(COptionsLoadingItemWindow::kBalance)), "-");
  // 2 / 11 is 18.18 percent, shown without its fraction.
  EXPECT_EQ(TextOf(row.GetWindow(COptionsLoadingItemWindow::kProgress)), "18%");  // two of eleven places
}

TEST_F(SaveListTest, a_selected_row_is_loaded_or_saved_over_and_the_new_row_asks_for_a_new_slot) {
  const int32_t older = Save(0, 1);
  const int32_t newer = Save(0, 2);
  COptionsLoadingWindow& saving = Open(COptionsWindow::kSavePage);
  CUIWindow* action = saving.GetElements().GetWindow(COptionsLoadingWindow::kActionButton);
  EXPECT_FALSE(Enabled(action)) << "nothing selected yet";
  // Row 0 of the save list is the new-save row, so the two saves follow as newer in row 1 and
  // older in row 2. The load list has no such row and starts with the newer one.
  saving.GetRow(0)->GetButton()->Activate(false);
  EXPECT_EQ(saving.GetSelection(), COptionsLoadingWindow::kNewSave);
  EXPECT_TRUE(saving.GetRow(0)->GetElements().GetWindow(COptionsLoadingItemWindow::kSelection)->IsVisible());
  EXPECT_TRUE(Enabled(action));
  saving.OnMessage(0, COptionsLoadingWindow::kAction, 0);
  // The action only asks for a save. An index entry appearing already would be left without a file
  // if the save then failed.
  EXPECT_EQ(Saves().GetEntries().size(), 2u) << "no entry before the save is written";
  // The root closes the overlay, then saves.
  EXPECT_EQ(m_desktop->GetOpenOverlayKind(), CDesktop::kNoOverlay);

  COptionsLoadingWindow& again = Open(COptionsWindow::kSavePage);
  again.GetRow(2)->GetButton()->Activate(false);
  EXPECT_EQ(again.GetSelection(), older);
  again.OnMessage(0, COptionsLoadingWindow::kAction, 0);

  COptionsLoadingWindow& loading = Open(COptionsWindow::kLoadPage);
  loading.GetRow(0)->GetButton()->Activate(false);
  loading.OnMessage(0, COptionsLoadingWindow::kAction, 0);
  // Each request names what was selected: -1 asks for a new slot, while an existing slot number
  // means saving over it or loading it.
  EXPECT_EQ(m_callbacks.calls, (std::vector<std::string>{"save 0 -1", "save 0 " + std::to_string(older),
                                                         "load " + std::to_string(newer)}));
}

TEST_F(SaveListTest, delete_removes_the_selected_save_and_its_file) {
  const int32_t first = Save(0, 1);
  const int32_t second = Save(0, 2);
  COptionsLoadingWindow& list = Open(COptionsWindow::kLoadPage);
  CUIWindow* remove = list.GetElements().GetWindow(COptionsLoadingWindow::kDeleteButton);
  EXPECT_FALSE(Enabled(remove));
  // The message carries the slot number, not the row's position in the list.
  list.OnMessage(0, COptionsLoadingWindow::kSelectRow, first);
  EXPECT_TRUE(Enabled(remove));
  list.OnMessage(0, COptionsLoadingWindow::kDelete, 0);
  EXPECT_FALSE(std::filesystem::exists(Saves().GetSlotFileName(first)));
  EXPECT_EQ(Days(list), (std::vector<int32_t>{2}));
  // The selection is dropped with the save, which disables both buttons until another row is
  // picked.
  EXPECT_EQ(list.GetSelection(), COptionsLoadingWindow::kNoSelection);
  EXPECT_FALSE(Enabled(remove));
  EXPECT_FALSE(Enabled(list.GetElements().GetWindow(COptionsLoadingWindow::kActionButton)));
  // A slot the index does not hold is refused and changes nothing.
  list.OnMessage(0, COptionsLoadingWindow::kSelectRow, 77);
  list.OnMessage(0, COptionsLoadingWindow::kDelete, 0);
  // The unknown slot stays selected, because only a successful delete resets the selection.
  EXPECT_EQ(list.GetSelection(), 77);
  EXPECT_TRUE(std::filesystem::exists(Saves().GetSlotFileName(second)));
  // The main menu's Continue takes the save made last.
  m_desktop->CloseOverlay();
  // Written after the list was closed, so Continue must look at the current index and not at what
  // the list last showed.
  const int32_t last = Save(0, 3);
  m_desktop->SetModule(CDesktop::kMainMenu, false);
  m_desktop->GetMainMenu()->OnMessage(0, CMainMenu::kContinue, 0);
  EXPECT_EQ(m_callbacks.calls.back(), "load " + std::to_string(last));
}

}  // namespace save_load_test

/*
 * Tests the interface desktop as a whole: loading its files, keeping its state between runs,
 * switching modules, handling overlays and tooltips, and looking up labels, pictures and item
 * sounds. Most cases take a desktop from the fixture, drive it with the numbered messages its
 * buttons would send or with pointer frames, then read back the desktop, the game and the recorded
 * client callbacks. MakeDesktop serves the cases about starting and stopping, and MakeScreens
 * those that need the modules. Destroying the desktop through m_desktop.reset() is part of what is
 * tested, since the state file is written then.
 */
#include "client/interface/desktop.h"

#include <gtest/gtest.h>

#include "client/interface/button_groups.h"
#include "client/interface/game_start.h"
#include "client/interface/main_menu.h"
#include "client/interface/module.h"
#include "client/interface/overlay_window.h"
#include "client/interface/widgets.h"
#include "rules/campaign/item_record.h"
#include "code_shared/ui/templates.h"
#include "code_shared/ui/text.h"
#include "presentation/player_feedback.h"
#include "tests/client/interface/desktop_fixture.h"
#include "code_shared/input/main.h"

using Client::Interface::CDesktop;
using desktop_test::DesktopTest;

TEST_F(DesktopTest, the_interface_files_are_read_and_the_screens_made) {
  CDesktop& desktop = MakeScreens();
  // Slots count from 0 while table ids count from 1, so slot 0 must report id 1.
  for (int32_t slot = 0; slot < CDesktop::kTextTableCount; ++slot) EXPECT_EQ(desktop.GetTextTableId(slot), slot + 1);
  EXPECT_EQ(desktop.GetText(CDesktop::kMainTexts, 1410), u"New Game");
  EXPECT_EQ(desktop.GetText(CDesktop::kMainTexts, 99999), u"<invalid text>");
  // An unknown table answers with the same placeholder as an unknown text id, so callers need no
  // separate check for either.
  EXPECT_EQ(desktop.GetText(7, 1), u"<invalid text>");
  // The floating default text above characters is the main table's text 827.
  EXPECT_EQ(Game::KS::GetFeedbackDefaultText(), u"...");
  for (int32_t module : {CDesktop::kStrategicMap, CDesktop::kMainMenu, CDesktop::kGameStart, CDesktop::kGameOver}) {
    ASSERT_NE(desktop.GetModule(module), nullptr) << module;
    EXPECT_FALSE(desktop.GetModule(module)->IsVisible()) << module;
  }
  // Making the screens shows none of them; a module becomes current only through SetModule or a
  // message that leads to it.
  EXPECT_EQ(desktop.GetCurrentModule(), CDesktop::kNoModule);
  // The interface's colours reach the game: colour A of gradients 17, 16, 18, 19.
  EXPECT_EQ(m_game->GetInterfaceColor(0), desktop.GetTemplates()->GetColorGradient(17).A.Value);
  EXPECT_EQ(m_game->GetInterfaceColor(1), desktop.GetTemplates()->GetColorGradient(16).A.Value);
}

namespace {

// The desktop with the sounds it plays.
class SoundDesktop final : public CDesktop {
 public:
  using CDesktop::CDesktop;
  // Replaces playback with a record of the sound numbers in the order they were asked for.
  void PlaySound(int32_t sound) override { played.push_back(sound); }
  std::vector<int32_t> played;
};

// Asks for a tooltip whenever the pointer passes over the window tree.
class ToolTipAsker final : public CUIWindow {
 public:
  // The rectangle is one pixel at the origin, while the test's pointer sits in the opposite
  // corner. The test therefore relies on OnMouse reaching this window wherever the pointer is.
  ToolTipAsker() : CUIWindow(CUIRect(0, 0, 1, 1), UIW_TRANSPARENT) {}
  bool OnMouse(CUIControls&, float) override { return ShowToolTip(u"A tooltip"); }
};

// Counts its OnClose calls, so a test can tell an overlay that was closed through its hook from
// one that was merely hidden.
class TestOverlay final : public Client::Interface::COverlayWindow {
 public:
  TestOverlay(CDesktop* desktop, Game::KS::CSystem* game) : COverlayWindow(desktop, desktop->GetRect(), game, true) {}
  void PreRender(float) override {}
  void OnClose() override { ++closed; }
  int32_t closed = 0;
};

}  // namespace

// Each case spoils one file, starts a desktop and looks for the file's path and its fault in the
// start error. The wording differs by file and fault: a removed file "is missing", while a halved
// one "cannot be read" or, for help.ctx, "is damaged".
TEST_F(DesktopTest, a_missing_or_damaged_interface_file_stops_the_start_and_names_the_file) {
  struct Case {
    const char* file;
    bool cut;  // damaged: the file cut to half instead of removed
    const char* said;
  };
  for (const Case& c : {Case{"universe.jff", false, "bin_win32/interface/universe.jff is missing"},
                        Case{"verdana_bold.jff", true, "bin_win32/interface/verdana_bold.jff cannot be read"},
                        Case{"interface.cui", false, "bin_win32/interface/interface.cui is missing"},
                        Case{"interface.cui", true, "bin_win32/interface/interface.cui cannot be read"},
                        Case{"quests.ctx", false, "bin_win32/interface/quests.ctx is missing"},
                        Case{"help.ctx", true, "bin_win32/interface/help.ctx is damaged"}}) {
    SCOPED_TRACE(c.file);
    // Writes the full set again for every case, because the case before left one file removed or
    // cut. interface.cui, for instance, is removed in one case and must exist again to be halved
    // in the next.
    ui_fixture::WriteInterface(m_root);
    const std::filesystem::path path = m_root / "bin_win32" / "interface" / c.file;
    if (c.cut) std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    else std::filesystem::remove(path);
    const std::filesystem::path state = m_users.Root() / "user" / CDesktop::kStateFileName;
    // Clears any earlier state file, so that one found after the start can only come from this
    // desktop. Removing a file that does not exist is no error here.
    std::filesystem::remove(state);
    {
      CDesktop& desktop = MakeDesktop();
      EXPECT_NE(desktop.GetStartError().find(c.said), std::string::npos) << desktop.GetStartError();
      // The desktop has to be destroyed before the check below, because a state file would be
      // written at exit and not during the start.
      m_desktop.reset();
    }
    EXPECT_FALSE(std::filesystem::exists(state)) << "a failed start writes no state";
  }
}

TEST_F(DesktopTest, the_interface_state_is_written_at_exit_and_read_at_the_next_start) {
  {
    CDesktop& desktop = MakeScreens();
    desktop.SetHintCounter(17);
    // The button lives on the stack of this block, and the desktop is reset before the block ends,
    // so its button groups do not outlive the button they were given.
    CUIWindowButtonElement button(CUIRect(0, 0, 1, 1), nullptr, 1, 0);
    desktop.GetButtonGroups().AddButton("MAIN_NewGame", &button);
    // Adding the button created the group under its name. The time is changed from outside to give
    // the state file something other than a default to carry over.
    desktop.GetButtonGroups().FindGroup("MAIN_NewGame")->toolTipTime = 9.0f;
    m_desktop.reset();
  }
  const std::filesystem::path state = m_users.Root() / "user" / CDesktop::kStateFileName;
  ASSERT_TRUE(std::filesystem::exists(state));
  {
    CDesktop& desktop = MakeDesktop();
    EXPECT_EQ(desktop.GetHintCounter(), 17u);
    ASSERT_NE(desktop.GetButtonGroups().FindGroup("MAIN_NewGame"), nullptr);
    EXPECT_FLOAT_EQ(desktop.GetButtonGroups().FindGroup("MAIN_NewGame")->toolTipTime, 9.0f);
    m_desktop.reset();
  }
  // A damaged file starts afresh and is written anew.
  std::filesystem::resize_file(state, 7);
  // Capturing starts just before the damaged start and must be ended by GetCapturedStderr, as
  // GoogleTest allows only one stderr capture at a time.
  testing::internal::CaptureStderr();
  {
    CDesktop& desktop = MakeDesktop();
    // A damaged state file is reported on stderr only. Unlike a damaged interface file it leaves
    // the start error empty, and the counter and groups begin at their defaults.
    EXPECT_EQ(desktop.GetStartError(), "");
    EXPECT_EQ(desktop.GetHintCounter(), 0u);
    EXPECT_TRUE(desktop.GetButtonGroups().GetGroups().empty());
    m_desktop.reset();
  }
  EXPECT_NE(testing::internal::GetCapturedStderr().find("interface.dat is damaged"), std::string::npos);
  // A state with no groups takes 9 bytes. The file had been cut to 7, so the size shows that it
  // was written again at exit.
  EXPECT_EQ(std::filesystem::file_size(state), 9u);
}

TEST_F(DesktopTest, modules_switch_and_back_returns_to_the_one_shown_before) {
  CDesktop& desktop = MakeScreens();
  desktop.SetModule(CDesktop::kMainMenu, false);
  EXPECT_TRUE(desktop.GetModule(CDesktop::kMainMenu)->IsVisible());
  desktop.SetModule(CDesktop::kMainMenu, false);
  EXPECT_EQ(desktop.GetPreviousModule(), CDesktop::kNoModule) << "the same module without force changes nothing";
  // With force the same module is entered again and so becomes its own predecessor: current and
  // previous are now both the main menu.
  desktop.SetModule(CDesktop::kMainMenu, true);
  EXPECT_EQ(desktop.GetPreviousModule(), CDesktop::kMainMenu);
  EXPECT_TRUE(desktop.GetModule(CDesktop::kMainMenu)->IsVisible());

  desktop.OnMessage(0, 3200, 0);  // new game
  EXPECT_EQ(desktop.GetCurrentModule(), CDesktop::kGameStart);
  ASSERT_NE(World(), nullptr);
  EXPECT_FALSE(desktop.GetModule(CDesktop::kMainMenu)->IsVisible());
  desktop.OnMessage(0, 3204, 0);  // back
  EXPECT_EQ(desktop.GetCurrentModule(), CDesktop::kMainMenu);
  // Back swaps the current and the previous module instead of walking down a history, so a second
  // back returns to the game start screen.
  desktop.OnMessage(0, 3204, 0);
  EXPECT_EQ(desktop.GetCurrentModule(), CDesktop::kGameStart);
  int32_t visible = 0;
  // Some module slots may be empty, hence the null check before visibility is asked.
  for (int32_t i = 0; i < CDesktop::kModuleCount; ++i)
    if (desktop.GetModule(i) != nullptr && desktop.GetModule(i)->IsVisible()) ++visible;
  EXPECT_EQ(visible, 1);
}

TEST_F(DesktopTest, the_campaign_begins_only_with_someone_hired) {
  CDesktop& desktop = MakeScreens();
  desktop.SetModule(CDesktop::kMainMenu, false);
  desktop.OnMessage(0, 3200, 0);
  // Read before the refused attempt, so the later comparison also shows that the refusal did not
  // move the clock. Only the successful start adds its 43200 seconds, which is 12 hours.
  const uint32_t before = World()->GetTime().GetSeconds();
  desktop.OnMessage(0, 3232, 0);
  EXPECT_FALSE(World()->IsCampaignStarted());
  EXPECT_EQ(desktop.GetCurrentModule(), CDesktop::kGameStart);
  Hire({"Brann Tolle"});
  desktop.OnMessage(0, 3232, 0);
  EXPECT_TRUE(World()->IsCampaignStarted());
  EXPECT_EQ(World()->GetTime().GetSeconds(), before + 43200u);
  EXPECT_EQ(desktop.GetCurrentModule(), CDesktop::kStrategicMap);
}

TEST_F(DesktopTest, requests_to_load_and_save_reach_the_client_system) {
  CDesktop& desktop = MakeScreens();
  m_game->StartNewGame(0);
  PlaceLevelFile("Old_Mine.lvl");
  desktop.OnMessage(0, 3228, 4);
  desktop.OnMessage(0, 3229, 2);
  desktop.OnMessage(0, 2228, 1);  // Varno's market: its sector has no level
  EXPECT_NE(desktop.GetCurrentModule(), CDesktop::kCombatHUD);
  desktop.OnMessage(0, 2228, 4);   // the Old Mine: its sector's level
  desktop.OnMessage(0, 2228, 99);  // no such location
  // The whole list is compared, so order and number of calls both count. Messages 3228 and 3229
  // hand their parameter on as "load 4" and "save 0 2", "save 1 -1" comes before the level is
  // entered, and location 99, sent last, adds nothing.
  EXPECT_EQ(m_callbacks.calls, (std::vector<std::string>{"load 4", "save 0 2", "save 1 -1", "level Old_Mine"}));
  EXPECT_EQ(desktop.GetCurrentModule(), CDesktop::kCombatHUD);
}

TEST_F(DesktopTest, one_overlay_at_a_time_pauses_the_game_and_escape_closes_it) {
  CDesktop& desktop = MakeScreens();
  desktop.SetModule(CDesktop::kMainMenu, false);
  auto* first = new TestOverlay(&desktop, m_game.get());
  auto* second = new TestOverlay(&desktop, m_game.get());
  desktop.SetOverlayWindow(CDesktop::kExchange, first);
  desktop.SetOverlayWindow(CDesktop::kLooting, second);
  desktop.ShowOverlay(CDesktop::kExchange);
  EXPECT_TRUE(m_game->IsOverlayOpen());
  // Opening a second overlay closes the first without a gap in the pause. The counters read
  // afterwards also depend on a closed overlay staying alive.
  desktop.ShowOverlay(CDesktop::kLooting);
  EXPECT_FALSE(first->IsVisible()) << "hidden at once";
  EXPECT_EQ(first->closed, 1) << "through its close hook";
  EXPECT_EQ(second->closed, 0);
  EXPECT_EQ(desktop.GetOpenOverlayKind(), CDesktop::kLooting);
  EXPECT_TRUE(m_game->IsOverlayOpen()) << "the second keeps the game paused";

  // Escape released in a frame closes the open overlay.
  int32_t values[CCntrlMain::kValueCount] = {};
  CUIControls& controls = desktop.GetControls();
  controls.input = nullptr;
  controls.values = values;
  // Entry 48 belongs to the Escape key, and -1 stands for its release in this frame.
  values[48] = -1;
  desktop.SetWorldInput(true);
  desktop.OnMouse(controls, 0.02f);
  EXPECT_EQ(desktop.GetOpenOverlayKind(), CDesktop::kNoOverlay);
  EXPECT_EQ(second->closed, 1);
  EXPECT_FALSE(m_game->IsOverlayOpen());
  desktop.CloseOverlay();  // nothing open: nothing happens
  EXPECT_EQ(second->closed, 1);
}

TEST_F(DesktopTest, squad_labels_icons_and_pictures_come_from_their_tables) {
  CDesktop& desktop = MakeScreens();
  const struct {
    // The expected labels fit a cycle of 26 names: n % 26 picks the name and n / 26 + 1 the number
    // after it. So 27 gives B and #2, and 52 gives A and #3. 26 would be A#2 but has a name of its
    // own, Omega.
    int32_t n;
    const char16_t* label;
  } labels[] = {{0, u"Squad A"}, {26, u"Squad Omega"}, {27, u"Squad B#2"}, {52, u"Squad A#3"}};
  for (const auto& c : labels) {
    std::u16string label;
    desktop.FormatIndexedName(label, c.n);
    EXPECT_EQ(label, c.label) << c.n;
  }
  CUIRect cell;
  desktop.GetWorldMapIcon(27, true, false, cell);
  EXPECT_EQ(cell, CUIRect(20, 235, 40, 255));
  CUIRect picture(1, 2, 3, 4);
  EXPECT_NE(desktop.GetMugshot("ilse varga", picture), nullptr);
  EXPECT_EQ(picture, CUIRect(100, 0, 196, 96));
  // Set to recognisable values again, to show that a failed lookup leaves the caller's rectangle
  // alone. The successful one above replaced it with a 96 by 96 cell.
  picture = CUIRect(1, 2, 3, 4);
  EXPECT_EQ(desktop.GetMugshot("Nobody", picture), nullptr);
  EXPECT_EQ(picture, CUIRect(1, 2, 3, 4));
  std::u16string key;
  EXPECT_TRUE(desktop.GetKeyName(48, key));
  // Only the wrapping is checked: a colour code and bracket before the key's name, and a bracket
  // and the code back to colour 0 after it.
  EXPECT_EQ(key.substr(0, 6), u" |c2|(");
  EXPECT_EQ(key.substr(key.size() - 5), u")|c0|");
}

TEST_F(DesktopTest, the_tooltip_stays_on_the_screen_near_its_edges) {
  CDesktop& desktop = MakeScreens();
  int32_t values[CCntrlMain::kValueCount] = {};
  CUIControls& controls = desktop.GetControls();
  controls.input = nullptr;
  controls.values = values;
  controls.x = kWidth - 10;
  controls.y = kHeight - 10;
  desktop.AddChild(new ToolTipAsker());
  // Sixty frames of 0.02 s make 1.2 s of resting pointer, enough for the tooltip to appear.
  for (int frame = 0; frame < 60; ++frame) desktop.OnMouse(controls, 0.02f);
  ASSERT_TRUE(desktop.GetToolTipView()->IsVisible());
  const CUIRect& tip = desktop.GetToolTipView()->GetRect();
  // The pointer is 10 pixels from both edges, so the tooltip is pushed back to end 5 pixels inside
  // the screen.
  EXPECT_EQ(tip.right, kWidth - 5);
  EXPECT_EQ(tip.bottom, kHeight - 5);
}

TEST_F(DesktopTest, items_sound_by_their_kind) {
  // Built directly because the fixture would make a plain CDesktop, whose sounds could not be
  // recorded.
  SoundDesktop desktop("bin_win32\\", UserFolder(), CUIRect(0, 0, kWidth, kHeight), &m_cursor, nullptr, m_game.get(),
                       &m_callbacks);
  Logic::KS::CItemRecord ammunition, silenced, plain, knife;
  ammunition.InitAmmunition({}, 1, -1);
  silenced.InitAttachment({0, 0, 3}, 2, -1);
  plain.InitAttachment({}, 3, -1);
  Logic::KS::CItemWeaponData blade;
  blade.weaponClass = 3;
  knife.InitWeapon(blade, 4, -1);
  // Ammunition and knife each have two possible sounds, so they are played repeatedly and either
  // number is accepted.
  for (int i = 0; i < 20; ++i) {
    desktop.PlayItemSound(ammunition);
    desktop.PlayItemSound(knife);
  }
  desktop.PlayItemSound(silenced);
  desktop.PlayItemSound(plain);
  // Even places hold ammunition and odd ones the knife, provided each call plays exactly one
  // sound. With 42 entries the last pair checked is 38 and 39; the bound i + 2 leaves out the two
  // attachments at the end.
  for (size_t i = 0; i + 2 < desktop.played.size(); i += 2) {
    EXPECT_TRUE(desktop.played[i] == 60 || desktop.played[i] == 61) << desktop.played[i];
    EXPECT_TRUE(desktop.played[i + 1] == 30 || desktop.played[i + 1] == 31) << desktop.played[i + 1];
  }
  EXPECT_EQ(desktop.played[desktop.played.size() - 2], 59);
  EXPECT_EQ(desktop.played.back(), 58);
}

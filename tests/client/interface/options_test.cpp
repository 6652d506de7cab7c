/*
 * Exercises the options window in its two homes, as an overlay during play and as a part of the
 * main menu. The tests mostly send messages straight to the windows and then look at which page
 * shows, which buttons are enabled, and what reached the game's options, the event camera or the
 * recorded callbacks. Messages travel from a page to its options window and, for quitting or
 * starting the tutorial, on to the desktop, which changes the module. Settings differ in when they
 * take effect: volumes and camera switches at once, video qualities on leaving their page.
 */
#include <gtest/gtest.h>

#include "client/interface/main_menu.h"
#include "client/interface/options.h"
#include "client/interface/save_load.h"
#include "client/interface/widgets.h"
#include "code_shared/base/text_util.h"
#include "rules/campaign/combat.h"
#include "tests/client/interface/desktop_fixture.h"
#include "tests/rules/campaign/campaign_level_double.h"
#include "code_shared/input/main.h"

using namespace Client::Interface;
using desktop_test::DesktopTest;

namespace options_test {

using desktop_test::TextOf;

// A null window counts as not shown, so callers can pass the result of a lookup unchecked, such as
// the main page that the menu's window lacks.
bool Shown(CUIWindow* window) { return window != nullptr && window->IsVisible(); }

// A missing window counts as disabled. Visibility plays no part, so a hidden button without the
// flag is still enabled.
bool Enabled(CUIWindow* window) { return window != nullptr && !window->HasFlag(UIW_DISABLED); }

// A running level whose fight has been calm since it began.
class CalmLevel final : public CampaignFixture::CFightLevel {
 public:
  // The combat is built from a default setup and held by value, so the pointer from GetCombat is
  // good only while the level exists.
  CalmLevel(Logic::KS::CWorld& world) : CFightLevel(world, "Old_Mine"), m_combat(Logic::KS::CCombatSetup{}) {}
  Logic::KS::CCombat* GetCombat() override { return &m_combat; }

 private:
  Logic::KS::CCombat m_combat;
};

// Adds to the desktop fixture a way to reach the in-game options window and a way to sum up what
// it shows as a pair that can be compared in one step.
class OptionsTest : public DesktopTest {
 protected:
  // Builds the screens, so it is called once at the start of a test. The overlay itself is not
  // shown yet; the tests do that with ShowOverlay.
  COptionsWindow& InGame() {
    CDesktop& desktop = MakeScreens();
    auto* options = dynamic_cast<COptionsWindow*>(desktop.GetOverlay(CDesktop::kOptions));
    EXPECT_NE(options, nullptr);
    return *options;
  }
  // The page shown (kNoPage for none) and whether "MMENU_Back" shows with
  // it.
  static std::pair<int32_t, bool> Where(COptionsWindow& options) {
    int32_t shown = COptionsWindow::kNoPage;
    for (int32_t page = 0; page < COptionsWindow::kPageCount; ++page) {
      if (!Shown(options.GetPage(page))) continue;
      // If a second page is visible, the first one has already replaced kNoPage and this check
      // fails.
      EXPECT_EQ(shown, COptionsWindow::kNoPage) << "one page at a time";
      shown = page;
    }
    return {shown, Shown(options.GetElements().GetWindow(0))};
  }
};

TEST_F(OptionsTest, pages_turn_on_their_messages_and_back_leads_up_to_where_each_window_starts) {
  constexpr int32_t kNone = COptionsWindow::kNoPage;
  // One message to send, with the page and the state of the back button expected after it.
  struct Step {
    int32_t message;
    int32_t page;
    bool back;
  };
  // Each case is a walk in which every step starts from the page the last one left. During play,
  // 3214 leads to page 2, a first 3213 goes up to page 1 and a second to page 0, where back
  // disappears. In the main menu the walk that opens on page 1 stops there: a further 3213 keeps
  // page 1 with no back button. A firstPage of -1 means no page is asked for.
  const struct {
    bool mainMenu;
    int32_t firstPage;  // the main menu opens its window on a page
    std::vector<Step> steps;
  } cases[] = {
      {false,
       -1,
       {{3201, 5, true},
        {3213, 0, false},
        {3202, 6, true},
        {3213, 0, false},
        {3212, 1, true},
        {3214, 2, true},
        {3213, 1, true},
        {3215, 3, true},
        {3213, 1, true},
        {3216, 4, true},
        {3213, 1, true},
        {3213, 0, false},
        {3206, 7, true},
        {3209, 0, false},
        {3213, 0, false}}},
      {true, 5, {{3213, 5, false}}},
      {true, 1, {{3214, 2, true}, {3213, 1, false}, {3215, 3, true}, {3213, 1, false}, {3213, 1, false}}},
      {true, 8, {{3213, 8, false}}},
  };
  CDesktop& desktop = MakeScreens();
  auto* inGame = dynamic_cast<COptionsWindow*>(desktop.GetOverlay(CDesktop::kOptions));
  ASSERT_NE(inGame, nullptr);
  COptionsWindow* inMenu = desktop.GetMainMenu()->GetOptionsWindow();
  ASSERT_NE(inMenu, nullptr);
  EXPECT_FALSE(inGame->IsInMainMenu());
  EXPECT_TRUE(inMenu->IsInMainMenu());
  // With no main page of its own, the menu's window shows no page at all until one is asked for,
  // which is why kNone is expected below.
  EXPECT_EQ(inMenu->GetPage(COptionsWindow::kMainPage), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mainMenu ? "in the main menu" : "during play");
    COptionsWindow& options = c.mainMenu ? *inMenu : *inGame;
    // Hiding first makes the next call a real showing, so a page left over from the previous case
    // cannot carry over.
    options.SetVisible(false);
    options.SetVisible(true);
    EXPECT_EQ(Where(options), std::make_pair(c.mainMenu ? kNone : 0, false)) << "each showing starts on the main page";
    if (c.firstPage >= 0) options.ShowPage(c.firstPage);
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.message);
      // The message counts as handled even when back has nowhere to go.
      EXPECT_TRUE(options.OnMessage(0, step.message, 0));
      EXPECT_EQ(Where(options), std::make_pair(step.page, step.back));
    }
  }
}

TEST_F(OptionsTest, the_questions_pass_their_answers_on_to_the_menu_and_the_interface_root) {
  CDesktop& desktop = MakeScreens();
  COptionsWindow& options = *dynamic_cast<COptionsWindow*>(desktop.GetOverlay(CDesktop::kOptions));
  m_game->StartNewGame(0);
  desktop.SetModule(CDesktop::kStrategicMap, false);
  desktop.ShowOverlay(CDesktop::kOptions);
  options.OnMessage(0, COptionsWindow::kQuitToMenu, 0);
  // Quitting only opens the question; the module is unchanged until the answer arrives.
  ASSERT_EQ(options.GetCurrentPage(), COptionsWindow::kQuitPage);
  // The question's "yes" becomes the quit, which the root answers with the
  // main menu.
  options.GetPage(COptionsWindow::kQuitPage)->OnMessage(0, COptionsConfirmWindow::kYes, 0);
  // The overlay has to be closed along with the change of module, or it would lie over the main
  // menu.
  EXPECT_EQ(desktop.GetCurrentModule(), CDesktop::kMainMenu);
  EXPECT_EQ(desktop.GetOpenOverlayKind(), CDesktop::kNoOverlay);

  // The menu's tutorial question: "no" closes the window, "yes" starts it.
  CMainMenu* menu = desktop.GetMainMenu();
  COptionsWindow* own = menu->GetOptionsWindow();
  menu->OnMessage(0, CMainMenu::kTutorial, 0);
  ASSERT_TRUE(own->IsVisible());
  ASSERT_EQ(own->GetCurrentPage(), COptionsWindow::kTutorialPage);
  auto* question = dynamic_cast<COptionsConfirmWindow*>(own->GetPage(COptionsWindow::kTutorialPage));
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(TextOf(question->GetElements().GetWindow(COptionsConfirmWindow::kTitle)),
            "Start the tutorial? The game you are playing is left without saving.");
  question->OnMessage(0, COptionsConfirmWindow::kNo, 0);
  // The window fades out rather than vanishing, so the fade state is checked here and not the
  // visibility.
  EXPECT_EQ(own->GetFade().State, CUIWindowFade::FadingOut);
  EXPECT_TRUE(m_callbacks.calls.empty());
  // The question is asked afresh after the "no". The same page object is used again, so the
  // pointer taken above still serves.
  menu->OnMessage(0, CMainMenu::kTutorial, 0);
  question->OnMessage(0, COptionsConfirmWindow::kYes, 0);
  // The whole list is compared, which also shows that the earlier "no" and the quit to the menu
  // started nothing.
  EXPECT_EQ(m_callbacks.calls, (std::vector<std::string>{"level tutorial.lvl"}));
  EXPECT_EQ(desktop.GetCurrentModule(), CDesktop::kCombatHUD);
}

TEST_F(OptionsTest, the_main_page_offers_loading_and_saving_where_they_can_be_done) {
  COptionsWindow& options = InGame();
  CDesktop& desktop = *m_desktop;
  auto* main = dynamic_cast<COptionsMainWindow*>(options.GetPage(COptionsWindow::kMainPage));
  ASSERT_NE(main, nullptr);
  CElementList& elements = main->GetElements();
  // Loading is offered everywhere but in the tutorial, which is campaign mode 1. Saving needs the
  // strategic map or a fight whose level is present and calm, so the combat HUD without a level
  // allows loading only.
  const struct {
    const char* what;
    int32_t module;
    uint8_t campaignMode;
    bool level;
    bool load, save;
    const char* quit;
  } cases[] = {
      {"the strategic map", CDesktop::kStrategicMap, 0, false, true, true, "Quit to Main Menu"},
      {"a calm fight", CDesktop::kCombatHUD, 0, true, true, true, "Quit to Main Menu"},
      {"the fight without its level", CDesktop::kCombatHUD, 0, false, true, false, "Quit to Main Menu"},
      {"the tutorial", CDesktop::kCombatHUD, 1, true, false, false, "Leave the Tutorial"},
      {"the main menu", CDesktop::kMainMenu, 0, false, true, false, "Quit to Main Menu"},
      {"the game start", CDesktop::kGameStart, 0, false, true, false, "Quit to Main Menu"},
      {"the game over", CDesktop::kGameOver, 0, false, true, false, "Quit to Main Menu"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_game->StartNewGame(c.campaignMode);
    Logic::KS::CSystem* logic = m_game->GetCampaignLogicSystem();
    // The level is built on the world of the new game, so this has to follow StartNewGame.
    if (c.level) logic->InitLevel(std::make_unique<CalmLevel>(*World()));
    desktop.SetModule(c.module, false);
    // The buttons are judged when the overlay is shown, so module and level must be in place
    // before this.
    desktop.ShowOverlay(CDesktop::kOptions);
    EXPECT_EQ(Enabled(elements.GetWindow(COptionsMainWindow::kLoadGame)), c.load);
    EXPECT_EQ(Enabled(elements.GetWindow(COptionsMainWindow::kSaveGame)), c.save);
    EXPECT_EQ(TextOf(elements.GetWindow(COptionsMainWindow::kQuitGame)), c.quit);
    desktop.CloseOverlay();
    // Released after the overlay is closed and before the next case starts a new game. Cases
    // without a level come through here too.
    logic->ReleaseLevel();
  }
}

TEST_F(OptionsTest, volumes_follow_the_sliders_at_once_and_qualities_apply_when_the_page_is_left) {
  COptionsWindow& options = InGame();
  m_desktop->ShowOverlay(CDesktop::kOptions);
  options.OnMessage(0, COptionsWindow::kShowSettings, 0);
  options.OnMessage(0, COptionsWindow::kShowAudio, 0);
  auto* audio = dynamic_cast<COptionsAudioWindow*>(options.GetPage(COptionsWindow::kAudioPage));
  ASSERT_NE(audio, nullptr);
  // The sliders show the volumes (95, 50, 100, 65) in steps of five.
  for (int32_t i = 0; i < COptionsAudioWindow::kSliders; ++i) ASSERT_NE(audio->GetSlider(i), nullptr) << i;
  // From 0 to 100 in steps of five makes 21 positions, and a volume's position is the volume
  // divided by five: 95 gives 19, 50 gives 10, 100 gives 20 and 65 gives 13.
  EXPECT_EQ(audio->GetSlider(0)->GetDivisionCount(), 21);
  EXPECT_EQ(audio->GetSlider(0)->GetSelected(), 19);
  EXPECT_EQ(audio->GetSlider(1)->GetSelected(), 10);
  EXPECT_EQ(audio->GetSlider(2)->GetSelected(), 20);
  EXPECT_EQ(audio->GetSlider(3)->GetSelected(), 13);
  audio->GetSlider(1)->SetSelected(13);
  // The last argument is the slider's number. Moving the slider alone does not set the option
  // here; the message does, and position 13 becomes a volume of 65.
  audio->OnMessage(0, COptionsAudioWindow::kSliderMessage, 1);
  EXPECT_EQ(m_game->GetOptionValue(Game::KS::CSystem::kMusicVolume), 65);
  EXPECT_FALSE(m_game->IsOptionChanged(Game::KS::CSystem::kMusicVolume)) << "applied at once";
  // A number past the last slider must be ignored, leaving the music volume as it was.
  audio->OnMessage(0, COptionsAudioWindow::kSliderMessage, 7);  // no such slider
  EXPECT_EQ(m_game->GetOptionValue(Game::KS::CSystem::kMusicVolume), 65);

  // Back leads from the audio page to the settings page, from which the video page is then opened.
  options.OnMessage(0, COptionsWindow::kBack, 0);
  options.OnMessage(0, COptionsWindow::kShowVideo, 0);
  auto* video = dynamic_cast<COptionsVideoWindow*>(options.GetPage(COptionsWindow::kVideoPage));
  ASSERT_NE(video, nullptr);
  CElementList& choices = video->GetElements();
  const auto checked = [&choices](uint32_t element) {
    CUIWindow* window = choices.GetWindow(element);
    return window != nullptr && window->HasFlag(UIW_CHECKED);
  };
  // The choices lie in pairs, low at 2k and high at 2k + 1, for three qualities.
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_FALSE(checked(2 * k)) << k;
    EXPECT_TRUE(checked(2 * k + 1)) << k << ": every quality starts high";
  }
  // The message picks the quality and the last argument its value: quality 1 set to 0 marks
  // element 2 and clears element 3.
  video->OnMessage(0, COptionsVideoWindow::kFirstMessage + 1, 0);
  EXPECT_TRUE(checked(2));
  EXPECT_FALSE(checked(3));
  EXPECT_EQ(m_game->GetOptionValue(Game::KS::CSystem::kTerrainQuality), 0);
  // Unlike a volume, the new value is already stored but still counts as changed, because it has
  // not been applied.
  EXPECT_TRUE(m_game->IsOptionChanged(Game::KS::CSystem::kTerrainQuality)) << "kept until the page is left";
  options.OnMessage(0, COptionsWindow::kBack, 0);
  // Leaving the page applies the value, which clears the mark of a pending change.
  EXPECT_FALSE(m_game->IsOptionChanged(Game::KS::CSystem::kTerrainQuality));
}

TEST_F(OptionsTest, the_gameplay_switches_set_the_event_camera_at_once_and_show_it_when_the_page_opens) {
  COptionsWindow& options = InGame();
  m_desktop->ShowOverlay(CDesktop::kOptions);
  Game::KS::CEventCamera& camera = m_game->GetEventCamera();
  // Set before the page opens, so that the marks below can only come from reading the camera.
  camera.SetSwitch(4, true);
  options.OnMessage(0, COptionsWindow::kShowSettings, 0);
  options.OnMessage(0, COptionsWindow::kShowGameplay, 0);
  auto* page = dynamic_cast<COptionsGameplayWindow*>(options.GetPage(COptionsWindow::kGameplayPage));
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->IsVisible());
  const auto checked = [](CUIWindow* window) { return window != nullptr && window->HasFlag(UIW_CHECKED); };
  for (int32_t i = 0; i < COptionsGameplayWindow::kSwitches; ++i) {
    ASSERT_NE(page->GetSwitch(i), nullptr) << i;
    EXPECT_EQ(checked(page->GetSwitch(i)), i == 4) << i;
  }
  EXPECT_TRUE(checked(page->GetElements().GetWindow(COptionsGameplayWindow::kToggle))) << "the camera starts on";

  // A switch button has flipped its mark when its message arrives.
  page->GetSwitch(9)->SetChecked(true);
  // The page copies the button's current mark to the camera, so the mark has to be set before the
  // message is sent. The last argument is the switch number.
  EXPECT_TRUE(page->OnMessage(0, COptionsGameplayWindow::kSwitchMessage, 9));
  page->GetSwitch(4)->SetChecked(false);
  EXPECT_TRUE(page->OnMessage(0, COptionsGameplayWindow::kSwitchMessage, 4));
  // An unknown number is still reported as handled, but no switch may change.
  EXPECT_TRUE(page->OnMessage(0, COptionsGameplayWindow::kSwitchMessage, 11)) << "no such switch";
  EXPECT_TRUE(camera.GetSwitch(9));
  EXPECT_FALSE(camera.GetSwitch(4));
  EXPECT_FALSE(camera.GetSwitch(11));
  // The camera was on, so one toggle message turns it off.
  EXPECT_TRUE(page->OnMessage(0, COptionsGameplayWindow::kToggleMessage, 0));
  EXPECT_FALSE(camera.IsOn());

  // Shown again, the page reads the camera back.
  options.OnMessage(0, COptionsWindow::kBack, 0);
  // Only the mark is cleared, with no message sent, so the camera still has switch 9 on. The mark
  // can come back only if the page reads the camera again when shown.
  page->GetSwitch(9)->SetChecked(false);
  options.OnMessage(0, COptionsWindow::kShowGameplay, 0);
  EXPECT_TRUE(checked(page->GetSwitch(9)));
  EXPECT_FALSE(checked(page->GetSwitch(4)));
  EXPECT_FALSE(checked(page->GetElements().GetWindow(COptionsGameplayWindow::kToggle)));
}

TEST_F(OptionsTest, a_refusal_shows_over_the_window_that_suits_the_module_until_it_is_closed) {
  CDesktop& desktop = MakeScreens();
  // During play the overlay opens for it.
  desktop.SetModule(CDesktop::kStrategicMap, false);
  // No overlay is open at this point; the call itself has to open the options and put the notice
  // over them.
  ShowOptionsNotice(desktop, u"This saved game cannot be loaded: damaged.");
  auto* inGame = dynamic_cast<COptionsWindow*>(desktop.GetOverlay(CDesktop::kOptions));
  ASSERT_EQ(desktop.GetOpenOverlay(), inGame);
  COptionsNoticeWindow* notice = inGame->GetNotice();
  ASSERT_TRUE(notice->IsVisible());
  EXPECT_EQ(TextOf(notice->GetElements().GetWindow(COptionsNoticeWindow::kText)),
            "This saved game cannot be loaded: damaged.");
  // The open notice counts as a popup of the window, so it has to be closed before Escape can
  // concern the overlay.
  EXPECT_TRUE(inGame->HasOpenPopup());
  // Escape closes the notice, not the overlay.
  int32_t values[CCntrlMain::kValueCount] = {};
  // The controls are borrowed from the desktop and pointed at the local array, which has to
  // outlive both OnMouse calls.
  CUIControls& controls = desktop.GetControls();
  controls.input = nullptr;
  controls.values = values;
  // A full second in one step finishes the fade before the key is pressed.
  inGame->OnMouse(controls, 1.0f);  // past the fade-in
  values[48] = -1;
  desktop.SetWorldInput(true);
  // Sent through the desktop rather than the window, so the choice between closing the notice and
  // closing the overlay is made on the real path.
  desktop.OnMouse(controls, 0.02f);
  EXPECT_FALSE(notice->IsVisible());
  EXPECT_EQ(desktop.GetOpenOverlay(), inGame);

  // In the main menu its own window shows it; the button closes it.
  desktop.CloseOverlay();
  desktop.SetModule(CDesktop::kMainMenu, false);
  ShowOptionsNotice(desktop, u"Refused.");
  COptionsWindow* own = desktop.GetMainMenu()->GetOptionsWindow();
  EXPECT_TRUE(own->IsVisible());
  // In the main menu the notice belongs to the menu's own options window, so no overlay may be
  // opened for it.
  EXPECT_EQ(desktop.GetOpenOverlay(), nullptr);
  ASSERT_TRUE(own->GetNotice()->IsVisible());
  own->GetNotice()->OnMessage(0, COptionsNoticeWindow::kClose, 0);
  EXPECT_FALSE(own->GetNotice()->IsVisible());
  // Closing the notice leaves the window under it open.
  EXPECT_TRUE(own->IsVisible());
}

}  // namespace options_test

/*
 * Builds the options window and its pages, and ties their buttons to the game's settings. The
 * window creates its pages once, keeps them as children over the same rectangle and shows one at a
 * time. The settings pages copy the current values into their buttons when they become visible and
 * write changes back from OnMessage. Messages a page doesn't take go to CUIWindow::OnMessage; the
 * window itself handles navigation and passes the rest on in the same way. ShowOptionsNotice picks
 * the window that fits the current module and opens it before showing the text.
 */
#include "client/interface/options.h"

#include "client/interface/desktop.h"
#include "client/interface/laptop.h"
#include "client/interface/main_menu.h"
#include "client/interface/save_load.h"
#include "client/interface/widgets.h"
#include "code_shared/base/text_util.h"
#include "code_shared/sound/main.h"
#include "code_shared/sound/sound_group_fmodex.h"
#include "presentation/system.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/system.h"

namespace options_detail {

constexpr uint8_t kTemplateFlags = UIW_TRANSPARENT;

}  // namespace options_detail

namespace od = options_detail;

namespace Client::Interface {

// --- main page -------------------------------------------------------------------

COptionsMainWindow::COptionsMainWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* /*game*/,
                                       uint8_t layer)
    : CUIWindow(rect, od::kTemplateFlags), CElementListVisitor(desktop, 3, kNames), m_desktop(desktop) {
  ApplyLaptopTemplate(desktop, kTemplate, *this, this, layer);
}

void COptionsMainWindow::OnVisibilityChanged(bool visible) {
  if (!visible) return;
  const bool tutorial = m_desktop->IsTutorialMode();
  const int32_t module = m_desktop->GetCurrentModule();
  // The strategic map can be saved whenever this page is shown. Combat outside the tutorial
  // replaces this answer below; in other modules, and in a tutorial fight, saving stays off.
  bool canSave = module == CDesktop::kStrategicMap;
  if (module == CDesktop::kCombatHUD && !tutorial) {
    // A fight is saved only once it has been calm for a moment.
    Logic::KS::CSystem* logic = m_desktop->GetLogic();
    Logic::KS::CLevelInstance* level = logic != nullptr ? logic->GetLevelInstance() : nullptr;
    Logic::KS::CCombat* combat = level != nullptr ? level->GetCombat() : nullptr;
    canSave = combat != nullptr && combat->GetCalmTime() >= kCalmToSave;
  }
  m_elements.SetEnabled(kLoadGame, !tutorial);
  m_elements.SetEnabled(kSaveGame, canSave);
  m_elements.SetText(kQuitGame, m_desktop->GetText(CDesktop::kMainTexts, tutorial ? kQuitTutorialText : kQuitText));
}

// --- audio page ------------------------------------------------------------------

COptionsAudioWindow::COptionsAudioWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game, uint8_t layer)
    : CUIWindow(rect, od::kTemplateFlags), CElementListVisitor(desktop, 1, kNames), m_game(game) {
  // The template calls back into this object, so it is applied in the constructor's body, where
  // CreateImageButton already resolves to this class's override and can fill m_sliders.
  ApplyLaptopTemplate(desktop, kTemplate, *this, this, layer);
}

// Puts a stepped slider in place of the template's plain image button when the name is in
// kSliderNames. The index found there is also the offset from kFirstVolume, so the order of the
// names has to match the order of the volume options.
CUIWindowButtonElement* COptionsAudioWindow::CreateImageButton(const std::string& name, const CUIRect& rect,
                                                               CUIElementStyle* style, int32_t message) {
  for (int32_t i = 0; i < kSliders; ++i) {
    if (CompareStdStrings(name, kSliderNames[i], false) != 0) continue;
    auto* slider = new CDynamicDivisionButton(rect, style, message, false);
    slider->SetDivisionCount(kDivisions);
    m_sliders[i] = slider;
    return slider;
  }
  return CUITemplatesVisitor::CreateImageButton(name, rect, style, message);
}

void COptionsAudioWindow::OnVisibilityChanged(bool visible) {
  if (!visible || m_game == nullptr) return;
  // A stored volume is kStep times the slider's division. With a step of 10, say, a stored 70
  // would select 7, and OnMessage would turn 7 back into 70.
  for (int32_t i = 0; i < kSliders; ++i) {
    if (m_sliders[i] != nullptr) m_sliders[i]->SetSelected(m_game->GetOptionValue(kFirstVolume + i) / kStep);
  }
}

bool COptionsAudioWindow::OnMessage(int32_t action, int32_t message, int32_t parameter) {
  if (message != kSliderMessage) return CUIWindow::OnMessage(action, message, parameter);
  // The parameter only says which volume moved; the new value is read from the slider. The message
  // counts as handled even without a slider or a game.
  const CDynamicDivisionButton* slider = GetSlider(parameter);
  if (slider != nullptr && m_game != nullptr) {
    m_game->SetOptionValue(kFirstVolume + parameter, slider->GetSelected() * kStep);
    // Heard at once.
    m_game->ApplyOptions(false);
  }
  return true;
}

// --- video page ------------------------------------------------------------------

COptionsVideoWindow::COptionsVideoWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game, uint8_t layer)
    : CUIWindow(rect, od::kTemplateFlags), CElementListVisitor(desktop, 6, kNames), m_game(game) {
  ApplyLaptopTemplate(desktop, kTemplate, *this, this, layer);
}

// Each quality has two elements, 2 * quality for value 0 and the next one for value 1: quality 1
// uses elements 2 and 3. Another value leaves both unchecked.
void COptionsVideoWindow::ShowChoice(int32_t quality, int32_t value) {
  const auto low = static_cast<uint32_t>(2 * quality);
  m_elements.SetChecked(low, value == 0);
  m_elements.SetChecked(low + 1, value == 1);
}

void COptionsVideoWindow::OnVisibilityChanged(bool visible) {
  if (m_game == nullptr) return;
  // Clicks on this page only store values; they are applied together when the page is hidden,
  // unlike the volumes, which are applied at each change.
  if (!visible) {
    m_game->ApplyOptions(false);
    return;
  }
  for (int32_t k = 0; k < kQualities; ++k) ShowChoice(k, m_game->GetOptionValue(k));
}

bool COptionsVideoWindow::OnMessage(int32_t action, int32_t message, int32_t parameter) {
  // Message numbers run on from kFirstMessage, one per quality, so the difference is the quality
  // and its option number at once. The parameter carries the chosen value.
  const int32_t quality = message - kFirstMessage;
  if (quality < 0 || quality >= kQualities) return CUIWindow::OnMessage(action, message, parameter);
  if (m_game != nullptr) m_game->SetOptionValue(quality, parameter);
  ShowChoice(quality, parameter);
  return true;
}

// --- gameplay page ---------------------------------------------------------------

COptionsGameplayWindow::COptionsGameplayWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game,
                                               uint8_t layer)
    : CUIWindow(rect, od::kTemplateFlags), CElementListVisitor(desktop, 1, kNames), m_game(game) {
  ApplyLaptopTemplate(desktop, kTemplate, *this, this, layer);
}

// Finds the switch buttons by message and parameter instead of by name. The range check keeps a
// template's number from reaching outside the array; if two buttons share a parameter, the later
// one is kept.
void COptionsGameplayWindow::RegisterButton(const std::string& /*name*/, CUIWindowButtonElement* button) {
  if (button->Message == kSwitchMessage && button->Parameter >= 0 && button->Parameter < kSwitches)
    m_switches[button->Parameter] = button;
}

void COptionsGameplayWindow::OnVisibilityChanged(bool visible) {
  if (!visible || m_game == nullptr) return;
  const Game::KS::CEventCamera& camera = m_game->GetEventCamera();
  for (int32_t i = 0; i < kSwitches; ++i) {
    if (m_switches[i] != nullptr) m_switches[i]->SetChecked(camera.GetSwitch(i));
  }
  m_elements.SetChecked(kToggle, camera.IsOn());
}

bool COptionsGameplayWindow::OnMessage(int32_t action, int32_t message, int32_t parameter) {
  if (message == kSwitchMessage) {
    // The button has flipped its own mark before it sends.
    const CUIWindowButtonElement* button = GetSwitch(parameter);
    if (button != nullptr && m_game != nullptr)
      m_game->GetEventCamera().SetSwitch(parameter, button->HasFlag(UIW_CHECKED));
    return true;
  }
  if (message == kToggleMessage) {
    if (m_game != nullptr) {
      // This flips the camera's own state without looking at the button's mark, while a switch
      // above copies the mark.
      Game::KS::CEventCamera& camera = m_game->GetEventCamera();
      camera.SetOn(!camera.IsOn());
    }
    return true;
  }
  return CUIWindow::OnMessage(action, message, parameter);
}

// --- confirmation page -----------------------------------------------------------

COptionsConfirmWindow::COptionsConfirmWindow(CDesktop* desktop, const CUIRect& rect, int32_t yesMessage,
                                             int32_t noMessage, uint8_t layer)
    : CUIWindow(rect, od::kTemplateFlags), CElementListVisitor(desktop, 3, kNames), m_yes(yesMessage), m_no(noMessage) {
  ApplyLaptopTemplate(desktop, kTemplate, *this, this, layer);
}

// Turns the shared yes and no into the messages given to the constructor, so that one class serves
// both the quit and the tutorial question.
bool COptionsConfirmWindow::OnMessage(int32_t action, int32_t message, int32_t parameter) {
  if (message == kYes) return CUIWindow::OnMessage(action, m_yes, parameter);
  if (message == kNo) return CUIWindow::OnMessage(action, m_no, parameter);
  return CUIWindow::OnMessage(action, message, parameter);
}

// --- the window --------------------------------------------------------------------

COptionsWindow::COptionsWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game, bool mainMenu)
    : COverlayWindow(desktop, rect, game, true), CElementListVisitor(desktop, 1, kNames), m_mainMenu(mainMenu) {
  ApplyLaptopTemplate(desktop, kTemplate, *this, this, kLayer);
  // The main menu's window has no main page. Its slot stays null, which is why the loops over
  // m_pages test each entry.
  if (!mainMenu) m_pages[kMainPage] = new COptionsMainWindow(desktop, rect, game, kLayer);
  m_pages[kSettingsPage] = new CLaptopBrowserURLWindow(desktop, rect, kSettingsTemplate, kLayer);
  m_pages[kAudioPage] = new COptionsAudioWindow(desktop, rect, game, kLayer);
  m_pages[kVideoPage] = new COptionsVideoWindow(desktop, rect, game, kLayer);
  m_pages[kGameplayPage] = new COptionsGameplayWindow(desktop, rect, game, kLayer);
  m_pages[kLoadPage] = new COptionsLoadingWindow(desktop, rect, game, kLayer, COptionsLoadingWindow::kLoadMode);
  m_pages[kSavePage] = new COptionsLoadingWindow(desktop, rect, game, kLayer, COptionsLoadingWindow::kSaveMode);
  m_pages[kQuitPage] = new COptionsConfirmWindow(desktop, rect, kQuitConfirmed, kQuitDeclined, kLayer);
  // OnMessage below has no case for either of these answers, so both leave the window through its
  // default case.
  auto* tutorial = new COptionsConfirmWindow(desktop, rect, kStartTutorial, kClose, kLayer);
  tutorial->SetTitle(desktop->GetText(CDesktop::kMainTexts, kTutorialTitle));
  m_pages[kTutorialPage] = tutorial;
  for (CUIWindow* page : m_pages) {
    if (page == nullptr) continue;
    page->SetVisible(false);
    AddChild(page);
  }
  // The notice is kept out of m_pages, so changing the page doesn't hide it, and its higher layer
  // puts it above whichever page is shown.
  m_notice = new COptionsNoticeWindow(desktop, rect, static_cast<uint8_t>(kLayer + COptionsNoticeWindow::kLayerAbove));
  m_notice->SetVisible(false);
  AddChild(m_notice);
  // Both windows report; only the one on the screen says anything.
  CBaseStateReport::Instance().Register(this, "options",
                                        [this](CBaseStateReport::CLines& lines) { ReportState(lines); });
}

// The registered report captures this, so it has to be removed before the window is gone.
COptionsWindow::~COptionsWindow() { CBaseStateReport::Instance().Unregister(this); }

// static_cast checks nothing at run time: it relies on the constructor putting a
// COptionsLoadingWindow in this slot. The same holds for GetSaveList.
COptionsLoadingWindow* COptionsWindow::GetLoadList() const {
  return static_cast<COptionsLoadingWindow*>(m_pages[kLoadPage]);
}

COptionsLoadingWindow* COptionsWindow::GetSaveList() const {
  return static_cast<COptionsLoadingWindow*>(m_pages[kSavePage]);
}

void COptionsWindow::ShowPage(int32_t page) {
  m_page = page;
  // This does more than switch the picture: a settings page reloads its values when shown, and the
  // video page applies its choices when hidden.
  for (int32_t i = 0; i < kPageCount; ++i) {
    if (m_pages[i] != nullptr) m_pages[i]->SetVisible(i == page);
  }
  // In the main menu only the audio, video and gameplay pages have somewhere to go back to, the
  // settings menu. In a running game every page but the main one has a way back.
  const bool back = m_mainMenu ? page == kAudioPage || page == kVideoPage || page == kGameplayPage : page != kMainPage;
  m_elements.SetVisible(0, back);
}

void COptionsWindow::ShowSubPage(int32_t page) {
  ShowPage(page);
  m_elements.SetVisible(0, !m_mainMenu);
}

void COptionsWindow::ShowNotice(const std::u16string& text) {
  if (m_notice != nullptr) m_notice->Show(text);
}

bool COptionsWindow::HasOpenPopup() { return m_notice != nullptr && m_notice->IsVisible(); }

// Opening starts over at the main page and closes the notice, so a page or notice wanted at once
// has to be set after the window is shown. In the main menu no page is visible until one is asked
// for.
void COptionsWindow::OnVisibilityChanged(bool visible) {
  if (!visible) return;
  m_page = kMainPage;
  for (int32_t i = 0; i < kPageCount; ++i) {
    if (m_pages[i] != nullptr) m_pages[i]->SetVisible(i == kMainPage);
  }
  m_elements.SetVisible(0, false);
  if (m_notice != nullptr) m_notice->SetVisible(false);
}

bool COptionsWindow::OnMessage(int32_t action, int32_t message, int32_t parameter) {
  switch (message) {
    case kShowLoad: ShowSubPage(kLoadPage); return true;
    case kShowSave: ShowSubPage(kSavePage); return true;
    case kQuitToMenu: ShowSubPage(kQuitPage); return true;
    // Goes to the base handler as kQuitToMenu; sent through this method, that message would only
    // open the question again.
    case kQuitConfirmed: return CUIWindow::OnMessage(action, kQuitToMenu, parameter);
    case kQuitDeclined:
      ShowPage(kMainPage);
      m_elements.SetVisible(0, false);
      return true;
    case kShowSettings: ShowSubPage(kSettingsPage); return true;
    case kBack:
      // Back from the settings menu, the lists and the quit question leads
      // to the main page, which the main menu's window does not have.
      if (m_page == kSettingsPage || m_page == kLoadPage || m_page == kSavePage || m_page == kQuitPage) {
        // In the main menu the message is taken, but the page stays.
        if (!m_mainMenu) {
          ShowPage(kMainPage);
          m_elements.SetVisible(0, false);
        }
      } else if (m_page == kAudioPage || m_page == kVideoPage || m_page == kGameplayPage) {
        ShowSubPage(kSettingsPage);
      }
      return true;
    case kShowAudio: ShowPage(kAudioPage); return true;
    case kShowVideo:
      ShowPage(kVideoPage);
      m_elements.SetVisible(0, true);
      return true;
    case kShowGameplay:
      ShowPage(kGameplayPage);
      m_elements.SetVisible(0, true);
      return true;
    default: return CUIWindow::OnMessage(action, message, parameter);
  }
}

void COptionsWindow::ReportState(CBaseStateReport::CLines& lines) const {
  if (!m_mainMenu && m_game != nullptr) {
    // What the player set, shown or not: the game's eight options and the
    // volumes the sound groups play at.
    for (int32_t i = 0; i < CGameOptionValues::kOptionCount; ++i) lines.Add("option", i, m_game->GetOptionValue(i));
    // The event camera: on or off, then the switches offered, 0 to 10.
    const Game::KS::CEventCamera& camera = m_game->GetEventCamera();
    std::string switches;
    // One digit per switch, switch 0 first: with only 0 and 2 on, the string begins with 101.
    for (int32_t i = 0; i < COptionsGameplayWindow::kSwitches; ++i) switches += camera.GetSwitch(i) ? '1' : '0';
    lines.Add("event_camera", camera.IsOn() ? 1 : 0, switches);
    if (CSndMain* sound = CSndMain::Instance) {
      for (int32_t group = 0; group < CSndSoundGroup::kCount; ++group) {
        // A group that is missing or of another kind gives null and is left out. Each volume is
        // reported with its group number, so a gap doesn't shift the rest.
        auto* fmod = dynamic_cast<CSndSoundGroupFMODEx*>(sound->GetSoundGroup(group));
        float volume = 0.0f;
        if (fmod != nullptr && fmod->GetGroup() != nullptr && fmod->GetGroup()->getVolume(&volume) == FMOD_OK)
          lines.Add("sound_group", group, volume);
      }
    }
  }
  if (!IsOnScreen(this)) return;
  lines.Add("options_page", m_page);
  if (m_notice != nullptr && m_notice->IsVisible()) {
    std::string text;
    NarrowString(m_notice->GetText(), text);
    lines.Add("notice", text);
  }
}

// The main menu has an options window of its own; elsewhere the desktop's overlay is used. If no
// window of the right type is found, the text is dropped. A window already open is not shown
// again, so it stays on its page.
void ShowOptionsNotice(CDesktop& desktop, const std::u16string& text) {
  COptionsWindow* options = nullptr;
  if (desktop.GetCurrentModule() == CDesktop::kMainMenu) {
    CMainMenu* menu = desktop.GetMainMenu();
    options = menu != nullptr ? dynamic_cast<COptionsWindow*>(menu->GetOptionsWindow()) : nullptr;
    if (options != nullptr && !options->IsVisible()) options->Show();
  } else {
    options = dynamic_cast<COptionsWindow*>(desktop.GetOverlay(CDesktop::kOptions));
    if (options != nullptr && desktop.GetOpenOverlay() != options) desktop.ShowOverlay(CDesktop::kOptions);
  }
  // This has to come last, because opening the window hides its notice.
  if (options != nullptr) options->ShowNotice(text);
}

}  // namespace Client::Interface

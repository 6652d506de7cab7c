/*
 * Shows who is in the group before the campaign starts and allows the start only if somebody is.
 * The template's portrait buttons are stored by slot while the window is built. After that OnMouse
 * reads the troops anew on each call and fills the slots from the front, so no event is needed
 * when someone joins or leaves. The status bar is refreshed separately through UpdateStatus.
 */
#include "client/interface/game_start.h"

#include "client/interface/desktop.h"
#include "client/interface/event_log.h"
#include "client/interface/wide_format.h"
#include "code_shared/base/state_report.h"
#include "code_shared/base/text_util.h"
#include "code_shared/ui/templates.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_object_player.h"

namespace game_start {

constexpr size_t kCountBuffer = 512;

// A mercenary placed at a location for a duty is away from the group.
bool IsWithGroup(const Logic::KS::CWorldObjectPlayer& player) {
  using Logic::KS::CWorldObjectPlayer;
  const int32_t state = player.GetState();
  return state != CWorldObjectPlayer::kStateDoctor && state != CWorldObjectPlayer::kStatePatient &&
         state != CWorldObjectPlayer::kStateTraining;
}

}  // namespace game_start

namespace Client::Interface {

CGameStartWindow::CGameStartWindow(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, 2, kNames), m_desktop(desktop), m_game(game) {
  m_status = new CGlobal(desktop);
  AddChild(m_status);
  if (desktop->GetTemplates() != nullptr) desktop->GetTemplates()->Apply(kTemplate, *this, this, kDepth);
  CBaseStateReport::Instance().Register(this, "game_start", [this](CBaseStateReport::CLines& lines) {
    // The parent is tested too, because this window can keep its own visible flag while the module
    // around it is hidden.
    if (IsVisible() && GetParent() != nullptr && GetParent()->IsVisible()) lines.Add("hired", m_shown);
  });
}

CGameStartWindow::~CGameStartWindow() { CBaseStateReport::Instance().Unregister(this); }

void CGameStartWindow::RegisterButton(const std::string& name, CUIWindowButtonElement* button) {
  if (name != kPortraitName) return;
  // The template gives each portrait its slot as the button's parameter. Values outside the array
  // are ignored, and a slot without a button stays null, which the later code checks.
  const int32_t slot = button->Parameter;
  if (slot < 0 || slot >= kPortraits) return;
  m_portraits[slot] = button;
  button->SetOptionFlag(UIE_STRETCH, true);
}

CUIWindowButtonElement* CGameStartWindow::GetPortrait(int32_t slot) const {
  return slot >= 0 && slot < kPortraits ? m_portraits[slot] : nullptr;
}

bool CGameStartWindow::OnMessage(int32_t action, int32_t message, int32_t parameter) {
  // Reported as handled, so it goes no further.
  if (message == kSwallowed) return true;
  return CUIWindow::OnMessage(action, message, parameter);
}

void CGameStartWindow::UpdateStatus() {
  Logic::KS::CSystem* logic = m_desktop->GetLogic();
  // CGlobal::Update takes a reference, so the logic must exist before it is called.
  if (logic != nullptr && logic->GetWorld() != nullptr) m_status->Update(*logic);
}

// Without a world n stays 0, which hides all portraits, shows the text for nobody and disables the
// start button.
bool CGameStartWindow::OnMouse(CUIControls& input, float timeStep) {
  int32_t n = 0;
  if (Logic::KS::CWorld* world = m_desktop->GetWorld()) {
    const Logic::KS::CWorldTroopManager& troops = world->GetTroops();
    for (int32_t i = 0; i < troops.GetPlayerCount() && n < kPortraits; ++i) {
      const Logic::KS::CWorldObjectPlayer* player = troops.GetPlayer(i);
      if (player == nullptr || !game_start::IsWithGroup(*player)) continue;
      CUIWindowButtonElement* portrait = m_portraits[n];
      // Counted before the button is checked, so n is the number of mercenaries even if a slot has
      // no button. Those skipped above use no slot: if the second of three is in training, the
      // third takes slot 1 and n ends at 2. The loop stops at kPortraits, so the number shown
      // cannot exceed it.
      ++n;
      if (portrait == nullptr) continue;
      const std::string& name = player->GetCharacter().GetName();
      std::u16string tip;
      WidenString(name, tip);
      portrait->SetToolTip(tip);
      portrait->SetVisible(true);
      CUIRect source;
      // Without a mugshot the button keeps the image it had.
      if (CDspTexture* texture = m_desktop->GetMugshot(name, source)) portrait->SetImage(texture, source);
    }
  }
  m_shown = n;
  // Clears the slots of those who have left since the last call.
  for (int32_t slot = n; slot < kPortraits; ++slot)
    if (m_portraits[slot] != nullptr) m_portraits[slot]->SetVisible(false);
  if (n == 0) {
    m_elements.SetText(kNumberOfMercs, m_desktop->GetText(CDesktop::kMainTexts, kNobodyText));
  } else {
    m_elements.SetText(kNumberOfMercs,
                       FormatWide(m_desktop->GetText(CDesktop::kMainTexts, kCountText), {n}, game_start::kCountBuffer));
  }
  m_elements.SetEnabled(kStartButton, n > 0);
  return CUIWindow::OnMouse(input, timeStep);
}

CGameStart::CGameStart(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game)
    : CModule(desktop, rect), m_game(game) {
  // The module only holds the window, which does all the work as its child.
  m_window = new CGameStartWindow(desktop, rect, game);
  AddChild(m_window);
}

}  // namespace Client::Interface

/*
 * Plays the ending as a chain of numbered outros, each a clip with a text. Becoming visible
 * creates the clip player, picks the first outro by whether the final boss is dead and, after a
 * victory, queues the voices of the living. Each kNext message then chooses the following outro
 * from the current one and the state of the world, until the main menu takes over. The voices
 * advance separately in OnMouse, and becoming hidden releases the player.
 */
#include "client/interface/game_over.h"

#include <cstdio>

#include "client/interface/desktop.h"
#include "client/interface/video.h"
#include "code_shared/base/state_report.h"
#include "code_shared/ui/templates.h"
#include "presentation/audio_manager.h"
#include "presentation/audio_voice.h"
#include "presentation/system.h"
#include "rules/campaign/network.h"
#include "rules/campaign/quest_manager.h"
#include "rules/campaign/system.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_character.h"
#include "rules/campaign/world_object_player.h"

namespace Client::Interface {

// --- the screen --------------------------------------------------------------------

CGameOverScreen::CGameOverScreen(CDesktop* desktop, CUIDisplayVideoElement* videoElement, const CUIRect& rect,
                                 Game::KS::CSystem* game)
    : CUIWindow(rect, UIW_TRANSPARENT), CElementListVisitor(desktop, 4, kNames), m_desktop(desktop), m_game(game),
      m_videoElement(videoElement) {
  if (desktop->GetTemplates() != nullptr) desktop->GetTemplates()->Apply(kTemplate, *this, this, kDepth);
  // The picture element only marks the place of the video: its own image is cleared, and OnMouse
  // reads its rectangle.
  m_elements.SetImage(kPicture, nullptr, CUIRect());
}

void CGameOverScreen::SetText(const std::u16string& text) {
  m_elements.SetText(kText, text);
  // Without a text its frame would stand empty, so it is hidden too.
  m_elements.SetVisible(kFrame, !text.empty());
}

bool CGameOverScreen::OnMouse(CUIControls& input, float timeStep) {
  if (m_video != nullptr && m_videoElement != nullptr) {
    // Fitted again on each call, so the video follows a changed desktop or element size.
    const CUIRect& screen = m_desktop->GetRect();
    m_video->FitToRect(*m_videoElement, m_elements.GetRect(kPicture), 0, screen.Width(), screen.Height());
  }
  return CUIWindow::OnMouse(input, timeStep);
}

// --- the module ----------------------------------------------------------------------

CGameOver::CGameOver(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game)
    : CModule(desktop, rect), m_game(game) {
  m_screen = new CGameOverScreen(desktop, desktop->GetVideoElement(), rect, game);
  m_screen->SetVisible(false);
  AddChild(m_screen);
  // While shown: the outro and whether its clip plays.
  CBaseStateReport::Instance().Register(this, "game_over", [this](CBaseStateReport::CLines& lines) {
    if (!IsVisible()) return;
    lines.Add("outro", m_outro, m_video != nullptr && m_video->IsPlaying() ? 1 : 0);
  });
}

CGameOver::~CGameOver() { CBaseStateReport::Instance().Unregister(this); }

// Clip and text are found differently: index 1 plays "outro_0", through the table, but shows text
// 1330 + 1 = 1331. The screen is hidden first and stays so for an index outside 0 to 6 or without
// a player; the index is stored even then.
void CGameOver::ShowOutro(int32_t index) {
  m_screen->SetVisible(false);
  m_outro = index;
  if (index < 0 || index >= kNoOutro || m_video == nullptr) return;
  char name[32];
  std::snprintf(name, sizeof(name), "outro_%i", kOutroVideo[index]);
  m_video->Open(name);
  m_video->Play(true);
  m_screen->SetVideo(m_video.get());
  m_screen->SetText(m_desktop->GetText(CDesktop::kMainTexts, kOutroText + index));
  m_screen->SetVisible(true);
}

void CGameOver::OnVisibilityChanged(bool visible) {
  if (!visible) {
    // The screen holds a plain pointer to the player, so it must let go before the player is
    // destroyed.
    m_screen->SetVideo(nullptr);
    m_video.reset();
    m_outro = kNoOutro;
    m_screen->SetVisible(false);
    return;
  }
  // Must come before ShowOutro, which shows nothing without a player.
  m_video = std::make_unique<CVideo>(m_desktop->GetDataFolder());
  m_screen->SetVideo(m_video.get());
  Logic::KS::CWorld* world = m_desktop->GetWorld();
  const bool won = world != nullptr && world->IsFinalBossDead();
  ShowOutro(won ? 1 : 0);
  m_speakers.clear();
  // Only the outro of a victory has closing words.
  if (m_outro != 1 || world == nullptr) return;
  const Logic::KS::CWorldTroopManager& troops = world->GetTroops();
  for (int32_t i = 0; i < troops.GetPlayerCount(); ++i) {
    const Logic::KS::CWorldObjectPlayer* player = troops.GetPlayer(i);
    if (player == nullptr) continue;
    const Logic::KS::CWorldCharacter& character = player->GetCharacter();
    if (character.HasFlags(Logic::KS::CWorldCharacter::kFlagDead)) continue;
    const int32_t voice = character.GetDefinition().voiceType;
    // A negative voice type is left out of the queue, so the first entry can be played at once.
    if (voice >= 0) m_speakers.push_back(voice);
  }
  if (!m_speakers.empty()) PlayClosingLine(m_speakers.front());
}

bool CGameOver::OnMouse(CUIControls& input, float timeStep) {
  // The front entry is the one speaking now. It is removed only when it falls silent, and then the
  // next begins. Moving on to another outro does not clear the queue, so the words can run on over
  // it.
  if (!m_speakers.empty() && !IsSpeaking(m_speakers.front())) {
    m_speakers.pop_front();
    if (!m_speakers.empty()) PlayClosingLine(m_speakers.front());
  }
  return CModule::OnMouse(input, timeStep);
}

void CGameOver::PlayClosingLine(int32_t voiceId) {
  if (m_game != nullptr && m_game->GetAudioManager() != nullptr)
    m_game->GetAudioManager()->PlayVoice(voiceId, kClosingLine, true, -1);
}

// A character without a voice player is done speaking.
bool CGameOver::IsSpeaking(int32_t voiceId) const {
  Game::KS::CAudioManager* audio = m_game != nullptr ? m_game->GetAudioManager() : nullptr;
  const Game::KS::CAudioVoice* voice = audio != nullptr ? audio->FindVoice(voiceId) : nullptr;
  return voice != nullptr && voice->IsSpeaking();
}

// A defeat runs 0, 6, menu. A victory runs 1, then 2 or 3, then 4 or 5, then 6, menu; for example
// 1, 3, 4, 6 if the named character is dead and the deciding quest is complete.
bool CGameOver::OnMessage(int32_t action, int32_t message, int32_t parameter) {
  if (message != kNext) return CModule::OnMessage(action, message, parameter);
  Logic::KS::CWorld* world = m_desktop->GetWorld();
  switch (m_outro) {
    case 0:
    case 4:
    case 5: ShowOutro(6); break;
    case 1: {
      const Logic::KS::CWorldCharacter* named = world != nullptr ? world->FindCharacter(kNamedCharacter) : nullptr;
      // Only a character that is found and dead leads to outro 3; one that is not found counts as
      // alive.
      if (named != nullptr && named->HasFlags(Logic::KS::CWorldCharacter::kFlagDead)) {
        ShowOutro(3);
      } else {
        if (m_game != nullptr && m_game->GetNetwork() != nullptr)
          m_game->GetNetwork()->UnlockAchievement(kNamedCharacterAchievement);
        ShowOutro(2);
      }
      break;
    }
    case 2:
    case 3: {
      const Logic::KS::CQuestState* quest =
          world != nullptr ? world->GetQuests().FindQuestById(kDecidingQuest) : nullptr;
      // A quest that cannot be found counts as not complete and gives outro 5.
      ShowOutro(quest != nullptr && quest->complete ? 4 : 5);
      break;
    }
    // Outro 6 ends here, as does kNoOutro.
    default: m_desktop->SetModule(CDesktop::kMainMenu, false); break;
  }
  return true;
}

}  // namespace Client::Interface

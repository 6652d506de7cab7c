/*
 * CGameOver owns the clip player and decides what is shown, while CGameOverScreen only displays it
 * and borrows the player by pointer. The pointer is therefore set when the module appears and
 * cleared before the player goes. The current outro is a single index that selects both clip and
 * text.
 */
#pragma once
// The game-over module: a chain of outro videos with texts chosen by how the
// campaign ended, the survivors' closing words one after another, and the
// way back to the main menu at the end.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "client/interface/element_list_visitor.h"
#include "client/interface/module.h"
#include "code_shared/ui/element.h"

class CUIDisplayVideoElement;

namespace Game::KS {
class CSystem;
}  // namespace Game::KS

namespace Client::Interface {

class CVideo;

class CGameOverScreen : public CUIWindow, public CElementListVisitor {
 public:
  static constexpr int32_t kTemplate = 174;
  static constexpr uint8_t kDepth = 20;
  // Indices into kNames. This kNext is an element, unlike CGameOver::kNext, which is a message
  // number.
  enum : uint32_t { kPicture = 0, kText = 1, kNext = 2, kFrame = 3 };
  static constexpr const char* kNames[4] = {"GO_Picture", "GO_Text", "GO_Next", "GO_Frame"};

  CGameOverScreen(CDesktop* desktop, CUIDisplayVideoElement* videoElement, const CUIRect& rect,
                  Game::KS::CSystem* game);

  bool OnMouse(CUIControls& input, float timeStep) override;

  void SetVideo(CVideo* video) { m_video = video; }
  void SetText(const std::u16string& text);

  CVideo* GetVideo() const { return m_video; }
  CElementList& GetElements() { return m_elements; }

 private:
  CDesktop* m_desktop;
  Game::KS::CSystem* m_game;
  CUIDisplayVideoElement* m_videoElement;
  // Not owned; null while the module is hidden.
  CVideo* m_video = nullptr;
};

class CGameOver : public CModule {
 public:
  static constexpr int32_t kNext = 3400;
  // One past the last outro, and so also the upper bound in ShowOutro. It must grow together with
  // kOutroVideo.
  static constexpr int32_t kNoOutro = 7;
  // Clip number for each outro index: outro 0 plays clip 5, outro 4 plays clip 2.
  static constexpr int32_t kOutroVideo[7] = {5, 0, 3, 4, 2, 1, 6};
  static constexpr int32_t kOutroText = 1330;
  static constexpr int32_t kClosingLine = 55;
  static constexpr const char* kNamedCharacter = "Halvek";
  static constexpr int32_t kNamedCharacterAchievement = 35;
  static constexpr int32_t kDecidingQuest = 28;

  CGameOver(CDesktop* desktop, const CUIRect& rect, Game::KS::CSystem* game);
  ~CGameOver() override;

  bool OnMessage(int32_t action, int32_t message, int32_t parameter) override;
  bool OnMouse(CUIControls& input, float timeStep) override;
  void OnVisibilityChanged(bool visible) override;
  void PreRender(float) override {}

  void ShowOutro(int32_t index);

  int32_t GetOutro() const { return m_outro; }
  const std::deque<int32_t>& GetSpeakers() const { return m_speakers; }
  CGameOverScreen* GetScreen() const { return m_screen; }
  CVideo* GetVideo() const { return m_video.get(); }

 private:
  void PlayClosingLine(int32_t voiceId);
  bool IsSpeaking(int32_t voiceId) const;

  Game::KS::CSystem* m_game;
  CGameOverScreen* m_screen;
  // Exists only while the module is shown.
  std::unique_ptr<CVideo> m_video;
  int32_t m_outro = kNoOutro;
  // Voice ids still to be heard, with the current speaker in front.
  std::deque<int32_t> m_speakers;
};

}  // namespace Client::Interface

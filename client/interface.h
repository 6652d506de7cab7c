#pragma once
// The client system's handle on the game's interface: it makes the desktop
// of the interface screens over the whole screen, updates and draws it once
// a frame, and runs the interface's two post-effect sequences ("fadein",
// and "combat_hud", which plays while the game is in plan mode). Nothing is
// updated or drawn while the display device cannot be used.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDspPostEffect;
class CDspPostEffectSequence;

namespace Game::KS {
class CCursor;
class CSystem;
}  // namespace Game::KS

namespace Client::Interface {
class CDesktop;
class CDesktopCallbacks;
}  // namespace Client::Interface

namespace Client {

class CScreenFader;

// The interface's post-effect sequences by index: 0 "fadein", 1 "combat_hud".
class CInterfacePostEffects {
 public:
  static constexpr int32_t kCount = 2;
  static constexpr const char* kNames[kCount] = {"fadein", "combat_hud"};

  CInterfacePostEffects();
  ~CInterfacePostEffects();

  // Reads data root + "postfx\" + name + ".pfx" for each; a file that cannot
  // be read is a fatal file error.
  void Load(const std::string& dataRoot);
  void Destroy();
  // The effects of every running sequence that are on and weigh above 0.
  void AddActive(std::vector<CDspPostEffect*>& effects) const;
  void Update(float timeStep);
  void Stop(int32_t index);
  void Play(int32_t index, bool looping);

  CDspPostEffectSequence* Get(int32_t index) const;

 private:
  std::array<std::unique_ptr<CDspPostEffectSequence>, kCount> m_sequences;
};

class CInterface {
 public:
  static constexpr int32_t kPlanModeSequence = 1;

  CInterface(const std::string& dataRoot, const std::string& userFolder, CScreenFader* fader, Game::KS::CSystem* game,
             Game::KS::CCursor* cursor, Interface::CDesktopCallbacks* callbacks);
  ~CInterface();
  CInterface(const CInterface&) = delete;
  CInterface& operator=(const CInterface&) = delete;

  // False when the desktop asks to quit.
  bool Update(float timeStep);
  void Render(float width, float height);
  // Only while the combat HUD is shown.
  void AddPostEffects(std::vector<CDspPostEffect*>& effects) const;

  Interface::CDesktop& GetDesktop() const { return *m_desktop; }
  CInterfacePostEffects& GetPostEffects() { return m_postEffects; }
  bool IsDeviceLost() const { return m_deviceLost; }

 private:
  std::string m_dataRoot;
  Game::KS::CSystem* m_game;
  CInterfacePostEffects m_postEffects;
  std::unique_ptr<Interface::CDesktop> m_desktop;
  bool m_planMode = false;
  bool m_deviceLost = false;
};

}  // namespace Client

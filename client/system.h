#pragma once
// The client system holds one run of the game: it starts physics on a worker
// thread while the intro plays, creates the game system, the interface and
// the loading screen, starts the campaign, and from then on runs the
// per-frame update and render of the whole game. The display calls it after
// the scene to draw the interface and the screen fade on top.
//
// One class, a file for each job: system.cpp the composition root and the
// frame; system_level_entry.cpp level entry and refusal; system_intro.cpp
// physics behind the intro; system_campaign.cpp the campaign's start;
// system_saves.cpp saving and loading; system_test_hooks.cpp what the test
// switches ask of a run.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/interface/desktop.h"
#include "client/screen_fader.h"
#include "code_shared/base/progress.h"
#include "code_shared/display/post_render.h"
#include "code_shared/math/vector2.h"

class CDspView;

namespace Game::KS {
class CSystem;
}  // namespace Game::KS

class CBaseStreamOut;

namespace Client {

class CCursor;
class CEconomyReport;
class CInterface;
class CLevelStart;
class CLoadingScreen;
class CNetwork;
class CTestItemScreen;

namespace Interface {
class CCombatHUDPresentation;
class CLevelLoadingScreen;
}  // namespace Interface

class CSystem final : public CDspPostRender, public Interface::CDesktopCallbacks {
 public:
  // Gravity of the physics world, in the game's units.
  static constexpr float kGravity[3] = {0.0f, -92.0f, 0.0f};
  static constexpr int32_t kFirstFrame = 100;
  // Seconds the campaign's end is shown in its module before the game over.
  static constexpr float kCampaignEndSeconds = 6.0f;
  static constexpr float kLevelFarValue = 100000.0f;
  // The first byte of a save file, the client's own.
  static constexpr uint8_t kSaveFileMarker = 1;
  // Texts of the refusals: a save that cannot be loaded (with what is
  // damaged), a game that cannot be saved.
  static constexpr int32_t kLoadFailedText = 4700;
  static constexpr int32_t kSaveFailedText = 4701;
  // Starts physics and, unless the settings disable it, plays the intro;
  // then creates the game system, the interface and the loading screen.
  // GetStartError says when the interface could not read its files.
  CSystem(const std::string& dataRoot, const std::string& userFolder, CCursor* cursor, CNetwork* network);
  ~CSystem() override;
  CSystem(const CSystem&) = delete;
  CSystem& operator=(const CSystem&) = delete;

  // Mode 1 is the main campaign. Shows the main menu at its end; false (with
  // GetStartError) when the campaign's tables could not be read.
  bool StartCampaign(uint8_t mode);
  // The interface takes the frame's input, then the shown module runs: the
  // map's world, or the level's frame (Game::CSystem::Update), after which
  // the desktop takes the world view's camera. False ends the game.
  bool Update(float timeStep);
  // Between the display's begin and end of frame: the desktop's pre-render,
  // the fog of war, then in a level the world's overlays and the world,
  // whose view ends with the interface drawn on top.
  void Render();
  // The interface and the fade over the finished screen view.
  void Render(float width, float height) override;
  void CollectPostEffects(std::vector<CDspPostEffect*>& effects) override;
  void OnDeviceRestored();

  void LoadLevel(const std::string& levelName, CBaseStreamIn* stream) override;
  // A save that cannot be read or is damaged is refused with a notice in the
  // options window; the running game stays as it was, on the map or in its
  // fight. Only from the menus does a saved fight whose records fail in its
  // level (found once the level has loaded) leave the loaded world waiting
  // on the map.
  void LoadGame(int32_t slot) override;
  // A save that cannot be written says so in the options window; the old
  // file and the index stay as they were.
  void SaveGame(int32_t key, int32_t slot) override;
  // The whole save file of a game: the client's byte, the visual system's
  // record and the logic's stream. False when the game cannot be written.
  // Writing leaves the running game as it was.
  static bool WriteGame(Game::KS::CSystem& game, CBaseStreamOut& out);

  // Empty while the game can run; otherwise the words for the player.
  const std::string& GetStartError() const { return m_startError; }
  // Why the last level load was refused; empty after a load that succeeded.
  const std::string& GetLevelError() const { return m_levelError; }
  Game::KS::CSystem* GetGame() const { return m_game.get(); }
  CInterface* GetInterface() const { return m_interface.get(); }
  // Null before the interface exists.
  Interface::CDesktop* GetDesktop() const;
  CLoadingScreen* GetLoadingScreen() const { return m_loading.get(); }
  // Null before the campaign has started.
  Interface::CLevelLoadingScreen* GetLevelLoadingScreen() const { return m_levelLoading.get(); }
  CScreenFader& GetFader() { return *m_fader; }
  CDspView* GetScreenView() const { return m_view; }
  int32_t GetFrameCounter() const { return m_frameCounter; }
  float GetCampaignEndTime() const { return m_campaignEndTime; }
  bool IntroPlayed() const { return m_introPlayed; }
  const std::string& GetDataRoot() const { return m_dataRoot; }
  CCursor* GetCursor() const { return m_cursor; }
  CNetwork* GetNetwork() const { return m_network; }
  // Null unless a test switch asks for it (KST_TEST_SCREEN, KST_STATE_FILE).
  CTestItemScreen* GetTestItemScreen() const { return m_testScreen.get(); }
  // Null unless the state report is written (KST_STATE_FILE).
  CEconomyReport* GetEconomyReport() const { return m_economy.get(); }

 private:
  // Starts physics on a worker thread and, unless the settings disable it,
  // plays the intro meanwhile; returns once physics has started.
  void StartPhysicsBehindIntro(const std::string& dataRoot);
  // LoadLevel's work; false when the level or its saved state was refused.
  bool StartLevel(const std::string& levelName, CBaseStreamIn* stream);
  // Runs the game saved in `bytes` (the map, a pending entry or the saved
  // fight). False, with `error` in words, when they are refused: before
  // `beforeReplacing` ran the running game is untouched; after it, the
  // saved fight failed in its level and the loaded world is in place.
  bool RunSavedGame(const std::string& bytes, std::string& error, const std::function<void()>& beforeReplacing);
  // Enters the level of the sector at a world-map point, after an autosave
  // when asked (never in the tutorial); false when no sector lies there.
  bool EnterLocation(const CMatVector2& point, bool autosave);
  // The map's log tells why the level just refused could not be entered.
  void TellRefusedLevel();
  // Whether the running level's combat has been calm for two seconds (true
  // without a level).
  bool IsCombatCalm() const;
  void CheckCampaignEnd(float timeStep);
  // After a level update: the desktop takes the world view's camera.
  void TakeViewMatrices();
  // The combat HUD commands through the game's mouse control and camera.
  void LinkCombatHUD();
  // Fades the screen to black over that time, the loading screen redrawn
  // each step, and returns when it is covered.
  void CoverScreen(float seconds, CBaseProgress& screen);
  // The level loading screen's title for a level.
  std::u16string LevelTitle(const std::string& levelName) const;
  void HireTestMercenaries();
  void AddTestMercenaries();
  // The notice of a refused load or save: the text, with the detail for %s.
  void ShowSaveNotice(int32_t textId, const std::string& detail);
  // The event log's line after a save.
  void ShowSavedMessage(int32_t key);
  void PostTestMail();
  void AddTestShopItem();
  void TrackTestScreen();
  void OpenTestScreen();
  void EnterTestLocation();
  void DefeatTestSide(int32_t side);
  // On the map: the world's pending entry is entered, with an autosave,
  // once no level is held.
  void EnterPendingEntry();

  // What the test switches stand in for, each done once in a run.
  struct CTestDone {
    bool mercenaries = false;
    bool hires = false;
    bool mail = false;
    bool shopItem = false;
    bool location = false;
  };

  // The point of the pending entry whose level was last refused.
  struct CRefusedEntry {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const CRefusedEntry&) const = default;
  };

  CNetwork* m_network;
  std::string m_dataRoot;
  CCursor* m_cursor;
  std::unique_ptr<CInterface> m_interface;
  std::unique_ptr<CLoadingScreen> m_loading;
  std::unique_ptr<Interface::CLevelLoadingScreen> m_levelLoading;
  // Outlives the game: the game's running level refers to its ground.
  std::unique_ptr<CLevelStart> m_levelStart;
  std::unique_ptr<Game::KS::CSystem> m_game;
  // The characters' presentation as the combat HUD reads it.
  std::unique_ptr<Interface::CCombatHUDPresentation> m_hudPresentation;
  int32_t m_frameCounter = kFirstFrame;
  float m_campaignEndTime = 0.0f;
  std::unique_ptr<CScreenFader> m_fader;
  CDspView* m_view = nullptr;
  bool m_introPlayed = false;
  std::unique_ptr<CTestItemScreen> m_testScreen;
  std::unique_ptr<CEconomyReport> m_economy;
  CTestDone m_testDone;
  std::string m_levelError;
  std::string m_startError;
  std::optional<CRefusedEntry> m_refusedEntry;
};

}  // namespace Client

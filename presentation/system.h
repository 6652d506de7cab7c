#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/scene/camera.h"
#include "engine/game/system.h"
#include "presentation/event_camera.h"
#include "presentation/game_options.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/savegames.h"

namespace Logic::KS {
class CNetwork;
class CSystem;
}  // namespace Logic::KS

namespace Visual::KS {
class CSystem;
}  // namespace Visual::KS

namespace Game::KS {

class CAudioManager;
class CCursor;

// Reads the campaign's configuration texts through the file system: the
// mounted packages first, then the disk below the working folder.
class CFileSystemFiles : public Logic::KS::CCatalogueFileSource {
 public:
  bool ReadWholeFile(const std::string& path, std::string& text) const override;
};

// The campaign's game system: the visual and logic systems of the campaign,
// the eight game settings, the plan mode and the pause, and the per-frame
// presentation of the campaign's levels. The client creates exactly one.
//
// Main thread only.
class CSystem : public Game::CSystem, public CGameOptionValues {
 public:
  // Setting indexes (the "\gamesettings" values of the same order).
  static constexpr int32_t kShaderQuality = 0;
  static constexpr int32_t kTerrainQuality = 1;
  static constexpr int32_t kTextureQuality = 2;
  static constexpr int32_t kReflectionQuality = 3;
  static constexpr int32_t kSoundVolume = 4;
  static constexpr int32_t kMusicVolume = 5;
  static constexpr int32_t kSpeechVolume = 6;
  static constexpr int32_t kInterfaceVolume = 7;

  // The logic path is the user folder that holds the save games. The cursor
  // and the network stay the caller's.
  CSystem(const std::string& dataRoot, const std::string& logicPath, CCursor* cursor, Logic::KS::CNetwork* network);
  ~CSystem() override;

  void CreateWorld(uint8_t visualFlag) override;
  void LoadConfiguration(CBaseProgress* progress) override;
  void LoadLevelResources(CBaseProgress* progress, const std::string& levelName) override;
  void OnUnloadLevel() override;
  void UpdateCamera(float timeStep, int32_t frame) override;
  void UpdateWorld(float scaledStep, float timeStep, int32_t frame) override;
  void CollectObjects(const CCamBase* camera, std::vector<CWorldViewItem*>& items) override;
  CCamTarget* GetCameraTarget() override { return &m_cameraTarget; }

  // A new campaign world; the overlay pause ends.
  void StartNewGame(uint8_t campaignMode);
  // The frame of the strategic map while no tactical level runs: the world
  // advances and its quests are processed.
  void UpdateLogicWorld(float timeStep);
  void SetWorldInputState(bool mouseOverWorld, bool keysForWorld);
  void SetOverlayPause(bool open);
  void TogglePlanMode();
  // The interface's four colours (0xAARRGGBB) for the sight cones and the
  // mouse control; kept until those take them.
  void SetColourGradients(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3);
  uint32_t GetInterfaceColor(int32_t index) const { return index >= 0 && index < 4 ? m_interfaceColors[index] : 0; }
  bool IsPlanMode() const { return m_planMode; }
  bool IsMouseOverWorld() const { return m_mouseOverWorld; }
  bool AreKeysForWorld() const { return m_keysForWorld; }
  bool IsOverlayOpen() const { return m_overlayOpen; }

  int32_t GetOptionValue(int32_t index) const override;
  // Marks the setting changed when the value differs.
  void SetOptionValue(int32_t index, int32_t value) override;
  bool IsOptionChanged(int32_t index) const;
  // Applies the settings whose group changed (all with force), then clears
  // the changed marks.
  void ApplyOptions(bool force);

  Visual::KS::CSystem* GetCampaignVisualSystem() const;
  Logic::KS::CSystem* GetCampaignLogicSystem() const;
  // The music, voices and event sounds of the campaign.
  CAudioManager* GetAudioManager() const { return m_audio.get(); }
  // Where the camera hears from.
  CMatVector3 GetListenerPosition() const;
  CCursor* GetCursor() const { return m_cursor; }
  // What the camera flies to; the options' gameplay page sets it.
  CEventCamera& GetEventCamera() { return m_eventCamera; }
  Logic::KS::CNetwork* GetNetwork() const { return m_network; }
  float GetRunningTime() const { return m_runningTime; }

 private:
  CCursor* m_cursor;
  Logic::KS::CNetwork* m_network;
  std::string m_logicPath;
  CFileSystemFiles m_files;
  Logic::KS::CDiskSaveFiles m_saveFiles;
  int32_t m_settings[kOptionCount];
  uint8_t m_settingChanged[kOptionCount] = {};
  bool m_mouseOverWorld = true;
  bool m_keysForWorld = true;
  bool m_overlayOpen = false;
  bool m_planMode = false;
  float m_runningTime = 0.0f;
  uint32_t m_interfaceColors[4] = {};
  // Stands for the camera control's current camera until it lands.
  CCamTarget m_cameraTarget;
  CEventCamera m_eventCamera;
  std::unique_ptr<CAudioManager> m_audio;
};

}  // namespace Game::KS

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <functional>

#include "code_shared/base/state_report.h"
#include "code_shared/scene/camera.h"
#include "engine/game/system.h"
#include "presentation/event_camera.h"
#include "presentation/action_camera.h"
#include "presentation/camera_control.h"
#include "presentation/equipment_table.h"
#include "presentation/game_options.h"
#include "presentation/weapon_factory.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/savegames.h"

class CBaseStreamIn;

namespace Logic::KS {
class CLevelInstance;
class CNetwork;
class CSystem;
class CWorldCharacterInventory;
}  // namespace Logic::KS

namespace Visual::KS {
class CSystem;
}  // namespace Visual::KS

class CUIDesktop;
class CUITemplates;

namespace Game::KS {

class CActionCamera;
class CAnimationSet;
class CAudioManager;
class CCombat;
class CCombatEffectsTable;
class CCursor;
class CPlayerFeedback;
class CDynamics;
class CPlayer;
class CPlayerBodies;
class CFogOfWar;
class CHudModeMaterials;
class CPlayerControlMouse;
class CSightCones;
struct PlayerControlLevel;
class CTutorialController;
class CTutorialSystemWorld;
class CWorldMarker;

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
  CCamTarget* GetCameraTarget() override { return &m_cameraControl.GetCurrentCamera(); }

  // Makes the level's logic instance when a level's resources load (the
  // level start of the campaign rules); without one the level runs without
  // a logic instance.
  using LevelInstanceFactory =
      std::function<std::unique_ptr<Logic::KS::CLevelInstance>(CBaseProgress* progress, const std::string& levelName)>;
  void SetLevelInstanceFactory(LevelInstanceFactory factory) { m_levelFactory = std::move(factory); }
  // After LoadLevel: the logic of a new tactical level starts, then the
  // presentation of its characters and vehicles is made.
  void InitLogicLevel(CBaseProgress* progress);
  // After LoadLevel for a saved game: the level's logic continues from the
  // level state that the logic's load left in the stream. False with
  // `error` set, and no logic level running, when that state is damaged or
  // the level has no logic to continue it in.
  bool InitLogicLevelFromStream(CBaseProgress* progress, CBaseStreamIn& stream, std::string& error);

  // A new campaign world; the overlay pause ends.
  void StartNewGame(uint8_t campaignMode);
  // The frame of the strategic map while no tactical level runs: the world
  // advances and its quests are processed.
  void UpdateLogicWorld(float timeStep);
  void SetWorldInputState(bool mouseOverWorld, bool keysForWorld);
  void SetOverlayPause(bool open);
  void TogglePlanMode();
  // The interface's four colours (0xAARRGGBB): the sight cones' colours 0
  // to 3, the second also the mouse control's preview colour.
  void SetColourGradients(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3);
  // While the tactical world shows: the mouse control's drag rectangle and
  // the characters' feedback displays over the world.
  void DrawWorldOverlays(CUIDesktop& desktop, const CUITemplates& templates);
  // Every frame: the strategic map's fog, drawn while the map screen shows
  // it, else left to wait (CFogOfWar::Defer).
  void RenderFogOfWar(bool shown);
  // Draws the fog's waiting frames: before the interface shows the fog.
  void CatchUpFogOfWar();
  CPlayerControlMouse* GetMouseControl() const { return m_mouse.get(); }
  // The running level's combat, controls and rays (parts null without one).
  PlayerControlLevel GetPlayerControlLevel() const;
  CSightCones* GetSightCones() const { return m_sightCones.get(); }
  CFogOfWar* GetFogOfWar() const { return m_fogOfWar.get(); }
  CHudModeMaterials* GetHudModeMaterials() const { return m_hudMarkers.get(); }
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

  CCameraControl& GetCameraControl() { return m_cameraControl; }
  CActionCamera& GetActionCamera() const { return *m_actionCamera; }
  CDynamics* GetDynamics() const { return m_dynamics.get(); }
  // The six equipment files of the campaign, read by LoadConfiguration.
  const CEquipment& GetEquipment() const { return m_equipment; }
  CCombatEffectsTable* GetCombatEffects() const { return m_combatEffects.get(); }
  // The running level's combat presentation; null without a level.
  CCombat* GetCombat() const { return m_combat.get(); }
  const std::vector<std::unique_ptr<CWorldMarker>>& GetWorldMarkers() const { return m_worldMarkers; }
  // Items that reach the world view in the next frame only.
  void AddOneFrameItem(CWorldViewItem* item) { m_oneFrameItems.push_back(item); }

  Visual::KS::CSystem* GetCampaignVisualSystem() const;
  Logic::KS::CSystem* GetCampaignLogicSystem() const;
  // The music, voices and event sounds of the campaign.
  CAudioManager* GetAudioManager() const { return m_audio.get(); }
  // The characters' body data, loaded with the configuration (or by the
  // first live portrait that needs it before then).
  CPlayerBodies* GetBodies();
  // The characters' animations, made with the configuration; null before.
  const CAnimationSet* GetAnimations() const { return m_animations.get(); }
  // Where the camera hears from.
  CMatVector3 GetListenerPosition() const;
  CCursor* GetCursor() const { return m_cursor; }
  // What the camera flies to; the options' gameplay page sets it.
  CEventCamera& GetEventCamera() { return *m_actionCamera; }
  Logic::KS::CNetwork* GetNetwork() const { return m_network; }
  float GetRunningTime() const { return m_runningTime; }
  // The tutorial of a game started as the tutorial, while its level runs.
  CTutorialController* GetTutorial() const { return m_tutorial.get(); }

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
  std::unique_ptr<CAudioManager> m_audio;
  // The current camera is the system's camera target.
  CCameraControl m_cameraControl{m_cursor};
  std::unique_ptr<CActionCamera> m_actionCamera = MakeActionCamera();
  std::unique_ptr<CDynamics> m_dynamics;
  CEquipment m_equipment;
  // Each character's weapon model and shot effects, from the weapons file.
  CWeaponFactory m_weaponNodes{m_equipment};
  std::unique_ptr<CCombatEffectsTable> m_combatEffects;
  std::unique_ptr<CAnimationSet> m_animations;
  std::unique_ptr<CPlayerBodies> m_bodies;
  std::unique_ptr<CCombat> m_combat;
  std::vector<std::unique_ptr<CWorldMarker>> m_worldMarkers;
  std::vector<CWorldViewItem*> m_oneFrameItems;
  // Those the last frame drew, for its picture drawn once more.
  std::vector<CWorldViewItem*> m_drawnOneFrameItems;
  // The feedback displays over the characters' heads; their presentations
  // own them.
  std::vector<CPlayerFeedback*> m_feedbackShown;
  LevelInstanceFactory m_levelFactory;
  std::unique_ptr<CFogOfWar> m_fogOfWar;
  std::unique_ptr<CPlayerControlMouse> m_mouse;
  std::unique_ptr<CSightCones> m_sightCones;
  std::unique_ptr<CHudModeMaterials> m_hudMarkers;
  // The level file shown; empty while none is.
  std::string m_levelName;
  std::unique_ptr<Logic::KS::CLevelInstance> m_pendingLevel;

  std::unique_ptr<CTutorialSystemWorld> m_tutorialWorld;
  std::unique_ptr<CTutorialController> m_tutorial;

  static std::unique_ptr<CActionCamera> MakeActionCamera();
  void FinishGameSystem(CBaseProgress* progress);
  // The character presentations of the level's fight, placed and settled.
  void CreatePlayers();
  // The clothing of the inventory's clothing slots on a new character.
  void DressPlayer(CPlayer& shown, const Logic::KS::CWorldCharacterInventory& inventory) const;
  // The running level's logic and then its presentation go.
  void ReleaseCombat();
  void MakeMouseControl();
  void UpdateMarkersAndCones();
  // The visual level's light to the level's senses, when it has a light
  // scene.
  void PassLightingToLogic(Logic::KS::CLevelInstance* instance);
  // The quests with the running level and its combat, then the end of the
  // combat's frame.
  void UpdateLevelQuests();
  // In tutorial_system_world.cpp: a new tutorial for the level when the game
  // was started as the tutorial, and its frame with the markers of its step.
  void StartTutorial();
  void UpdateTutorial(float scaledStep, float timeStep);
  void EndTutorial();
  // The six equipment files into the logic's catalogue, once.
  void LoadEquipment(const Visual::CTemplateManager& templates);
  // In system_state_report.cpp: the state report's "world" and
  // "player_control" lines.
  void ReportWorldLines(CBaseStateReport::CLines& lines);
  void ReportPlayerControlLines(CBaseStateReport::CLines& lines);
};

}  // namespace Game::KS

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/math/vector3.h"

class CBaseProgress;
class CCamBase;
class CCamTarget;
class CDspPostRender;

namespace Logic {
class CSystem;
}  // namespace Logic

namespace Visual {
class CSystem;
}  // namespace Visual

namespace Game {

class CLevelScene;
class CEntityDescriptionTable;
class CLevel;
class CMoveEffectTable;
class CWaterEffectTable;
class CWorldView;
class CWorldViewItem;

namespace Ground::DynamicDecal {
class CTemplates;
}  // namespace Ground::DynamicDecal

// The base of the game-side system: ties the visual world, the logic world
// and the presentation together. It owns the visual and logic systems, the
// campaign's rule tables, the world view and, while a level is loaded, the
// game part of that level. The concrete game derives its system from it and
// fills the hooks; the client creates the derived object and drives it with
// the non-virtual operations.
//
// Main thread only.
class CSystem {
 public:
  explicit CSystem(const std::string& dataRoot);
  virtual ~CSystem();
  CSystem(const CSystem&) = delete;
  CSystem& operator=(const CSystem&) = delete;

  // Makes the owned objects: a plain visual system and logic system, the
  // rule tables and the world view. The flag goes to the visual system.
  virtual void CreateWorld(uint8_t visualFlag);
  virtual Visual::CSystem* GetVisualSystem() const { return m_visual.get(); }
  virtual Logic::CSystem* GetLogicSystem() const { return m_logic.get(); }
  // Campaign configuration read once at the start of a campaign, after the
  // rule tables.
  virtual void LoadConfiguration(CBaseProgress* /*progress*/) {}
  // The body of the level loader's "Init Level" step.
  virtual void LoadLevelResources(CBaseProgress* /*progress*/, const std::string& /*levelName*/) {}
  virtual void OnUnloadLevel() {}
  virtual void UpdateCamera(float timeStep, int32_t frame) = 0;
  virtual void UpdateWorld(float scaledStep, float timeStep, int32_t frame) = 0;
  // The world-view items of this frame besides the level.
  virtual void CollectObjects(const CCamBase* camera, std::vector<CWorldViewItem*>& items) = 0;
  // The camera used as the view and the sound listener.
  virtual CCamTarget* GetCameraTarget() = 0;
  virtual void OnPauseChanged(bool /*paused*/) {}

  // Replaces both systems (deleting a different previous one), then makes the
  // rule tables and the world view on the visual system.
  void CreateWorldParts(std::unique_ptr<Visual::CSystem> visual, std::unique_ptr<Logic::CSystem> logic);
  // When the value changes: stores it and tells OnPauseChanged.
  void SetPaused(bool paused);
  bool IsPaused() const { return m_paused; }
  void SetTimeScale(float scale) { m_timeScale = scale; }
  float GetTimeScale() const { return m_timeScale; }

  // Reads the campaign's rule tables named after the campaign ("main",
  // "dlc01", "dlc02"): the visual configuration, the entity descriptions,
  // the water effects, the dynamic decals and the move effects; then, with
  // the flag, LoadConfiguration. False with the file and the reason in
  // GetError when a table is missing or damaged.
  bool LoadCampaignTables(const std::string& campaign, CBaseProgress* progress, bool loadConfiguration);
  // Loads "levels\" + name below the data root in weighted progress steps.
  // False with the reason in GetError, naming the damaged part of the file;
  // no level is then loaded (the visual and logic levels are released).
  bool LoadLevel(const std::string& levelName, const CMatVector3& lightMapPoint, float lightMapRange, bool night,
                 CBaseProgress* progress);
  // Whether the data holds that level's file, so that a place without a
  // level of its own is never sent into a load bound to fail.
  bool HasLevelFile(const std::string& levelName) const;
  // The file of a level the world map names without an extension (a
  // sector's map name): the name with ".lvl"; a name with an extension is
  // the file already.
  static std::string LevelFileName(const std::string& levelName);
  void UnloadLevel();
  // One frame of the level (RunLevelFrame): camera; logic (scaled step, 0
  // while paused); physics, the world's scene (not while paused) and the
  // fight's; listener, effects, level managers, world, visual world. The
  // update that settles a freshly loaded level (refresh) leaves the fight's
  // scene as the level start made it.
  void Update(float timeStep, float lightMapRange, int32_t frameCounter, bool refresh);
  // The fight's physics scene that the frame keeps in step (not owned; null
  // for none).
  void SetLevelScene(CLevelScene* scene) { m_levelScene = scene; }
  // Draws the loaded level; the interface is drawn by the post-render
  // object when the view ends.
  void RenderWorld(CDspPostRender* postRender, int32_t frameCounter);
  void LoadAssetsStep(CBaseProgress* progress, float weight);

  const std::string& GetDataRoot() const { return m_dataRoot; }
  CLevel* GetLevel() const { return m_level.get(); }
  CWorldView* GetWorldView() const { return m_worldView.get(); }
  CEntityDescriptionTable* GetEntityDescriptions() const { return m_descriptions.get(); }
  CWaterEffectTable* GetWaterEffects() const { return m_waterEffects.get(); }
  CMoveEffectTable* GetMoveEffects() const { return m_moveEffects.get(); }
  Ground::DynamicDecal::CTemplates* GetDynamicDecals() const { return m_dynamicDecals.get(); }
  const std::string& GetError() const { return m_error; }
  // How long the last "Decoding Lightmaps" step waited, in polls.
  uint32_t GetLightMapPolls() const { return m_lightMapPolls; }

  // The longest wait for the level's light maps before the load gives up.
  static constexpr uint32_t kLightMapPollLimit = 6000;

 protected:
  std::string m_error;

 private:
  class CFrame;

  // Releases the half-loaded level; the reason is copied first, as it may
  // be the level's own message.
  bool FailLevel(const std::string& levelName, std::string reason);
  void ReleaseLevels();
  std::string LevelPath(const std::string& levelName) const;

  std::unique_ptr<Visual::CSystem> m_visual;
  std::unique_ptr<Logic::CSystem> m_logic;
  bool m_paused = false;
  float m_timeScale = 1.0f;
  std::string m_dataRoot;
  std::unique_ptr<CEntityDescriptionTable> m_descriptions;
  std::unique_ptr<CWaterEffectTable> m_waterEffects;
  std::unique_ptr<CMoveEffectTable> m_moveEffects;
  std::unique_ptr<Ground::DynamicDecal::CTemplates> m_dynamicDecals;
  std::unique_ptr<CLevel> m_level;
  std::unique_ptr<CWorldView> m_worldView;
  std::vector<CWorldViewItem*> m_renderItems;
  uint32_t m_lightMapPolls = 0;
  CLevelScene* m_levelScene = nullptr;
};

}  // namespace Game

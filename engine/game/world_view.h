#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/display/render_context.h"
#include "code_shared/math/transform.h"

class CBaseProgress;
class CCamBase;
class CDspPostRender;
class CDspTexture;
class CDspView;
class CScnList;
class CScnResource;
class CScnShadowVolumeRenderer;
class CScnTextureSet;

namespace Visual {
class CLevel;
class CSystem;
}  // namespace Visual

namespace Game {

// What the items get while they collect: the world view's context as render
// mode 10 and as render mode 11, and whether the reflection is collected.
struct CWorldViewContexts {
  CDspContext modeA;
  CDspContext modeB;
  int32_t reflection = 0;
};

// Everything the world view draws besides the level: characters, combat
// items, markers, effects.
class CWorldViewItem {
 public:
  virtual ~CWorldViewItem() = default;
  // Once per scene list being filled.
  virtual void CollectNodes(const CCamBase& camera, CScnList& list, int32_t frame, const CWorldViewContexts& contexts) {
    (void)camera, (void)list, (void)frame, (void)contexts;
  }
  virtual void CollectExtraNodes(CScnList& list) { (void)list; }
  // After the opaque pass, each of the pass kinds 2 to 7 and the overlay.
  virtual void Render(CDspView& view, CDspContext& context) { (void)view, (void)context; }
};

// Draws a loaded level into the main screen view in a fixed sequence of
// passes: the water's reflection, the level and its items, the translucent
// pass kinds, the plan overlay. It owns the view, the two scene lists, the
// render context with the level's lights, the scene texture set and the sky.
//
// Main thread only.
class CWorldView {
 public:
  static constexpr float kNear = 7.0f;
  static constexpr float kFar = 1500.0f;
  static constexpr float kReflectionCull = 1000.0f;
  static constexpr int32_t kListCapacity = 10000;
  static constexpr float kNoWater = -3.4028235e38f;

  // Needs a display: the view comes from it.
  explicit CWorldView(Visual::CSystem* visual);
  ~CWorldView();
  CWorldView(const CWorldView&) = delete;
  CWorldView& operator=(const CWorldView&) = delete;

  void SetCamera(const CMatTransform& camera, float fieldOfView);
  void AdvanceTime(float scaledStep, float realStep);
  // Detail off marks the context's receive-shadows bit; reflection mode 1
  // renders the water's reflection at half size, 2 at full size, 0 not.
  void SetQuality(bool detail, int32_t reflectionMode);
  void SetOverlayPass(bool on) { m_overlayPass = on ? 1 : 0; }
  void SetMainListOption();
  // The sky, the environment textures, the sun, ambient light and fog of
  // the level's light setting.
  void SetUpEnvironment(const std::string& dataRoot, Visual::CLevel* level, CBaseProgress* progress);
  // Four frames into a small target so that the first visible frame finds
  // its assets and caches warm.
  void WarmUp(const std::vector<CWorldViewItem*>& items);
  void Render(CDspPostRender* postRender, const std::vector<CWorldViewItem*>& items, int32_t frame);

  CDspView* GetMainView() const { return m_mainView; }
  CDspView* GetReflectionView() const;
  CScnTextureSet& GetTextureSet() const { return *m_textures; }
  CDspContext& GetContext() { return m_context; }
  const CMatTransform& GetCamera() const { return m_camera; }
  float GetFieldOfView() const { return m_fieldOfView; }
  uint32_t GetClearColor() const { return m_clearColor; }
  bool IsReflectionActive() const { return m_reflectionActive != 0; }
  bool IsOverlayPass() const { return m_overlayPass != 0; }
  int32_t GetReflectionMode() const { return m_reflectionMode; }
  float GetLowestWaterSurface() const { return m_lowestWater; }
  float GetWaterClipHeight() const { return m_waterClipHeight; }
  float GetSceneTime() const { return m_sceneTime; }
  float GetRealTime() const { return m_realTime; }
  CScnResource* GetSky() const { return m_sky.get(); }
  CScnList& GetMainList() const { return *m_mainList; }
  CScnList& GetReflectionList() const { return *m_reflectionList; }
  CScnShadowVolumeRenderer& GetShadowRenderer() const { return *m_shadowRenderer; }
  // The frames the last warm-up drew (a frame the display cannot begin is
  // skipped).
  int32_t GetWarmUpFrames() const { return m_warmUpFrames; }

 private:
  Visual::CLevel* Level() const;
  void CollectItems(const CCamBase& camera, CScnList& list, int32_t frame, const CWorldViewContexts& contexts,
                    const std::vector<CWorldViewItem*>& items);
  void RenderItems(CDspView& view, const std::vector<CWorldViewItem*>& items);

  Visual::CSystem* m_visual;
  float m_sceneTime = 0.0f;
  float m_realTime = 0.0f;
  float m_lastRealStep = 0.0f;
  CDspView* m_mainView = nullptr;
  std::unique_ptr<CScnShadowVolumeRenderer> m_shadowRenderer;
  std::unique_ptr<CScnList> m_mainList;
  std::unique_ptr<CScnList> m_reflectionList;
  CDspContext m_context;
  std::unique_ptr<CScnTextureSet> m_textures;
  CMatTransform m_camera = kMatIdentityTransform;
  float m_fieldOfView = 1.0f;
  uint32_t m_clearColor = 0;
  uint8_t m_reflectionActive = 0;
  uint8_t m_overlayPass = 0;
  float m_lowestWater = kNoWater;
  float m_waterClipHeight = kNoWater;
  int32_t m_reflectionMode = 0;
  std::unique_ptr<CScnResource> m_sky;
  // The light setting's environment maps of render modes 10 and 11: cube
  // maps, as the materials sample them; the texture set holds them without
  // owning them.
  std::unique_ptr<CDspTexture> m_modeCubes[2];
  int32_t m_warmUpFrames = 0;
};

}  // namespace Game

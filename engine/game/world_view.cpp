/*
 * Draws a level frame in a fixed pass order from state that the other methods prepare: one render
 * context, one texture set and two scene lists. SetUpEnvironment fills in lights, fog and texture
 * slots, SetQuality makes the reflection target, and SetCamera aims the views and decides whether
 * the reflection is wanted. Render then collects level and items into each list, prepares it and
 * draws it, the reflection before the main view because the water samples it. Without a main view,
 * SetCamera stores only the pose, and Render and WarmUp return early.
 */
#include "engine/game/world_view.h"

#include <cmath>

#include "code_shared/base/progress.h"
#include "code_shared/base/thread.h"
#include "code_shared/display/light.h"
#include "code_shared/display/main.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/view.h"
#include "code_shared/effects/manager.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/math/frustum.h"
#include "code_shared/scene/camera.h"
#include "code_shared/scene/list.h"
#include "code_shared/scene/resource.h"
#include "code_shared/scene/shadow_volume_renderer.h"
#include "code_shared/scene/texture_set.h"
#include "engine/terrain/main.h"
#include "engine/visual/level.h"
#include "engine/visual/light_maps.h"
#include "engine/visual/light_scene.h"
#include "engine/visual/system.h"
#include "engine/visual/water_scene.h"
#include "platform/smx/smx.h"

namespace Game {

namespace {

constexpr int32_t kModeA = 10;
constexpr int32_t kModeB = 11;
constexpr uint32_t kReflectionSlot = 3;
constexpr uint32_t kEnvironmentSlot = 4;
constexpr uint32_t kWaterCubeSlot = 5;
// Slot 4 is kEnvironmentSlot again, so a level's own texture replaces the default cube loaded
// there first.
constexpr uint32_t kLightSlots[3] = {4, 10, 11};
constexpr int32_t kWarmUpSize = 64;
constexpr float kWarmUpRange = 100000.0f;

// Stencil shadows are built by workers: more of them on larger machines.
int32_t ShadowQuality() {
  // For example, 8 processors give 4, 4 give 2 and 2 give 1.
  const uint32_t processors = GetProcessorCount();
  if (processors >= 6) return 4;
  if (processors >= 3) return 2;
  return 1;
}

// Works on a copy, so the shared context keeps its mode. The copy is a snapshot: later changes to
// the context do not reach it.
CDspContext WithMode(const CDspContext& context, int32_t mode) {
  CDspContext copy = context;
  copy.SetRenderMode(mode);
  return copy;
}

CMatVector3 Normalised(const CMatVector3& v) {
  // A zero vector comes back unchanged, which avoids a division by zero.
  const float length = v.Length();
  return length > 0.0f ? v * (1.0f / length) : v;
}

CMatColor Colour(const CMatVector3& v) { return CMatColor(v.x, v.y, v.z); }

void SetColorWriteMask(int32_t mask) {
  if (CDspRenderStateCache::Instance != nullptr) CDspRenderStateCache::Instance->SetColorWriteMask(mask);
}

}  // namespace

CWorldView::CWorldView(Visual::CSystem* visual)
    : m_visual(visual), m_shadowRenderer(std::make_unique<CScnShadowVolumeRenderer>()),
      m_textures(std::make_unique<CScnTextureSet>()) {
  if (CDspMain::Instance != nullptr)
    m_mainView = CDspMain::Instance->CreateScreenView(DspScreenViewFlags, DspScreenViewPasses);
  if (m_mainView != nullptr) m_mainView->SetClipRange(kNear, kFar);
  // Only the main list gets the shadow renderer. It is passed as a raw pointer, so the renderer
  // must exist before this line and outlive the list.
  m_mainList = std::make_unique<CScnList>(kListCapacity, m_shadowRenderer.get(), nullptr, ShadowQuality());
  m_reflectionList = std::make_unique<CScnList>(kListCapacity, nullptr, nullptr, 1);
  m_shadowRenderer->SetShadowColor(0.0f, 0.0f, 0.0f, 0.3f);
  m_textures->LoadTexture(0, "black_c.dds", kMatIdentityMatrix44);
  m_textures->LoadTexture(1, "grey_c.dds", kMatIdentityMatrix44);
  // The context refers to the texture set without owning it, so the set must stay alive while the
  // context is used for drawing.
  m_context.LightMapSource = m_textures.get();
  m_context.SetDirectionalLight(
      CDspDirectionalLight(Normalised(CMatVector3(1.0f, 0.0f, 0.0f)), CMatColor(0.8f, 0.72f, 0.6f)));
  m_context.SetAmbientLight(CDspAmbientLight(CMatColor(0.4296875f, 0.4453125f, 0.59765625f)), 0);
  m_context.SetAmbientLight(CDspAmbientLight(CMatColor(0.2734375f, 0.2734375f, 0.25390625f)), 1);
  m_context.Flags = static_cast<uint8_t>(m_context.Flags & ~1u);
}

CWorldView::~CWorldView() {
  // The order matters: the texture set goes before the cubes it points to, and the lists go before
  // the shadow renderer.
  m_sky.reset();
  m_textures.reset();
  for (auto& cube : m_modeCubes) cube.reset();
  m_mainList.reset();
  m_reflectionList.reset();
  if (m_mainView != nullptr) m_mainView->Release();
  m_mainView = nullptr;
  m_shadowRenderer.reset();
}

Visual::CLevel* CWorldView::Level() const { return m_visual != nullptr ? m_visual->GetLevel() : nullptr; }

CDspView* CWorldView::GetReflectionView() const { return m_textures->GetView(kReflectionSlot); }

void CWorldView::SetCamera(const CMatTransform& camera, float fieldOfView) {
  m_camera = camera;
  m_fieldOfView = fieldOfView;
  if (m_mainView == nullptr) return;
  m_mainView->SetPerspective(camera, fieldOfView);
  // Both heights are reset on each call, so a level that has lost its water, or has none, reports
  // kNoWater.
  m_lowestWater = kNoWater;
  m_waterClipHeight = kNoWater;
  Visual::CLevel* level = Level();
  Visual::CWaterScene* water = level != nullptr ? level->GetWaterScene() : nullptr;
  float lower = 0.0f;
  float upper = 0.0f;
  float third = 0.0f;
  if (water != nullptr && water->GetSurfaceRange(0, lower, upper, third) > 0) {
    // The reflection is set up at the middle of the surface range: with lower 10 and upper 14 that
    // is 12. The third value is kept separately as the clip height for pass kind 4.
    m_textures->SetupReflection(kReflectionSlot, camera, m_mainView->GetProjection(), (lower + upper) * 0.5f, third);
    m_waterClipHeight = third;
    // This says only that there is water to reflect. The target may still be absent, so Render
    // tests the view as well.
    m_reflectionActive = 1;
    m_lowestWater = lower;
  } else {
    m_reflectionActive = 0;
    // Without a target (reflection mode 0 set first) there is no view to aim.
    if (CDspView* reflection = GetReflectionView())
      reflection->SetProjectionMatrix(camera, m_mainView->GetProjection());
  }
}

void CWorldView::AdvanceTime(float scaledStep, float realStep) {
  // The two clocks run apart: the scene clock follows the scaled step, the real clock does not.
  // Render passes them on as time values 0 and 1.
  m_sceneTime += scaledStep;
  m_realTime += realStep;
  m_lastRealStep = realStep;
}

void CWorldView::SetQuality(bool detail, int32_t reflectionMode) {
  // The bit is inverted: detail on clears bit 0, detail off sets it. The other flags are kept.
  if (detail) {
    m_context.Flags = static_cast<uint8_t>(m_context.Flags & ~1u);
  } else {
    m_context.Flags = static_cast<uint8_t>(m_context.Flags | 1u);
  }
  // An unchanged mode returns here, so repeated calls do not create the render target again.
  if (reflectionMode == m_reflectionMode) return;
  m_reflectionMode = reflectionMode;
  if (m_mainView == nullptr) return;
  const uint32_t width = m_mainView->GetTargetWidth();
  const uint32_t height = m_mainView->GetTargetHeight();
  if (reflectionMode == 2) {
    m_textures->CreateRenderTarget(kReflectionSlot, width, height, nullptr, kMatIdentityMatrix44);
  } else if (reflectionMode == 1) {
    // Halves each side, so a 1280 by 720 view gets a 640 by 360 reflection. The integer division
    // rounds odd sizes down.
    m_textures->CreateRenderTarget(kReflectionSlot, width / 2, height / 2, nullptr, kMatIdentityMatrix44);
  }
}

void CWorldView::SetMainListOption() { m_mainList->SetOptions(CScnList::kShadowsWithoutLocalLights, true); }

void CWorldView::SetUpEnvironment(const std::string& dataRoot, Visual::CLevel* level, CBaseProgress* /*progress*/) {
  m_context.LocalLightCount = 0;
  m_context.PointLightCount = 0;
  m_context.FogVolumeCount = 0;
  m_context.LightMapSource = m_textures.get();
  m_textures->LoadTexture(kEnvironmentSlot, "environment_cube_01", kMatIdentityMatrix44);
  // The path is joined without a separator, so dataRoot must end with one.
  const std::string skyPath = dataRoot + "environment\\environment_sky_01.crf";
  // Dropped before the file test, so that a missing file does not leave the former sky in place.
  m_sky.reset();
  // The sky is optional content: a level without it draws none.
  if (CFsFileSystem* files = CFsFileSystem::Instance(); files != nullptr && files->FileExists(skyPath))
    m_sky = std::make_unique<CScnResource>(skyPath, 0);
  // The sky and the default cube are set by now. Without a level, the lights, fog and clear colour
  // stay as they were.
  if (level == nullptr) return;
  if (Visual::CWaterScene* water = level->GetWaterScene())
    m_textures->SetTexture(kWaterCubeSlot, water->GetEnvironmentTexture(), kMatIdentityMatrix44);
  Visual::CLightScene* lights = level->GetLightScene();
  if (lights == nullptr) return;
  const Visual::CLightEnvironment& setting = lights->GetEnvironment();
  if ((setting.flags & Visual::CLightEnvironment::kSunOn) != 0)
    m_context.SetDirectionalLight(CDspDirectionalLight(Normalised(setting.vectors[0]), Colour(setting.colors[2])));
  m_context.SetAmbientLight(CDspAmbientLight(Colour(setting.colors[0])), 0);
  m_context.SetAmbientLight(CDspAmbientLight(Colour(setting.colors[1])), 1);
  // A setting without a texture name keeps what the slot holds. The slots of
  // render modes 10 and 11 are sampled as cube maps, like slot 4.
  if (!setting.textures[0].empty()) m_textures->LoadTexture(kLightSlots[0], setting.textures[0], kMatIdentityMatrix44);
  const std::string* modeNames[2] = {&setting.textures[2], &setting.textures[3]};
  for (int i = 0; i < 2; ++i) {
    if (modeNames[i]->empty()) continue;
    auto cube = std::make_unique<CDspStdCubeTexture>(*modeNames[i], 0);
    // The slot is pointed at the new cube before the assignment below frees the old one, so the
    // set does not hold a dangling pointer. Index 0 goes to slot 10 and index 1 to slot 11.
    m_textures->SetTexture(kLightSlots[i + 1], cube.get(), kMatIdentityMatrix44);
    m_modeCubes[i] = std::move(cube);
  }
  SMxManager* runtime = CEftManager::Instance != nullptr ? CEftManager::Instance->GetRuntime() : nullptr;
  if ((setting.flags & Visual::CLightEnvironment::kFogOn) != 0) {
    const float fogStart = setting.vectors[1].x;
    const float fogEnd = setting.vectors[1].y;
    if (m_mainView != nullptr) {
      // The far clip lies a little beyond full fog: a fog end of 1000 clips at 1050, and the
      // effect runtime gets 1100 below.
      m_mainView->SetClipRange(kNear, fogEnd * 1.05f);
      m_mainView->SetFog(fogStart, fogEnd, setting.vectors[2].x, setting.vectors[2].y, Colour(setting.colors[3]));
    }
    m_clearColor = Colour(setting.colors[3]).ToPacked(255);
    if (runtime != nullptr) runtime->Settings(fogEnd, fogEnd * 1.1f, 1.0f);
  } else {
    m_clearColor = 0;
    if (m_mainView != nullptr) m_mainView->DisableFog();
  }
  // Clears the top eight bits whichever branch ran: 0xFF8090A0 becomes 0x008090A0.
  m_clearColor &= 0x00FFFFFFu;
}

void CWorldView::CollectItems(const CCamBase& camera, CScnList& list, int32_t frame, const CWorldViewContexts& contexts,
                              const std::vector<CWorldViewItem*>& items) {
  for (CWorldViewItem* item : items) {
    if (item != nullptr) item->CollectNodes(camera, list, frame, contexts);
  }
}

void CWorldView::RenderItems(CDspView& view, const std::vector<CWorldViewItem*>& items) {
  for (CWorldViewItem* item : items) {
    // Items get the shared context itself, not a copy, so a change made by one is seen by the next
    // item and by later passes.
    if (item != nullptr) item->Render(view, m_context);
  }
}

namespace {

// The camera of a view, as the items take it.
class CViewCamera : public CCamBase {
 public:
  // Keeps a reference, so the view must outlive the camera. Here it is built as a temporary for a
  // single CollectItems call.
  explicit CViewCamera(const CDspView& view) : m_view(view) {}
  void GetTransform(CMatTransform& out) const override { out = m_view.GetMatrices().Camera; }
  void GetViewMatrix(CMatMatrix44& out) const override { out = TransformToMatrix44(m_view.GetMatrices().View); }

 private:
  const CDspView& m_view;
};

}  // namespace

void CWorldView::Render(CDspPostRender* postRender, const std::vector<CWorldViewItem*>& items, int32_t frame) {
  if (m_mainView == nullptr) return;
  m_context.TimeValues[0] = m_sceneTime;
  m_context.TimeValues[1] = m_realTime;
  Visual::CLevel* level = Level();
  if (level != nullptr) level->UpdateTerrain(m_mainView->GetFrustum());
  // Copied after the time values are set, so that both mode contexts carry this frame's times.
  const CDspContext contextA = WithMode(m_context, kModeA);
  const CDspContext contextB = WithMode(m_context, kModeB);

  CDspView* reflection = GetReflectionView();
  if (level != nullptr && level->GetWaterScene() != nullptr && m_reflectionActive != 0 && reflection != nullptr) {
    const CWorldViewContexts contexts{contextA, contextB, 1};
    m_reflectionList->maxDistance = kReflectionCull;
    m_reflectionList->Begin(*reflection, m_sceneTime, m_realTime);
    m_reflectionList->SetEnvironment(m_context);
    level->CollectVisible(*m_reflectionList, true, &contexts.modeA, &contexts.modeB);
    CollectItems(CViewCamera(*reflection), *m_reflectionList, frame, contexts, items);
    m_reflectionList->Prepare();
    // The reflection is cleared and drawn anew in every frame before the
    // water samples it: a frame whose picture nobody sees leaves it be.
    if (!CDspMain::IsFrameUndrawn() && reflection->Begin(1, true, true)) {
      reflection->Clear(DspClearAll, 0);
      SetColorWriteMask(15);
      m_reflectionList->RenderPass(*reflection);
      // Draws the same prepared list again as kind 7; kinds 2 to 6 are left out. RenderItems is
      // not called for this view, so items appear in the reflection only through the nodes they
      // collected.
      reflection->SetPass(7, true);
      m_reflectionList->RenderPass(*reflection);
      SetColorWriteMask(14);
      reflection->End(nullptr, true);
    }
  }

  const CWorldViewContexts contexts{contextA, contextB, 0};
  m_mainList->Begin(*m_mainView, m_sceneTime, m_realTime);
  m_mainList->maxDistance = kFar;
  m_mainList->SetEnvironment(m_context);
  if (level != nullptr) level->CollectVisible(*m_mainList, false, &contexts.modeA, &contexts.modeB);
  CollectItems(CViewCamera(*m_mainView), *m_mainList, frame, contexts, items);
  m_mainList->Prepare();
  // Flipped once per frame, after the items have collected for both lists and before the main view
  // draws.
  if (CEftManager::Instance != nullptr) CEftManager::Instance->FlipDynamicBuffers();

  if (!m_mainView->Begin(1, true, true)) return;
  m_mainView->Clear(DspClearAll, m_clearColor);
  m_mainView->SetWireframe(false);
  // Level() returns null without a visual system, so a non-null level means that m_visual can be
  // used here.
  if (level != nullptr && m_visual->GetTerrainMain() != nullptr)
    m_visual->GetTerrainMain()->Render(*m_mainView, m_context, m_mainList.get());
  m_mainList->RenderPass(*m_mainView);
  RenderItems(*m_mainView, items);
  for (int32_t kind = 2; kind <= 7; ++kind) {
    // Only kind 4 is clipped, by a horizontal plane at the water clip height whose normal points
    // down. The plane is switched off right after the kind, so 5 to 7 draw unclipped.
    if (kind == 4) m_mainView->SetClipPlane(CMatVector3(0.0f, m_waterClipHeight, 0.0f), CMatVector3(0.0f, -1.0f, 0.0f));
    m_mainView->SetPass(kind, true);
    m_mainList->RenderPass(*m_mainView);
    RenderItems(*m_mainView, items);
    if (kind == 4) m_mainView->DisableClipPlane();
  }
  // Runs before the overlay, so the overlay is drawn on top of the processed picture.
  if (postRender != nullptr) m_mainView->RunPostEffects(postRender);
  if (m_overlayPass != 0) {
    m_mainView->SetPass(8, true);
    if (CDspRenderStateCache* states = CDspRenderStateCache::Instance) {
      states->SetBlendAndAlphaTest(0, 0, 0.5f);
      states->SetColorWriteMask(14);
      states->SetCullMode(2);
      states->SetDepthMode(2);
    }
    m_mainList->RenderPass(*m_mainView);
    RenderItems(*m_mainView, items);
    // Puts back the full mask that the overlay narrowed to 14.
    SetColorWriteMask(15);
  }
  if (postRender != nullptr) m_mainView->RenderWithoutDepth(postRender);
  m_mainView->End(nullptr, true);
}

void CWorldView::WarmUp(const std::vector<CWorldViewItem*>& items) {
  // Reset first, so that an early return reports no frames.
  m_warmUpFrames = 0;
  CDspMain* display = CDspMain::Instance;
  if (display == nullptr || m_mainView == nullptr) return;
  auto target = std::make_unique<CDspRendertargetTexture>(kWarmUpSize, kWarmUpSize, 0, false, false);
  CDspView* small = display->CreateTextureView(target.get(), 1, nullptr, 1);
  if (small == nullptr) return;
  // The small view takes the main camera and projection, so it draws what the main view would
  // show, at 64 by 64.
  small->SetProjectionMatrix(m_mainView->GetMatrices().Camera, m_mainView->GetProjection());
  CDspView* reflection = GetReflectionView();
  // There are two frustums in either case: without a reflection view the main one is passed twice.
  const std::vector<CMatFrustum> views = {m_mainView->GetFrustum(),
                                          reflection != nullptr ? reflection->GetFrustum() : m_mainView->GetFrustum()};
  const CDspContext contextA = WithMode(m_context, kModeA);
  const CWorldViewContexts contexts{contextA, contextA, 0};
  Visual::CLevel* level = Level();
  for (int32_t frame = 10; frame <= 13; ++frame) {
    // A skipped frame must not reach EndFrame, and it is not counted.
    if (!display->BeginFrame()) continue;
    if (m_visual != nullptr)
      m_visual->Update(0.0f, 0.0f, views, static_cast<uint32_t>(frame), m_camera.position, kWarmUpRange,
                       m_textures.get(), false);
    // The list is collected for the main view but drawn into the small one below.
    m_mainList->Begin(*m_mainView, m_sceneTime, m_realTime);
    m_mainList->maxDistance = kFar;
    m_mainList->SetEnvironment(m_context);
    CollectItems(CViewCamera(*m_mainView), *m_mainList, frame, contexts, items);
    if (level != nullptr) level->CollectVisible(*m_mainList, false, &contexts.modeA, &contexts.modeB);
    m_mainList->Prepare();
    if (CEftManager::Instance != nullptr) CEftManager::Instance->FlipDynamicBuffers();
    if (small->Begin(1, true, true)) {
      m_mainList->RenderPass(*small);
      small->End(nullptr, true);
    }
    display->EndFrame();
    ++m_warmUpFrames;
  }
  // Released before the target it draws into, which is freed at the end of the function.
  small->Release();
}

}  // namespace Game

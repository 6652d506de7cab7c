/*
 * Keeps the fog of the strategic map in the alpha of a render target and redraws it only when a
 * frame could change it. A frame first fades the whole target towards full fog, then subtracts a
 * circle for each reveal point, so both the order of frames and the order of these two steps
 * decide the result. Render draws at once, after any frames that Defer has queued; both compare
 * the points with earlier ones to leave out frames without effect. CollectFogOfWarPoints builds
 * the points from the world's squads and locations.
 */
#include "presentation/fog_of_war.h"

#include <algorithm>

#include "code_shared/display/generated_shader.h"
#include "code_shared/display/main.h"
#include "code_shared/display/post_effect_draw.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/screen_quad.h"
#include "code_shared/display/shaders/generated_shaders.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/view.h"
#include "rules/campaign/world.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_map.h"
#include "rules/campaign/world_object.h"
#include "rules/campaign/world_object_location.h"
#include "rules/campaign/world_object_player_squad.h"
#include "rules/campaign/world_troop_manager.h"

namespace Game::KS {

namespace {

// Render-state codes of the cache.
constexpr int32_t kFogCullNone = 0;
constexpr int32_t kFogDepthAlwaysNoWrite = 6;
constexpr int32_t kFogAlphaOnly = 1;
constexpr int32_t kFogAllChannels = 15;
constexpr int32_t kFogBlendAdd = 1;
constexpr int32_t kFogBlendReverseSubtract = 3;

// An object without perception still reveals the margin: radius 80, against 280 for a sight radius
// of 200.
void AddPoint(Logic::KS::CWorldObject& object, std::vector<CFogOfWar::CRevealPoint>& out) {
  const Logic::KS::CWorldPerception* perception = object.GetPerception();
  const float radius = perception != nullptr ? perception->GetSightRadius() : 0.0f;
  out.push_back({object.GetPosition().x, object.GetPosition().y, radius + CFogOfWar::kRevealMargin});
}

}  // namespace

CFogOfWar::CFogOfWar(uint32_t width, uint32_t height)
    : m_width(width), m_height(height), m_quad(std::make_unique<CDspScreenQuad>()),
      m_circle(std::make_unique<CDspStdTexture>("interface\\fow_circle", 0, 0u,
                                                static_cast<CDspTextureFormat>(kDspTextureFormatNone))),
      m_target(std::make_unique<CDspRendertargetTexture>(width, height, 0, false, false)),
      m_vertexShader(std::make_unique<CShdVS_FogOfWar>()), m_circleShader(std::make_unique<CShdPS_FogOfWar>()),
      m_fadeShader(std::make_unique<CShdPS_Blended>()) {
  // Without a display m_view stays null, and DrawFrame then returns before it draws or changes
  // anything.
  if (CDspMain::Instance != nullptr) m_view = CDspMain::Instance->CreateTextureView(m_target.get(), 0, nullptr, 1);
  if (m_view != nullptr) m_view->DisableFog();
}

CFogOfWar::~CFogOfWar() {
  // The view draws into m_target, so it is released here, before the members are destroyed.
  if (m_view != nullptr) m_view->Release();
}

CDspTexture* CFogOfWar::GetTarget() const { return m_target.get(); }

namespace {

// The comparison is exact and depends on the order, so the smallest move or a changed sequence
// counts as new points and restarts the settling count.
bool SamePoints(const std::vector<CFogOfWar::CRevealPoint>& a, const std::vector<CFogOfWar::CRevealPoint>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const CFogOfWar::CRevealPoint& p, const CFogOfWar::CRevealPoint& q) {
                      return p.x == q.x && p.y == q.y && p.radius == q.radius;
                    });
}

}  // namespace

void CFogOfWar::Render(const std::vector<CRevealPoint>& points) {
  CatchUp();
  DrawFrame(points);
}

void CFogOfWar::Defer(const std::vector<CRevealPoint>& points) {
  // Frames with the same points as the run before them join it; past
  // kSettleFrames of them the fog has settled whatever came before, and
  // DrawFrame would draw nothing.
  if (!m_waiting.empty()) {
    CWaitingRun& last = m_waiting.back();
    if (SamePoints(points, last.points)) {
      if (last.frames < kSettleFrames) ++last.frames;
      return;
    }
  } else if (m_clearPending == 0 && m_samePointFrames >= kSettleFrames && SamePoints(points, m_lastPoints)) {
    return;
  } else if (points.empty() && (m_clearPending != 0 || m_fullFog != 0)) {
    // Full fog without points: the frame draws at most the first clear.
    DrawFrame(points);
    return;
  }
  if (m_waiting.size() >= kMaxWaitingRuns) {
    // The queue holds few runs, but each can stand for up to kSettleFrames frames, so this call
    // may go through 256 frames at once. With runs A, B, C and D waiting, a new E draws A and
    // leaves B, C, D, E.
    const CWaitingRun oldest = std::move(m_waiting.front());
    m_waiting.erase(m_waiting.begin());
    for (uint32_t frame = 0; frame < oldest.frames; ++frame) DrawFrame(oldest.points);
  }
  m_waiting.push_back({points, 1});
}

void CFogOfWar::CatchUp() {
  if (m_waiting.empty()) return;
  std::vector<CWaitingRun> waiting;
  waiting.swap(m_waiting);
  for (const CWaitingRun& run : waiting) {
    for (uint32_t frame = 0; frame < run.frames; ++frame) DrawFrame(run.points);
  }
}

uint32_t CFogOfWar::GetWaitingFrames() const {
  uint32_t frames = 0;
  for (const CWaitingRun& run : m_waiting) frames += run.frames;
  return frames;
}

void CFogOfWar::DrawFrame(const std::vector<CRevealPoint>& points) {
  CDspRenderStateCache* states = CDspRenderStateCache::Instance;
  if (m_view == nullptr || states == nullptr) return;
  // A frame is a rising map of each alpha (a fade, then subtractions, each
  // clamped), the same map while the points are: from any start it reaches
  // its fixed point within 255 frames on 8 bits.
  const bool same = SamePoints(points, m_lastPoints);
  if (m_clearPending == 0 && same && m_samePointFrames >= kSettleFrames) return;
  if (m_clearPending != 0) {
    // If Begin fails here, m_clearPending stays set and the next frame tries the clear again.
    if (!m_view->Begin(1, false, false)) return;
    m_view->Clear(DspClearColor, 0xFF000000u);
    m_view->End(nullptr, true);
    m_clearPending = 0;
    m_samePointFrames = 0;
    m_fullFog = 1;
  }
  // Without points a frame only fades towards full fog, clamped there: a
  // target all full fog stays as it is undrawn.
  if (points.empty() && m_fullFog != 0) {
    if (same) ++m_samePointFrames;
    else m_samePointFrames = 1;
    m_lastPoints.clear();
    return;
  }
  states->SetCullMode(kFogCullNone);
  states->SetDepthMode(kFogDepthAlwaysNoWrite);
  states->SetColorWriteMask(kFogAlphaOnly);
  if (!m_view->Begin(1, false, false)) return;
  // Counted only once Begin has succeeded, so that a frame that could not be drawn does not bring
  // the fog closer to settled.
  if (same) {
    ++m_samePointFrames;
  } else {
    m_lastPoints = points;
    m_samePointFrames = 1;
  }
  m_fullFog = 0;

  // The whole target moves back towards full fog.
  states->SetBlendAndAlphaTest(kFogBlendAdd, 0, 0.5f);
  {
    CDspPixelShaderSelect select(m_fadeShader.get(), 0, nullptr);
    // A place that no circle reaches goes from clear to full fog in about 60 frames.
    const float fade[4] = {0.0f, 0.0f, 0.0f, kFadeStep};
    DspPostEffectDraw::SetPixelConstants(*states, m_fadeShader->GetCurrentRecord(), 0, fade, 1);
    m_vertexShader->SelectIndex(0);
    const float cover[4] = {2.0f, 2.0f, 0.0f, 0.0f};
    DspPostEffectDraw::SetVertexConstants(m_vertexShader->GetCurrentRecord(), 0, cover, 1);
    m_quad->Draw(true);
  }

  // Each point reveals its circle again.
  states->SetBlendAndAlphaTest(kFogBlendReverseSubtract, 0, 0.5f);
  {
    CDspPixelShaderSelect select(m_circleShader.get(), 0, nullptr);
    DspPostEffectDraw::SetStage(*states, 0, m_circle.get(), DspPostEffectDraw::kFilterLinear,
                                DspPostEffectDraw::kAddressClamp);
    // Subtracting after the fade lets a revealed spot end the frame at 0. Where the full 0.25
    // comes off, alpha runs from 1 to 0.75, 0.517, 0.283, 0.05 and then 0, each frame adding 1/60
    // first and clamping at both ends.
    const float strength[4] = {0.0f, 0.0f, 0.0f, kRevealStrength};
    DspPostEffectDraw::SetPixelConstants(*states, m_circleShader->GetCurrentRecord(), 0, strength, 1);
    for (const CRevealPoint& point : points) {
      const float scale = 2.0f * point.radius / kMapSize;
      // Map units become target coordinates from -1 to 1, with y turned round: the map corner 0, 0
      // goes to -1, 1, and the point 1440, 720 to 0, 0.5.
      const float place[4] = {scale, scale, 2.0f * point.x / kMapSize - 1.0f, 1.0f - 2.0f * point.y / kMapSize};
      DspPostEffectDraw::SetVertexConstants(m_vertexShader->GetCurrentRecord(), 0, place, 1);
      m_quad->Draw(true);
    }
  }
  // The state cache is shared, so the alpha-only mask must not outlive this pass; later drawing
  // would otherwise leave colour unwritten.
  states->SetColorWriteMask(kFogAllChannels);
  m_view->End(nullptr, true);
}

// Points are appended and the list is not cleared, so those of an earlier call stay in it unless
// the caller empties it.
void CollectFogOfWarPoints(Logic::KS::CWorld* world, std::vector<CFogOfWar::CRevealPoint>& out) {
  if (world == nullptr) return;
  Logic::KS::CWorldTroopManager& troops = world->GetTroops();
  for (int32_t i = 0; i < troops.GetPlayerSquadCount(); ++i) {
    if (Logic::KS::CWorldObjectPlayerSquad* squad = troops.GetPlayerSquad(i)) AddPoint(*squad, out);
  }
  for (const auto& [number, location] : world->GetMap().GetLocations().GetLocations()) {
    if (location != nullptr && location->GetSide() == 0) AddPoint(*location, out);
  }
}

}  // namespace Game::KS

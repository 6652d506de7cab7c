/*
 * Simulates and draws one batch of screen particles. The constructor reads the parameters and
 * calls Spawn once; nothing adds particles later, and OnAdvance ages, moves and removes them until
 * none are left. PrepareSource copies position and size into the draw fields that Render uses, so
 * it has to run between the advance and the drawing for the motion to show, while alpha and scale
 * are read directly. Write stores the parameters and not the particles, which are spawned again on
 * the next load.
 */
#include "code_shared/display/post_effect_overlay.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "code_shared/base/stream_in.h"
#include "code_shared/base/stream_out.h"
#include "code_shared/display/generated_shader.h"
#include "code_shared/display/post_effect_draw.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/texture.h"

namespace draw = DspPostEffectDraw;

namespace {

// Truncation, plus 1 when the fraction is 0.5 or more; kept in floats so
// that any grid value is safe.
float RoundHalfUp(float value) {
  const float whole = std::trunc(value);
  return value - whole >= 0.5f ? whole + 1.0f : whole;
}

}  // namespace

CDspPostEffectOverlay::CDspPostEffectOverlay(CBaseStreamIn& stream) : CDspPostEffect(kDrawsQuad) {
  uint32_t version = 0;
  if (!draw::ReadVersion(stream, kVersion, version)) return;
  StreamReadF32(stream, m_scale);
  m_secondImage = draw::ReadVersionedFlag(stream, version, 2);
  StreamReadF32(stream, m_grid[0]);
  StreamReadF32(stream, m_grid[1]);
  StreamReadString(stream, m_imageNames[0]);
  StreamReadString(stream, m_imageNames[1]);
  uint32_t parameterVersion = 0;
  StreamReadU32(stream, parameterVersion);
  for (uint32_t& value : m_parameters) StreamReadU32(stream, value);
  if (stream.HasFailed()) return;
  for (int i = 0; i < 2; ++i) {
    // When the second image is off its name is still kept, so that Write can give it back
    // unchanged.
    if (m_imageNames[i].empty() || (i == 1 && !m_secondImage)) continue;
    m_images[i] = draw::LoadTexture(m_imageNames[i]);
  }
  // Comes last because it needs the grid and the parameters. A payload that fails before this
  // point leaves no particles, and Render then returns early.
  Spawn();
}

CDspPostEffectOverlay::~CDspPostEffectOverlay() = default;

// The parameters are kept as raw bits, so counts and floats share one array and are written back
// exactly. The bits 0x3F800000 read as 1.0 here.
float CDspPostEffectOverlay::GetParameter(Parameter index) const { return std::bit_cast<float>(m_parameters[index]); }

void CDspPostEffectOverlay::Write(CBaseStreamOut& stream) const {
  StreamWriteU32(stream, kVersion);
  StreamWriteF32(stream, m_scale);
  StreamWriteU8(stream, m_secondImage ? 1 : 0);
  StreamWriteF32(stream, m_grid[0]);
  StreamWriteF32(stream, m_grid[1]);
  StreamWriteString(stream, m_imageNames[0]);
  StreamWriteString(stream, m_imageNames[1]);
  // The parameter version, which the constructor reads past without interpreting it.
  StreamWriteU32(stream, 1);
  for (uint32_t value : m_parameters) StreamWriteU32(stream, value);
}

void CDspPostEffectOverlay::Spawn() {
  const float columns = m_grid[0];
  const float rows = m_grid[1];
  const float du = 1.0f / columns;
  const float dv = 1.0f / rows;
  // The generator of each effect starts from the same two constants, so adding, dropping or
  // reordering a draw in this method changes the look of existing effects.
  const int64_t extra = m_random.Range(0, static_cast<int32_t>(m_parameters[ExtraCount]));
  // Added in 64 bits, because a base count near the top of its 32-bit range would wrap. The clamp
  // then brings the sum into 0 to 65536.
  const int64_t wanted = int64_t{m_parameters[BaseCount]} + extra;
  const uint32_t count = static_cast<uint32_t>(std::clamp<int64_t>(wanted, 0, kMaxParticles));
  if (count == 0) return;
  auto p = [this](Parameter index) { return GetParameter(index); };
  m_particles.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    Particle particle;
    particle.x = p(CentreX) + 2.0f * m_random.NextSignedFloat() * p(PositionSpread);
    particle.y = p(CentreY) + 2.0f * m_random.NextSignedFloat() * p(PositionSpread);
    // One factor for both axes keeps the proportions of the quad.
    const float factor = 1.0f + 2.0f * m_random.NextSignedFloat() * p(SizeSpread);
    particle.sizeX = p(SizeX) * factor;
    particle.sizeY = p(SizeY) * factor;
    // Picks a whole cell: with 4 columns a draw of 0.4 gives 1.2, which rounds to 1, and the cell
    // starts at u = 0.25.
    const float cx = RoundHalfUp(m_random.NextFloat() * (columns - 1.0f));
    const float cy = RoundHalfUp(m_random.NextFloat() * (rows - 1.0f));
    particle.cellOriginU = cx * du;
    particle.cellOriginV = cy * dv;
    particle.cellSizeU = du;
    particle.cellSizeV = dv;
    // A spread larger than the base value could give a negative time, so life and fade are held at
    // 0 or more.
    particle.life = std::max(0.0f, p(Life) + m_random.NextSignedFloat() * p(LifeSpread));
    particle.fade = std::max(0.0f, p(Fade) + m_random.NextSignedFloat() * p(FadeSpread));
    // Both axes share this draw, so with equal spreads their growth times vary by the same factor.
    const float u = m_random.NextFloat();
    particle.growthX = p(GrowthTimeX) * (1.0f + u * p(GrowthSpreadX));
    particle.growthY = p(GrowthTimeY) * (1.0f + u * p(GrowthSpreadY));
    // Filled here as well, so that the draw fields are usable before the first PrepareSource.
    particle.drawSizeX = particle.sizeX;
    particle.drawSizeY = particle.sizeY;
    particle.drawX = particle.x;
    particle.drawY = particle.y;
    particle.angle = p(Rotation) + 2.0f * m_random.NextSignedFloat() * p(RotationSpread);
    const float c = std::cos(particle.angle);
    const float s = std::sin(particle.angle);
    // The angle does not change after the spawn, so its matrix is computed only once.
    particle.rotation[0] = c;
    particle.rotation[1] = s;
    particle.rotation[2] = -s;
    particle.rotation[3] = c;
    particle.direction = p(Direction) + 2.0f * m_random.NextSignedFloat() * p(DirectionSpread);
    particle.travelTime = p(TravelTime) + 2.0f * m_random.NextSignedFloat() * p(TravelTimeSpread);
    m_particles.push_back(particle);
  }
}

void CDspPostEffectOverlay::OnAdvance(float step, CDspPostEffectEventListener* /*listener*/) {
  // The living particles move down over the expired ones in one pass, in
  // their order: erasing each expired one on its own costs the square of
  // the count.
  size_t kept = 0;
  for (size_t i = 0; i < m_particles.size(); ++i) {
    Particle& particle = m_particles[i];
    particle.age += step;
    // With a fade of 0 the particle goes as soon as its age reaches its life.
    if (particle.age >= particle.life + particle.fade) continue;
    if (particle.travelTime != 0.0f) {
      // The travel time is how long a particle takes to cover its own unscaled diagonal. A size of
      // 0.3 by 0.4 has a diagonal of 0.5, so a travel time of 2 and a step of 0.1 move it by
      // 0.025. A travel time of 0 means it stands still.
      const float distance = std::hypot(particle.sizeX, particle.sizeY) * step / particle.travelTime;
      // Direction 0 points up, since y runs downward, and a quarter turn points right.
      particle.x += std::sin(particle.direction) * distance;
      particle.y -= std::cos(particle.direction) * distance;
    }
    if (particle.age <= particle.life) {
      particle.alpha = 1.0f;
    } else {
      // Falls from 1 to 0 over the fade: with a life of 2 and a fade of 1, an age of 2.5 gives
      // 0.5.
      particle.alpha = particle.fade == 0.0f ? 0.0f : 1.0f - (particle.age - particle.life) / particle.fade;
    }
    // The growth time is what it takes to grow by one original size: with 2, the scale is 1.5 at
    // age 1 and 2 at age 2. A growth time of 0 leaves the scale at 1.
    if (particle.growthX != 0.0f) particle.scaleX = particle.age / particle.growthX + 1.0f;
    if (particle.growthY != 0.0f) particle.scaleY = particle.age / particle.growthY + 1.0f;
    // The slot written is never ahead of the one being read, so no unread particle is lost. If the
    // second of four expires, the third and fourth move down by one and three are kept.
    if (kept != i) m_particles[kept] = particle;
    ++kept;
  }
  m_particles.erase(m_particles.begin() + static_cast<std::ptrdiff_t>(kept), m_particles.end());
}

void CDspPostEffectOverlay::PrepareSource(CDspTexture* /*source*/, const float* /*inverseSize*/) {
  for (Particle& particle : m_particles) {
    particle.drawSizeX = particle.sizeX;
    particle.drawSizeY = particle.sizeY;
    particle.drawX = particle.x;
    particle.drawY = particle.y;
  }
}

void CDspPostEffectOverlay::Render(CDspTexture* source, const float* inverseSize) {
  CDspRenderStateCache* cache = CDspRenderStateCache::Instance;
  if (cache == nullptr || m_particles.empty()) return;
  cache->SetBlendAndAlphaTest(5, 0, 0.5f);
  cache->SetCullMode(0);
  cache->SetDepthMode(6);
  cache->SetColorWriteMask(15);
  CDspPostEffectOverlayHandler* handler = CDspPostEffectOverlayHandler::Get();
  handler->VertexShader.SelectIndex(0);
  // The variant decides which textures are bound below: the frame itself is bound only together
  // with the second image.
  CDspPixelShaderSelect select(&handler->PixelShader, m_secondImage ? 0u : 64u, nullptr);
  const int32_t* record = handler->PixelShader.GetCurrentRecord();
  if (record != nullptr) {
    // The scale sets the step in source texels: 2 at an inverse width of 1/1280 gives 2/1280.
    const float texelStep[4] = {inverseSize[0] * m_scale, inverseSize[1] * m_scale, 0.0f, 0.0f};
    const float direction[4] = {-0.98058f, 0.19612f, 0.0f, 0.0f};
    draw::SetPixelConstants(*cache, record, 0, texelStep, 1);
    draw::SetPixelConstants(*cache, record, 1, direction, 1);
    draw::SetStage(*cache, record[3], m_images[0].get(), draw::kFilterLinear, draw::kAddressClamp);
    if (m_secondImage) {
      draw::SetStage(*cache, record[4], m_images[1].get(), draw::kFilterLinear, draw::kAddressClamp);
      draw::SetStage(*cache, record[5], source, draw::kFilterLinear, draw::kAddressClamp);
    }
  }
  const int32_t* vertexRecord = handler->VertexShader.GetCurrentRecord();
  bool first = true;
  for (const Particle& particle : m_particles) {
    const float rectangle[4] = {particle.drawSizeX, particle.drawSizeY, particle.drawX, particle.drawY};
    const float cell[4] = {particle.cellSizeU, particle.cellSizeV, particle.cellOriginU, particle.cellOriginV};
    const float scale[4] = {particle.scaleX, particle.scaleY, 0.0f, 0.0f};
    draw::SetVertexConstants(vertexRecord, 0, rectangle, 1);
    draw::SetVertexConstants(vertexRecord, 1, cell, 1);
    draw::SetVertexConstants(vertexRecord, 2, scale, 1);
    draw::SetVertexConstants(vertexRecord, 3, particle.rotation, 1);
    if (record != nullptr) {
      // The alpha differs between particles and is sent for each quad, while the textures and the
      // other pixel constants are set once before the loop.
      const float alpha[4] = {particle.alpha, 0.0f, 0.0f, 0.0f};
      draw::SetPixelConstants(*cache, record, 2, alpha, 1);
    }
    DrawQuad(first);
    first = false;
  }
}

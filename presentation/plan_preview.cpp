/*
 * Draws the planning aids over the level: markers along a route, a curved ribbon, an aiming band,
 * a fan of sight and an arrow. The route and the fan write new vertices when their input is set,
 * while the ribbon, band and arrow fill a fixed vertex buffer once and are shaped by shader
 * constants. Render then binds and draws what the setters left. Except for the fan, each draw runs
 * between the base class's BeginDraw and EndDraw, and EndDraw belongs only after a BeginDraw that
 * returned true.
 */
#include "presentation/plan_preview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "code_shared/display/generated_shader.h"
#include "code_shared/display/indices.h"
#include "code_shared/display/main.h"
#include "code_shared/display/mesh.h"
#include "code_shared/display/mono_color_material.h"
#include "code_shared/display/post_effect_draw.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/shaders/generated_shaders.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/view.h"
#include "code_shared/math/bounding_box.h"
#include "code_shared/math/matrix33.h"
#include "code_shared/math/sphere.h"
#include "engine/visual/sight_cone.h"
#include "presentation/sight_cones.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/path_marker_track.h"
#include "rules/tactical/tactical_character.h"

namespace Game::KS {

namespace {

// Render-state codes of the cache.
constexpr int32_t kBlendOff = 0;
constexpr int32_t kBlendAlpha = 5;
constexpr int32_t kStencilKeep = 0;
constexpr int32_t kStencilReplace = 2;
constexpr int32_t kCompareAlways = 7;
constexpr int32_t kDepthTestNoWrite = 8;
constexpr int32_t kCullCounterClockwise = 2;
constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kPi = 3.14159265f;
constexpr uint32_t kTextureFromFile = 26;

std::unique_ptr<CDspStdTexture> LoadPreviewTexture(const char* name) {
  return std::make_unique<CDspStdTexture>(name, 0, 0u, static_cast<CDspTextureFormat>(kTextureFromFile));
}

// Gives -1 when there is no display instance. The previews ask once, in their constructors, so the
// display has to exist before they are built.
int32_t Declaration(uint32_t mask) {
  int32_t handle = -1;
  if (CDspMain::Instance != nullptr) CDspMain::Instance->GetVertexDeclaration(mask, handle);
  return handle;
}

// Directions no longer than the float epsilon stay as they are.
CMatVector3 NormalisedOrKept(const CMatVector3& v) {
  const float length = v.Length();
  return length > kEpsilon ? v * (1.0f / length) : v;
}

// The stride comes from the buffer itself, so one helper serves vertex layouts of different sizes.
void BindStream(CDspView& view, const CDspVertices& vertices, int32_t declaration) {
  view.SetVertexDeclaration(declaration);
  view.SetVertexStream(0, static_cast<uint32_t>(vertices.GetBufferHandle()), 0, vertices.GetStride());
}

// The ribbon's triangles: two per segment between consecutive vertex pairs.
std::unique_ptr<CDspStdIndices> MakeRibbonIndices(uint32_t segments) {
  // Segment k joins the vertex pair 2k, 2k + 1 to the pair 2k + 2, 2k + 3. For k = 1 the triangles
  // are 2, 3, 5 and 2, 5, 4. Indices are 16 bits wide, so 2k + 3 must not pass 65535. If the lock
  // fails, the buffer is returned without its indices written.
  auto indices = std::make_unique<CDspStdIndices>(segments * 6u, 0);
  void* data = nullptr;
  if (segments > 0 && indices->LockAll(data)) {
    auto* out = static_cast<uint16_t*>(data);
    for (uint32_t k = 0; k < segments; ++k) {
      const auto a = static_cast<uint16_t>(2 * k);
      const uint16_t next[6] = {a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 3),
                                a, static_cast<uint16_t>(a + 3), static_cast<uint16_t>(a + 2)};
      std::memcpy(out + 6 * k, next, sizeof(next));
    }
    indices->Unlock();
  }
  return indices;
}

void StoreColor(float (&out)[4], const CMatColor& color, float alpha) {
  out[0] = color.r;
  out[1] = color.g;
  out[2] = color.b;
  out[3] = alpha;
}

// A ribbon vertex holds no position, only four bytes that refer to the constants uploaded in
// Render. The first is the fraction within a span for the curve and the alpha for the arrow, the
// second is the number of the span or point, and the third tells the ribbon's two edges apart as 0
// or 255.
void WriteRibbonVertex(uint8_t* vertex, uint8_t along, uint8_t index, uint8_t side) {
  vertex[0] = along;
  vertex[1] = index;
  vertex[2] = side;
  vertex[3] = 0;
}

}  // namespace

// ---------------------------------------------------------------------------

CPlayerPreview::CPlayerPreview(bool overlay, bool marking, int32_t cullMode)
    : m_overlay(overlay ? 1 : 0), m_marking(marking ? 1 : 0), m_cullMode(cullMode) {}

// Sets the render states for the view's current pass. On false no state has been touched and the
// caller must skip both its draw and EndDraw. Outside the marking pass an overlay preview draws
// only in kPassOverlay, and a plain one only in kPassBlended.
bool CPlayerPreview::BeginDraw(CDspView& view, CDspContext& /*context*/) {
  CDspRenderStateCache* states = CDspRenderStateCache::Instance;
  if (m_visible == 0 || states == nullptr) return false;
  const int32_t pass = view.GetPassKind();
  if (pass == kPassMarking) {
    if (m_marking != 0) {
      // With colour writes off, this pass affects the stencil and not the picture. The alpha test
      // lets the texture cut the shape, so that the clear corners of a quad leave no mark.
      states->SetBlendAndAlphaTest(kBlendOff, 1, 0.25f);
      states->SetStencilOps(kStencilReplace, kStencilKeep, kStencilKeep);
      states->SetStencilFunc(kCompareAlways, 0);
      states->SetColorWriteMask(0);
    }
  } else {
    const bool drawn = m_overlay != 0 ? pass == kPassOverlay : pass == kPassBlended;
    if (!drawn) return false;
    states->SetBlendAndAlphaTest(kBlendAlpha, 0, 0.0f);
  }
  states->SetCullMode(m_cullMode);
  // Depth is tested but not written, so overlapping translucent pieces of a preview do not cut
  // each other out.
  states->SetDepthMode(kDepthTestNoWrite);
  return true;
}

// Undoes what BeginDraw changed for others. The marking pass is set on the view again because its
// blend, stencil and colour-mask states were replaced, and the cull mode goes back to
// counter-clockwise if this preview used another.
void CPlayerPreview::EndDraw(CDspView& view, CDspContext& /*context*/) {
  if (m_marking != 0 && view.GetPassKind() == kPassMarking) view.SetPass(kPassMarking, true);
  if (m_cullMode != kCullCounterClockwise && CDspRenderStateCache::Instance != nullptr)
    CDspRenderStateCache::Instance->SetCullMode(kCullCounterClockwise);
}

// ---------------------------------------------------------------------------

CPlayerPathPreview::CPlayerPathPreview(bool overlay)
    : CPlayerPreview(overlay, overlay, kCullCounterClockwise), m_texture(LoadPreviewTexture("path_cursor.dds")),
      m_pixelShader(std::make_unique<CShdPS_WorldCursor>()), m_vertexShader(std::make_unique<CShdVS_WorldCursor>()),
      m_vertices(kVertexCount, 11), m_declaration(Declaration(m_vertices.GetFormat())) {}

CPlayerPathPreview::~CPlayerPathPreview() = default;

// Rewrites the buffer with two quads for each sample, a shadow and a marker, and one quad at the
// destination. Pulse and colour are baked into the vertices, so a change of either shows only
// after another call. The triangle count is cleared first: if the lock fails, Render finds 0 and
// draws nothing.
void CPlayerPathPreview::BuildGeometry(const std::vector<Logic::KS::CPathMarker>& samples,
                                       const CMatVector3& destination) {
  m_triangleCount = 0;
  void* data = nullptr;
  if (!m_vertices.LockAll(data)) return;
  auto* out = static_cast<PathPreviewVertex*>(data);
  uint32_t room = kVertexCount;
  static constexpr float kCorners[4][2] = {{-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}};
  // The corners go round the quad, and the two triangles share the edge from corner 1 to corner 3.
  static constexpr int kQuadOrder[6] = {0, 1, 3, 1, 2, 3};
  const auto emitQuad = [&](const PathPreviewVertex(&corners)[4]) {
    for (int corner : kQuadOrder) *out++ = corners[corner];
    room -= 6;
    m_triangleCount += 2;
  };
  float phase = 0.0f;
  for (const Logic::KS::CPathMarker& sample : samples) {
    // A sample is written whole or not at all, so a full buffer drops the far end of the route and
    // leaves no shadow without its marker.
    if (room < kVerticesPerSample) break;
    // Turns the quad so that the top edge of its texture points along (cos heading, sin heading)
    // in x and z: heading 0 points to +x, and a quarter turn to +z.
    const float theta = kPi * 0.5f - sample.heading;
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    // The sine is mapped to 0..1 and then to 0.8..1.1, so a marker is slightly brighter than Color
    // at its peak.
    const float brightness = (std::sin(m_pulsePhase + phase) * 0.5f + 0.5f) * 0.3f + 0.8f;
    const uint32_t markerColor = (Color * brightness).ToPacked(Alpha);
    PathPreviewVertex shadow[4];
    PathPreviewVertex marker[4];
    for (int k = 0; k < 4; ++k) {
      const float x = kCorners[k][0];
      const float y = kCorners[k][1];
      // cu and cv run from 0 to 1 over the quad, with cv downwards. Halved and shifted, they pick
      // one quarter of the texture: the lower right for the shadow, the upper left for the marker
      // and, further down, the upper right for the destination.
      const float cu = x * 0.5f + 0.5f;
      const float cv = 0.5f - y * 0.5f;
      const float ox = x * c + y * s;
      const float oz = -x * s + y * c;
      // The shadow reaches 2.3 from the centre and the marker 2.0, which leaves a dark rim. Both
      // lie at the same height, so the marker must be emitted after the shadow to cover it.
      constexpr float kShadowSize = 2.0f * 1.15f;
      constexpr float kMarkerSize = 2.0f;
      shadow[k].position = CMatVector3(sample.position.x + ox * kShadowSize, sample.position.y + 4.0f,
                                       sample.position.z + oz * kShadowSize);
      shadow[k].color = 0x50000000u;
      shadow[k].u = 0.5f + 0.5f * cu;
      shadow[k].v = 0.5f + 0.5f * cv;
      marker[k].position = CMatVector3(sample.position.x + ox * kMarkerSize, sample.position.y + 4.0f,
                                       sample.position.z + oz * kMarkerSize);
      marker[k].color = markerColor;
      marker[k].u = 0.5f * cu;
      marker[k].v = 0.5f * cv;
    }
    emitQuad(shadow);
    emitQuad(marker);
    // The pulse runs along the route as a wave ten samples long.
    phase += 0.6283185f;
  }
  // The destination takes what room the samples left and is omitted when fewer than six vertices
  // remain.
  if (room >= 6) {
    // The half size pulses between 2.5 and 3.5. This quad stays aligned with the world axes, as a
    // destination has no heading here.
    const float size = std::sin(m_pulsePhase) * 0.5f + 0.5f + 2.5f;
    // The cap must come before the cast: an Alpha of 230 gives 280, which would wrap to 24 in
    // eight bits.
    const uint32_t color = Color.ToPacked(static_cast<uint8_t>(std::min(Alpha + 50, 255)));
    PathPreviewVertex target[4];
    for (int k = 0; k < 4; ++k) {
      const float x = kCorners[k][0];
      const float y = kCorners[k][1];
      target[k].position = CMatVector3(destination.x + x * size, destination.y + 2.0f, destination.z + y * size);
      target[k].color = color;
      target[k].u = 0.5f + 0.5f * (x * 0.5f + 0.5f);
      target[k].v = 0.5f * (0.5f - y * 0.5f);
    }
    emitQuad(target);
  }
  m_vertices.Unlock();
}

void CPlayerPathPreview::Render(CDspView& view, CDspContext& context) {
  CDspRenderStateCache* states = CDspRenderStateCache::Instance;
  // BeginDraw is tested last because it changes render states; an earlier exit then has nothing to
  // restore.
  if (m_triangleCount == 0 || states == nullptr || !BeginDraw(view, context)) return;
  BindStream(view, m_vertices, m_declaration);
  view.SetWorldTransform(kMatIdentityTransform);
  {
    CDspPixelShaderSelect select(m_pixelShader.get(), 0, nullptr);
    m_vertexShader->SelectIndex(0);
    DspPostEffectDraw::SetStage(*states, 0, m_texture.get(), DspPostEffectDraw::kFilterLinear,
                                DspPostEffectDraw::kAddressClamp);
    view.Draw(static_cast<uint32_t>(m_triangleCount), 0, DspTriangleList);
  }
  EndDraw(view, context);
}

// ---------------------------------------------------------------------------

const float CPlayerCurvePreview::kBasisTransposed[16] = {2.0f, -3.0f, 0.0f, 1.0f, -2.0f, 3.0f,  0.0f, 0.0f,
                                                         1.0f, -2.0f, 1.0f, 0.0f, 1.0f,  -1.0f, 0.0f, 0.0f};

CPlayerCurvePreview::CPlayerCurvePreview(int32_t subdivisions, bool overlay)
    : CPlayerPreview(overlay, overlay, 0), m_texture(LoadPreviewTexture("curve_display.dds")),
      m_pixelShader(std::make_unique<CShdPS_CurveDisplay>()), m_vertexShader(std::make_unique<CShdVS_CurveDisplay>()),
      m_subdivisions(std::max(subdivisions, 1)), m_vertices(static_cast<uint32_t>(78 * m_subdivisions + 2), 0),
      m_indices(MakeRibbonIndices(static_cast<uint32_t>(kSpans * m_subdivisions))),
      m_declaration(Declaration(m_vertices.GetFormat())) {
  // The ribbon is laid out once for the longest curve, at 78 * m_subdivisions + 2 vertices: a pair
  // for each of 39 * m_subdivisions + 1 steps. That number must change together with kSpans.
  // m_subdivisions is at least 1, which keeps the step below finite, and it must stay declared
  // ahead of the buffers sized from it.
  void* data = nullptr;
  if (!m_vertices.LockAll(data)) return;
  auto* bytes = static_cast<uint8_t*>(data);
  const float step = 1.0f / static_cast<float>(m_subdivisions);
  float along = 0.0f;
  int32_t span = 0;
  for (int32_t k = 0; k <= kSpans * m_subdivisions; ++k) {
    // With 4 subdivisions the bytes run 0, 63, 127, 191, and the next pair is 0 in the following
    // span. A span's end is thus stored as the start of its successor, and this also holds for the
    // end of the whole curve.
    const auto fraction = static_cast<uint8_t>(along * 255.0f);
    WriteRibbonVertex(bytes + 8 * k, fraction, static_cast<uint8_t>(span), 0);
    WriteRibbonVertex(bytes + 8 * k + 4, fraction, static_cast<uint8_t>(span), 255);
    along += step;
    if (along >= 1.0f) {
      along -= 1.0f;
      ++span;
    }
  }
  m_vertices.Unlock();
}

CPlayerCurvePreview::~CPlayerCurvePreview() = default;

void CPlayerCurvePreview::SetColor(const CMatColor& color, float alpha) { StoreColor(m_color, color, alpha); }

// Points past kMaxPoints are dropped. With fewer than two the count is still stored, so Render
// stops drawing the former curve.
void CPlayerCurvePreview::SetPoints(const std::vector<CMatVector3>& points) {
  m_pointCount = static_cast<int32_t>(std::min<size_t>(points.size(), kMaxPoints));
  if (m_pointCount < 2) return;
  for (int32_t i = 0; i < m_pointCount; ++i) {
    m_points[i].position = CMatVector4(points[i], 0.0f);
    m_points[i].side.w = kHalfWidth;
  }
  ComputePointData();
}

// Derives the texture coordinate, tangent and side of each point from the positions. It needs at
// least two points, since the last one reads its predecessor. The x, y and z of the positions are
// left alone, so it can run again on the same points after m_scroll changes.
void CPlayerCurvePreview::ComputePointData() {
  const int32_t count = m_pointCount;
  const auto at = [this](int32_t i) {
    const CMatVector4& p = m_points[i].position;
    return CMatVector3(p.x, p.y, p.z);
  };
  float total = 0.0f;
  for (int32_t i = 0; i + 1 < count; ++i) total += (at(i + 1) - at(i)).Length();
  // A whole number of texture repeats over the curve; a curve without length
  // keeps its texture still instead of dividing by zero.
  const float repeat = total > kEpsilon ? std::ceil(total * kTextureDensity) / total : 0.0f;
  float walked = 0.0f;
  const CMatVector3 up(0.0f, 1.0f, 0.0f);
  for (int32_t i = 0; i < count; ++i) {
    CurvePoint& point = m_points[i];
    point.position.w = -repeat * walked - m_scroll;
    // Half the distance between the two neighbours. At the ends the clamped index leaves half of
    // the single step: points at x = 0, 4 and 10 get the tangents 2, 5 and 3.
    const CMatVector3 tangent = (at(std::min(i + 1, count - 1)) - at(std::max(i - 1, 0))) * 0.5f;
    point.tangent = CMatVector4(tangent, 0.0f);
    if (i + 1 < count) {
      const CMatVector3 step = at(i + 1) - at(i);
      walked += step.Length();
      // The cross product with up is horizontal, so the ribbon does not tilt sideways. It is not
      // normalised again: a sloping step gives a shorter side, and a vertical one gives none.
      point.side = CMatVector4(NormalisedOrKept(step).CrossProduct3(up), kHalfWidth);
    } else {
      // The last point has no forward difference: it keeps the side of the
      // span that ends at it, so the ribbon does not pinch to a point.
      point.side =
          CMatVector4(CMatVector3(m_points[i - 1].side.x, m_points[i - 1].side.y, m_points[i - 1].side.z), kHalfWidth);
    }
  }
  // The end of the curve reads the record after its last point with
  // weight 0: it must hold finite values.
  if (count < kMaxPoints) m_points[count] = m_points[count - 1];
}

void CPlayerCurvePreview::Render(CDspView& view, CDspContext& context) {
  CDspRenderStateCache* states = CDspRenderStateCache::Instance;
  if (m_pointCount < 2 || states == nullptr || !BeginDraw(view, context)) return;
  view.SetWorldTransform(kMatIdentityTransform);
  BindStream(view, m_vertices, m_declaration);
  view.SetIndexBuffer(static_cast<uint32_t>(m_indices->GetBufferHandle()));
  m_vertexShader->SelectIndex(0);
  const int32_t* record = m_vertexShader->GetCurrentRecord();
  DspPostEffectDraw::SetVertexConstants(record, 0, kBasisTransposed, 4);
  // One record more than there are points goes up, for the read past the end, unless the array is
  // already full. Each record is three vectors of four floats, so 5 points send 6 records or 18
  // vectors. CurvePoint must keep that size, with position first.
  const int32_t records = std::min(m_pointCount + 1, kMaxPoints);
  DspPostEffectDraw::SetVertexConstants(record, 1, &m_points[0].position.x, static_cast<uint32_t>(3 * records));
  {
    CDspPixelShaderSelect select(m_pixelShader.get(), 0, nullptr);
    states->SetTexture(0, m_texture.get());
    states->SetFilter(0, DspPostEffectDraw::kFilterLinear);
    // The coordinate along the curve is negative and spans several repeats, so it has to wrap; the
    // one across is clamped to keep the two edges from blending into each other.
    states->SetAddressModeUV(0, DspPostEffectDraw::kAddressClamp, DspPostEffectDraw::kAddressWrap);
    DspPostEffectDraw::SetPixelConstants(*states, m_pixelShader->GetCurrentRecord(), 0, m_color, 1);
    // Only the front part of the fixed ribbon is drawn: 5 points with 4 subdivisions make 16
    // segments, that is 34 vertices and 32 triangles.
    const auto segments = static_cast<uint32_t>((m_pointCount - 1) * m_subdivisions);
    view.DrawIndexed(2 * segments + 2, 2 * segments, 0, 0, 0, DspTriangleList);
  }
  EndDraw(view, context);
}

// ---------------------------------------------------------------------------

CPlayerAimingPreview::CPlayerAimingPreview(float halfWidth)
    : CPlayerPreview(true, true, 0), m_halfWidth(halfWidth), m_pixelShader(std::make_unique<CShdPS_Aiming>()),
      m_vertexShader(std::make_unique<CShdVS_Aiming>()), m_vertices(6, 0),
      m_declaration(Declaration(m_vertices.GetFormat())) {
  // A unit band, from -1 to 1 in x and 0 to 1 in z, stays in the buffer for good. SetLine and
  // SetMarker change only the constants that place and colour it. The copy needs CMatVector3 to
  // match the buffer's vertex size.
  static const CMatVector3 kBand[6] = {{-1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 0.0f},
                                       {1.0f, 0.0f, 1.0f},  {1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}};
  void* data = nullptr;
  if (!m_vertices.LockAll(data)) return;
  std::memcpy(data, kBand, sizeof(kBand));
  m_vertices.Unlock();
}

CPlayerAimingPreview::~CPlayerAimingPreview() = default;

void CPlayerAimingPreview::SetLine(const CMatVector3& start, const CMatVector3& end) {
  m_line[0] = CMatVector4(start, 0.0f);
  m_line[1] = CMatVector4(end, 0.0f);
  const CMatVector3 direction = NormalisedOrKept(end - start);
  // The second normalisation keeps the band's width on slopes: for the direction (0.6, 0.8, 0) the
  // cross product is only 0.6 long. A vertical line has no side at all, and its band collapses to
  // nothing.
  m_side = CMatVector4(NormalisedOrKept(direction.CrossProduct3(CMatVector3(0.0f, 1.0f, 0.0f))) * m_halfWidth, 0.0f);
}

void CPlayerAimingPreview::SetMarker(int32_t index, const CMatColor& color, float alpha) {
  // Render uploads two colours, so any other index is ignored.
  if (index != 0 && index != 1) return;
  m_colors[index] = CMatVector4(color.r, color.g, color.b, alpha);
}

void CPlayerAimingPreview::Render(CDspView& view, CDspContext& context) {
  // BeginDraw also fails without a state cache, so no separate test is needed here.
  if (!BeginDraw(view, context)) return;
  BindStream(view, m_vertices, m_declaration);
  view.SetWorldTransform(kMatIdentityTransform);
  {
    CDspPixelShaderSelect select(m_pixelShader.get(), 0, nullptr);
    m_vertexShader->SelectIndex(0);
    const int32_t* record = m_vertexShader->GetCurrentRecord();
    DspPostEffectDraw::SetVertexConstants(record, 0, &m_side.x, 1);
    DspPostEffectDraw::SetVertexConstants(record, 1, &m_line[0].x, 2);
    DspPostEffectDraw::SetVertexConstants(record, 2, &m_colors[0].x, 2);
    view.Draw(2, 0, DspTriangleList);
  }
  EndDraw(view, context);
}

// ---------------------------------------------------------------------------

CPlayerSightPreview::CPlayerSightPreview()
    : CPlayerPreview(true, true, kCullCounterClockwise),
      m_material(std::make_unique<CDspMonoColorMaterial>(CMatColor(0.5f, 0.1f, 0.0f), 0.25f, kDepthTestNoWrite)) {}

CPlayerSightPreview::~CPlayerSightPreview() = default;

// Builds a new fan mesh in world coordinates, which is why Render draws it with the identity
// transform. If a lock fails, the former mesh stays while position, heading, angle and range
// already hold the new values.
void CPlayerSightPreview::SetSight(const Logic::KS::CPlayerSightCone& cone) {
  m_position = cone.eye;
  m_heading = cone.heading;
  // cone.angle is half the opening in degrees: 30 becomes a full view angle of about 1.047
  // radians. The description below takes the half angle again.
  m_viewAngle = 2.0f * cone.angle * 0.017453292f;
  m_range = cone.range;
  CMatMatrix33 turn;
  turn.RotationCardinal(1, m_heading);
  // Heading 0 looks along +x.
  const CMatVector3 direction = TransformVectorByMatrix3(CMatVector3(1.0f, 0.0f, 0.0f), turn);
  const std::array<float, Visual::CSightDescription::kSurfaceOffsetCount> offsets{};
  const Visual::CSightDescription description =
      MakeSightDescription(m_position, direction, CMatVector3(0.0f, 1.0f, 0.0f), m_viewAngle * 0.5f, 1.0f, m_range,
                           kSightRayMask, kSightRayParameter, kSightRayParameter, offsets);
  Visual::CSightFan fan(description, kFanPoints);
  auto vertices = std::make_unique<CDspSimpleVertices>(fan.GetVertexCount(), 0);
  auto indices = std::make_unique<CDspStdIndices>(fan.GetIndexCount(), 0);
  void* vertexData = nullptr;
  void* indexData = nullptr;
  if (!vertices->LockAll(vertexData)) return;
  // The vertex buffer is already locked at this point and must be unlocked before leaving.
  if (!indices->LockAll(indexData)) {
    vertices->Unlock();
    return;
  }
  auto* points = static_cast<CMatVector3*>(vertexData);
  fan.WriteGeometry(points, static_cast<uint16_t*>(indexData));
  // The box grows from the eye to the fan's vertex 1, its last vertex and its middle one. These
  // are read back through the locked pointer, so this has to happen before Unlock.
  CMatBoundingBox box(m_position, m_position);
  const uint32_t count = fan.GetVertexCount();
  box.Extend(points[1]);
  box.Extend(points[count - 1]);
  box.Extend(points[count / 2]);
  indices->Unlock();
  vertices->Unlock();
  const float corners[6] = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
  // The mesh takes over both buffers; release() gives them up here so that they are not freed
  // twice.
  m_fan = std::make_unique<CDspStaticMesh>(corners, indices.release(), vertices.release(), nullptr, -1, -1, true,
                                           DspTriangleList);
}

void CPlayerSightPreview::SetColor(const CMatColor& color, float alpha) {
  m_material->Color = color;
  m_material->SetAlpha(alpha);
}

// The fan is drawn with its own material and does not pass through BeginDraw, so it has to check
// visibility itself.
void CPlayerSightPreview::Render(CDspView& view, CDspContext& context) {
  if (m_fan == nullptr || !IsVisible()) return;
  // A sphere about the eye with the sight range as its radius encloses the fan; class 2 skips the
  // draw.
  if (view.GetFrustum().ClassifySphereInFrustum(CMatSphere(m_position, m_range)) == 2) return;
  m_fan->RenderTransformed(view, kMatIdentityTransform, context, *m_material, nullptr);
}

// ---------------------------------------------------------------------------

CPlayerArrowPreview::CPlayerArrowPreview(int32_t maxSegments, bool overlay)
    : CPlayerPreview(overlay, overlay, 0), m_maxSegments(std::clamp(maxSegments, 1, 255)),
      m_texture(LoadPreviewTexture("curve_arrow_display.dds")), m_pixelShader(std::make_unique<CShdPS_ArrowDisplay>()),
      m_vertexShader(std::make_unique<CShdVS_ArrowDisplay>()),
      m_vertices(static_cast<uint32_t>(2 * m_maxSegments + 2), 0),
      m_indices(MakeRibbonIndices(static_cast<uint32_t>(m_maxSegments))),
      m_declaration(Declaration(m_vertices.GetFormat())), m_points(static_cast<size_t>(m_maxSegments) + 1) {
  // The limit of 255 segments lets the highest point index, equal to m_maxSegments, fit the
  // vertex's single byte. There is one more pair, and one more entry in m_points, than there are
  // segments.
  void* data = nullptr;
  if (!m_vertices.LockAll(data)) return;
  auto* bytes = static_cast<uint8_t*>(data);
  for (int32_t i = 0; i <= m_maxSegments; ++i) {
    // The first pair draws at about half alpha.
    const uint8_t alpha = i == 0 ? 128 : 255;
    WriteRibbonVertex(bytes + 8 * i, alpha, static_cast<uint8_t>(i), 0);
    WriteRibbonVertex(bytes + 8 * i + 4, alpha, static_cast<uint8_t>(i), 255);
  }
  m_vertices.Unlock();
}

CPlayerArrowPreview::~CPlayerArrowPreview() = default;

void CPlayerArrowPreview::SetColor(const CMatColor& color, float alpha) { StoreColor(m_color, color, alpha); }

// Walks in level steps from start towards target, lets each sample follow the ground, and hands
// the row to SetPoints. The target's height is not used. `spacing` sets the ribbon's width as well
// as the sample distance, and without rays the row stays level at start.y + height.
void CPlayerArrowPreview::BuildTrajectory(Logic::KS::CCombatRayCaster* rays, const CMatVector3& start,
                                          const CMatVector3& target, float spacing, float height) {
  CMatVector3 direction = target - start;
  direction.y = 0.0f;
  const float length = direction.Length();
  if (length > kEpsilon) direction = direction * (1.0f / length);
  const CMatVector3 halfWidth = direction.CrossProduct3(CMatVector3(0.0f, 1.0f, 0.0f)) * (spacing * 0.5f);
  // A length of 10 with spacing 2 gives 5 + 3 = 8 samples, 1.25 apart. The last lies at 8.75, one
  // step short of the target. A spacing of zero or less uses the largest number instead of
  // dividing by it.
  const int32_t steps =
      spacing > 0.0f ? std::min(static_cast<int32_t>(length / spacing) + 3, m_maxSegments) : m_maxSegments;
  const float step = length / static_cast<float>(steps);
  std::vector<CMatVector3> samples;
  samples.reserve(static_cast<size_t>(steps));
  CMatVector3 x = start;
  x.y = start.y + height;
  for (int32_t i = 0; i < steps; ++i) {
    Logic::KS::CCombatRayHit hit;
    // The ground is sought downwards from 2 * height above the height carried over from the
    // previous sample, so the row stays on its floor and ignores a roof further up. When nothing
    // is hit, the sample keeps the previous height.
    if (rays != nullptr &&
        rays->CastCombatRay(hit, 5, 0, Logic::KS::CCombatRayCaster::kNoExclusion,
                            CMatVector3(x.x, x.y + 2.0f * height, x.z), CMatVector3(0.0f, -1.0f, 0.0f), 10.0f))
      x.y = hit.point.y + height;
    samples.push_back(x);
    x = x + direction * step;
  }
  SetPoints(samples, halfWidth);
}

void CPlayerArrowPreview::SetPoints(const std::vector<CMatVector3>& samples, const CMatVector3& halfWidth) {
  // Too few samples leave the former arrow in place, unlike the curve's SetPoints, which clears
  // it.
  if (samples.size() < 2) return;
  const int32_t count = std::min(static_cast<int32_t>(samples.size()) - 1, m_maxSegments);
  m_segmentCount = count;
  for (int32_t i = 0; i <= count; ++i) {
    // The shaft alternates between two rows of the texture; the last
    // segment takes the head.
    float v = (i % 2 == 0) ? 0.05f : 0.45f;
    if (i + 1 == count) v = 0.5f;
    if (i == count) v = 0.91f;
    m_points[static_cast<size_t>(i)] = CMatVector4(samples[static_cast<size_t>(i)], v);
  }
  m_halfWidth = CMatVector4(halfWidth, 1.0f);
}

void CPlayerArrowPreview::Render(CDspView& view, CDspContext& context) {
  CDspRenderStateCache* states = CDspRenderStateCache::Instance;
  // An arrow of one segment would be all head and no shaft, and is not drawn.
  if (m_segmentCount <= 1 || states == nullptr || !BeginDraw(view, context)) return;
  view.SetWorldTransform(kMatIdentityTransform);
  BindStream(view, m_vertices, m_declaration);
  view.SetIndexBuffer(static_cast<uint32_t>(m_indices->GetBufferHandle()));
  m_vertexShader->SelectIndex(0);
  const int32_t* record = m_vertexShader->GetCurrentRecord();
  // Each point fills one vector of four floats, with its texture row in w; n segments need n + 1
  // of them.
  DspPostEffectDraw::SetVertexConstants(record, 0, &m_points[0].x, static_cast<uint32_t>(m_segmentCount + 1));
  DspPostEffectDraw::SetVertexConstants(record, 1, m_color, 1);
  DspPostEffectDraw::SetVertexConstants(record, 2, &m_halfWidth.x, 1);
  {
    CDspPixelShaderSelect select(m_pixelShader.get(), 0, nullptr);
    states->SetTexture(0, m_texture.get());
    states->SetFilter(0, DspPostEffectDraw::kFilterLinear);
    states->SetAddressModeUV(0, DspPostEffectDraw::kAddressClamp, DspPostEffectDraw::kAddressWrap);
    const auto segments = static_cast<uint32_t>(m_segmentCount);
    // Draws just the used front of the ribbon: 5 segments take 12 vertices and 10 triangles.
    view.DrawIndexed(2 * segments + 2, 2 * segments, 0, 0, 0, DspTriangleList);
  }
  EndDraw(view, context);
}

}  // namespace Game::KS

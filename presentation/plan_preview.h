#pragma once

// What an order would do, drawn into the world before it is given: the route
// a character would walk (path), the arc of a throw (curve), a band from the
// shooter to the target (aiming), the flat fan of what a character sees
// (sight) and an arrow over the ground towards a facing or throw target
// (arrow). Each is a world-view item drawn in the blended pass (7) or, with
// the overlay flag, in the plan overlay (8); a marking preview only writes
// the stencil under its opaque texels in pass 4.
//
// The owner decides when a preview shows: it feeds the geometry, sets the
// colour, switches it visible and hands it to the world view while it is.
// Main thread only; every preview needs the display.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/display/vertices.h"
#include "code_shared/math/color.h"
#include "code_shared/math/vector3.h"
#include "code_shared/math/vector4.h"
#include "engine/game/world_view.h"

class CDspContext;
class CDspMonoColorMaterial;
class CDspStaticMesh;
class CDspStdIndices;
class CDspStdTexture;
class CDspView;
class CShdPS_Aiming;
class CShdPS_ArrowDisplay;
class CShdPS_CurveDisplay;
class CShdPS_WorldCursor;
class CShdVS_Aiming;
class CShdVS_ArrowDisplay;
class CShdVS_CurveDisplay;
class CShdVS_WorldCursor;

namespace Logic::KS {
class CCombatRayCaster;
struct CPathMarker;
struct CPlayerSightCone;
}  // namespace Logic::KS

namespace Game::KS {

// Which passes a preview draws in and the states common to all of them.
class CPlayerPreview : public CWorldViewItem {
 public:
  static constexpr int32_t kPassMarking = 4;
  static constexpr int32_t kPassBlended = 7;
  static constexpr int32_t kPassOverlay = 8;

  // Cull mode 0 none, 1 clockwise, 2 counter-clockwise. Starts invisible.
  CPlayerPreview(bool overlay, bool marking, int32_t cullMode);

  using CWorldViewItem::Render;
  virtual void Render(CDspView& view, CDspContext& context) = 0;

  void SetVisible(bool on) { m_visible = on ? 1 : 0; }
  bool IsVisible() const { return m_visible != 0; }
  bool IsOverlay() const { return m_overlay != 0; }
  bool IsMarking() const { return m_marking != 0; }

  // False when the preview does not draw in the view's pass; otherwise sets
  // blending, culling and depth for it.
  bool BeginDraw(CDspView& view, CDspContext& context);
  void EndDraw(CDspView& view, CDspContext& context);

 private:
  uint8_t m_overlay;
  uint8_t m_marking;
  int32_t m_cullMode;
  uint8_t m_visible = 0;
};

// One vertex of the route ribbon (24 bytes): position, colour (bytes B, G,
// R, A), texture coordinates.
struct PathPreviewVertex {
  CMatVector3 position;
  uint32_t color = 0xFFFF00FFu;
  float u = 0.0f;
  float v = 0.0f;
};
static_assert(sizeof(PathPreviewVertex) == 24);

// Pulsing markers along a planned route, each over a dark shadow, and a
// larger marker at the destination.
class CPlayerPathPreview : public CPlayerPreview {
 public:
  static constexpr uint32_t kVertexCount = 4000;
  static constexpr uint32_t kVerticesPerSample = 12;

  // The flag is both the overlay and the marking flag.
  explicit CPlayerPathPreview(bool overlay);
  ~CPlayerPathPreview() override;

  // Markers every route sample while 12 vertices remain, then the
  // destination marker while 6 remain.
  void BuildGeometry(const std::vector<Logic::KS::CPathMarker>& samples, const CMatVector3& destination);
  void SetAnimationTime(float t) { m_pulsePhase = 6.0f * t; }
  void Render(CDspView& view, CDspContext& context) override;

  int32_t GetTriangleCount() const { return m_triangleCount; }
  const CDspStdColoredVertices& GetVertices() const { return m_vertices; }

  CMatColor Color{0.5f, 1.0f, 0.5f};
  uint8_t Alpha = 190;

 private:
  std::unique_ptr<CDspStdTexture> m_texture;
  std::unique_ptr<CShdPS_WorldCursor> m_pixelShader;
  std::unique_ptr<CShdVS_WorldCursor> m_vertexShader;
  CDspStdColoredVertices m_vertices;
  int32_t m_declaration = -1;
  int32_t m_triangleCount = 0;
  float m_pulsePhase = 0.0f;
};

// Three vertex-program registers per curve point: position and texture v,
// tangent, side direction and half-width.
struct CurvePoint {
  CMatVector4 position;
  CMatVector4 tangent;
  CMatVector4 side;
};
static_assert(sizeof(CurvePoint) == 48);

// 4-byte vertices on the blend-weight input: byte 0 the place along a span
// (x 255), byte 1 the span or point index, byte 2 the side (0 or 255).
class CPreviewRibbonVertices final : public CDspFixedVertices<DspVertexFormat::BlendWeight0, 4> {
 public:
  using CDspFixedVertices::CDspFixedVertices;
};

// A textured ribbon along a Hermite curve through up to 40 points, drawn
// from static buffers; the curve itself goes to the vertex program.
class CPlayerCurvePreview : public CPlayerPreview {
 public:
  static constexpr int32_t kMaxPoints = 40;
  static constexpr int32_t kSpans = kMaxPoints - 1;
  static constexpr float kHalfWidth = 1.5f;
  static constexpr float kTextureDensity = 0.1995f;

  // Subdivisions of each span; the flag is both the overlay and the
  // marking flag.
  CPlayerCurvePreview(int32_t subdivisions, bool overlay);
  ~CPlayerCurvePreview() override;

  // The first 40 points; below 2 the curve draws nothing.
  void SetPoints(const std::vector<CMatVector3>& points);
  void SetColor(const CMatColor& color, float alpha);
  // The texture runs backwards along the curve as time passes; the change
  // shows at the next SetPoints.
  void AdvanceScroll(float timeStep) { m_scroll -= 2.5f * timeStep; }
  void SetScroll(float t) { m_scroll = -2.5f * t; }
  void Render(CDspView& view, CDspContext& context) override;

  int32_t GetPointCount() const { return m_pointCount; }
  // The point records and, after the last, the record the end of the curve
  // reads with weight 0.
  const std::array<CurvePoint, kMaxPoints + 1>& GetPoints() const { return m_points; }
  const float* GetColor() const { return m_color; }
  float GetScroll() const { return m_scroll; }
  int32_t GetSubdivisions() const { return m_subdivisions; }
  const CPreviewRibbonVertices& GetVertices() const { return m_vertices; }
  const CDspStdIndices& GetIndices() const { return *m_indices; }
  // The transposed Hermite basis as the vertex program takes it.
  static const float kBasisTransposed[16];

 private:
  void ComputePointData();

  std::unique_ptr<CDspStdTexture> m_texture;
  std::unique_ptr<CShdPS_CurveDisplay> m_pixelShader;
  std::unique_ptr<CShdVS_CurveDisplay> m_vertexShader;
  int32_t m_subdivisions;
  CPreviewRibbonVertices m_vertices;
  std::unique_ptr<CDspStdIndices> m_indices;
  int32_t m_declaration = -1;
  float m_scroll = 0.0f;
  float m_color[4] = {0.3f, 1.0f, 0.3f, 0.7f};
  int32_t m_pointCount = 0;
  std::array<CurvePoint, kMaxPoints + 1> m_points{};
};

// A flat band from a shooter to its target whose colour runs from the start
// colour to the end colour.
class CPlayerAimingPreview : public CPlayerPreview {
 public:
  explicit CPlayerAimingPreview(float halfWidth);
  ~CPlayerAimingPreview() override;

  void SetLine(const CMatVector3& start, const CMatVector3& end);
  // 0 the start colour, 1 the end colour; other indexes are ignored.
  void SetMarker(int32_t index, const CMatColor& color, float alpha);
  void Render(CDspView& view, CDspContext& context) override;

  const CMatVector4& GetStart() const { return m_line[0]; }
  const CMatVector4& GetEnd() const { return m_line[1]; }
  const CMatVector4& GetSide() const { return m_side; }
  const CMatVector4& GetColor(int32_t index) const { return m_colors[index == 0 ? 0 : 1]; }

 private:
  float m_halfWidth;
  CMatVector4 m_colors[2] = {CMatVector4(0.4f, 0.9f, 0.4f, 0.6f), CMatVector4(0.6f, 1.0f, 0.6f, 1.0f)};
  CMatVector4 m_line[2];
  CMatVector4 m_side;
  std::unique_ptr<CShdPS_Aiming> m_pixelShader;
  std::unique_ptr<CShdVS_Aiming> m_vertexShader;
  CDspSimpleVertices m_vertices;
  int32_t m_declaration = -1;
};

// The flat fan of a character's sight, cut where its rays meet the world.
class CPlayerSightPreview : public CPlayerPreview {
 public:
  static constexpr uint8_t kFanPoints = 120;

  CPlayerSightPreview();
  ~CPlayerSightPreview() override;

  // Casts the fan's rays now and replaces the fan.
  void SetSight(const Logic::KS::CPlayerSightCone& cone);
  void Render(CDspView& view, CDspContext& context) override;

  const CMatVector3& GetPosition() const { return m_position; }
  float GetHeading() const { return m_heading; }
  float GetViewAngle() const { return m_viewAngle; }
  float GetRange() const { return m_range; }
  CDspStaticMesh* GetFan() const { return m_fan.get(); }

 private:
  CMatVector3 m_position;
  float m_heading = 0.0f;
  float m_viewAngle = 0.0f;
  float m_range = 0.0f;
  std::unique_ptr<CDspStaticMesh> m_fan;
  std::unique_ptr<CDspMonoColorMaterial> m_material;
};

// An arrow following the ground: a shaft of alternating texture rows and a
// head on its last segment.
class CPlayerArrowPreview : public CPlayerPreview {
 public:
  // At most `maxSegments` segments; the flag is both the overlay and the
  // marking flag.
  CPlayerArrowPreview(int32_t maxSegments, bool overlay);
  ~CPlayerArrowPreview() override;

  // Samples the way from start towards the target, `height` above the
  // ground found by rays straight down (none without a caster), `spacing`
  // wide.
  void BuildTrajectory(Logic::KS::CCombatRayCaster* rays, const CMatVector3& start, const CMatVector3& target,
                       float spacing, float height);
  void SetPoints(const std::vector<CMatVector3>& samples, const CMatVector3& halfWidth);
  void SetColor(const CMatColor& color, float alpha);
  void Render(CDspView& view, CDspContext& context) override;

  int32_t GetMaxSegments() const { return m_maxSegments; }
  int32_t GetSegmentCount() const { return m_segmentCount; }
  const std::vector<CMatVector4>& GetPoints() const { return m_points; }
  const CMatVector4& GetHalfWidth() const { return m_halfWidth; }
  const float* GetColor() const { return m_color; }
  const CPreviewRibbonVertices& GetVertices() const { return m_vertices; }

 private:
  int32_t m_maxSegments;
  int32_t m_segmentCount = 0;
  std::unique_ptr<CDspStdTexture> m_texture;
  std::unique_ptr<CShdPS_ArrowDisplay> m_pixelShader;
  std::unique_ptr<CShdVS_ArrowDisplay> m_vertexShader;
  CPreviewRibbonVertices m_vertices;
  std::unique_ptr<CDspStdIndices> m_indices;
  int32_t m_declaration = -1;
  float m_color[4] = {0.5f, 1.0f, 0.5f, 0.6f};
  std::vector<CMatVector4> m_points;
  CMatVector4 m_halfWidth{0.0f, 0.0f, 0.0f, 1.0f};
};

}  // namespace Game::KS

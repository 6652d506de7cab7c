// The plan previews on the headless GL device: each preview is drawn in its
// pass and the picture is compared with the reference shader functions run
// over the same vertices and registers by a rasteriser of our own; then all
// of them together against a reviewed golden image.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "code_shared/display/indices.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/view.h"
#include "presentation/plan_preview.h"
#include "rules/tactical/path_marker_track.h"
#include "rules/tactical/tactical_character.h"
#include "platform/d3d9/back_buffer_readback.h"
#include "tests/code_shared/display/gl_display.h"
#include "tests/code_shared/display/golden.h"
#include "tests/presentation/preview_fixture.h"
#include "tests/presentation/preview_reference.h"

namespace {

using namespace preview_reference;
using Game::KS::CPlayerAimingPreview;
using Game::KS::CPlayerArrowPreview;
using Game::KS::CPlayerCurvePreview;
using Game::KS::CPlayerPathPreview;
using Game::KS::CPlayerSightPreview;

// The reference raster, the device picture and the size check in ExpectMatches all rely on these
// two numbers, 128 x 96 = 12288 pixels.
constexpr uint32_t kWidth = 128;
constexpr uint32_t kHeight = 96;
constexpr uint32_t kBackground = 0xFF304050u;
// Linear filtering on the device keeps fewer bits of the texel weights.
constexpr int kTolerance = 4;

// kBackground as floats, red first: 0x30, 0x40, 0x50. The two must change together, because the
// reference raster starts from this colour and the device from the packed one.
const F4 kBackgroundColor{0x30 / 255.0f, 0x40 / 255.0f, 0x50 / 255.0f, 1.0f};

// Opens a display with a fixed camera for each test. A test draws a preview through DrawInPass,
// takes the view's registers, adds the preview's own, runs the reference shaders over the same
// vertices and passes both pictures to ExpectMatches. The texture folder is a member, so it exists
// before SetUp opens the display and before a test body builds its previews.
class PlanPreviewGl : public ::testing::Test {
 protected:
  void SetUp() override {
    // The size comes from the members and not from the constants, so a derived fixture can change
    // it before calling this method.
    m_view = dsp_test::OpenGlDisplay(m_width, m_height);
    ASSERT_NE(m_view, nullptr);
    CMatTransform camera;
    // The eye stands 32 above the ground plane and looks down at about 48 degrees (32 down over 29
    // forward). The test geometry is laid out around the target.
    camera.SetLookAt(CMatVector3(0.0f, 32.0f, -26.0f), CMatVector3(0.0f, 0.0f, 3.0f), CMatVector3(0.0f, 1.0f, 0.0f));
    m_view->SetClipRange(1.0f, 300.0f);
    m_view->SetPerspective(camera, 1.0f);
    m_view->UpdateFrustum();
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when there may be no view to close.
    if (m_view != nullptr) dsp_test::CloseGlDisplay(m_view);
  }

  // Draws the preview in the pass on the background and reads the picture.
  std::vector<uint32_t> DrawInPass(Game::KS::CPlayerPreview& preview, int32_t pass) {
    // EXPECT and not ASSERT: the fatal form needs a function that returns void.
    EXPECT_TRUE(m_view->Begin(1, true, true));
    m_view->Clear(3, kBackground);
    m_view->SetPass(pass, true);
    preview.Render(*m_view, m_context);
    // The picture is read while the frame is still open, before End.
    std::vector<uint32_t> pixels = ReadDeviceBackBuffer(dsp_test::GlDevice());
    m_view->End(nullptr, true);
    return pixels;
  }

  // Registers 0 to 10 hold the view's constants, so each preview's own data begins at 11. The
  // result is a fresh copy to which a test adds the preview's registers.
  Registers ViewRegisters() const {
    Registers r;
    r.Set(0, m_view->GetConstants(), 11);
    return r;
  }

  // The minimum of covered pixels keeps the test from passing when neither side draws anything,
  // since two empty pictures have no wrong pixels. The size is asserted first because the
  // comparison is told kWidth x kHeight; that also limits this helper to fixtures of that size.
  static void ExpectMatches(const Raster& reference, const std::vector<uint32_t>& pixels, int minimumCovered) {
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth) * kHeight);
    const Comparison result = Compare(reference, pixels, kWidth, kHeight, kTolerance);
    EXPECT_GE(result.covered, minimumCovered);
    EXPECT_EQ(result.wrong, 0) << "of " << result.compared << " compared pixels";
  }

  uint32_t m_width = kWidth;
  uint32_t m_height = kHeight;
  std::unique_ptr<preview_test::TextureFolder> m_textures = std::make_unique<preview_test::TextureFolder>(true);
  CDspView* m_view = nullptr;
  CDspContext m_context;
};

// A straight route of four markers from (-12, -4) to (9, 3.5) in x and z. Each step is 7 by 2.5,
// so one heading, about 0.343 radians, fits them all.
std::vector<Logic::KS::CPathMarker> Route() {
  std::vector<Logic::KS::CPathMarker> route;
  for (int i = 0; i < 4; ++i) {
    Logic::KS::CPathMarker marker;
    marker.position = CMatVector3(-12.0f + 7.0f * static_cast<float>(i), 0.0f, -4.0f + 2.5f * static_cast<float>(i));
    marker.heading = std::atan2(2.5f, 7.0f);
    marker.number = 2 + i;
    route.push_back(marker);
  }
  return route;
}

// Thirteen points from x = -10 to 10. The factor 4 scales t(1 - t) to a peak of 1, so the height
// is 14 at the middle point, 10.5 at i = 3 and 0 at both ends.
std::vector<CMatVector3> ThrowArc() {
  std::vector<CMatVector3> arc;
  for (int i = 0; i <= 12; ++i) {
    const float t = static_cast<float>(i) / 12.0f;
    arc.emplace_back(-10.0f + 20.0f * t, 14.0f * t * (1.0f - t) * 4.0f, 2.0f + 4.0f * t);
  }
  return arc;
}

TEST_F(PlanPreviewGl, PathPreviewMatchesTheWorldCursorReference) {
  CPlayerPathPreview path(false);
  path.SetAnimationTime(0.4f);
  path.BuildGeometry(Route(), CMatVector3(14.0f, 0.0f, 7.0f));
  path.SetVisible(true);
  // Two quads for each of the four markers and one quad for the destination: 18 triangles.
  ASSERT_EQ(path.GetTriangleCount(), 4 * 4 + 2);
  const std::vector<uint32_t> pixels = DrawInPass(path, 7);

  const Registers r = ViewRegisters();
  // The accessor returns a const reference, but locking needs a mutable object. The reference
  // reads the vertices the preview itself wrote, so this test checks how they are drawn, not
  // whether their positions are right.
  auto& vertices = const_cast<CDspStdColoredVertices&>(path.GetVertices());
  void* data = nullptr;
  ASSERT_TRUE(vertices.Lock(data));
  const auto* written = static_cast<const Game::KS::PathPreviewVertex*>(data);
  const Texture texture = preview_test::ReferenceTexture(preview_test::GradientTexture(64, 64), false, false);
  Raster reference(kWidth, kHeight, kBackgroundColor);
  for (int t = 0; t < path.GetTriangleCount(); ++t) {
    VertexOut corners[3];
    for (int k = 0; k < 3; ++k) {
      // The vertices form a plain list without indices: triangle 5 uses vertices 15 to 17.
      const auto& v = written[3 * t + k];
      corners[k] = WorldCursorVertex(r, v.position, v.u, v.v, v.color);
    }
    reference.DrawTriangle(
        corners[0], corners[1], corners[2],
        [&](const VertexOut& in) { return WorldCursorPixel(texture.Sample(in.u, in.v), in.color); }, true);
  }
  vertices.Unlock();
  ExpectMatches(reference, pixels, 150);
}

TEST_F(PlanPreviewGl, CurvePreviewMatchesTheCurveDisplayReference) {
  CPlayerCurvePreview curve(3, false);
  curve.SetScroll(0.3f);
  curve.SetPoints(ThrowArc());
  curve.SetColor(CMatColor(0.9f, 0.8f, 0.3f), 0.8f);
  curve.SetVisible(true);
  const std::vector<uint32_t> pixels = DrawInPass(curve, 7);

  Registers r = ViewRegisters();
  r.Set(131, CPlayerCurvePreview::kBasisTransposed, 4);
  // Each point fills three registers (position, tangent, side), and one more record follows the
  // last point. Thirteen points give 3 x 14 = 42 registers, 11 to 52, well below the basis at 131.
  r.Set(11, &curve.GetPoints()[0].position.x, 3 * (curve.GetPointCount() + 1));
  const F4 color{curve.GetColor()[0], curve.GetColor()[1], curve.GetColor()[2], curve.GetColor()[3]};
  auto& vertexArray = const_cast<Game::KS::CPreviewRibbonVertices&>(curve.GetVertices());
  auto& indexArray = const_cast<CDspStdIndices&>(curve.GetIndices());
  void* vertexData = nullptr;
  void* indexData = nullptr;
  ASSERT_TRUE(vertexArray.Lock(vertexData));
  ASSERT_TRUE(indexArray.Lock(indexData));
  const auto* bytes = static_cast<const uint8_t*>(vertexData);
  const auto* indices = static_cast<const uint16_t*>(indexData);
  const Texture texture = preview_test::ReferenceTexture(preview_test::GradientTexture(32, 64), false, true);
  Raster reference(kWidth, kHeight, kBackgroundColor);
  // Every span between two points is cut into the subdivisions, with two triangles each: 2 x 12 x
  // 3 = 72 for thirteen points.
  const int triangles = 2 * (curve.GetPointCount() - 1) * curve.GetSubdivisions();
  for (int t = 0; t < triangles; ++t) {
    VertexOut corners[3];
    // A ribbon vertex is four bytes, so the index is scaled by 4 to reach it.
    for (int k = 0; k < 3; ++k) corners[k] = CurveVertex(r, bytes + 4 * indices[3 * t + k]);
    reference.DrawTriangle(
        corners[0], corners[1], corners[2],
        [&](const VertexOut& in) { return CurvePixel(texture.Sample(in.u, in.v), color); }, true);
  }
  indexArray.Unlock();
  vertexArray.Unlock();
  ExpectMatches(reference, pixels, 60);
}

TEST_F(PlanPreviewGl, AimingPreviewMatchesTheAimingReferenceInTheOverlay) {
  CPlayerAimingPreview aiming(0.4f * 4.0f);
  aiming.SetLine(CMatVector3(-9.0f, 1.0f, -5.0f), CMatVector3(10.0f, 3.0f, 9.0f));
  aiming.SetMarker(0, CMatColor(0.2f, 0.9f, 0.3f), 0.5f);
  aiming.SetVisible(true);
  // The aiming line belongs to the overlay, so pass 7 must leave every pixel exactly at the
  // background, with no tolerance.
  EXPECT_EQ(DrawInPass(aiming, 7), std::vector<uint32_t>(kWidth * kHeight, kBackground));
  const std::vector<uint32_t> pixels = DrawInPass(aiming, 8);

  Registers r = ViewRegisters();
  // The array order is the register order: start in 11, end in 12, the two colours in 13 and 14,
  // the side in 15.
  const CMatVector4* regs[5] = {&aiming.GetStart(), &aiming.GetEnd(), &aiming.GetColor(0), &aiming.GetColor(1),
                                &aiming.GetSide()};
  for (int i = 0; i < 5; ++i) r.Set(11 + i, &regs[i]->x, 1);
  // Two triangles that share a diagonal and cover x from -1 to 1 and z from 0 to 1. They are
  // written out here, whereas the other reference tests read the preview's own vertex buffer.
  const CMatVector3 band[6] = {{-1, 0, 1}, {1, 0, 1}, {-1, 0, 0}, {1, 0, 1}, {1, 0, 0}, {-1, 0, 0}};
  Raster reference(kWidth, kHeight, kBackgroundColor);
  for (int t = 0; t < 2; ++t) {
    reference.DrawTriangle(
        AimingVertex(r, band[3 * t]), AimingVertex(r, band[3 * t + 1]), AimingVertex(r, band[3 * t + 2]),
        [](const VertexOut& in) { return AimingPixel(in.color); }, true);
  }
  ExpectMatches(reference, pixels, 100);
}

TEST_F(PlanPreviewGl, ArrowPreviewMatchesTheArrowDisplayReference) {
  CPlayerArrowPreview arrow(30, false);
  arrow.BuildTrajectory(nullptr, CMatVector3(-12.0f, 0.0f, -3.0f), CMatVector3(12.0f, 0.0f, 8.0f), 8.0f, 2.0f);
  arrow.SetColor(CMatColor(1.0f, 0.8f, 0.3f), 0.9f);
  arrow.SetVisible(true);
  // An arrow of a single segment draws nothing, so the comparison needs at least two.
  ASSERT_GT(arrow.GetSegmentCount(), 1);
  const std::vector<uint32_t> pixels = DrawInPass(arrow, 7);

  Registers r = ViewRegisters();
  // One register for each point, and one point more than there are segments. With at most 30
  // segments they end at 41, clear of the half width at 71 and the colour at 72.
  r.Set(11, &arrow.GetPoints()[0].x, arrow.GetSegmentCount() + 1);
  r.Set(71, &arrow.GetHalfWidth().x, 1);
  r.Set(72, arrow.GetColor(), 1);
  auto& vertexArray = const_cast<Game::KS::CPreviewRibbonVertices&>(arrow.GetVertices());
  void* data = nullptr;
  ASSERT_TRUE(vertexArray.Lock(data));
  const auto* bytes = static_cast<const uint8_t*>(data);
  const Texture texture = preview_test::ReferenceTexture(preview_test::GradientTexture(32, 64), false, true);
  Raster reference(kWidth, kHeight, kBackgroundColor);
  for (int s = 0; s < arrow.GetSegmentCount(); ++s) {
    // Each row of the ribbon is two vertices of four bytes, and neighbouring segments share a row.
    // Segment 2 takes a and b from bytes 16 and 20, c and d from 24 and 28.
    const VertexOut a = ArrowVertex(r, bytes + 8 * s);
    const VertexOut b = ArrowVertex(r, bytes + 8 * s + 4);
    const VertexOut c = ArrowVertex(r, bytes + 8 * s + 8);
    const VertexOut d = ArrowVertex(r, bytes + 8 * s + 12);
    const auto pixel = [&](const VertexOut& in) { return ArrowPixel(texture.Sample(in.u, in.v), in.color); };
    // The segment's quad is split along the diagonal from a to d; both halves keep the same
    // winding.
    reference.DrawTriangle(a, b, d, pixel, true);
    reference.DrawTriangle(a, d, c, pixel, true);
  }
  vertexArray.Unlock();
  ExpectMatches(reference, pixels, 150);
}

class PlanPreviewGolden : public PlanPreviewGl {
 protected:
  // The kit's own textures.
  PlanPreviewGolden() {
    // The base class has already made its folder. It is destroyed first, because a plain
    // assignment would build the new folder before running the old one's destructor.
    m_textures.reset();
    m_textures = std::make_unique<preview_test::TextureFolder>(false);
  }
  void SetUp() override {
    // The size must be set before the base SetUp, which opens the display with it.
    m_width = 256;
    m_height = 192;
    PlanPreviewGl::SetUp();
  }
};

// Draws the five previews into one frame, placed apart in the view, and compares the result with
// the stored picture. Animation time and scroll are left as constructed, so no clock enters the
// picture.
TEST_F(PlanPreviewGolden, EveryPreviewTogether) {
  CPlayerPathPreview path(false);
  path.BuildGeometry(Route(), CMatVector3(14.0f, 0.0f, 7.0f));
  path.SetVisible(true);
  CPlayerCurvePreview curve(3, false);
  curve.SetPoints(ThrowArc());
  curve.SetColor(CMatColor(0.5f, 1.0f, 0.5f), 0.75f);
  curve.SetVisible(true);
  CPlayerArrowPreview arrow(60, false);
  arrow.BuildTrajectory(nullptr, CMatVector3(-4.0f, 0.0f, 14.0f), CMatVector3(16.0f, 0.0f, 20.0f), 8.0f, 2.0f);
  arrow.SetColor(CMatColor(0.5f, 1.0f, 0.5f), 0.8f);
  arrow.SetVisible(true);
  CPlayerAimingPreview aiming(0.4f * 3.0f);
  aiming.SetLine(CMatVector3(-14.0f, 2.0f, 10.0f), CMatVector3(-4.0f, 2.0f, -10.0f));
  aiming.SetVisible(true);
  CPlayerSightPreview sight;
  Logic::KS::CPlayerSightCone cone;
  cone.eye = CMatVector3(16.0f, 4.0f, -8.0f);
  cone.heading = 2.2f;
  cone.range = 14.0f;
  cone.angle = 30.0f;
  sight.SetSight(cone);
  sight.SetVisible(true);

  ASSERT_TRUE(m_view->Begin(1, true, true));
  m_view->Clear(3, 0xFF405038u);
  // Pass 8 comes second so that the overlay lies on top of the blended previews. Each preview is
  // offered both passes and decides for itself in which it draws; within a pass the list gives the
  // drawing order.
  for (int32_t pass : {7, 8}) {
    m_view->SetPass(pass, true);
    for (Game::KS::CPlayerPreview* preview :
         std::initializer_list<Game::KS::CPlayerPreview*>{&path, &curve, &arrow, &aiming, &sight})
      preview->Render(*m_view, m_context);
  }
  const std::vector<uint32_t> pixels = ReadDeviceBackBuffer(dsp_test::GlDevice());
  m_view->End(nullptr, true);
  golden_test::ExpectGolden("previews", pixels, m_width, m_height, 6);
}

}  // namespace

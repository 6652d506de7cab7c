// The plan previews on the recording device: in which passes each draws,
// the geometry they build and the registers they upload.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "code_shared/display/indices.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/render_state_cache.h"
#include "presentation/plan_preview.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/path_marker_track.h"
#include "tests/code_shared/display/recorder_display.h"

namespace {

using Game::KS::CPlayerAimingPreview;
using Game::KS::CPlayerArrowPreview;
using Game::KS::CPlayerCurvePreview;
using Game::KS::CPlayerPathPreview;

// Ground at height x / 4 where x < 6; nothing beyond.
class SlopeRays : public Logic::KS::CCombatRays {
 public:
  bool Raycast(Logic::KS::CCombatRayHit& hit, const CMatVector3& origin, const CMatVector3& direction,
               uint32_t groupMask, float length, bool /*staticOnly*/) override {
    masks.push_back(groupMask);
    const float ground = origin.x * 0.25f;
    hit = {};
    if (origin.x >= 6.0f || direction.y >= 0.0f || origin.y - ground > length) return false;
    hit.hit = true;
    hit.point = CMatVector3(origin.x, ground, origin.z);
    hit.distance = origin.y - ground;
    return true;
  }
  std::vector<uint32_t> masks;
};

std::vector<Logic::KS::CPathMarker> Straight(int count) {
  std::vector<Logic::KS::CPathMarker> route(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    route[static_cast<size_t>(i)].position = CMatVector3(7.0f * static_cast<float>(i), 0, 0);
  return route;
}

class PlanPreviewTest : public dsp_test::RecorderScreenView {
 protected:
  size_t Draws() { return Count("DrawPrimitive(") + Count("DrawIndexedPrimitive("); }
  size_t DrawsIn(Game::KS::CPlayerPreview& preview, int32_t pass) {
    m_view->SetPass(pass, true);
    const size_t before = Draws();
    preview.Render(*m_view, m_context);
    return Draws() - before;
  }
  CDspContext m_context;
};

TEST_F(PlanPreviewTest, EachPreviewDrawsInTheBlendedOrTheOverlayPassAndMarksInPassFour) {
  struct Case {
    bool flag;
    int32_t pass;
    size_t draws;
  };
  const Case cases[] = {{false, 4, 1}, {false, 7, 1}, {false, 8, 0}, {false, 2, 0},
                        {true, 4, 1},  {true, 7, 0},  {true, 8, 1},  {true, 1, 0}};
  ASSERT_TRUE(m_view->Begin(1, true, true));
  for (const Case& c : cases) {
    SCOPED_TRACE("overlay " + std::to_string(c.flag) + " pass " + std::to_string(c.pass));
    CPlayerPathPreview path(c.flag);
    path.BuildGeometry(Straight(1), CMatVector3(7, 0, 0));
    EXPECT_EQ(DrawsIn(path, c.pass), 0u) << "invisible";
    path.SetVisible(true);
    const size_t colourOffBefore = Count("SetRenderState(168, 0)");
    EXPECT_EQ(DrawsIn(path, c.pass), c.draws);
    // Only a marking preview in pass 4 turns colour writes off to mark the
    // stencil.
    const bool marks = c.flag && c.pass == 4;
    EXPECT_EQ(Count("SetRenderState(168, 0)") > colourOffBefore, marks);
  }
  m_view->End(nullptr, true);
}

TEST_F(PlanPreviewTest, ThePathPreviewLaysTwoQuadsPerSampleAndADestinationWhileRoomLasts) {
  struct Case {
    int samples;
    int triangles;
  };
  // 4000 vertices: 333 samples leave 4, too few for the destination.
  const Case cases[] = {{0, 2}, {1, 6}, {332, 332 * 4 + 2}, {333, 333 * 4}, {400, 333 * 4}};
  for (const Case& c : cases) {
    CPlayerPathPreview path(true);
    path.BuildGeometry(Straight(c.samples), CMatVector3(1, 2, 3));
    EXPECT_EQ(path.GetTriangleCount(), c.triangles) << c.samples << " samples";
  }

  CPlayerPathPreview path(false);
  path.Color = CMatColor(0.5f, 1.0f, 0.5f);
  path.Alpha = 190;
  std::vector<Logic::KS::CPathMarker> route = Straight(1);
  route[0].position = CMatVector3(10, 1, 20);
  route[0].heading = 0.0f;
  path.BuildGeometry(route, CMatVector3(30, 5, 40));
  auto& vertices = const_cast<CDspStdColoredVertices&>(path.GetVertices());
  void* data = nullptr;
  ASSERT_TRUE(vertices.Lock(data));
  const auto* v = static_cast<const Game::KS::PathPreviewVertex*>(data);
  // Heading 0 runs along +x: the marker's top edge (corners 0 and 1) lies
  // ahead, at x + 2. The shadow is 15 % larger, black at alpha 80, from the
  // lower right quarter of the texture.
  EXPECT_NEAR(v[0].position.x, 10.0f + 2.3f, 1e-5f);
  EXPECT_NEAR(v[0].position.z, 20.0f + 2.3f, 1e-5f);
  EXPECT_FLOAT_EQ(v[0].position.y, 5.0f);
  EXPECT_EQ(v[0].color, 0x50000000u);
  EXPECT_FLOAT_EQ(v[0].u, 0.5f);
  EXPECT_FLOAT_EQ(v[0].v, 0.5f);
  EXPECT_NEAR(v[6].position.x, 12.0f, 1e-5f);
  EXPECT_FLOAT_EQ(v[6].u, 0.0f);
  EXPECT_FLOAT_EQ(v[6].v, 0.0f);
  // At phase 0 the marker shines at 0.95: (0.475, 0.95, 0.475) x 255.
  EXPECT_EQ(v[6].color, 0xBE79F279u);
  // The destination: unturned, 2 above the point, 3.0 across at phase 0,
  // 50 more alpha, the upper right quarter.
  EXPECT_FLOAT_EQ(v[12].position.x, 27.0f);
  EXPECT_FLOAT_EQ(v[12].position.y, 7.0f);
  EXPECT_FLOAT_EQ(v[12].position.z, 43.0f);
  EXPECT_EQ(v[12].color >> 24, 240u);
  EXPECT_FLOAT_EQ(v[12].u, 0.5f);
  EXPECT_FLOAT_EQ(v[12].v, 0.0f);
  vertices.Unlock();
}

TEST_F(PlanPreviewTest, TheCurveRibbonIsStaticAndItsPointsCarryTextureTangentAndSide) {
  CPlayerCurvePreview curve(3, false);
  auto& vertices = const_cast<Game::KS::CPreviewRibbonVertices&>(curve.GetVertices());
  ASSERT_EQ(vertices.GetCount(), 78u * 3u + 2u);
  void* data = nullptr;
  ASSERT_TRUE(vertices.Lock(data));
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Pairs step a third of a span; the side byte tells the two apart.
  const uint8_t expected[5][3] = {{0, 0, 0}, {0, 0, 255}, {85, 0, 0}, {170, 0, 0}, {0, 1, 0}};
  const int pairs[5] = {0, 1, 2, 4, 6};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(std::vector<int>(bytes + 4 * pairs[i], bytes + 4 * pairs[i] + 3),
              std::vector<int>(expected[i], expected[i] + 3))
        << "vertex " << pairs[i];
  vertices.Unlock();

  curve.SetScroll(0.2f);
  curve.SetPoints({CMatVector3(0, 0, 0), CMatVector3(3, 4, 0), CMatVector3(6, 8, 0)});
  ASSERT_EQ(curve.GetPointCount(), 3);
  const auto& points = curve.GetPoints();
  // 10 units long: ceil(10 x 0.1995) = 2 repeats, v falls by 0.2 a unit
  // from -scroll.
  EXPECT_FLOAT_EQ(points[0].position.w, 0.5f);
  EXPECT_NEAR(points[1].position.w, 0.5f - 1.0f, 1e-6f);
  EXPECT_NEAR(points[2].position.w, 0.5f - 2.0f, 1e-6f);
  EXPECT_FLOAT_EQ(points[1].tangent.x, 3.0f);
  EXPECT_FLOAT_EQ(points[0].tangent.x, 1.5f);
  EXPECT_FLOAT_EQ(points[0].side.w, 1.5f);
  // The side is the direction crossed with up; the last point keeps its
  // span's side and the record after it repeats it, all finite.
  EXPECT_NEAR(points[0].side.z, 0.6f, 1e-6f);
  EXPECT_EQ(points[2].side.z, points[1].side.z);
  EXPECT_EQ(points[3].position.x, points[2].position.x);

  // Two points with three subdivisions: 6 triangles from 8 vertices.
  curve.SetPoints({CMatVector3(0, 0, 0), CMatVector3(5, 0, 0)});
  curve.SetVisible(true);
  ASSERT_TRUE(m_view->Begin(1, true, true));
  EXPECT_EQ(DrawsIn(curve, 7), 1u);
  EXPECT_EQ(Count("DrawIndexedPrimitive(4, 0, 0, 8, 0, 6)"), 1u);
  // The basis at c131, the points from c11: the two and the one after.
  EXPECT_EQ(Count("SetVertexShaderConstantF(131, 4)"), 1u);
  EXPECT_EQ(Count("SetVertexShaderConstantF(11, 9)"), 1u);
  // One point draws nothing.
  curve.SetPoints({CMatVector3(0, 0, 0)});
  EXPECT_EQ(DrawsIn(curve, 7), 0u);
  m_view->End(nullptr, true);
}

TEST_F(PlanPreviewTest, TheArrowFollowsTheGroundAndEndsInItsHead) {
  CPlayerArrowPreview arrow(30, false);
  arrow.BuildTrajectory(nullptr, CMatVector3(0, 0, 0), CMatVector3(16, 0, 0), 8.0f, 2.0f);
  // 16 units, spacing 8: 2 + 3 = 5 steps of 3.2 units; the last sample is
  // one step short of the target.
  ASSERT_EQ(arrow.GetSegmentCount(), 4);
  const float rows[5] = {0.05f, 0.45f, 0.05f, 0.5f, 0.91f};
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(arrow.GetPoints()[static_cast<size_t>(i)].w, rows[i]);
    EXPECT_NEAR(arrow.GetPoints()[static_cast<size_t>(i)].x, 3.2f * static_cast<float>(i), 1e-5f);
  }
  EXPECT_FLOAT_EQ(arrow.GetHalfWidth().z, 4.0f);
  EXPECT_FLOAT_EQ(arrow.GetHalfWidth().w, 1.0f);

  // Rays straight down find the slope; where they find nothing the
  // height of the previous sample stays.
  SlopeRays ground;
  Logic::KS::CCombatRayCaster caster(ground, {});
  arrow.BuildTrajectory(&caster, CMatVector3(0, 0, 0), CMatVector3(16, 0, 0), 8.0f, 2.0f);
  EXPECT_NEAR(arrow.GetPoints()[1].y, 3.2f * 0.25f + 2.0f, 1e-5f);
  EXPECT_EQ(arrow.GetPoints()[2].y, arrow.GetPoints()[1].y) << "no ground at x 6.4";
  EXPECT_EQ(arrow.GetPoints()[3].y, arrow.GetPoints()[1].y);
  EXPECT_EQ(ground.masks.front(), Logic::KS::CCombatRayCaster::GetQueryKind(5).groupMask);

  // More samples than segments: only the first m + 1 count.
  std::vector<CMatVector3> many(40, CMatVector3());
  arrow.SetPoints(many, CMatVector3(1, 0, 0));
  EXPECT_EQ(arrow.GetSegmentCount(), 30);
  // One segment draws nothing.
  arrow.SetPoints({CMatVector3(), CMatVector3(1, 0, 0)}, CMatVector3(1, 0, 0));
  arrow.SetVisible(true);
  ASSERT_TRUE(m_view->Begin(1, true, true));
  EXPECT_EQ(DrawsIn(arrow, 7), 0u);
  m_view->End(nullptr, true);
}

TEST_F(PlanPreviewTest, AnAimingLineWithoutLengthHasNoSide) {
  CPlayerAimingPreview aiming(0.4f);
  aiming.SetLine(CMatVector3(1, 2, 3), CMatVector3(1, 2, 3));
  EXPECT_EQ(aiming.GetSide().x, 0.0f);
  EXPECT_EQ(aiming.GetSide().z, 0.0f);
  aiming.SetLine(CMatVector3(0, 0, 0), CMatVector3(0, 0, 10));
  EXPECT_FLOAT_EQ(aiming.GetSide().x, -0.4f);
  EXPECT_FLOAT_EQ(aiming.GetEnd().z, 10.0f);
  EXPECT_EQ(aiming.GetEnd().w, 0.0f);
}

}  // namespace

// The world overlays on the headless GL device: the fog of war's target
// against the fog shaders' reference functions, frame after frame, and as a
// reviewed picture; the drag rectangle's pulsing lines as a reviewed
// picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "code_shared/display/dx9/texture_registry_dx9.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/view.h"
#include "code_shared/ui/display.h"
#include "presentation/fog_of_war.h"
#include "presentation/world_overlays.h"
#include "platform/d3d9/back_buffer_readback.h"
#include "tests/code_shared/display/gl_display.h"
#include "tests/code_shared/display/golden.h"
#include "tests/presentation/preview_fixture.h"
#include "tests/presentation/preview_reference.h"

namespace {

using Game::KS::CFogOfWar;
using namespace preview_reference;

// What one frame of the fog does to the target's alpha, by the reference
// functions: the whole target fades back by the blended class's colour,
// then each circle's coverage (alpha times the constant) is taken off once
// more by itself, as the reverse-subtract blend with source alpha does.
class FogReference {
 public:
  FogReference(uint32_t size, const Texture& circle) : m_size(size), m_circle(circle), m_alpha(size * size, 1.0f) {}

  void Frame(const std::vector<CFogOfWar::CRevealPoint>& points) {
    const F4 fade = BlendedPixel(F4{0.0f, 0.0f, 0.0f, CFogOfWar::kFadeStep});
    for (float& a : m_alpha) a = std::min(a + fade.w, 1.0f);
    m_edge.assign(m_size * m_size, 0);
    const CMatVector3 corners[4] = {{-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const CFogOfWar::CRevealPoint& point : points) {
      const float s = 2.0f * point.radius / CFogOfWar::kMapSize;
      const F4 transform{s, s, 2.0f * point.x / CFogOfWar::kMapSize - 1.0f,
                         1.0f - 2.0f * point.y / CFogOfWar::kMapSize};
      VertexOut v[4];
      for (int i = 0; i < 4; ++i) v[i] = FogOfWarVertex(transform, corners[i], uv[i][0], uv[i][1]);
      Raster coverage(m_size, m_size, F4{0, 0, 0, 0});
      const F4 strength{0, 0, 0, CFogOfWar::kRevealStrength};
      const auto pixel = [&](const VertexOut& in) {
        const F4 out = FogOfWarPixel(m_circle.Sample(in.u, in.v), strength);
        return F4{out.w, 0, 0, 1};
      };
      coverage.DrawTriangle(v[0], v[1], v[3], pixel, false);
      coverage.DrawTriangle(v[1], v[2], v[3], pixel, false);
      for (uint32_t y = 0; y < m_size; ++y) {
        for (uint32_t x = 0; x < m_size; ++x) {
          const float a = coverage.At(x, y).x;
          float& target = m_alpha[y * m_size + x];
          target = std::max(target - a * a, 0.0f);
          if (coverage.IsEdge(x, y)) m_edge[y * m_size + x] = 1;
        }
      }
    }
  }
  float Alpha(uint32_t x, uint32_t y) const { return m_alpha[y * m_size + x]; }
  bool NearEdge(uint32_t x, uint32_t y) const { return !m_edge.empty() && m_edge[y * m_size + x] != 0; }

 private:
  uint32_t m_size;
  const Texture& m_circle;
  std::vector<float> m_alpha;
  std::vector<uint8_t> m_edge;
};

class WorldOverlaysGl : public ::testing::Test {
 protected:
  void SetUp() override {
    m_view = dsp_test::OpenGlDisplay(128, 128);
    ASSERT_NE(m_view, nullptr);
  }
  void TearDown() override {
    if (m_view != nullptr) dsp_test::CloseGlDisplay(m_view);
  }
  preview_test::TextureFolder m_textures;
  CDspView* m_view = nullptr;
};

TEST_F(WorldOverlaysGl, TheFogFollowsTheReferenceAndClosesAgainWithinSixtyFrames) {
  constexpr uint32_t kSize = 64;
  CFogOfWar fog(kSize, kSize);
  const Texture circle = preview_test::ReferenceTexture(Kit::PreviewTextures::FogCircle(), false, false);
  FogReference reference(kSize, circle);
  // A squad in the middle revealing the whole map, a location near a corner.
  const std::vector<CFogOfWar::CRevealPoint> points = {{1440.0f, 1440.0f, 1440.0f}, {600.0f, 700.0f, 300.0f}};
  // The target keeps 8 bits between frames, so the reference drifts by up
  // to a step a frame.
  const auto compare = [&](int tolerance) {
    const std::vector<uint32_t> pixels = dsp_test::ReadTargetTexture(*fog.GetTarget());
    EXPECT_EQ(pixels.size(), static_cast<size_t>(kSize) * kSize);
    int compared = 0;
    int wrong = 0;
    for (uint32_t y = 0; y < kSize && pixels.size() == kSize * kSize; ++y) {
      for (uint32_t x = 0; x < kSize; ++x) {
        if (reference.NearEdge(x, y)) continue;
        ++compared;
        const int expected = static_cast<int>(std::lround(reference.Alpha(x, y) * 255.0f));
        if (std::abs(expected - static_cast<int>(pixels[y * kSize + x] >> 24)) > tolerance) ++wrong;
      }
    }
    EXPECT_GT(compared, 3000);
    EXPECT_EQ(wrong, 0) << "off by more than " << tolerance;
    return pixels;
  };
  fog.Render(points);
  reference.Frame(points);
  EXPECT_FALSE(fog.IsClearPending());
  compare(2);
  for (int frame = 1; frame < 12; ++frame) {
    fog.Render(points);
    reference.Frame(points);
  }
  const std::vector<uint32_t> pixels = compare(16);
  // The middle is revealed most.
  EXPECT_LT(pixels[32 * kSize + 32] >> 24, 200u);

  // Without revealing points everything is fogged again after about 60
  // frames (1/60 a frame is 4.25 steps of the 8-bit target).
  int frames = 0;
  for (bool fogged = false; !fogged && frames < 80; ++frames) {
    fog.Render({});
    fogged = true;
    for (uint32_t pixel : dsp_test::ReadTargetTexture(*fog.GetTarget())) fogged = fogged && (pixel >> 24) == 255u;
  }
  EXPECT_GE(frames, 55);
  EXPECT_LE(frames, 66);
}

// A fog that stood still long enough to settle is left undrawn, and takes
// up new points at once: a squad that moves on reveals its new place in
// the next frame, and its old place fogs over again.
TEST_F(WorldOverlaysGl, ASettledFogTakesUpAMovedSquadInTheNextFrame) {
  constexpr uint32_t kSize = 64;
  CFogOfWar fog(kSize, kSize);
  const auto alphaAt = [&](float x, float y) {
    const std::vector<uint32_t> pixels = dsp_test::ReadTargetTexture(*fog.GetTarget());
    const uint32_t column = static_cast<uint32_t>(x / CFogOfWar::kMapSize * kSize);
    const uint32_t row = static_cast<uint32_t>(y / CFogOfWar::kMapSize * kSize);
    return pixels.size() == kSize * kSize ? pixels[row * kSize + column] >> 24 : 1000u;
  };
  const CFogOfWar::CRevealPoint before{700.0f, 700.0f, 400.0f}, after{2100.0f, 2100.0f, 400.0f};
  for (uint32_t frame = 0; frame < CFogOfWar::kSettleFrames + 20; ++frame) fog.Render({before});
  const uint32_t settled = alphaAt(700.0f, 700.0f);
  EXPECT_LT(settled, 64u) << "revealed";
  EXPECT_EQ(alphaAt(2100.0f, 2100.0f), 255u) << "fogged";

  fog.Render({after});
  EXPECT_LT(alphaAt(2100.0f, 2100.0f), 255u) << "the new place revealed at once";
  EXPECT_GT(alphaAt(700.0f, 700.0f), settled) << "the old place fogging over";
  for (int frame = 0; frame < 70; ++frame) fog.Render({after});
  EXPECT_EQ(alphaAt(700.0f, 700.0f), 255u);
}

// Frames the map screen does not show wait and are drawn when it shows
// again: the target is then bit for bit what drawing every frame in its
// own frame left, through runs of changing points, more runs than wait at
// once, and a run long enough to settle.
TEST_F(WorldOverlaysGl, AFogWhoseFramesWaitedEndsAsOneDrawnEveryFrame) {
  constexpr uint32_t kSize = 64;
  CFogOfWar drawn(kSize, kSize);
  CFogOfWar waited(kSize, kSize);
  using Points = std::vector<CFogOfWar::CRevealPoint>;
  const Points squad = {{700.0f, 700.0f, 400.0f}};
  const Points moved = {{760.0f, 700.0f, 400.0f}};
  const Points owned = {{700.0f, 700.0f, 400.0f}, {2100.0f, 1800.0f, 500.0f}};
  const Points none;
  // Frames of points, each shown on the map or not.
  struct Run {
    const Points* points;
    uint32_t frames;
    bool shown;
  };
  const std::vector<Run> runs = {{&none, 5, false},  {&none, 2, true},     {&squad, 30, true}, {&squad, 40, false},
                                 {&moved, 3, false}, {&owned, 300, false}, {&owned, 2, true},  {&moved, 5, false},
                                 {&none, 7, false},  {&squad, 2, false},   {&owned, 9, false}, {&moved, 4, false},
                                 {&owned, 1, true},  {&owned, 400, false}, {&owned, 3, true},  {&none, 1, false},
                                 {&squad, 1, true}};
  for (const Run& run : runs) {
    for (uint32_t frame = 0; frame < run.frames; ++frame) {
      drawn.Render(*run.points);
      if (run.shown) waited.Render(*run.points);
      else waited.Defer(*run.points);
      ASSERT_LE(waited.GetWaitingFrames(), CFogOfWar::kMaxWaitingRuns * CFogOfWar::kSettleFrames);
    }
    if (&run == &runs.front()) {
      EXPECT_EQ(waited.GetWaitingFrames(), 0u) << "no points over full fog draw nothing";
    }
    if (!run.shown) continue;
    EXPECT_EQ(waited.GetWaitingFrames(), 0u);
    EXPECT_EQ(dsp_test::ReadTargetTexture(*waited.GetTarget()), dsp_test::ReadTargetTexture(*drawn.GetTarget()))
        << "after " << run.frames << " frames shown";
  }
  // A settled fog keeps no waiting frames for the same points.
  for (uint32_t frame = 0; frame < CFogOfWar::kSettleFrames; ++frame) waited.Render(squad);
  waited.Defer(squad);
  EXPECT_EQ(waited.GetWaitingFrames(), 0u);
  waited.Defer(moved);
  EXPECT_EQ(waited.GetWaitingFrames(), 1u);
  waited.CatchUp();
  EXPECT_EQ(waited.GetWaitingFrames(), 0u);
}

TEST_F(WorldOverlaysGl, TheFogOfTwoSquadsAndALocation) {
  CFogOfWar fog(128, 128);
  const std::vector<CFogOfWar::CRevealPoint> points = {
      {900.0f, 1300.0f, 380.0f}, {1700.0f, 1500.0f, 260.0f}, {2200.0f, 700.0f, 500.0f}};
  for (int frame = 0; frame < 40; ++frame) fog.Render(points);
  std::vector<uint32_t> grey = dsp_test::ReadTargetTexture(*fog.GetTarget());
  ASSERT_EQ(grey.size(), 128u * 128u);
  // The alpha as a grey picture: white where the fog is full.
  for (uint32_t& pixel : grey) {
    const uint32_t a = pixel >> 24;
    pixel = 0xFF000000u | a << 16 | a << 8 | a;
  }
  golden_test::ExpectGolden("fog_of_war", grey, 128, 128, 4);
}

TEST_F(WorldOverlaysGl, TheDragRectanglePulses) {
  CUIDisplay display(16, 16, 16, 0);
  Game::KS::DrawDragRectangle(display, {20.5f, 30.9f, 100.0f, 90.0f}, 0.0f);
  ASSERT_EQ(display.GetLineCount(), 8u);
  const CUILineVertex* lines = display.GetLineVertices();
  // At time 0 the pulse is halfway: 60, giving alpha 220, red and blue 180.
  EXPECT_EQ(lines[0].color, CUIColor(0xDCB4FFB4u));
  EXPECT_EQ(lines[0].x, 20);
  EXPECT_EQ(lines[0].y, 30);
  EXPECT_EQ(lines[1].x, 20 + 79 - 1) << "the width is the integer part";
  EXPECT_EQ(lines[3].y, 30 + 59 - 1);
  // The period is 2 pi / 3 seconds.
  CUIDisplay later(16, 16, 16, 0);
  Game::KS::DrawDragRectangle(later, {20.5f, 30.9f, 100.0f, 90.0f}, 2.0943952f);
  EXPECT_EQ(later.GetLineVertices()[0].color, lines[0].color);
  CUIDisplay brightest(16, 16, 16, 0);
  Game::KS::DrawDragRectangle(brightest, {20.5f, 30.9f, 100.0f, 90.0f}, 0.5235988f);
  EXPECT_EQ(brightest.GetLineVertices()[0].color, CUIColor(0xF0F0FFF0u));

  ASSERT_TRUE(m_view->Begin(1, true, true));
  m_view->Clear(3, 0xFF203020u);
  m_view->End(nullptr, true);
  display.Render(128.0f, 128.0f);
  golden_test::ExpectGolden("drag_rectangle", ReadDeviceBackBuffer(dsp_test::GlDevice()), 128, 128, 4);
}

}  // namespace

// A tactical scene played through the mouse control on the headless GL
// device, with input values as the input system gives them: keys and a box
// select, plan mode queues a move with a turn, a throw and an attack (the
// route's path preview, the throw arc and the enemy's sight cone are drawn
// and compared with a reviewed picture), and leaving plan mode runs the
// orders.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "code_shared/display/render_context.h"
#include "code_shared/display/view.h"
#include "code_shared/navigation/path.h"
#include "presentation/plan_preview.h"
#include "presentation/player_control_mouse.h"
#include "rules/tactical/combat_ray_caster.h"
#include "rules/tactical/path_marker_track.h"
#include "platform/d3d9/back_buffer_readback.h"
#include "tests/code_shared/display/gl_display.h"
#include "tests/code_shared/display/golden.h"
#include "tests/presentation/mouse_control_fixture.h"
#include "tests/presentation/preview_fixture.h"
#include "tests/presentation/probe_cones.h"
#include "tests/presentation/scene_blocks.h"
#include "presentation/target_kind.h"

namespace TK = ::Game::KS::TargetKind;

namespace {

using namespace Logic::KS::CommandKind;
namespace In = Game::KS::PlayerControlInput;

// Flat ground at height 0 for the route's markers.
class FlatGround : public Logic::KS::CCombatRays {
 public:
  bool Raycast(Logic::KS::CCombatRayHit& hit, const CMatVector3& origin, const CMatVector3& direction, uint32_t,
               float length, bool) override {
    hit = {};
    if (direction.y >= 0.0f || origin.y <= 0.0f || origin.y > length) return false;
    hit.hit = true;
    hit.point = CMatVector3(origin.x, 0.0f, origin.z);
    hit.distance = origin.y;
    return true;
  }
};

class PlanModeScene : public ::testing::Test, public mouse_test::Scene {
 protected:
  void SetUp() override {
    m_display = dsp_test::OpenGlDisplay(320, 240);
    ASSERT_NE(m_display, nullptr);
    Build();
    // The screen view frames the scene as the control's view does.
    m_display->SetClipRange(5.0f, 2000.0f);
    m_display->SetPerspective(m_view.Camera, 2.0f);
    m_display->UpdateFrustum();
  }
  void TearDown() override {
    Release();
    if (m_display != nullptr) dsp_test::CloseGlDisplay(m_display);
  }
  // One frame of the control and of the level's controls.
  void Tick() {
    Frame();
    m_controls.Update(m_mouse->IsPlanMode(), mouse_test::kFrame, Combat());
  }
  void Tap(int32_t code) {
    Hold(code, true);
    Tick();
    Hold(code, false);
    Tick();
  }

  preview_test::TextureFolder m_textures;
  CDspView* m_display = nullptr;
};

TEST_F(PlanModeScene, OrdersPlannedWithTheirPreviewsRunWhenPlanModeEnds) {
  Tap(1);
  Hold(In::kLeftShift, true);
  Tap(2);
  Hold(In::kLeftShift, false);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{1, 2}));
  // A box around all three.
  float x0, y0, x1, y1;
  mouse_test::Project(m_view, CMatVector3(-70, 0, -25), x0, y0);
  mouse_test::Project(m_view, CMatVector3(70, 12, 25), x1, y1);
  PointAtPixel(x0, y0);
  Hold(In::kLeftButton, true);
  for (int i = 0; i < 10; ++i) Tick();
  PointAtPixel(x1, y1);
  Tick();
  Hold(In::kLeftButton, false);
  Tick();
  EXPECT_EQ(Selected(), (std::vector<int32_t>{1, 2, 3}));

  // Plan mode: the level's controls append and nothing runs.
  m_mouse->SetPlanMode(true);
  Tap(1);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{1}));
  // A move with a turn: pressed at one point, let go at another.
  const CMatVector3 stand(-30, 0, 50);
  Aim(TK::kMove, stand);
  Hold(In::kRightButton, true);
  for (int i = 0; i < 20; ++i) Tick();
  Aim(TK::kMove, CMatVector3(-5, 0, 75));
  Tick();
  EXPECT_TRUE(m_mouse->GetArrowPreview().IsVisible());
  Hold(In::kRightButton, false);
  Tick();
  Logic::KS::CPlayerControlQueue& first = *m_mercenaries[0];
  EXPECT_EQ(Kinds(first), (std::vector<int32_t>{kGoto, kRotateTo}));
  EXPECT_EQ(first.GetCurrentCommand().GetKind(), kNone) << "nothing runs while planning";

  // The second throws at a point near the enemy, the third attacks it.
  Tap(2);
  m_mouse->SetRequestedKind(TK::kThrowFirst);
  Aim(TK::kThrowFirst, CMatVector3(25, 0, 70));
  Tick();
  ASSERT_TRUE(m_mouse->GetCurvePreview().IsVisible());
  Tap(In::kRightButton);
  EXPECT_EQ(Kinds(*m_mercenaries[1]), (std::vector<int32_t>{kThrowGrenade}));
  Tap(3);
  Aim(TK::kAttack, mouse_test::kEnemyAt, mouse_test::kEnemy);
  Tap(In::kRightButton);
  EXPECT_EQ(Kinds(*m_mercenaries[2]).back(), kAttackPlayer);

  // What plan mode shows: the first one's route to its destination, the
  // arc of a throw aimed again, and the enemy's cone.
  Tap(2);
  m_mouse->SetRequestedKind(TK::kThrowFirst);
  Aim(TK::kThrowFirst, CMatVector3(25, 0, 70));
  Tick();
  ASSERT_TRUE(m_mouse->GetCurvePreview().IsVisible());
  FlatGround ground;
  Logic::KS::CCombatRayCaster caster(ground, {});
  CNavPath route;
  route.AddPoint(mouse_test::kMercenaryAt[0], 0);
  route.AddPoint(first.GetQueue().front().GetPointParam(0), 0);
  Logic::KS::CPathMarkerTrack track;
  track.BuildMarkers(route, m_mesh, caster);
  ASSERT_GT(track.GetMarkers().size(), 3u);
  Game::KS::CPlayerPathPreview path(false);
  path.BuildGeometry(track.GetMarkers(), track.GetEndPoint());
  path.SetVisible(true);
  preview_test::ProbeCones cones(
      [this] {
        return Game::KS::SightConeLevel{&Combat(), &m_controls};
      },
      {12.0f, 60.0f, 30.0f, 0.2f});
  cones.SetColor(2, 0xFF802010u);
  Logic::KS::CPlayer* enemy = Combat().GetPlayerById(mouse_test::kEnemy);
  static_cast<tactical_test::CProbePlayer*>(enemy)->heading = -1.9f;
  ASSERT_TRUE(cones.IsConeShown(mouse_test::kEnemy)) << "an unalerted hostile";
  cones.RequestCones({enemy}, m_display->GetFrustum());
  for (int tries = 0; tries < 400 && cones.GetBatches().empty(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    cones.Update(0.0f);
  }
  ASSERT_EQ(cones.GetBatches().size(), 1u);
  cones.Update(1.5f);

  std::vector<std::unique_ptr<preview_test::Block>> blocks;
  blocks.push_back(std::make_unique<preview_test::Block>(*m_physics, 0, CMatVector3(0, -1, 30), CMatVector3(110, 1, 80),
                                                         CMatColor(0.25f, 0.27f, 0.22f)));
  for (int i = 0; i < 3; ++i)
    blocks.push_back(std::make_unique<preview_test::Block>(*m_physics, 3,
                                                           mouse_test::kMercenaryAt[i] + CMatVector3(0, 6, 0),
                                                           CMatVector3(3, 6, 3), CMatColor(0.2f, 0.4f, 0.8f)));
  blocks.push_back(std::make_unique<preview_test::Block>(*m_physics, 3, mouse_test::kEnemyAt + CMatVector3(0, 6, 0),
                                                         CMatVector3(3, 6, 3), CMatColor(0.8f, 0.25f, 0.2f)));
  std::vector<Game::CWorldViewItem*> previews;
  m_mouse->CollectPreviews(previews);
  ASSERT_EQ(previews.size(), 1u) << "the throw arc";
  CDspContext context;
  ASSERT_TRUE(m_display->Begin(1, true, true));
  m_display->Clear(3, 0xFF1E2228u);
  for (auto& block : blocks) block->Draw(*m_display, context);
  m_display->SetPass(7, true);
  path.Render(*m_display, context);
  static_cast<Game::KS::CPlayerPreview*>(previews[0])->Render(*m_display, context);
  m_display->SetPass(8, true);
  cones.Render(*m_display, context);
  const std::vector<uint32_t> pixels = ReadDeviceBackBuffer(dsp_test::GlDevice());
  m_display->End(nullptr, true);
  golden_test::ExpectGolden("plan_mode", pixels, 320, 240, 6);

  // Leaving plan mode runs the first order of each queue.
  m_mouse->SetPlanMode(false);
  m_mouse->SetRequestedKind(TK::kAuto);
  Tick();
  EXPECT_EQ(first.GetCurrentCommand().GetKind(), kGoto);
  EXPECT_EQ(Kinds(first), (std::vector<int32_t>{kRotateTo}));
  EXPECT_FALSE(first.GetAppendMode());
}

}  // namespace

// The demo campaign's Old Mine, written as one level file by the content kit,
// loaded and drawn through the campaign game system on the headless GL
// device: the level loads in its weighted steps, the world view draws the
// building, the pond with the sky in it, the smoke and the crates' shadows,
// the camera moves from input, an explosion leaves a scorch that fades, and
// a level file damaged in any part is refused with that part named.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/progress.h"
#include "code_shared/base/random_source.h"
#include "code_shared/effects/manager.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/math/transform.h"
#include "code_shared/physics/main_nx.h"
#include "code_shared/scene/texture_set.h"
#include "engine/game/dynamic_decal_rules.h"
#include "engine/game/entity.h"
#include "engine/game/ground_decals.h"
#include "engine/game/move_effects.h"
#include "engine/game/level.h"
#include "engine/game/world_view.h"
#include "engine/logic/level.h"
#include "engine/logic/system.h"
#include "engine/terrain/decal_manager.h"
#include "engine/terrain/dynamic_decal.h"
#include "engine/terrain/main.h"
#include "engine/terrain/world.h"
#include "engine/visual/entity.h"
#include "engine/visual/ks_system.h"
#include "engine/visual/physic.h"
#include "engine/visual/level.h"
#include "engine/visual/water_scene.h"
#include "presentation/action_camera.h"
#include "presentation/combat_effects.h"
#include "presentation/dynamics.h"
#include "presentation/system.h"
#include "platform/d3d9/back_buffer_readback.h"
#include "tests/code_shared/display/gl_display.h"
#include "tests/code_shared/display/golden.h"
#include "tests/code_shared/input/scripted_input.h"
#include "tests/presentation/demo_level.h"
#include "tests/presentation/gl_level_devices.h"
#include "tests/presentation/picture_measures.h"

namespace demo_level_test {
namespace {

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kGoldenTolerance = 14;

// The steps a loading screen would show, in order.
class CRecordedProgress : public CBaseProgress {
 public:
  std::vector<std::string> texts;

 protected:
  void OnProgressChanged() override {
    if (texts.empty() || texts.back() != m_text) texts.push_back(m_text);
  }
};

class DemoLevelGl : public ::testing::Test {
 protected:
  void SetUp() override {
    // The effects' and decals' variants are drawn from the rule random: the
    // same sequence in every test, whatever ran before.
    BaseSrand(1);
    std::string error;
    ASSERT_TRUE(m_folder.Build(error)) << error;
    ASSERT_TRUE(m_devices.Open(m_folder.Root(), kWidth, kHeight));
    m_input = new input_test::CScriptedInput();
    m_system = std::make_unique<Game::KS::CSystem>(demo_level::kDataRoot, (m_folder.Root() / "user").string() + "/",
                                                   nullptr, nullptr);
    m_system->CreateWorld(0);
    m_system->ApplyOptions(true);
  }
  void TearDown() override {
    m_system.reset();
    delete m_input;
    m_devices.Close();
  }

  bool LoadDemo(CBaseProgress& progress) {
    if (!m_system->LoadCampaignTables(demo_level::kCampaign, &progress, true)) return false;
    if (!m_system->LoadLevel(demo_level::kLevelFile, CMatVector3(0, 0, 0), 100000.0f, false, &progress)) return false;
    m_system->InitLogicLevel(&progress);
    m_system->Update(0.0f, 100000.0f, m_frame++, true);
    return true;
  }

  // One frame as the client runs it: the update, then the world drawn into
  // the back buffer, which is read before the frame ends. An undrawn frame
  // is stepped and drawn the way the client does while a test waits, the
  // window's pixels discarded; it returns no picture.
  std::vector<uint32_t> Frame(bool drawn = true) {
    CDspMain::SetFrameUndrawn(!drawn);
    m_system->Update(kFrame, 100000.0f, m_frame, false);
    auto* main = static_cast<CDspMainDX9*>(CDspMain::Instance);
    std::vector<uint32_t> pixels;
    if (main->BeginFrame()) {
      CDspMain::SetWindowDrawsDiscarded(!drawn);
      m_system->RenderWorld(nullptr, m_frame);
      CDspMain::SetWindowDrawsDiscarded(false);
      if (drawn) pixels = ReadDeviceBackBuffer(dsp_test::GlDevice());
      main->EndFrame();
    }
    CDspMain::SetFrameUndrawn(false);
    ++m_frame;
    m_input->Clear();
    return pixels;
  }
  std::vector<uint32_t> Frames(int count) {
    std::vector<uint32_t> pixels;
    for (int i = 0; i < count; ++i) pixels = Frame();
    return pixels;
  }

  // The pixel where a world point lands in the main view.
  std::pair<int, int> Project(const CMatVector3& point) const {
    return gl_level::PixelOf(m_system->GetWorldView()->GetMainView()->GetMatrices().ViewProjection, point, kWidth,
                             kHeight);
  }
  static float Brightness(const std::vector<uint32_t>& pixels, std::pair<int, int> at, int radius) {
    return gl_level::Brightness(pixels, kWidth, kHeight, at, radius);
  }

  demo_level::CDemoFolder m_folder{"gl_"};
  gl_level::CDevices m_devices;
  input_test::CScriptedInput* m_input = nullptr;
  std::unique_ptr<Game::KS::CSystem> m_system;
  int32_t m_frame = 1;
};

TEST_F(DemoLevelGl, TheOldMineLoadsInItsStepsAndDrawsFromTheDefaultCamera) {
  CRecordedProgress progress;
  ASSERT_TRUE(LoadDemo(progress)) << m_system->GetError();
  const std::vector<std::string> expected = {"Level",
                                             "Visual Level",
                                             "Game Level",
                                             "Logic Level",
                                             "Assets",
                                             "Frustums",
                                             "Environment",
                                             "Decoding Lightmaps",
                                             "Init Level",
                                             "Load dynamics",
                                             "Load combat resources",
                                             "Load weapon resources",
                                             "Creating combat",
                                             "First Work",
                                             "Init logic level",
                                             "Finish game system",
                                             "Update assets"};
  for (const std::string& step : expected)
    EXPECT_NE(std::find(progress.texts.begin(), progress.texts.end(), step), progress.texts.end()) << step;
  EXPECT_GT(progress.GetTotal(), 0.5f);

  // What the level file placed: the building, three crates, the rifle and
  // the smoke; the logic's objects; the terrain's nine patches, the pond.
  Game::CLevel* level = m_system->GetLevel();
  ASSERT_NE(level, nullptr);
  EXPECT_NE(level->FindStaticEntity(1), nullptr);
  EXPECT_NE(level->FindStaticEntity(12), nullptr);
  EXPECT_NE(level->FindStaticEntity(40), nullptr);
  EXPECT_EQ(level->GetPendingStateCount(), 0u);
  // The door's leaf, with the solid that the cursor finds the door by.
  const Game::CStaticEntity* leaf = level->FindStaticEntity(30);
  ASSERT_NE(leaf, nullptr);
  ASSERT_NE(leaf->GetVisualEntity(), nullptr);
  ASSERT_NE(leaf->GetVisualEntity()->GetPhysic(), nullptr);
  EXPECT_NE(leaf->GetVisualEntity()->GetPhysic()->GetActor(), nullptr);
  // A ray along the middle of the building meets the shut leaf in the doorway.
  const CPskRayHit hit =
      m_devices.physics->Raycast({0.0f, 11.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0xFFFFFFFFu, 100.0f, false);
  ASSERT_TRUE(hit.m_hit);
  EXPECT_EQ(hit.m_actor, leaf->GetVisualEntity()->GetPhysic()->GetActor());
  EXPECT_NEAR(hit.m_point.z, 28.6f, 0.1f);
  ASSERT_NE(m_system->GetLogicSystem()->GetLevel(), nullptr);
  // Layer 7 holds the building and the old well's area.
  std::vector<Logic::CObject*> buildings;
  EXPECT_EQ(m_system->GetLogicSystem()->GetLevel()->GetObjectsOfLayer(7, buildings), 2u);
  Visual::KS::CSystem* visual = m_system->GetCampaignVisualSystem();
  ASSERT_NE(visual->GetTerrain().GetWorld(), nullptr);
  EXPECT_EQ(visual->GetTerrain().GetWorld()->GetPatches().size(), 9u);
  EXPECT_TRUE(visual->GetTerrain().GetWorld()->GetPatchLightMapFlag());
  EXPECT_EQ(m_system->GetLogicSystem()->GetLevel()->bounds.min.x, visual->GetTerrain().GetWorld()->GetBounds().min.x);
  EXPECT_EQ(m_system->GetWorldView()->GetWarmUpFrames(), 4);

  const std::vector<uint32_t> pixels = Frames(30);
  // The haze of the level's light setting is the clear colour.
  EXPECT_EQ(m_system->GetWorldView()->GetClearColor(), 0x009EB2C6u);
  // The afternoon sun throws the building's shadow east and north: its
  // northern edge lies where the roof's northern edge (z 32, 32 high) falls,
  // z 60.
  const float shade = Brightness(pixels, Project({20.0f, 0.0f, 50.0f}), 2);
  const float sun = Brightness(pixels, Project({20.0f, 0.0f, 72.0f}), 2);
  EXPECT_LT(shade + 20.0f, sun);
  golden_test::ExpectGolden("old_mine_default_camera", pixels, kWidth, kHeight, kGoldenTolerance);
}

TEST_F(DemoLevelGl, TheCameraPansRotatesAndZoomsWithinItsLimits) {
  CRecordedProgress progress;
  ASSERT_TRUE(LoadDemo(progress)) << m_system->GetError();
  Frames(5);
  Game::KS::CCameraControl& camera = m_system->GetCameraControl();
  const float startYaw = camera.GetDesiredCamera().yaw;
  // Alt held, the mouse dragged right: the camera turns; the cursor froze.
  for (int i = 0; i < 10; ++i) {
    m_input->Set(75, 1 + i);
    m_input->Set(CCntrlMain::kMoveX, 60);
    Frame();
  }
  EXPECT_NEAR(camera.GetDesiredCamera().yaw, startYaw + 10 * 60 * 0.002f, 1e-4f);
  const std::vector<uint32_t> rotated = Frames(30);
  golden_test::ExpectGolden("old_mine_rotated", rotated, kWidth, kHeight, kGoldenTolerance);

  // W held for two seconds walks the focus forward until the level's edge.
  for (int i = 0; i < 400; ++i) {
    m_input->Set(32, 1 + i);
    Frame();
  }
  const CMatBoundingBox& bounds = m_system->GetCampaignVisualSystem()->GetTerrain().GetWorld()->GetBounds();
  const CMatVector3 focus = camera.GetFocus();
  EXPECT_TRUE(focus.x == bounds.min.x || focus.x == bounds.max.x || focus.z == bounds.min.z || focus.z == bounds.max.z)
      << focus.x << " " << focus.z;
  // The wheel zooms in, but never nearer than the closest distance.
  for (int i = 0; i < 120; ++i) {
    m_input->Set(CCntrlMain::kWheel, 3);
    Frame();
  }
  EXPECT_NEAR(camera.GetDesiredCamera().distance, Game::KS::CCameraControl::kMinDistance, 0.5f);
  // The current camera stays above the ground.
  EXPECT_GT(camera.GetCurrentCamera().GetEye().y, 5.0f);
}

TEST_F(DemoLevelGl, ThePondSeenFromTheNorthReflectsTheSky) {
  CRecordedProgress progress;
  ASSERT_TRUE(LoadDemo(progress)) << m_system->GetError();
  Game::KS::CCameraControl& camera = m_system->GetCameraControl();
  const CMatVector3 pond(-120.0f, 3.0f, -140.0f);
  camera.LookAt(pond, false);
  // Turned until the eye stands north (+z) of the pond.
  m_input->Set(75, 1);
  m_input->Set(CCntrlMain::kMoveX, static_cast<int32_t>((1.5707964f - camera.GetDesiredCamera().yaw) / 0.002f));
  Frame();
  const std::vector<uint32_t> pixels = Frames(60);
  EXPECT_TRUE(m_system->GetWorldView()->IsReflectionActive());
  ASSERT_NE(m_system->GetWorldView()->GetReflectionView(), nullptr);
  EXPECT_EQ(m_system->GetWorldView()->GetReflectionMode(), 2);
  golden_test::ExpectGolden("old_mine_pond_north", pixels, kWidth, kHeight, kGoldenTolerance);
}

// The pond's reflection and the copy of the picture the water refracts are
// drawn anew in each frame: frames left undrawn, as while a test waits, skip
// them, and the next drawn frame shows what it shows when every frame is.
TEST_F(DemoLevelGl, AFrameDrawnAfterUndrawnOnesShowsThePondAsWhenEveryFrameIsDrawn) {
  const CMatVector3 pond(-120.0f, 3.0f, -140.0f);
  auto play = [&](bool drawnBetween) {
    m_frame = 1;
    CRecordedProgress progress;
    EXPECT_TRUE(LoadDemo(progress)) << m_system->GetError();
    Game::KS::CCameraControl& camera = m_system->GetCameraControl();
    camera.LookAt(pond, false);
    m_input->Set(75, 1);
    m_input->Set(CCntrlMain::kMoveX, static_cast<int32_t>((1.5707964f - camera.GetDesiredCamera().yaw) / 0.002f));
    Frame();
    for (int i = 0; i < 20; ++i) Frame(drawnBetween);
    EXPECT_TRUE(m_system->GetWorldView()->IsReflectionActive());
    return Frame();
  };
  const std::vector<uint32_t> everyFrame = play(true);
  // The same start again: a new game, the same random sequence.
  TearDown();
  SetUp();
  const std::vector<uint32_t> afterUndrawn = play(false);
  ASSERT_EQ(everyFrame.size(), static_cast<size_t>(kWidth) * kHeight);
  ASSERT_EQ(afterUndrawn.size(), everyFrame.size());
  size_t differing = 0;
  for (size_t i = 0; i < everyFrame.size(); ++i) differing += everyFrame[i] != afterUndrawn[i] ? 1 : 0;
  EXPECT_EQ(differing, 0u);
}

TEST_F(DemoLevelGl, AnExplosionLeavesAScorchThatFades) {
  CRecordedProgress progress;
  ASSERT_TRUE(LoadDemo(progress)) << m_system->GetError();
  const CMatVector3 blast(-60.0f, 0.0f, 60.0f);
  const std::vector<uint32_t> before = Frames(20);
  const std::pair<int, int> at = Project(blast);
  const float ground = Brightness(before, at, 2);

  // What the combat presentation does for an explosion: the dynamics' fire
  // ball and the grenade's scorch below it.
  Game::KS::CDynamics* dynamics = m_system->GetDynamics();
  ASSERT_NE(dynamics, nullptr);
  ASSERT_NE(dynamics->GetTemplate(44), nullptr);
  dynamics->Spawn(44, CMatTransform(kMatIdentityMatrix33, blast), 0.0f);
  EXPECT_EQ(dynamics->GetActiveCount(), 1);
  Game::Ground::CManager* decals = m_system->GetLevel()->GetGroundManager();
  const Game::Ground::DynamicDecal::CTemplate* scorch =
      m_system->GetCombatEffects()->GetDecalTemplate(Game::KS::CCombatEffectsTable::kGrenadeExplosion);
  ASSERT_NE(scorch, nullptr);
  CBaseOrphanableWeakHandle handle;
  decals->AddDecal(handle, scorch, blast.x, blast.z, 0.5f, blast.y - 20.0f, blast.y + 20.0f, 1.0f, 0.0f, 0, false,
                   0.0f);
  ASSERT_EQ(decals->GetActiveCount(), 1u);
  // The caller's weak handle keeps the decal readable after the manager
  // lets it go.
  const auto* decal = static_cast<const Game::Ground::DynamicDecal::CDecal*>(handle.Get());
  ASSERT_NE(decal, nullptr);

  const std::vector<uint32_t> burning = Frames(6);
  golden_test::ExpectGolden("old_mine_explosion", burning, kWidth, kHeight, kGoldenTolerance);
  const std::vector<uint32_t> marked = Frames(120);
  golden_test::ExpectGolden("old_mine_scorch", marked, kWidth, kHeight, kGoldenTolerance);
  EXPECT_EQ(decal->GetState(), Game::Ground::DynamicDecal::CDecal::kShown);
  EXPECT_NEAR(decal->GetOpacity(), 0.9f, 1e-4f);
  EXPECT_LT(Brightness(marked, at, 2), ground - 15.0f);
  EXPECT_EQ(dynamics->GetActiveCount(), 0);  // the fire ball has burnt out

  // After its lifetime of 25 to 35 seconds the scorch fades for eight
  // seconds, its opacity falling, and leaves the ground.
  const PatchGround::CDynamicDecals& terrainDecals =
      m_system->GetCampaignVisualSystem()->GetTerrain().GetWorld()->GetDynamicDecals();
  std::vector<float> fading;
  for (int second = 0; second < 50 && decal->GetState() != Game::Ground::DynamicDecal::CDecal::kDead; ++second) {
    for (int i = 0; i < 60; ++i) m_system->Update(kFrame, 100000.0f, m_frame++, false);
    if (decal->GetState() == Game::Ground::DynamicDecal::CDecal::kFadingOut) {
      fading.push_back(decal->GetOpacity());
      const PatchGround::CDynamicDecal* shown = terrainDecals.Get(decal->GetCurrentHandle());
      ASSERT_NE(shown, nullptr);
      EXPECT_FLOAT_EQ(shown->m_opacity, decal->GetOpacity());
    }
  }
  EXPECT_EQ(decal->GetState(), Game::Ground::DynamicDecal::CDecal::kDead);
  ASSERT_GE(fading.size(), 6u);
  EXPECT_TRUE(std::is_sorted(fading.rbegin(), fading.rend()));
  EXPECT_LT(fading.back(), fading.front());
  EXPECT_EQ(decals->GetActiveCount() + decals->GetRetiringCount(), 0u);
  for (uint32_t h = 1; h <= terrainDecals.GetSlotCount(); ++h) EXPECT_EQ(terrainDecals.Get(h), nullptr);
  handle.Reset();
  const std::vector<uint32_t> after = Frames(2);
  EXPECT_NEAR(Brightness(after, at, 2), ground, 6.0f);
}

// The campaign's ground-mark rules as the level uses them; at most 40 marks
// stay active, but none is made to fade before its template's shortest
// lifetime; and fades of the level's own decals end at their target.
TEST_F(DemoLevelGl, GroundMarksKeepToTheirLimitAndLevelDecalsFadeToTheirTarget) {
  CRecordedProgress progress;
  ASSERT_TRUE(LoadDemo(progress)) << m_system->GetError();
  const Game::Ground::DynamicDecal::CTemplates* rules = m_system->GetDynamicDecals();
  ASSERT_NE(rules, nullptr);
  const Game::Ground::DynamicDecal::CTemplate* scorch = rules->FindTemplate("GrenadeExplosion");
  ASSERT_NE(scorch, nullptr);
  EXPECT_FLOAT_EQ(scorch->lifetimeMin, 25.0f);
  EXPECT_EQ(scorch->sortKeyBase, 10);
  ASSERT_EQ(scorch->items.size(), 1u);
  EXPECT_FLOAT_EQ(scorch->items[0]->xzScale.x, 45.0f);
  EXPECT_FLOAT_EQ(scorch->items[0]->fadeOut, 8.0f);
  ASSERT_EQ(scorch->items[0]->animations.size(), 1u);
  EXPECT_EQ(rules->FindTemplate("Nothing"), nullptr);

  Game::Ground::CManager* decals = m_system->GetLevel()->GetGroundManager();
  EXPECT_EQ(decals->GetRules(), rules);
  for (int i = 0; i < 45; ++i) {
    CBaseOrphanableWeakHandle handle;
    decals->AddDecal(handle, scorch, -150.0f + 6.0f * static_cast<float>(i), 100.0f, 0.0f, -20.0f, 20.0f, 1.0f, 0.0f, 0,
                     false, 0.0f);
  }
  for (int i = 0; i < 200; ++i) decals->Update(0.1f);
  EXPECT_EQ(decals->GetActiveCount(), 45u);
  for (int i = 0; i < 55; ++i) decals->Update(0.1f);
  EXPECT_LE(decals->GetActiveCount(), 40u);
  EXPECT_GE(decals->GetRetiringCount(), 5u);

  // The road, the level's decal 1 at opacity 0.85: a fade of 2 seconds
  // ends at its target, one of no length sets it at once.
  const PatchGround::CDecal* road = nullptr;
  for (const PatchGround::CDecal* decal :
       m_system->GetCampaignVisualSystem()->GetTerrain().GetWorld()->GetDecalManager()->GetDecals())
    if (decal->m_id == 1) road = decal;
  ASSERT_NE(road, nullptr);
  EXPECT_FLOAT_EQ(road->m_opacity, 0.85f);
  decals->FadeLevelDecal(1, {0.2f, 2.0f, 0});
  for (int i = 0; i < 10; ++i) decals->Update(0.1f);
  EXPECT_NEAR(road->m_opacity, 0.85f - 0.65f * 0.5f, 1e-4f);
  for (int i = 0; i < 30; ++i) decals->Update(0.1f);
  EXPECT_FLOAT_EQ(road->m_opacity, 0.2f);
  EXPECT_EQ(decals->GetFadeCount(), 0u);
  decals->FadeLevelDecal(1, {1.0f, 0.0f, 0});
  decals->Update(0.1f);
  EXPECT_FLOAT_EQ(road->m_opacity, 1.0f);
  decals->Update(0.1f);
  EXPECT_EQ(decals->GetFadeCount(), 0u);
  decals->FadeLevelDecal(99, {0.0f, 1.0f, 0});  // no such decal
  EXPECT_EQ(decals->GetFadeCount(), 0u);
}

// A walking character's toes over the Old Mine's ground: the campaign's
// move effects lay a footprint under each, one ray a step at most, and a
// contact that printed waits for its cooldown (0.3 seconds and 12 units)
// and, latched, for its condition to fail once before it prints again.
TEST_F(DemoLevelGl, AStepLeavesAFootprintOnceUntilItsCooldownAndLatchRunOut) {
  CRecordedProgress progress;
  ASSERT_TRUE(LoadDemo(progress)) << m_system->GetError();
  Game::CMoveEffectManager* moves = m_system->GetLevel()->GetMoveEffectManager();
  Game::Ground::CManager* decals = m_system->GetLevel()->GetGroundManager();
  ASSERT_NE(moves, nullptr);
  const int32_t walking = m_system->GetMoveEffects()->FindMoveType("HumanStanding");
  ASSERT_GE(walking, 0);
  const CMatTransform body(kMatIdentityMatrix33, CMatVector3(-60.0f, 0.0f, 60.0f));
  const CMatTransform toe(kMatIdentityMatrix33, CMatVector3(-60.0f, 1.0f, 60.0f));
  const CMatBoundingBox box(CMatVector3(-65.0f, 0.0f, 55.0f), CMatVector3(-55.0f, 18.0f, 65.0f));
  const CMatVector3 step(2.0f, 0.0f, 0.0f);
  const auto evaluate = [&](uint32_t contact, float speed) {
    moves->Evaluate(walking, 7, contact, toe, box, body, step, speed, 0);
  };
  evaluate(0, 10.0f);
  EXPECT_EQ(moves->GetRayCount(), 1u);
  EXPECT_EQ(decals->GetActiveCount(), 1u);
  // The latch holds it however far and long the toe goes on.
  for (int i = 0; i < 20; ++i) {
    m_system->Update(0.1f, 100000.0f, m_frame++, false);
    evaluate(0, 10.0f);
  }
  EXPECT_EQ(moves->GetRayCount(), 1u);
  // Too slow once: the latch lets go, and the next step prints.
  evaluate(0, 1.0f);
  evaluate(0, 10.0f);
  EXPECT_EQ(moves->GetRayCount(), 2u);
  EXPECT_EQ(decals->GetActiveCount(), 2u);
  // Right after it the cooldown holds it.
  evaluate(0, 1.0f);
  evaluate(0, 10.0f);
  EXPECT_EQ(moves->GetRayCount(), 2u);
  // The other toe is its own contact.
  evaluate(1, 10.0f);
  EXPECT_EQ(moves->GetRayCount(), 3u);
  EXPECT_EQ(decals->GetActiveCount(), 3u);
}

// Graphics settings 0 to 3: the shader detail and the reflection's quality
// reach the world view (a reflection target of the view's size or half of
// it), the terrain quality the terrain's cache budget; plan mode pauses the
// game and draws the overlay pass.
TEST_F(DemoLevelGl, TheGraphicsOptionsAndPlanModeReachTheWorldView) {
  using Game::KS::CSystem;
  Game::CWorldView* view = m_system->GetWorldView();
  const struct {
    int32_t shader, reflection;
    uint8_t lowDetail;
    int32_t mode;
    uint32_t targetWidth;
  } cases[] = {{1, 2, 0, 2, kWidth}, {0, 1, 1, 1, kWidth / 2}, {1, 0, 0, 0, kWidth / 2}, {0, 5, 1, 2, kWidth}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reflection);
    m_system->SetOptionValue(CSystem::kShaderQuality, c.shader);
    m_system->SetOptionValue(CSystem::kReflectionQuality, c.reflection);
    m_system->ApplyOptions(false);
    EXPECT_FALSE(m_system->IsOptionChanged(CSystem::kReflectionQuality));
    EXPECT_EQ(view->GetContext().Flags & 1u, c.lowDetail);
    EXPECT_EQ(view->GetReflectionMode(), c.mode);
    ASSERT_NE(view->GetTextureSet().GetView(3), nullptr);
    EXPECT_EQ(view->GetTextureSet().GetView(3)->GetTargetWidth(), c.targetWidth);
  }
  // The best terrain quality the device holds, at most the one asked.
  m_system->SetOptionValue(CSystem::kTerrainQuality, 2);
  m_system->ApplyOptions(false);
  const int32_t level = m_system->GetOptionValue(CSystem::kTerrainQuality);
  EXPECT_LE(level, 2);
  const PatchGround::CCacheBudget& budget = m_system->GetCampaignVisualSystem()->GetTerrain().GetBudget();
  EXPECT_EQ(budget.pageCount, (level + 1) * 20);
  EXPECT_EQ(budget.texelsPerCell, (level + 1) * 25);

  m_system->GetActionCamera().StartMove(1.0f, CMatVector3(0, 0, 0), CMatVector3(10, 0, 0));
  m_system->TogglePlanMode();
  EXPECT_TRUE(m_system->IsPlanMode());
  EXPECT_TRUE(m_system->IsPaused());
  EXPECT_TRUE(view->IsOverlayPass());
  EXPECT_FALSE(m_system->GetActionCamera().IsMoving());
  m_system->TogglePlanMode();
  EXPECT_FALSE(m_system->IsPaused());
  EXPECT_FALSE(view->IsOverlayPass());
}

// The dynamics keep a pool of each kind's effects: a spawn takes the last
// one freed, a full pool grows, a delayed effect starts when its delay has
// run out, and an effect that has ended goes back to its pool.
TEST_F(DemoLevelGl, TheDynamicsReuseTheirEffectsAndKeepTheirDelays) {
  CRecordedProgress progress;
  ASSERT_TRUE(LoadDemo(progress)) << m_system->GetError();
  Game::KS::CDynamics* dynamics = m_system->GetDynamics();
  ASSERT_NE(dynamics, nullptr);
  // Only the explosion's and the bullets' first impact's templates are in
  // the demo: the other kinds play nothing.
  EXPECT_EQ(dynamics->GetTemplate(1), nullptr);
  dynamics->Spawn(1, kMatIdentityTransform, 0.0f);
  dynamics->Spawn(-1, kMatIdentityTransform, 0.0f);
  dynamics->Spawn(Game::KS::CDynamics::kKindCount, kMatIdentityTransform, 0.0f);
  EXPECT_EQ(dynamics->GetActiveCount(), 0);
  const size_t poolSize = dynamics->GetPool().size();
  ASSERT_EQ(poolSize, 5u + 45u);
  const std::vector<uint32_t> free = dynamics->GetFreeList(44);
  dynamics->Spawn(44, kMatIdentityTransform, 0.0f);
  EXPECT_TRUE(dynamics->GetPool()[free.back()].active);
  for (int i = 0; i < 5; ++i) dynamics->Spawn(44, kMatIdentityTransform, i == 4 ? 0.5f : 0.0f);
  EXPECT_EQ(dynamics->GetPool().size(), poolSize + 1);
  EXPECT_TRUE(dynamics->GetFreeList(44).empty());
  EXPECT_EQ(dynamics->GetActiveCount(), 5);
  // The delayed one starts after half a second; all have burnt out after
  // two more.
  for (int i = 0; i < 31; ++i) dynamics->Update(kFrame);
  EXPECT_EQ(dynamics->GetActiveCount(), 6);
  for (int i = 0; i < 150; ++i) dynamics->Update(kFrame);
  EXPECT_EQ(dynamics->GetActiveCount(), 0);
  EXPECT_EQ(dynamics->GetFreeList(44).size(), free.size() + 1);
}

// Level files of the older layouts load (0 without a logic part, 1 with
// records without render flags), and each entity comes only at the times
// of day its record names: crate 12 by day, the rifle at night.
TEST_F(DemoLevelGl, OlderLevelFilesLoadAndEntitiesKeepToTheirTimeOfDay) {
  Kit::VisualLevel::Source visual;
  Kit::LevelStream::LogicPart logic;
  std::string error;
  ASSERT_TRUE(demo_level::DemoSources(visual, logic, error)) << error;
  Kit::LevelFile::Built built = Kit::LevelFile::BuildLevel(visual, logic);
  for (Kit::LevelFile::EntityRecord& entity : built.level.entities) {
    if (entity.entityId == 12) entity.timeOfDay = 1;
    if (entity.entityId == 20) entity.timeOfDay = 2;
  }
  CRecordedProgress progress;
  ASSERT_TRUE(m_system->LoadCampaignTables(demo_level::kCampaign, &progress, true)) << m_system->GetError();
  const struct {
    uint8_t version;
    bool night;
  } cases[] = {{2, false}, {2, true}, {1, false}, {0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.version) * 10 + (c.night ? 1 : 0));
    Kit::LevelFile::Level level = built.level;
    level.version = c.version;
    demo_level::WriteBytes(m_folder.Data() / "levels" / "Older.lvl", Kit::LevelFile::WriteLevel(level));
    ASSERT_TRUE(m_system->LoadLevel("Older.lvl", CMatVector3(), 100000.0f, c.night, &progress)) << m_system->GetError();
    ASSERT_TRUE(m_system->GetLevel()->ApplyEntityStates()) << m_system->GetLevel()->GetError();
    EXPECT_EQ(m_system->GetLevel()->GetVersion(), c.version);
    EXPECT_EQ(m_system->GetLevel()->FindStaticEntity(12) != nullptr, !c.night);
    EXPECT_EQ(m_system->GetLevel()->FindStaticEntity(20) != nullptr, c.night);
    EXPECT_NE(m_system->GetLevel()->FindStaticEntity(10), nullptr);
    std::vector<Logic::CObject*> buildings;
    const size_t logicObjects = m_system->GetLogicSystem()->GetLevel() != nullptr
                                    ? m_system->GetLogicSystem()->GetLevel()->GetObjectsOfLayer(7, buildings)
                                    : 0u;
    EXPECT_EQ(logicObjects, c.version == 0 ? 0u : 2u);
    m_system->UnloadLevel();
  }
}

// Each part of the level file damaged in turn: the level is refused with
// that part named, nothing is left loaded, and the intact file loads after.
TEST_F(DemoLevelGl, ALevelFileDamagedInAnyPartIsRefusedWithThatPartNamed) {
  Kit::VisualLevel::Source visual;
  Kit::LevelStream::LogicPart logic;
  std::string error;
  ASSERT_TRUE(demo_level::DemoSources(visual, logic, error)) << error;
  const Kit::LevelFile::Built built = Kit::LevelFile::BuildLevel(visual, logic);
  const std::vector<uint8_t> whole = Kit::LevelFile::WriteLevel(built.level);
  const std::array<size_t, 5> at = Kit::LevelFile::PartOffsets(built.level);
  ASSERT_EQ(at[4], whole.size());
  CRecordedProgress progress;
  ASSERT_TRUE(m_system->LoadCampaignTables(demo_level::kCampaign, &progress, true)) << m_system->GetError();

  const auto withU32 = [&](size_t offset, uint32_t value) {
    std::vector<uint8_t> bytes = whole;
    for (int i = 0; i < 4; ++i) bytes[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
  };
  const auto cut = [&](size_t size) {
    return std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(size));
  };
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* part;
  } cases[] = {
      {"empty", {}, "Version"},
      {"the heightfield cut", cut(at[0] + 10), "Visual Level: Heightfield"},
      {"the visual part cut", cut(at[1] - 7), "Visual Level"},
      {"a huge entity count", withU32(at[1], 0x7FFFFFFFu), "Game Level"},
      {"an entity record cut", cut(at[1] + 30), "Game Level"},
      {"a huge state block", withU32(at[2], 0x7FFFFFFFu), "Entity States"},
      {"a state entry past its block", withU32(at[2], 3u), "Entity States"},
      {"the logic part cut", cut(at[3] + 40), "Logic Level"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    demo_level::WriteBytes(m_folder.Data() / "levels" / "Damaged.lvl", c.bytes);
    EXPECT_FALSE(m_system->LoadLevel("Damaged.lvl", CMatVector3(), 100000.0f, false, &progress));
    EXPECT_NE(m_system->GetError().find(std::string("levels\\Damaged.lvl: ") + c.part), std::string::npos)
        << m_system->GetError();
    EXPECT_EQ(m_system->GetLevel(), nullptr);
    EXPECT_EQ(m_system->GetVisualSystem()->GetLevel(), nullptr);
    EXPECT_EQ(m_system->GetLogicSystem()->GetLevel(), nullptr);
  }
  EXPECT_FALSE(m_system->LoadLevel("Missing.lvl", CMatVector3(), 100000.0f, false, &progress));
  EXPECT_NE(m_system->GetError().find("missing"), std::string::npos);

  ASSERT_TRUE(m_system->LoadLevel(demo_level::kLevelFile, CMatVector3(), 100000.0f, false, &progress))
      << m_system->GetError();
  EXPECT_NE(m_system->GetLevel()->FindStaticEntity(1), nullptr);
  m_system->UnloadLevel();
  EXPECT_EQ(m_system->GetLevel(), nullptr);
  EXPECT_EQ(m_system->GetVisualSystem()->GetLevel(), nullptr);
}

}  // namespace
}  // namespace demo_level_test

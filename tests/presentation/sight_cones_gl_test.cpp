// Sight cones on the headless GL device: a guarding mercenary, an unalerted
// raider and a neutral villager look over a ground with a wall; their cones
// are computed by the worker through the physics scene, fade in, and tint
// the ground and the wall they see, each by its side. Compared with a
// reviewed golden image.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "code_shared/base/random.h"
#include "code_shared/display/indices.h"
#include "code_shared/display/mesh.h"
#include "code_shared/display/mono_color_material.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/vertices.h"
#include "code_shared/display/view.h"
#include "code_shared/physics/actor.h"
#include "code_shared/physics/actor_layout.h"
#include "code_shared/physics/main_nx.h"
#include "presentation/sight_cones.h"
#include "rules/tactical/player_control_manager.h"
#include "rules/tactical/tactical_character.h"
#include "platform/d3d9/back_buffer_readback.h"
#include "tests/code_shared/display/gl_display.h"
#include "tests/code_shared/display/golden.h"
#include "tests/presentation/probe_cones.h"
#include "tests/presentation/scene_blocks.h"
#include "tests/rules/tactical/tactical_player_fixture.h"

namespace {

using tactical_test::CProbePlayer;

// The display, the readback and the golden comparison share this size; the pixels come back as a
// bare array that carries no dimensions of its own.
constexpr uint32_t kConeWidth = 256;
constexpr uint32_t kConeHeight = 192;

TEST(SightConesGl, ConesTintWhatTheySeeBySide) {
  CDspView* view = dsp_test::OpenGlDisplay(kConeWidth, kConeHeight);
  ASSERT_NE(view, nullptr);
  auto* physics = new CPskMainNX(CMatVector3(0.0f, -9.81f, 0.0f));
  CPskMain::Instance = physics;
  {
    std::vector<std::unique_ptr<preview_test::Block>> blocks;
    // The ground's top lies at y 0 (centre -1 plus half height 1), where the characters stand.
    blocks.push_back(std::make_unique<preview_test::Block>(*physics, 0, CMatVector3(0, -1, 20), CMatVector3(120, 1, 90),
                                                           CMatColor(0.22f, 0.22f, 0.2f)));
    // The wall spans y 0 to 16, so it rises above the eyes at 12 and can cut the cones off.
    blocks.push_back(std::make_unique<preview_test::Block>(*physics, 4, CMatVector3(-8, 8, 40), CMatVector3(20, 8, 2),
                                                           CMatColor(0.6f, 0.6f, 0.65f)));
    physics->Simulate(1.0f / 60.0f);

    tactical_test::CProbeWorld world;
    CBaseRandom random(1);
    Logic::KS::CPlayerControlManager controls(random, nullptr);
    CProbePlayer& mercenary = world.Add(1, 0, CMatVector3(-40, 0, -10));
    mercenary.heading = 0.9f;
    mercenary.scope = true;
    controls.AddLocalControl(mercenary, *world.world.combat, 0);
    CProbePlayer& raider = world.Add(2, 2, CMatVector3(30, 0, 90));
    raider.heading = -2.0f;
    CProbePlayer& villager = world.Add(3, 5, CMatVector3(60, 0, -20));
    villager.heading = 2.6f;

    CMatTransform camera;
    camera.SetLookAt(CMatVector3(0, 95, -70), CMatVector3(0, 0, 30), CMatVector3(0, 1, 0));
    view->SetClipRange(2.0f, 600.0f);
    view->SetPerspective(camera, 2.0f);
    view->UpdateFrustum();

    // The cones call back into world and controls by reference, so both are declared before them
    // and outlive them. The look is eye height 12, range 70, angle 28 and pitch 0.25: a centre ray
    // drops 0.25 per unit of ground distance and would meet the ground 48 units out, within its
    // range.
    preview_test::ProbeCones cones(
        [&] {
          return Game::KS::SightConeLevel{world.world.combat.get(), &controls};
        },
        {12.0f, 70.0f, 28.0f, 0.25f});
    cones.SetColor(0, 0xFF208020u);
    cones.SetColor(2, 0xFF802010u);
    const std::vector<Logic::KS::CPlayer*> characters = {&mercenary, &raider, &villager};
    // Side 0 shows a cone because it is guarding, side 2 because it is unalerted; side 5 shows
    // none.
    for (Logic::KS::CPlayer* character : characters)
      EXPECT_EQ(cones.IsConeShown(character->GetWorldCharacter().GetId()), character != &villager);
    cones.RequestCones(characters, view->GetFrustum());
    size_t collected = 0;
    // A zero step collects finished cones without advancing their fade. The wait ends after about
    // 6 seconds at most. The villager counts too: a cone is requested and computed for it even
    // though it is not to be shown.
    for (int tries = 0; tries < 600 && collected < characters.size(); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      cones.Update(0.0f);
      collected = 0;
      for (const auto& batch : cones.GetBatches()) collected += batch.records.size();
    }
    ASSERT_EQ(collected, characters.size());
    // A second on, every cone has faded in.
    cones.Update(1.5f);
    // Fade counts down from 1, so a step of 1.5 takes it to zero or below, which is fully tinted.
    for (const auto& batch : cones.GetBatches()) EXPECT_LE(batch.fade, 0.0f);

    CDspContext context;
    ASSERT_TRUE(view->Begin(1, true, true));
    view->Clear(3, 0xFF202830u);
    // The blocks are drawn before the cones, which tint what is already in the picture.
    for (auto& block : blocks) block->Draw(*view, context);
    view->SetPass(8, true);
    cones.Render(*view, context);
    const std::vector<uint32_t> pixels = ReadDeviceBackBuffer(dsp_test::GlDevice());
    view->End(nullptr, true);
    golden_test::ExpectGolden("sight_cones", pixels, kConeWidth, kConeHeight, 6);
  }
  physics->Release();
  dsp_test::CloseGlDisplay(view);
}

}  // namespace

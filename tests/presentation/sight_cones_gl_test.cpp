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
#include "tests/code_shared/display/back_buffer_readback.h"
#include "tests/code_shared/display/gl_display.h"
#include "tests/code_shared/display/golden.h"
#include "tests/rules/tactical/tactical_player_fixture.h"

namespace {

using tactical_test::CProbePlayer;

constexpr uint32_t kConeWidth = 256;
constexpr uint32_t kConeHeight = 192;

class SceneCones : public Game::KS::CSightCones {
 public:
  using CSightCones::CSightCones;

 protected:
  bool GetSight(const Logic::KS::CPlayer& character, Logic::KS::CPlayerSightCone& sight) const override {
    const auto* probe = dynamic_cast<const CProbePlayer*>(&character);
    if (probe == nullptr) return false;
    sight.eye = probe->position + CMatVector3(0.0f, 12.0f, 0.0f);
    sight.direction = CMatVector3(std::cos(probe->heading), -0.25f, std::sin(probe->heading)).GetNormalized();
    sight.range = 70.0f;
    sight.angle = 28.0f;
    sight.factor = 0.75f;
    return true;
  }
};

// A box drawn in one colour, with its static physics actor in the group.
class Block {
 public:
  Block(CPskMain& physics, int32_t group, const CMatVector3& centre, const CMatVector3& half, const CMatColor& color)
      : m_material(color, 1.0f, 3) {
    CPskActorLayout* layout = physics.CreateActorLayout("block", true, false, group);
    layout->AddBox(physics.GetMaterial("block"), half, kMatIdentityTransform);
    CMatTransform pose = kMatIdentityTransform;
    pose.position = centre;
    m_actor = physics.CreateActor(layout, pose);
    layout->Release();

    auto* vertices = new CDspSimpleVertices(8, 0);
    auto* indices = new CDspStdIndices(36, 0);
    void* data = nullptr;
    if (vertices->LockAll(data)) {
      auto* p = static_cast<CMatVector3*>(data);
      for (int i = 0; i < 8; ++i)
        p[i] = centre + CMatVector3((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z);
      vertices->Unlock();
    }
    static const uint16_t kFaces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                        2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    if (indices->LockAll(data)) {
      std::memcpy(data, kFaces, sizeof(kFaces));
      indices->Unlock();
    }
    const CMatVector3 low = centre - half;
    const CMatVector3 high = centre + half;
    const float box[6] = {low.x, low.y, low.z, high.x, high.y, high.z};
    m_mesh = std::make_unique<CDspStaticMesh>(box, indices, vertices, nullptr, -1, -1, true, DspTriangleList);
  }
  ~Block() { m_actor->Release(); }
  void Draw(CDspView& view, CDspContext& context) {
    m_mesh->RenderTransformed(view, kMatIdentityTransform, context, m_material, nullptr);
  }

 private:
  CDspMonoColorMaterial m_material;
  CPskActor* m_actor = nullptr;
  std::unique_ptr<CDspStaticMesh> m_mesh;
};

TEST(SightConesGl, ConesTintWhatTheySeeBySide) {
  CDspView* view = dsp_test::OpenGlDisplay(kConeWidth, kConeHeight);
  ASSERT_NE(view, nullptr);
  auto* physics = new CPskMainNX(CMatVector3(0.0f, -9.81f, 0.0f));
  CPskMain::Instance = physics;
  {
    std::vector<std::unique_ptr<Block>> blocks;
    blocks.push_back(std::make_unique<Block>(*physics, 0, CMatVector3(0, -1, 20), CMatVector3(120, 1, 90),
                                             CMatColor(0.22f, 0.22f, 0.2f)));
    blocks.push_back(std::make_unique<Block>(*physics, 4, CMatVector3(-8, 8, 40), CMatVector3(20, 8, 2),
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

    SceneCones cones([&] { return Game::KS::SightConeLevel{world.world.combat.get(), &controls}; });
    cones.SetColor(0, 0xFF208020u);
    cones.SetColor(2, 0xFF802010u);
    const std::vector<Logic::KS::CPlayer*> characters = {&mercenary, &raider, &villager};
    for (Logic::KS::CPlayer* character : characters)
      EXPECT_EQ(cones.IsConeShown(character->GetWorldCharacter().GetId()), character != &villager);
    cones.RequestCones(characters, view->GetFrustum());
    size_t collected = 0;
    for (int tries = 0; tries < 600 && collected < characters.size(); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      cones.Update(0.0f);
      collected = 0;
      for (const auto& batch : cones.GetBatches()) collected += batch.records.size();
    }
    ASSERT_EQ(collected, characters.size());
    // A second on, every cone has faded in.
    cones.Update(1.5f);
    for (const auto& batch : cones.GetBatches()) EXPECT_LE(batch.fade, 0.0f);

    CDspContext context;
    ASSERT_TRUE(view->Begin(1, true, true));
    view->Clear(3, 0xFF202830u);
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

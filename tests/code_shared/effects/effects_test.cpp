// The effect manager's system layer and vertex stack, effects loaded by name
// from effect files written by the kit, their element nodes and the
// finished signal, on the recording device.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/shader_manager.h"
#include "code_shared/display/vertices.h"
#include "code_shared/display/view_matrices.h"
#include "code_shared/effects/effect.h"
#include "code_shared/effects/effect_node.h"
#include "code_shared/effects/effect_template.h"
#include "code_shared/effects/element_nodes.h"
#include "code_shared/effects/manager.h"
#include "code_shared/effects/vertex_stack.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/scene/list.h"
#include "code_shared/sound/main_fmodex.h"
#include "code_shared/sound/sound.h"
#include "platform/smx/runtime.h"
#include "tests/code_shared/display/recorder_display.h"
#include "tests/code_shared/effects/scratch_folder.h"
#include "tools/effect/effect_writer.h"
#include "tools/wav/wav_writer.h"

namespace effects_test {

// Exercises the effect manager, its vertex stack, loaded effects, lighting and sound elements on a
// recording display, with a mixer that has no real output. Most tests build a description, often
// with the burst element made here, write it to a scratch folder, load it by name as a template
// and wrap it in a scene node. A frame locks the stack through the manager's update, advances the
// node, lets render elements write their vertices, and flips the stack, which unlocks it. The
// manager is a global instance that the fixtures create and destroy around each test. Equal
// minimum and maximum life makes the moment a burst dies predictable.
Smx::ElementDescription Burst(uint16_t count, float life) {
  Smx::ElementDescription element;
  element.kind = Smx::ElementKind::Render;
  element.start = 0.0f;
  element.end = 0.5f;
  element.render.burst = count;
  element.render.particleLimit = 8;
  element.render.lifeMin = element.render.lifeMax = life;
  element.render.velocity[1] = 1.0f;
  return element;
}

// Puts the effect manager on top of the recorder display and a scratch folder. The base set-up
// runs first because the runtime gets its shaders from the display; without one it does not start,
// as the last test of the plain effects shows.
class Effects : public dsp_test::RecorderScreenView {
 protected:
  void SetUp() override {
    RecorderScreenView::SetUp();
    m_folder = std::make_unique<ScratchFolder>();
    CEftManager::Create(false, 10.0f);
    ASSERT_NE(Manager(), nullptr);
    Manager()->AddSearchPath("effects");
  }
  // Undoes SetUp in reverse, so the manager goes while the display still exists. The locals of a
  // test body are already destroyed by then, which means nodes and templates are released before
  // the manager.
  void TearDown() override {
    CEftManager::Destroy();
    m_folder.reset();
    RecorderScreenView::TearDown();
  }
  static CEftManager* Manager() { return CEftManager::Instance; }
  // The frame start: the runtime's camera and the stack locked.
  void BeginFrame() { Manager()->Update(m_matrices); }

  std::unique_ptr<ScratchFolder> m_folder;
  CDspViewMatrices m_matrices;
};

TEST_F(Effects, StartsTheRuntimeWithItsShadersAndAStackOfOneMebibyte) {
  ASSERT_NE(Manager()->GetRuntime(), nullptr);
  EXPECT_EQ(Manager()->GetDynamicStack()->GetSize(), 0x100000u);
  EXPECT_FALSE(Manager()->GetOption());
  EXPECT_FLOAT_EQ(Manager()->GetDistanceScale(), 10.0f);
  // The path was added as "effects" and is kept with a trailing backslash, so a file name can be
  // appended directly.
  EXPECT_EQ(Manager()->GetSearchPaths(), (std::vector<std::string>{"", "effects\\"}));
  // The runtime's own shaders took the first two entries.
  EXPECT_GE(Manager()->GetShader(0), 0);
  EXPECT_GE(Manager()->GetShader(1), 0);
  // The three parts share no bits, so the sum equals their union, 0x37; the option adds a single
  // bit, giving 0x80037.
  EXPECT_EQ(EftRuntimeFlags(false), 0x01u + 0x16u + 0x20u);
  EXPECT_EQ(EftRuntimeFlags(true), 0x01u + 0x16u + 0x20u + 0x80000u);
}

TEST_F(Effects, SystemLayerHandlesTakeTheFirstFreeEntry) {
  const int32_t shader = Manager()->CreateVertexShaderFromAssembly(0, Smx::kParticleVertexShader, 0);
  // Entries 0 and 1 belong to the runtime, so the first free one is 2. After the release a pixel
  // shader gets the same number, which shows that vertex and pixel shaders share one table.
  EXPECT_EQ(shader, 2);
  Manager()->ReleaseShader(2);
  EXPECT_EQ(Manager()->GetShader(2), -1);
  EXPECT_EQ(Manager()->CreatePixelShaderFromAssembly(0, Smx::kParticlePixelShader, 0), 2);
  Manager()->ReleaseShader(99);  // beyond the table: nothing
  // The ten initial texture entries are free: the first texture is 0.
  EXPECT_EQ(Manager()->LoadTexture("textures\\spark.dds", 0), 0);
  EXPECT_EQ(Manager()->LoadTexture("glow.dds", 0), 1);
  Manager()->ReleaseTexture(0);
  EXPECT_EQ(Manager()->GetTexture(0), nullptr);
  // Entry 1 is still in use, but the search starts from the bottom, so the released entry 0 is
  // taken again rather than 2.
  EXPECT_EQ(Manager()->LoadTexture("glow2.dds", 0), 0);
  Manager()->ReleaseTexture(40);

  // Types past 4 become 5, usages past 7 become 8; the stride is the sum.
  const SMxVertexElement elements[2] = {{0, 8, 1, 5, 0}, {8, 4, 7, 9, 1}};
  // The second element starts at byte 8, right after the 8 bytes of the first, and is 4 bytes
  // long, so the stride is 8 + 4 = 12. Its type 7 becomes 5, its usage 9 becomes 8, and its size
  // is kept in the reserved field.
  const int32_t buffer = Manager()->CreateVertexBuffer(3, elements, 2, true);
  ASSERT_GE(buffer, 0);
  CDspCustomVertices* vertices = Manager()->GetVertexBuffer(static_cast<uint32_t>(buffer));
  ASSERT_NE(vertices, nullptr);
  EXPECT_EQ(vertices->GetStride(), 12u);
  EXPECT_EQ(vertices->GetUsage(), 9u);
  ASSERT_EQ(vertices->GetElements().size(), 2u);
  EXPECT_EQ(vertices->GetElements()[1].type, 5);
  EXPECT_EQ(vertices->GetElements()[1].usage, 8);
  EXPECT_EQ(vertices->GetElements()[1].reserved, 4);
  EXPECT_EQ(vertices->GetElements()[1].usageIndex, 1);
  // More bytes than the array holds are cut to its size.
  const std::vector<uint8_t> bytes(100, 0xAB);
  // Three vertices of 12 bytes make 36, so the 100 bytes offered here are more than the buffer can
  // take.
  Manager()->FillVertexBuffer(buffer, bytes.data(), 100);
  Manager()->ReleaseVertexBuffer(buffer);
  EXPECT_EQ(Manager()->GetVertexBuffer(static_cast<uint32_t>(buffer)), nullptr);
  // A list past the declaration limit is refused.
  const std::vector<SMxVertexElement> many(30, SMxVertexElement{0, 4, 0, 5, 0});
  // Failure is reported as -1, so callers must check the handle before casting it to the unsigned
  // index that GetVertexBuffer takes.
  EXPECT_EQ(Manager()->CreateVertexBuffer(1, many.data(), 30, false), -1);
}

// The stack accepts allocations only between the frame start and the flip, and its fill must stay
// strictly below its size.
TEST_F(Effects, TheStackHoldsOneFrameOfVerticesShortOfItsSize) {
  CEftDynamicVertexStack& stack = *Manager()->GetDynamicStack();
  CDspVertexStackVertices vertices(stack, 16, 0);
  void* write = nullptr;
  EXPECT_FALSE(vertices.Allocate(1, write));  // unlocked before the frame
  BeginFrame();
  ASSERT_TRUE(stack.IsLocked());
  // At 16 bytes a vertex, 65536 vertices need 1048576 bytes, exactly the stack's size, and are
  // refused. 65535 need 1048560 and fit, but the one vertex asked for afterwards would reach the
  // size again and fails.
  EXPECT_FALSE(vertices.Allocate(65536, write));  // exactly the size fails
  ASSERT_TRUE(vertices.Allocate(65535, write));
  EXPECT_EQ(vertices.GetCount(), 65535u);
  EXPECT_EQ(vertices.GetStreamOffset(), 0u);
  EXPECT_EQ(vertices.GetBufferHandle(), stack.GetCurrentHandle());
  EXPECT_FALSE(vertices.Allocate(1, write));
  Manager()->FlipDynamicBuffers();
  EXPECT_FALSE(stack.IsLocked());
  BeginFrame();
  // Locking for a new frame starts from an empty stack, so offsets from the previous frame must
  // not be kept.
  EXPECT_EQ(stack.GetUsed(), 0u);
  ASSERT_TRUE(vertices.Allocate(2, write));
  ASSERT_TRUE(vertices.Allocate(3, write));
  // The offset is in bytes and belongs to the latest allocation: the two vertices before it take 2
  // * 16 = 32.
  EXPECT_EQ(vertices.GetStreamOffset(), 32u);
  Manager()->FlipDynamicBuffers();
}

TEST_F(Effects, SearchDirectoriesAreTriedInOrderAfterTheNameAsItIs) {
  Smx::EffectDescription effect;
  effect.elements.push_back(Burst(1, 1.0f));
  // a.eft ends up only under the effects directory, while b.eft exists both at the root and in a
  // subdirectory, so the path returned tells which candidate won.
  ScratchFolder::WriteEffect("a.eft", effect);
  ScratchFolder::WriteFile("effects/sub/b.eft", Kit::Effect::WriteEffect(effect));
  ScratchFolder::WriteFile("b.eft", Kit::Effect::WriteEffect(effect));
  std::string path;
  ASSERT_TRUE(Manager()->FindFile("a.eft", path));
  EXPECT_EQ(path, "effects\\a.eft");
  ASSERT_TRUE(Manager()->FindFile("b.eft", path));
  EXPECT_EQ(path, "b.eft");
  // A name that already carries its directory matches as it is, and no search directory is put in
  // front of it.
  ASSERT_TRUE(Manager()->FindFile("effects\\sub\\b.eft", path));
  EXPECT_EQ(path, "effects\\sub\\b.eft");
  EXPECT_FALSE(Manager()->FindFile("c.eft", path));
  // A file that cannot be found yields a null template, so the result has to be checked before an
  // effect is created.
  EXPECT_EQ(Manager()->LoadTemplate("c.eft"), nullptr);
}

TEST_F(Effects, AnEffectEmitsQuadsIntoTheStackAndFinishesOnceAfterItsLifetime) {
  Smx::EffectDescription description;
  // The duration is shorter than the particles' life of one second, so the effect has to outlast
  // its own duration until the last particle dies.
  description.duration = 0.5f;
  description.elements.push_back(Burst(3, 1.0f));
  ScratchFolder::WriteEffect("burst.eft", description);
  std::unique_ptr<CEftEffectTemplate> effectTemplate(Manager()->LoadTemplate("burst.eft"));
  ASSERT_NE(effectTemplate, nullptr);
  ASSERT_NE(effectTemplate->GetRuntime(), nullptr);
  // The writer is run again on the same description to get the expected byte count.
  EXPECT_EQ(effectTemplate->GetFileSize(), Kit::Effect::WriteEffect(description).size());
  ASSERT_EQ(effectTemplate->GetRenderTemplateCount(), 1u);

  CMatTransform at = kMatIdentityTransform;
  at.position = CMatVector3(1.0f, 2.0f, 3.0f);
  // Declared after the template and so destroyed before it; the same holds for the second effect
  // below.
  CScnEffectNode node(*effectTemplate, at);
  CEftEffect* effect = node.GetEffect();
  ASSERT_NE(effect, nullptr);
  ASSERT_EQ(effect->GetElementNodes().size(), 1u);
  auto* render = dynamic_cast<CEftEffectElementRenderNode*>(effect->GetElementNodes()[0]);
  ASSERT_NE(render, nullptr);
  // Two effects of one template share its render templates.
  std::unique_ptr<CEftEffect> second(effectTemplate->CreateEffect(at));
  // Compares addresses, not contents: each effect has its own element nodes, but the render
  // template behind them is one object.
  EXPECT_EQ(&dynamic_cast<CEftEffectElementRenderNode*>(second->GetElementNodes()[0])->GetRenderTemplate(),
            &render->GetRenderTemplate());

  // The mesh: the runtime's corner stream, then the stack's positions.
  CEftMesh& mesh = render->GetMesh();
  EXPECT_EQ(mesh.GetStreamsUsed(), 2u);
  // A quad has four corners and two triangles, hence two vertices for each primitive.
  EXPECT_EQ(mesh.GetVertexCount(), 2u * mesh.GetPrimitiveCount());
  const CDspShaderManager::DeclarationEntry* declaration =
      CDspShaderManager::Instance->GetDeclaration(mesh.GetDeclaration());
  ASSERT_NE(declaration, nullptr);
  ASSERT_EQ(declaration->elementCount, 3u);  // two and the end
  EXPECT_EQ(declaration->elements[0].Stream, 0);
  EXPECT_EQ(declaration->elements[0].Usage, D3DDECLUSAGE_TEXCOORD);
  EXPECT_EQ(declaration->elements[1].Stream, 1);
  EXPECT_EQ(declaration->elements[1].Type, D3DDECLTYPE_FLOAT4);
  EXPECT_EQ(declaration->elements[1].Usage, D3DDECLUSAGE_POSITION);

  uint32_t finished = 0;
  effect->SetFlag(CEftEffect::kSignalFinished, true);
  effect->Finished.Connect(this, [&](CEftEffect* who, uint32_t argument) {
    EXPECT_EQ(who, effect);
    EXPECT_EQ(argument, 0u);
    ++finished;
  });

  // The first update advances by 0 whatever it is given: the burst is out.
  BeginFrame();
  node.Update(0.25f, 0.0f);
  ASSERT_TRUE(render->GetElement().IsActive());
  // The override counts triangles: 3 quads * 2 = 6.
  EXPECT_EQ(render->GetDynamicData().DrawCountOverride, 6u);
  const SMxRenderData& data = dynamic_cast<SMxRenderElement&>(render->GetElement()).GetRenderData();
  ASSERT_EQ(data.quadCount, 3u);
  // Taken before PrepareGeometry, because that call moves the write pointer past the vertices it
  // adds. Those are 3 quads * 4 corners * 16 bytes = 192.
  const uint8_t* start = Manager()->GetDynamicStack()->GetWritePointer();
  render->PrepareGeometry();
  EXPECT_EQ(Manager()->GetDynamicStack()->GetUsed(), 3u * 4u * 16u);
  for (uint32_t q = 0; q < 3; ++q) {
    for (uint32_t corner = 0; corner < 4; ++corner) {
      // The runtime keeps four floats for each quad, and the stack repeats them for all four
      // corners; the corners differ only through the mesh's first stream. For quad 1, corner 2,
      // the bytes at (4 + 2) * 16 = 96 must equal floats 4 to 7.
      EXPECT_EQ(std::memcmp(start + (4 * q + corner) * 16, data.dynamicVertices + 4 * q, 16), 0) << q;
    }
  }
  // Particles start at the effect's position, at age 0.
  EXPECT_FLOAT_EQ(data.dynamicVertices[0], 1.0f);
  EXPECT_FLOAT_EQ(data.dynamicVertices[1], 2.0f);
  EXPECT_FLOAT_EQ(data.dynamicVertices[3], 0.0f);
  node.UpdateBounds();
  EXPECT_TRUE(node.worldBox.min.y <= 2.0f && node.worldBox.max.y >= 2.0f);
  // The strict comparison on x requires a box with some width around the spawn point, not just the
  // point itself.
  EXPECT_TRUE(node.worldBox.min.x < 1.0f && node.worldBox.max.x > 1.0f);
  Manager()->FlipDynamicBuffers();

  // The particles live one second; the signal comes at the update that
  // finds the effect dead, and only then.
  for (int frame = 0; frame < 3; ++frame) {
    // The first update counted as 0, so these three bring the particles to 0.25, 0.5 and 0.75
    // seconds. The duration of 0.5 passes on the way without a signal; the fourth step reaches
    // 1.0, their full life.
    node.Update(0.25f, 0.0f);
    EXPECT_EQ(finished, 0u) << frame;
  }
  node.Update(0.25f, 0.0f);
  EXPECT_EQ(finished, 1u);
  EXPECT_FALSE(effect->IsAlive());
  EXPECT_NE(effect->GetFlags() & CEftEffect::kNotRunning, 0u);
  // Updating a finished effect is allowed and must not raise the signal again.
  node.Update(0.25f, 0.0f);
  node.Update(0.25f, 0.0f);
  EXPECT_EQ(finished, 1u);
}

TEST_F(Effects, TheRenderListTakesTheActiveElementsAndTheirLightsAndSortsBySortValue) {
  Smx::EffectDescription description;
  description.duration = 1.0f;
  description.elements.push_back(Burst(2, 1.0f));
  description.elements.back().render.blendKind = 2;
  Smx::ElementDescription light;
  light.kind = Smx::ElementKind::PointLight;
  light.end = 1.0f;
  // Equal start and end make the range independent of the light's age, so the list must show
  // exactly 3.
  light.light.rangeStart = light.light.rangeEnd = 3.0f;
  description.elements.push_back(light);
  Smx::ElementDescription late = Burst(1, 1.0f);
  late.start = 0.5f;  // not yet active: offered to nothing
  late.end = 1.0f;
  description.elements.push_back(late);
  ScratchFolder::WriteEffect("fire.eft", description);
  std::unique_ptr<CEftEffectTemplate> effectTemplate(Manager()->LoadTemplate("fire.eft"));
  ASSERT_NE(effectTemplate, nullptr);

  CMatTransform camera;
  camera.SetLookAt(CMatVector3(0, 0, -10), CMatVector3(0, 0, 0), CMatVector3(0, 1, 0));
  m_view->SetClipRange(0.5f, 200.0f);
  m_view->SetPerspective(camera, 1.5f);
  m_view->UpdateFrustum();
  // The runtime's camera is taken from the view the list is built for, once its projection is set.
  // Otherwise the sort value would be measured from another position.
  m_matrices = m_view->GetMatrices();
  CScnEffectNode node(*effectTemplate, kMatIdentityTransform);
  const std::vector<CEftEffectElementNode*>& elements = node.GetEffect()->GetElementNodes();
  ASSERT_EQ(elements.size(), 3u);
  BeginFrame();
  // As a first update this advances by 0, so the clock is still before 0.5 and the late element
  // stays inactive.
  node.Update(0.1f, 0.0f);
  node.UpdateBounds();
  CScnList list(16);
  list.Begin(*m_view, 0.0f, 0.0f);
  EXPECT_TRUE(list.AddNode(node, nullptr));
  // The effect node's own entry and its active render element's.
  ASSERT_EQ(list.GetEntryCount(), 2);
  // Entry 0 is the effect node itself. The light gets no entry of its own; it goes to the list's
  // lights.
  EXPECT_EQ(list.GetEntry(1).node, elements[0]);
  EXPECT_NEAR(list.GetEntry(1).distance, 10.0f, 1e-3f);  // the sort value: the camera's distance
  // The three sizes are summed, so the element must land in one of these buckets but the test
  // leaves open which.
  EXPECT_EQ(list.GetBucket(3).size() + list.GetBucket(4).size() + list.GetBucket(2).size(), 1u);
  ASSERT_EQ(list.GetLights().size(), 1u);
  EXPECT_FLOAT_EQ(list.GetLights()[0].Range, 3.0f);
  // Nothing here calls PrepareGeometry, so adding the node to the list is what wrote the vertices:
  // 2 quads * 4 corners * 16 bytes = 128.
  EXPECT_EQ(Manager()->GetDynamicStack()->GetUsed(), 2u * 4u * 16u);
  // Hidden elements stay out of the list.
  node.SetElementFlags(CScnNode::kHidden, true);
  // Begin empties the list, so the single entry counted below is the effect node's own, without
  // its render element.
  list.Begin(*m_view, 0.0f, 0.0f);
  EXPECT_TRUE(list.AddNode(node, nullptr));
  EXPECT_EQ(list.GetEntryCount(), 1);
  Manager()->FlipDynamicBuffers();
}

TEST_F(Effects, AFullStackLeavesTheElementWithNothingToDraw) {
  Smx::EffectDescription description;
  description.elements.push_back(Burst(2, 1.0f));
  ScratchFolder::WriteEffect("burst.eft", description);
  std::unique_ptr<CEftEffectTemplate> effectTemplate(Manager()->LoadTemplate("burst.eft"));
  ASSERT_NE(effectTemplate, nullptr);
  CScnEffectNode node(*effectTemplate, kMatIdentityTransform);
  auto* render = dynamic_cast<CEftEffectElementRenderNode*>(node.GetEffect()->GetElementNodes()[0]);
  ASSERT_NE(render, nullptr);
  BeginFrame();
  CDspVertexStackVertices filler(*Manager()->GetDynamicStack(), 16, 0);
  void* write = nullptr;
  // Leaves 6 vertices, or 96 bytes. The burst of two quads needs 8 vertices, or 128 bytes, so its
  // allocation fails even though the stack is not quite full.
  ASSERT_TRUE(filler.Allocate(65530, write));
  node.Update(0.1f, 0.0f);
  render->PrepareGeometry();
  // A failed allocation sets both counts to zero, so nothing is drawn from vertices that were not
  // written this frame.
  EXPECT_EQ(render->GetDynamicData().DrawCountOverride, 0u);
  EXPECT_EQ(render->GetMesh().GetPrimitiveCount(), 0u);
  Manager()->FlipDynamicBuffers();
  BeginFrame();
  node.Update(0.1f, 0.0f);
  render->PrepareGeometry();
  EXPECT_EQ(render->GetDynamicData().DrawCountOverride, 4u);
  // The mesh recovers in the next frame. Its primitive count is the capacity, 8 particles * 2 =
  // 16, while the override limits the draw to the 2 * 2 = 4 triangles in use.
  EXPECT_EQ(render->GetMesh().GetPrimitiveCount(), 16u);
  Manager()->FlipDynamicBuffers();
}

TEST_F(Effects, RenderTemplatesBindTheirBlendingExceptInWireframe) {
  Smx::EffectDescription description;
  description.elements.push_back(Burst(1, 1.0f));
  description.elements.back().render.blendKind = 2;  // additive: the cache's mode 1
  description.elements.back().render.alphaReference = 0.25f;
  ScratchFolder::WriteEffect("add.eft", description);
  std::unique_ptr<CEftEffectTemplate> effectTemplate(Manager()->LoadTemplate("add.eft"));
  ASSERT_NE(effectTemplate, nullptr);
  CEftEffectElementRenderTemplate* material = effectTemplate->GetRenderTemplate(0);
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->GetTypeCode(), 0xFEFE);
  EXPECT_EQ(material->GetTransparency(), 3);
  EXPECT_EQ(material->GetRenderFlags() & 0x3u, 0x2u);
  CDspContext context;
  CDspRenderStateCache& cache = *CDspRenderStateCache::Instance;
  // Bind leaves its state in the global cache, so the cache's getters show what the material
  // chose. The same material is bound again in wireframe, where blending and alpha test must both
  // drop from 1 to 0.
  EXPECT_EQ(material->Bind(*m_view, context, nullptr), 0u);
  EXPECT_EQ(cache.GetBlendMode(), 1);
  EXPECT_EQ(cache.GetAlphaTestMode(), 1);
  EXPECT_FLOAT_EQ(cache.GetAlphaReference(), 0.25f);
  EXPECT_EQ(cache.GetDepthMode(), 8);
  m_view->SetWireframe(true);
  material->Bind(*m_view, context, nullptr);
  EXPECT_EQ(cache.GetBlendMode(), 0);
  EXPECT_EQ(cache.GetAlphaTestMode(), 0);
  m_view->SetWireframe(false);
}

TEST_F(Effects, ALitEffectTakesThePassLightsAndBlackensTheLightsLeftOver) {
  Smx::EffectDescription description;
  description.lit = 1;
  // A life of ten seconds keeps the particle alive throughout, so the lighting does not depend on
  // timing.
  description.elements.push_back(Burst(1, 10.0f));
  ScratchFolder::WriteEffect("lit.eft", description);
  std::unique_ptr<CEftEffectTemplate> effectTemplate(Manager()->LoadTemplate("lit.eft"));
  ASSERT_NE(effectTemplate, nullptr);
  CScnEffectNode node(*effectTemplate, kMatIdentityTransform);
  CEftEffect& effect = *node.GetEffect();
  ASSERT_TRUE(effect.IsLit());
  auto* render = dynamic_cast<CEftEffectElementRenderNode*>(effect.GetElementNodes()[0]);
  ASSERT_NE(render, nullptr);
  auto light = [](float r, float g, float b) {
    return CDspPointLight(2, CMatColor(r, g, b), 5.0f, 1.0f, CMatVector3(0.0f, 0.0f, 0.0f), 0);
  };
  // The runtime accepts four lights: first four red ones, then a pass with
  // three, whose fourth becomes black at range 0.01.
  CDspContext four;
  // Fills all four slots with strong red. If the second pass left the fourth slot alone, that red
  // would remain and lift the red channel above the 0.4 expected below.
  for (int i = 0; i < 4; ++i) four.AddPointLight(light(1.0f, 0.0f, 0.0f));
  effect.ApplyLights(four);
  CDspContext three;
  three.SetAmbientLight(CDspAmbientLight(CMatColor(0.1f, 0.1f, 0.1f)), 0);
  three.SetDirectionalLight(CDspDirectionalLight(CMatVector3(0.0f, -1.0f, 0.0f), CMatColor(0.2f, 0.0f, 0.0f)));
  three.AddPointLight(light(0.1f, 0.0f, 0.0f));
  three.AddPointLight(light(0.0f, 0.1f, 0.0f));
  three.AddPointLight(light(0.0f, 0.0f, 0.1f));
  effect.ApplyLights(three);
  // The lights are applied before the update, and the factor is then read from the dynamic data
  // afterwards.
  BeginFrame();
  node.Update(0.1f, 0.0f);
  const CEftDynamicData& data = render->GetDynamicData();
  ASSERT_EQ(data.Words[0], 3u);
  // Words[0] serves as the base index into Records, so the light factor is Records[3].
  const SMxConstantRecord& factor = data.Records[data.Words[0] + 0];
  EXPECT_EQ(factor.firstRegister, Smx::kRegisterLight);
  // Each channel is a plain sum: red is ambient 0.1 + directional 0.2 + point 0.1 = 0.4, while
  // green and blue are ambient 0.1 + point 0.1 = 0.2.
  EXPECT_NEAR(factor.data[0], 0.1f + 0.2f + 0.1f, 1e-5f);
  EXPECT_NEAR(factor.data[1], 0.1f + 0.1f, 1e-5f);
  EXPECT_NEAR(factor.data[2], 0.1f + 0.1f, 1e-5f);
  Manager()->FlipDynamicBuffers();
}

// Without a display the runtime cannot have its shaders and does not start:
// templates still load, and their effects end at their first update.
TEST(EffectsWithoutRuntime, TemplatesLoadAndEffectsFinishAtOnce) {
  ScratchFolder folder;
  Smx::EffectDescription description;
  description.elements.push_back(Burst(1, 1.0f));
  ScratchFolder::WriteEffect("burst.eft", description);
  CEftManager::Create(false, 10.0f);
  ASSERT_NE(CEftManager::Instance, nullptr);
  // The manager itself still exists without a runtime, so code that uses the runtime has to test
  // this pointer separately from the instance.
  EXPECT_EQ(CEftManager::Instance->GetRuntime(), nullptr);
  CEftManager::Instance->AddSearchPath("effects\\");
  std::unique_ptr<CEftEffectTemplate> effectTemplate(CEftManager::Instance->LoadTemplate("burst.eft"));
  ASSERT_NE(effectTemplate, nullptr);
  CScnEffectNode node(*effectTemplate, kMatIdentityTransform);
  ASSERT_NE(node.GetEffect(), nullptr);
  uint32_t finished = 0;
  node.GetEffect()->SetFlag(CEftEffect::kSignalFinished, true);
  node.GetEffect()->Finished.Connect(&node, [&](CEftEffect*, uint32_t) { ++finished; });
  // One update would be enough to finish the effect; the second checks that the signal is not
  // repeated.
  node.Update(0.1f, 0.0f);
  node.Update(0.1f, 0.0f);
  EXPECT_EQ(finished, 1u);
  EXPECT_FALSE(node.GetEffect()->IsAlive());
  CEftManager::Destroy();
  EXPECT_EQ(CEftManager::Instance, nullptr);
}

}  // namespace effects_test

namespace effects_test {

// Effects with the sound system on the mixer's null output, rendered by hand.
class EffectSounds : public Effects {
 protected:
  // The output type is a static setting and has to be chosen before the sound system is created.
  // The file written is 4800 mono float samples at 48000 Hz, a tenth of a second at a constant
  // 0.5, so any audible mix has a clear peak.
  void SetUp() override {
    Effects::SetUp();
    CSndMainFMODEx::OutputType = FMOD_OUTPUTTYPE_NOSOUND_NRT;
    CSndMain::Create(CSndMain::kKindFmodEx, nullptr);
    m_sound = dynamic_cast<CSndMainFMODEx*>(CSndMain::Instance);
    ASSERT_NE(m_sound, nullptr);
    m_sound->AddSearchPath("sounds\\");
    Kit::Wav::Format format;
    // Tag 3 is the WAV format code for floating-point samples, which is why 32 bits are paired
    // with a plain copy of the floats.
    format.tag = 3;
    format.channels = 1;
    format.sampleRate = 48000;
    format.bitsPerSample = 32;
    const std::vector<float> samples(4800, 0.5f);
    std::vector<uint8_t> bytes(samples.size() * 4);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    ScratchFolder::WriteFile("sounds/hum.wav", Kit::Wav::MakeWav(format, bytes));
  }
  // Stops the sound system before the effect manager and display go, and resets the static output
  // type, which would otherwise carry over into later tests.
  void TearDown() override {
    CSndMain::Destroy();
    CSndMainFMODEx::OutputType = FMOD_OUTPUTTYPE_AUTODETECT;
    Effects::TearDown();
  }
  // Mixes the given number of stereo frames, two floats each, and returns the largest absolute
  // sample of that block. The mixer advances only by such calls here, so each call hears the next
  // stretch of sound, not the same one again.
  float Loudest(uint32_t frames) {
    std::vector<float> out(frames * 2);
    m_sound->GetSystem()->mixOutput(out.data(), frames);
    m_sound->Update();
    float loudest = 0.0f;
    for (float sample : out) loudest = std::max(loudest, std::abs(sample));
    return loudest;
  }

  // Borrowed from the global sound instance, not owned: valid from SetUp until Destroy in
  // TearDown.
  CSndMainFMODEx* m_sound = nullptr;
};

TEST_F(EffectSounds, TheSoundElementPlaysThroughTheMixerWithScaledDistances) {
  Smx::EffectDescription description;
  description.duration = 1.0f;
  Smx::ElementDescription sound;
  sound.kind = Smx::ElementKind::Sound;
  sound.start = 0.0f;
  sound.end = 1.0f;
  // No missing.wav is written, so its sound is null, but it keeps its slot and the sounds stay in
  // step with the names.
  sound.sound.names = {"hum.wav", "missing.wav"};
  sound.sound.values = {2.0f, 1.0f};
  sound.sound.minDistance = 1.5f;
  sound.sound.maxDistance = 20.0f;
  // Looping keeps the short file going until something stops it, which the checks on muting and on
  // the end of the window depend on.
  sound.sound.loop = 1;
  description.elements.push_back(sound);
  ScratchFolder::WriteEffect("hum.eft", description);
  std::unique_ptr<CEftEffectTemplate> effectTemplate(Manager()->LoadTemplate("hum.eft"));
  ASSERT_NE(effectTemplate, nullptr);
  CScnEffectNode node(*effectTemplate, kMatIdentityTransform);
  auto* node0 = dynamic_cast<CEftEffectElementSoundNode*>(node.GetEffect()->GetElementNodes()[0]);
  ASSERT_NE(node0, nullptr);
  ASSERT_EQ(node0->GetSounds().size(), 2u);
  CSndSound* hum = node0->GetSounds()[0];
  ASSERT_NE(hum, nullptr);
  EXPECT_EQ(node0->GetSounds()[1], nullptr);  // skipped by PlaySound
  // Loading the template and creating the node play nothing; the sound starts with the first
  // update.
  EXPECT_FLOAT_EQ(Loudest(480), 0.0f);

  node.Update(0.1f, 0.0f);
  EXPECT_TRUE(hum->IsPlaying());
  // The manager was created with a distance scale of 10, so 1.5 becomes 15 and 20 becomes 200.
  EXPECT_FLOAT_EQ(hum->GetMinDistance(), 15.0f);
  EXPECT_FLOAT_EQ(hum->GetMaxDistance(), 200.0f);
  EXPECT_GT(Loudest(480), 0.1f);

  // Muting stops it; unmuting does not start it again, nor does a play
  // request while muted.
  node0->SetMuted(true);
  EXPECT_FALSE(hum->IsPlaying());
  node0->PlaySound(0, 1.0f, 1.0f, true);
  EXPECT_FALSE(hum->IsPlaying());
  const float moved[3] = {5.0f, 0.0f, 0.0f};
  node0->SetSoundPosition(moved);
  // A position given while muted is dropped, so the sound is still at the origin and not at x = 5.
  EXPECT_FLOAT_EQ(hum->GetPosition().x, 0.0f);
  node0->SetMuted(false);
  EXPECT_FALSE(hum->IsPlaying());
  // The same request that was ignored while muted now takes effect, so a caller has to ask again
  // after unmuting.
  node0->PlaySound(0, 1.0f, 1.0f, true);
  EXPECT_TRUE(hum->IsPlaying());
  // The end of the element's window stops its looping sounds.
  for (int frame = 0; frame < 10; ++frame) node.Update(0.1f, 0.0f);
  // The first update counted as 0, so these ten steps of 0.1 bring the clock to about 1.0, where
  // both the element and the effect end.
  EXPECT_FALSE(hum->IsPlaying());
}

}  // namespace effects_test

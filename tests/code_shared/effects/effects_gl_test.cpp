// The runtime's shaders on the headless GL device: the runtime starts, and a
// particle quad draws its colour where the camera sees it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/render_context.h"
#include "code_shared/display/view.h"
#include "code_shared/display/view_matrices.h"
#include "code_shared/effects/effect.h"
#include "code_shared/effects/effect_node.h"
#include "code_shared/effects/effect_template.h"
#include "code_shared/effects/element_nodes.h"
#include "code_shared/effects/manager.h"
#include "platform/d3d9/gl/gl_direct3d.h"
#include "platform/d3d9/back_buffer_readback.h"
#include "tests/code_shared/effects/scratch_folder.h"
#include "tools/effect/effect_writer.h"

namespace effects_gl_test {

// Draws one particle quad through the GL-backed Direct3D 9 device and compares every pixel of the
// back buffer with the colour the particle was given. The display and its frame come first, then
// the effect manager, then a template written to the scratch folder and loaded back by name. A
// node made from that template fills the shared vertex stack, which is flipped before the mesh is
// drawn. The display and the manager are global instances, so the test takes them down itself,
// users before providers.
constexpr uint32_t kSize = 16;

TEST(EffectsGl, AParticleQuadDrawsItsColourOverTheView) {
  effects_test::ScratchFolder folder;
  // The factory is a global setting: it is in place before the device is created and cleared at
  // the end, so later tests in the process do not inherit it.
  SetDirect3DFactory(GlDirect3DCreate9);
  ASSERT_TRUE(CreateDspMain(0, nullptr, nullptr, false));
  auto* main = static_cast<CDspMainDX9*>(CDspMain::Instance);
  CDspDisplaySettings settings;
  settings.width = kSize;
  settings.height = kSize;
  ASSERT_TRUE(main->CreateDevice(settings)) << "no GL device";
  ASSERT_TRUE(main->BeginFrame());
  CDspView* view = main->CreateScreenView(0, 0xFFFFFFFFu);
  ASSERT_NE(view, nullptr);

  CEftManager::Create(false, 10.0f);
  ASSERT_NE(CEftManager::Instance->GetRuntime(), nullptr) << "the runtime's shaders did not compile";
  CEftManager::Instance->AddSearchPath("effects");
  // One particle of size 2 at depth 0.5: with identity view and projection
  // its quad covers the whole view.
  Smx::EffectDescription description;
  Smx::ElementDescription quad;
  quad.end = 1.0f;
  quad.render.blendKind = 0;
  quad.render.burst = 1;
  quad.render.particleLimit = 1;
  quad.render.sizeStart = quad.render.sizeEnd = 2.0f;
  const float color[4] = {1.0f, 0.5f, 0.25f, 1.0f};
  std::copy(color, color + 4, quad.render.colorStart);
  std::copy(color, color + 4, quad.render.colorEnd);
  quad.offset[2] = 0.5f;
  description.elements.push_back(quad);
  effects_test::ScratchFolder::WriteEffect("quad.eft", description);
  std::unique_ptr<CEftEffectTemplate> effectTemplate(CEftManager::Instance->LoadTemplate("quad.eft"));
  ASSERT_NE(effectTemplate, nullptr);
  {
    // The inner scope ends the node before the template it was made from is reset below.
    CScnEffectNode node(*effectTemplate, kMatIdentityTransform);
    auto* render = dynamic_cast<CEftEffectElementRenderNode*>(node.GetEffect()->GetElementNodes().at(0));
    ASSERT_NE(render, nullptr);
    CDspViewMatrices matrices;
    matrices.View = kMatIdentityTransform;
    matrices.Projection.SetIdentity();
    CEftManager::Instance->Update(matrices);
    node.Update(0.0f, 0.0f);
    render->PrepareGeometry();
    // The flip unlocks the stack, so PrepareGeometry has to write its vertices before it and the
    // draw follows after it.
    CEftManager::Instance->FlipDynamicBuffers();

    CDspContext context;
    ASSERT_TRUE(view->Begin(1, true, true));
    view->Clear(3, 0);
    render->GetMesh().Render(*view, context, render->GetRenderTemplate(), &render->GetDynamicData());
    view->End(nullptr, true);
    const std::vector<uint32_t> pixels = ReadDeviceBackBuffer(main->GetDeviceObject());
    ASSERT_EQ(pixels.size(), kSize * kSize);
    int wrong = 0;
    for (uint32_t p : pixels) {
      const int got[3] = {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
      // Expected channels are rounded: 0.5 gives int(128.0) = 128 and 0.25 gives int(64.25) = 64.
      // A difference of one step is accepted as rounding on the device.
      for (int k = 0; k < 3; ++k) wrong += std::abs(got[k] - int(color[k] * 255.0f + 0.5f)) > 1 ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0) << std::hex << pixels[0];
  }
  // Released by hand, since the pointer would otherwise live until the end of the test, after the
  // manager is gone.
  effectTemplate.reset();
  CEftManager::Destroy();
  delete view;
  DestroyDspMain();
  SetDirect3DFactory(nullptr);
}

}  // namespace effects_gl_test

// The material modifier: transparency class rules, overrides around the
// wrapped material's states and their restoration.

#include <gtest/gtest.h>

#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/view.h"
#include "code_shared/scene/material_modifier.h"
#include "tests/code_shared/display/recorder_display.h"

namespace material_modifier_test {

// A fake material writes known states into the shared render state cache, and a modifier wraps it
// with settings. The tests read the transparency class from the modifier, and the depth bias, cull
// mode and depth mode from the cache. Prepare has to run before EndPasses, because the second puts
// back what the cache held before the first.
class BiasMaterial : public CDspMaterial {
 public:
  explicit BiasMaterial(int32_t transparency) : CDspMaterial(transparency) {}
  uint16_t GetTypeCode() const override { return DspTypeCode('m', 'd'); }
  uint32_t Bind(CDspView&, CDspContext&, CDspMaterialDynamicData*) override {
    CDspRenderStateCache::Instance->SetDepthBias(0.002f, 0.0f);
    CDspRenderStateCache::Instance->SetCullMode(1);
    return 0x20801;
  }
  void EndPasses(int32_t, bool) override { ++Ends; }
  int32_t Ends = 0;
};

class Modifier : public dsp_test::RecorderScreenView {};

}  // namespace material_modifier_test

using material_modifier_test::BiasMaterial;
using material_modifier_test::Modifier;

TEST(MtlMaterialModifier, TransparencyClassFollowsTheRaiseRule) {
  const struct {
    bool on;
    bool raise;
    int32_t wrapped;
    // The class asked for is 3. With raise on the larger class wins, so 1 becomes 3 and 5 stays 5;
    // with raise off 5 drops to 3 as well.
    int32_t expected;
  } cases[] = {{false, false, 1, 1}, {true, true, 1, 3}, {true, true, 5, 5}, {true, false, 1, 3}, {true, false, 5, 3}};
  for (const auto& c : cases) {
    BiasMaterial wrapped(c.wrapped);
    CMtlMaterialModifierSettings settings;
    settings.SetTransparencyClass(c.on, c.raise, 3);
    CMtlMaterialModifier modifier(wrapped, settings);
    EXPECT_EQ(modifier.GetTransparency(), c.expected);
    EXPECT_EQ(modifier.GetTypeCode(), wrapped.GetTypeCode());
    EXPECT_EQ(modifier.GetTextureByCode(DspParamDiffuse), nullptr);
  }
  CMtlMaterialModifierSettings a, b;
  EXPECT_TRUE(a == b);
  b.SetCullMode(true, 2);
  EXPECT_FALSE(a == b);
}

TEST_F(Modifier, OverridesAddTheBiasAndEndPassesRestoresTheStatesBeforeBind) {
  CDspRenderStateCache& cache = *CDspRenderStateCache::Instance;
  // The starting states differ from those Bind sets and from the overrides, so a wrong value shows
  // where it came from: cull mode is 2 before, 1 from Bind and 0 from the override.
  cache.SetDepthBias(0.0f, 0.0f);
  cache.SetCullMode(2);
  cache.SetDepthMode(3);
  BiasMaterial wrapped(0);
  CMtlMaterialModifierSettings settings;
  settings.flags |= CMtlMaterialModifierSettings::kDepthBias;
  settings.depthBias = 0.001f;
  settings.SetCullMode(true, 0);
  settings.SetDepthMode(true, 5);
  CMtlMaterialModifier modifier(wrapped, settings);
  CDspContext context;
  EXPECT_EQ(modifier.Prepare(*m_view, context, nullptr), 0x20801u);
  // The bias is added to Bind's, 0.002 + 0.001 = 0.003, while cull and depth mode replace what was
  // there.
  EXPECT_FLOAT_EQ(cache.GetDepthBias(), 0.003f);
  EXPECT_EQ(cache.GetCullMode(), 0);
  EXPECT_EQ(cache.GetDepthMode(), 5);
  modifier.EndPasses(1, false);
  EXPECT_EQ(wrapped.Ends, 1);
  EXPECT_FLOAT_EQ(cache.GetDepthBias(), 0.0f);
  EXPECT_EQ(cache.GetCullMode(), 2);
  EXPECT_EQ(cache.GetDepthMode(), 3);

  // Without overrides the wrapped material's states stay.
  CMtlMaterialModifier plain(wrapped, CMtlMaterialModifierSettings{});
  plain.Prepare(*m_view, context, nullptr);
  plain.EndPasses(1, false);
  EXPECT_FLOAT_EQ(cache.GetDepthBias(), 0.002f);
  EXPECT_EQ(cache.GetCullMode(), 1);
}

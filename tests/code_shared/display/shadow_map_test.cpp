// Shadow maps on the recording device: construction values, the bias, the
// jitter texture and the fit of the light camera.

#include <gtest/gtest.h>

#include <memory>

#include "code_shared/display/shadow_map.h"
#include "code_shared/display/view.h"
#include "tests/code_shared/display/recorder_display.h"

namespace shadow_map_test {

class ShadowMaps : public dsp_test::RecorderDisplay {
 protected:
  void SetUp() override {
    RecorderDisplay::SetUp();
    ASSERT_TRUE(Open(Windowed(64, 64)));
  }
};

}  // namespace shadow_map_test

using shadow_map_test::ShadowMaps;

TEST_F(ShadowMaps, AMapStartsWithItsJitterScalesRadiusAndIdentityMatrix) {
  std::unique_ptr<CDspShadowMap> map(CDspMain::Instance->CreateShadowMap(1024, 1024));
  ASSERT_NE(map, nullptr);
  EXPECT_FLOAT_EQ(map->GetJitterScaleU(), 32.0f);
  EXPECT_FLOAT_EQ(map->GetJitterScaleV(), 32.0f);
  EXPECT_FLOAT_EQ(map->GetFilterRadiusU(), 5.0f / 1024.0f);
  EXPECT_FLOAT_EQ(map->GetShadowMatrix().m00, 1.0f);
  EXPECT_FLOAT_EQ(map->GetShadowMatrix().m30, 0.0f);
  EXPECT_EQ(map->GetLightDirection().x, 1.0f);
  EXPECT_NE(map->GetColorTarget(), nullptr);
  EXPECT_NE(map->GetDepthTexture(), nullptr);
  EXPECT_NE(map->GetJitterTexture(), nullptr);
  EXPECT_NE(map->GetView(), nullptr);
  EXPECT_EQ(CDspMain::Instance->CreateShadowMap(0, 16), nullptr);

  // A caster without its own material is drawn with the map's.
  map->AddCaster(CDspShadowCaster{}, nullptr);
  ASSERT_EQ(map->GetCasters().size(), 1u);
  EXPECT_EQ(map->GetCasters()[0].material, &map->GetCasterMaterial());
}

TEST_F(ShadowMaps, BiasAndJitterTexelsFollowTheirRules) {
  const CMatMatrix44 bias = CDspShadowMap::BiasFor(512, 256);
  EXPECT_EQ(bias.m30, 0.5009765625f);
  EXPECT_EQ(bias.m31, 0.501953125f);
  EXPECT_EQ(bias.m32, 0.0f);
  EXPECT_EQ(bias.m33, 1.0f);
  EXPECT_EQ(bias.m11, -0.5f);

  // The same texels on every run.
  const std::vector<uint8_t> a = CDspShadowMap::JitterTexels(32, 4);
  EXPECT_EQ(a, CDspShadowMap::JitterTexels(32, 4));
  ASSERT_EQ(a.size(), 32u * 32u * 4u * 4u);
  // Quadrants (bytes blue, green, red, alpha): even slices (+, -, -, +),
  // odd slices (-, -, +, +).
  const size_t slice = 32 * 32 * 4;
  for (size_t texel = 0; texel < 32 * 32; ++texel) {
    const uint8_t* even = &a[texel * 4];
    const uint8_t* odd = &a[slice + texel * 4];
    EXPECT_TRUE(even[0] >= 128 && even[1] <= 128 && even[2] <= 128 && even[3] >= 128) << texel;
    EXPECT_TRUE(odd[0] <= 128 && odd[1] <= 128 && odd[2] >= 128 && odd[3] >= 128) << texel;
  }
}

TEST_F(ShadowMaps, TheFitCoversTheViewFrustumSeenAlongTheLight) {
  std::unique_ptr<CDspShadowMap> map(CDspMain::Instance->CreateShadowMap(256, 256));
  CMatMatrix44 projection;
  projection.SetPerspectiveFov(1.5f, 1.0f, 1.0f, 20.0f);
  CMatTransform camera;
  camera.SetLookAt(CMatVector3(0, 5, -10), CMatVector3(0, 0, 0), CMatVector3(0, 1, 0));
  // World to camera of a camera at the look-at placement.
  CMatMatrix44 world = TransformToMatrix44(camera);
  CMatMatrix44 inverse;
  world.Inverse(inverse);
  const CMatFrustum frustum(MultiplyMatrix44(inverse, projection));
  map->SetLightDirection(CMatVector3(0.3f, -1.0f, 0.2f).GetNormalized());
  map->Fit(frustum);
  // Every frustum corner maps into the shadow texture.
  const CMatMatrix44 shadow = map->GetShadowMatrix().GetTransposed();
  for (const CMatVector3& corner : frustum.corners) {
    const CMatVector4 t = TransformVector4ByMatrix4(CMatVector4(corner, 1.0f), shadow);
    EXPECT_GE(t.x / t.w, -0.01f);
    EXPECT_LE(t.x / t.w, 1.01f);
    EXPECT_GE(t.y / t.w, -0.01f);
    EXPECT_LE(t.y / t.w, 1.01f);
  }
  EXPECT_FLOAT_EQ(map->GetBiasMatrix().m30, 0.5f + 0.5f / 256.0f);
}

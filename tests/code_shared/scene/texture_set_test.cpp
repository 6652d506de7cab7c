// The scene texture set: the black default, light maps by id with slot 1 as
// the fallback, ownership of slot textures, and the reflection camera.

#include <gtest/gtest.h>

#include "code_shared/display/texture.h"
#include "code_shared/display/texture_registry.h"
#include "code_shared/scene/texture_set.h"
#include "tests/code_shared/display/recorder_display.h"

namespace texture_set_test {
// Opens a 64 by 64 window before the test body, so the sets and textures built there have a
// display. A failed ASSERT in SetUp makes gtest skip the body.
class TextureSet : public dsp_test::RecorderDisplay {
 protected:
  void SetUp() override {
    RecorderDisplay::SetUp();
    ASSERT_TRUE(Open(Windowed(64, 64)));
  }
};
}  // namespace texture_set_test

using texture_set_test::TextureSet;

TEST_F(TextureSet, StartsWithABlackSlotZeroAndFallsBackToSlotOneForLightMaps) {
  CScnTextureSet set;
  CDspTexture* black = set.GetTexture(0);
  ASSERT_NE(black, nullptr);
  EXPECT_EQ(black->GetInfo().width, 16u);
  CDspTextureLock lock;
  ASSERT_TRUE(black->Lock(lock, true));
  EXPECT_EQ(static_cast<const uint8_t*>(lock.data)[17], 0);
  black->Unlock();
  for (uint32_t slot = 1; slot < CScnTextureSet::kSlotCount; ++slot) EXPECT_EQ(set.GetTexture(slot), nullptr);
  // With neither id 3 nor slot 1 filled there is nothing to fall back to, so callers must accept
  // null.
  EXPECT_EQ(set.GetLightMap(3), nullptr);

  // Both textures are borrowed by the set and, being declared after it, are destroyed before it.
  CDspStdTexture map(4, 4, 0, 0), fallback(4, 4, 0, 0);
  set.SetLightMap(7, &map);
  set.SetTexture(1, &fallback, kMatIdentityMatrix44);
  EXPECT_EQ(set.GetLightMap(7), &map);
  EXPECT_EQ(set.GetLightMap(8), &fallback);
  // Replacing a borrowed texture leaves it alone; slot 0's own one is deleted.
  set.SetTexture(1, nullptr, kMatIdentityMatrix44);
  // This deletes the texture that black points to, so black must not be used from here on.
  set.SetTexture(0, &map, kMatIdentityMatrix44);
  EXPECT_GE(map.GetHandle(), 0);
  EXPECT_GE(fallback.GetHandle(), 0);
  set.CreateRenderTarget(3, 32, 16, nullptr, kMatIdentityMatrix44);
  ASSERT_NE(set.GetTexture(3), nullptr);
  EXPECT_NE(set.GetView(3), nullptr);
  // The same call that filled slot 3 must leave slot 5 without a texture or a view.
  set.CreateRenderTarget(5, 32, 16, nullptr, kMatIdentityMatrix44);
  EXPECT_EQ(set.GetTexture(5), nullptr);
  EXPECT_EQ(set.GetView(5), nullptr);
}

TEST_F(TextureSet, ReflectionMirrorsTheCameraAboutTheWater) {
  CScnTextureSet set;
  set.CreateRenderTarget(3, 32, 32, nullptr, kMatIdentityMatrix44);
  CMatTransform camera;
  camera.SetLookAt(CMatVector3(0, 5, 0), CMatVector3(0, 0, 1), CMatVector3(0, 1, 0));
  CMatMatrix44 projection;
  projection.SetPerspectiveFov(2.0f, 1.0f, 1.0f, 100.0f);
  // Mirroring height 5 about water at 2 gives 2 * 2 - 5 = -1; the 1.9 does not enter the position.
  set.SetupReflection(3, camera, projection, 2.0f, 1.9f);
  const CMatTransform& reflected = set.GetReflectedCamera();
  EXPECT_NEAR(reflected.position.y, -1.0f, 1e-5f);
  // Looking down becomes looking up.
  EXPECT_LT(camera.axisZ.y, 0.0f);
  EXPECT_NEAR(reflected.axisZ.y, -camera.axisZ.y, 1e-6f);
  // The reflected projection carries the flipped sign, while the scale kept for the slot stays
  // unflipped.
  EXPECT_FLOAT_EQ(set.GetReflectedProjection().m11, -projection.m11);
  EXPECT_FLOAT_EQ(set.GetProjectionScaleY(3), projection.m11);
}

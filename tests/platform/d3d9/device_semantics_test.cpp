// Direct3D rules both devices keep alike: pools and locks, level counts,
// copies between pools, references, register ranges and reset refusal.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/gl/gl_direct3d.h"
#include "platform/d3d9/recorder/recorder.h"

namespace device_semantics_test {

// Runs one set of Direct3D 9 rule checks against two implementations, an OpenGL one and a
// recorder, picked by the string parameter. SetUp creates the factory and then a 64x32 device with
// an automatic D24S8 depth surface, and TearDown gives both back. The test bodies draw no
// geometry: they clear, copy, lock and set state, then judge the device by return codes, locked
// memory, reference counts and getters. A new fixture is built for each test, so state set in one
// does not reach the next. Most refusals are compared with D3D_OK, which leaves the exact error
// code open.
class DeviceSemantics : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    // A parameter other than "gl" selects the recorder.
    d3d_ = GetParam() == "gl" ? GlDirect3DCreate9(D3D_SDK_VERSION) : RecorderDirect3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    parameters_.BackBufferWidth = 64;
    parameters_.BackBufferHeight = 32;
    parameters_.BackBufferFormat = D3DFMT_A8R8G8B8;
    parameters_.EnableAutoDepthStencil = true;
    parameters_.AutoDepthStencilFormat = D3DFMT_D24S8;
    ASSERT_EQ(
        d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters_, &device_),
        D3D_OK);
  }

  // TearDown also runs after a fatal assertion in SetUp, so either pointer may still be null here.
  // The device goes first because the factory created it.
  void TearDown() override {
    if (device_ != nullptr) device_->Release();
    if (d3d_ != nullptr) d3d_->Release();
  }

  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
  // Kept as a member because the reset test passes the same parameters again.
  D3DPRESENT_PARAMETERS parameters_;
};

TEST_P(DeviceSemantics, LocksFollowThePoolRules) {
  struct Case {
    const char* name;
    std::uint32_t usage;
    D3DPOOL pool;
    bool lockable;
  } cases[] = {
      {"managed", 0, D3DPOOL_MANAGED, true},
      {"system memory", 0, D3DPOOL_SYSTEMMEM, true},
      {"dynamic default", D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, true},
      {"static default", 0, D3DPOOL_DEFAULT, false},
      {"render target", D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, false},
  };
  // Zero levels asks for the full chain, so an 8x8 texture gets sizes 8, 4, 2 and 1, which is four
  // levels numbered 0 to 3.
  for (const Case& c : cases) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(8, 8, 0, c.usage, D3DFMT_A8R8G8B8, c.pool, &texture, nullptr), D3D_OK) << c.name;
    EXPECT_EQ(texture->GetLevelCount(), 4u) << c.name;
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(2, &locked, nullptr, 0) == D3D_OK, c.lockable) << c.name;
    // The pitch is read only when the lock succeeded, since a refused lock need not fill the
    // structure.
    if (c.lockable) {
      EXPECT_EQ(locked.Pitch, 8) << c.name << ": level 2 is 2 pixels wide";
      EXPECT_NE(texture->LockRect(2, &locked, nullptr, 0), D3D_OK) << c.name << ": locked twice";
      EXPECT_EQ(texture->UnlockRect(2), D3D_OK);
    }
    // Reached in both situations: after the matching unlock of a lockable texture, and on one
    // whose lock was refused.
    EXPECT_NE(texture->UnlockRect(2), D3D_OK) << c.name << ": not locked";
    EXPECT_NE(texture->LockRect(4, &locked, nullptr, 0), D3D_OK) << c.name << ": no level 4";
    texture->Release();
  }
  IDirect3DTexture9* texture = nullptr;
  // The creations up to the automatic mipmap case are expected to fail, so there is no texture to
  // release between them.
  EXPECT_NE(device_->CreateTexture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            D3D_OK);
  EXPECT_NE(device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            D3D_OK);
  EXPECT_NE(device_->CreateTexture(8, 8, 5, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK)
      << "more levels than the chain has";
  EXPECT_NE(device_->CreateTexture(0, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  EXPECT_NE(device_->CreateTexture(8, 8, 1, 0, D3DFMT_D24S8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK)
      << "depth formats need the depth-stencil usage";
  ASSERT_EQ(
      device_->CreateTexture(8, 8, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
      D3D_OK);
  EXPECT_EQ(texture->GetLevelCount(), 1u) << "automatic chains show their top level only";
  texture->Release();
}

TEST_P(DeviceSemantics, DxtLocksAddressWholeBlocks) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(5, 5, 1, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  D3DLOCKED_RECT whole, inner;
  ASSERT_EQ(texture->LockRect(0, &whole, nullptr, 0), D3D_OK);
  // The address stays in use after this unlock, but only for a subtraction. The test therefore
  // relies on both locks returning the same storage.
  texture->UnlockRect(0);
  EXPECT_EQ(whole.Pitch, 32) << "two blocks of 16 bytes per block row";
  // A rectangle may end off a block boundary when it ends at the texture edge. Texel (4,4) starts
  // block (1,1), which lies one block row of 32 bytes plus one block of 16 bytes in.
  const D3D9Rect rect{4, 4, 5, 5};
  ASSERT_EQ(texture->LockRect(0, &inner, &rect, 0), D3D_OK);
  EXPECT_EQ(static_cast<std::uint8_t*>(inner.pBits) - static_cast<std::uint8_t*>(whole.pBits), 32 + 16);
  texture->UnlockRect(0);
  // The left edge, 1, is not a multiple of the 4-texel block width.
  const D3D9Rect unaligned{1, 0, 4, 4};
  EXPECT_NE(texture->LockRect(0, &inner, &unaligned, 0), D3D_OK);
  // Aligned to blocks, yet beyond the 5x5 texels, although the stored blocks would span 8x8.
  const D3D9Rect outside{4, 4, 8, 8};
  EXPECT_NE(texture->LockRect(0, &inner, &outside, 0), D3D_OK);
  texture->Release();
}

TEST_P(DeviceSemantics, CopiesMoveDataBetweenPoolsAsDirect3DAllows) {
  IDirect3DSurface9* back = nullptr;
  device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  // Limits the next clear to the left half, columns 0 to 31.
  const D3DVIEWPORT9 viewport{0, 0, 32, 32, 0, 1};
  device_->SetViewport(&viewport);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0), D3D_OK);
  const D3DVIEWPORT9 full{0, 0, 64, 32, 0, 1};
  device_->SetViewport(&full);
  // Corners, not a size: columns 48 to 63 over the full height. The viewport is widened first
  // because it would clip this rectangle away.
  const D3DRECT right{48, 0, 64, 32};
  ASSERT_EQ(device_->Clear(1, &right, D3DCLEAR_TARGET, 0xFF405060u, 1.0f, 0), D3D_OK);
  IDirect3DSurface9* copy = nullptr;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(64, 32, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
  ASSERT_EQ(device_->GetRenderTargetData(back, copy), D3D_OK);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Column 31 is the last one inside the small viewport, and column 50 lies inside the cleared
  // rectangle. Row offsets use the returned pitch, which may exceed the width times 4.
  std::uint32_t inside, rectangle;
  std::memcpy(&inside, static_cast<std::uint8_t*>(locked.pBits) + 5 * locked.Pitch + 31 * 4, 4);
  std::memcpy(&rectangle, static_cast<std::uint8_t*>(locked.pBits) + 5 * locked.Pitch + 50 * 4, 4);
  copy->UnlockRect();
  EXPECT_EQ(inside, 0xFF102030u) << "the clear honours the viewport";
  EXPECT_EQ(rectangle, 0xFF405060u) << "and its rectangles";

  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(
      device_->CreateTexture(64, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr),
      D3D_OK);
  IDirect3DSurface9* level = nullptr;
  texture->GetSurfaceLevel(0, &level);
  EXPECT_EQ(device_->UpdateSurface(copy, nullptr, level, nullptr), D3D_OK);
  EXPECT_NE(device_->UpdateSurface(level, nullptr, copy, nullptr), D3D_OK) << "only system memory to default";
  EXPECT_EQ(device_->StretchRect(back, nullptr, level, nullptr, D3DTEXF_NONE), D3D_OK);
  EXPECT_NE(device_->StretchRect(back, nullptr, copy, nullptr, D3DTEXF_NONE), D3D_OK) << "system memory";
  EXPECT_NE(device_->StretchRect(level, nullptr, level, nullptr, D3DTEXF_NONE), D3D_OK) << "onto itself";
  IDirect3DSurface9* small = nullptr;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(32, 32, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &small, nullptr), D3D_OK);
  EXPECT_NE(device_->GetRenderTargetData(level, small), D3D_OK) << "sizes differ";
  small->Release();
  // The 64-pixel source placed at x = 40 would end at 104 in a target 64 wide.
  const D3D9Point point{40, 0};
  EXPECT_NE(device_->UpdateSurface(copy, nullptr, level, &point), D3D_OK) << "past the right edge";
  level->Release();
  texture->Release();
  copy->Release();
  back->Release();
}

TEST_P(DeviceSemantics, ReferencesKeepBoundAndContainedObjectsAlive) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  IDirect3DSurface9* level = nullptr;
  texture->GetSurfaceLevel(0, &level);
  device_->SetTexture(0, texture);
  // Three references exist before this call: the creator's, the one behind the level surface and
  // the one from the texture binding.
  EXPECT_EQ(texture->Release(), 2u) << "the surface and the device still hold it";
  D3DSURFACE_DESC desc;
  EXPECT_EQ(level->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Width, 4u);
  EXPECT_EQ(level->Release(), 1u);
  // Unbinding drops the last reference, so the texture pointer must not be used afterwards.
  device_->SetTexture(0, nullptr);
}

TEST_P(DeviceSemantics, ConstantsOutsideTheRegisterFilesAreRefused) {
  const float values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Two registers from 254 end at 256, the size of the vertex file; from 255 they would pass it.
  // The pixel file ends at register 223.
  EXPECT_EQ(device_->SetVertexShaderConstantF(254, values, 2), D3D_OK);
  EXPECT_NE(device_->SetVertexShaderConstantF(255, values, 2), D3D_OK);
  EXPECT_EQ(device_->SetPixelShaderConstantF(223, values, 1), D3D_OK);
  EXPECT_NE(device_->SetPixelShaderConstantF(224, values, 1), D3D_OK);
  // In 32 bits this start plus 2 wraps to 1, so a check on the plain sum would let it through.
  EXPECT_NE(device_->SetPixelShaderConstantF(0xFFFFFFFFu, values, 2), D3D_OK) << "no wrap-around";
}

TEST_P(DeviceSemantics, ResetWaitsForDefaultPoolResourcesAndRestoresDefaults) {
  IDirect3DQuery9* query = nullptr;
  ASSERT_EQ(device_->CreateQuery(D3DQUERYTYPE_EVENT, &query), D3D_OK);
  // Differs from the default, so reading D3DCULL_CCW later proves that the reset restored it.
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  EXPECT_EQ(device_->Reset(&parameters_), D3DERR_INVALIDCALL) << "the event query lives in the default pool";
  // The refused reset leaves the device waiting for a successful one.
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  query->Release();
  ASSERT_EQ(device_->Reset(&parameters_), D3D_OK);
  std::uint32_t cull = 0;
  device_->GetRenderState(D3DRS_CULLMODE, &cull);
  EXPECT_EQ(cull, static_cast<std::uint32_t>(D3DCULL_CCW));
  IDirect3DSurface9* depth = nullptr;
  // The automatic depth surface must be back after the reset. The getter adds a reference,
  // released below.
  ASSERT_EQ(device_->GetDepthStencilSurface(&depth), D3D_OK);
  D3DSURFACE_DESC desc;
  depth->GetDesc(&desc);
  EXPECT_EQ(desc.Format, D3DFMT_D24S8);
  depth->Release();
}

TEST_P(DeviceSemantics, SettingTargetZeroResetsViewportAndScissor) {
  const D3DVIEWPORT9 small{2, 3, 4, 5, 0.25f, 0.75f};
  device_->SetViewport(&small);
  const D3D9Rect scissor{1, 1, 2, 2};
  device_->SetScissorRect(&scissor);
  IDirect3DSurface9* back = nullptr;
  device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  // The viewport and scissor set above are smaller than the target, so full-size values afterwards
  // can only come from this call.
  ASSERT_EQ(device_->SetRenderTarget(0, back), D3D_OK);
  D3DVIEWPORT9 viewport;
  device_->GetViewport(&viewport);
  EXPECT_EQ(viewport.Width, 64u);
  EXPECT_EQ(viewport.Height, 32u);
  EXPECT_EQ(viewport.MinZ, 0.0f);
  D3D9Rect rect;
  device_->GetScissorRect(&rect);
  EXPECT_EQ(rect.right, 64);
  EXPECT_NE(device_->SetRenderTarget(0, nullptr), D3D_OK);
  // Direct3D 9 numbers its render targets 0 to 3.
  EXPECT_NE(device_->SetRenderTarget(4, back), D3D_OK);
  back->Release();
}

// The parameter string becomes the suffix of the test name, so new values may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothDevices, DeviceSemantics, ::testing::Values("recorder", "gl"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace device_semantics_test

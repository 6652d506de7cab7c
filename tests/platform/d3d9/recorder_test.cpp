// The recording device: its call log, CPU-side resources, the checks it
// makes like Direct3D does, and injected loss and failures.

#include "platform/d3d9/recorder/recorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"

namespace recorder_test {

// Gives each test its own recording device, reached through the same Direct3DCreate9 entry point
// that ordinary callers use. Tests drive it as a Direct3D device and then read back its log,
// bindings and resource counts.
class Recorder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The factory has to be in place before Direct3DCreate9 runs, because that call is what picks
    // the recorder.
    SetDirect3DFactory(&RecorderDirect3DCreate9);
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    parameters_.BackBufferWidth = 64;
    parameters_.BackBufferHeight = 32;
    parameters_.BackBufferFormat = D3DFMT_A8R8G8B8;
    parameters_.EnableAutoDepthStencil = true;
    parameters_.AutoDepthStencilFormat = D3DFMT_D24S8;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(
        d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters_, &device),
        D3D_OK);
    // CreateDevice hands out only the interface pointer. The recorder's own methods need the
    // concrete type, so it is fetched from the last IDirect3D9 made, and the assertion below
    // confirms that both pointers mean one object.
    device_ = RecorderDirect3D9::Last()->LastDevice();
    ASSERT_EQ(device_, device);
    // Drops what device creation logged, so a test can compare the whole log with just its own
    // calls.
    device_->ClearLog();
  }

  // GoogleTest calls TearDown even after a fatal failure in SetUp, so either pointer may still be
  // null here. The device goes before the IDirect3D9 that made it, and the factory is cleared
  // because that setting outlives the fixture object.
  void TearDown() override {
    if (device_ != nullptr) device_->Release();
    if (d3d_ != nullptr) d3d_->Release();
    SetDirect3DFactory(nullptr);
  }

  IDirect3D9* d3d_ = nullptr;
  RecorderDevice9* device_ = nullptr;
  // Kept as a member because the loss test passes the same parameters to Reset, with a changed
  // width.
  D3DPRESENT_PARAMETERS parameters_;
};

TEST_F(Recorder, LogsEachCallWithItsArgumentsAndResult) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(16, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  // The recorder numbers its objects itself, so the expected text is built from the id it reports
  // instead of a fixed number.
  const std::string id = "#" + std::to_string(RecorderDevice9::ObjectId(texture));
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device_->SetTexture(3, texture);
  device_->SetSamplerState(3, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
  // Formats and results are logged by name, other enums by value: 22 is D3DRS_CULLMODE and the
  // final 1 of CreateTexture is D3DPOOL_MANAGED. The Set calls carry no result. A rejected draw is
  // still logged, along with its error.
  const std::vector<std::string> expected = {
      "CreateTexture(16, 8, 1, 0x0, D3DFMT_DXT1, 1) = D3D_OK " + id,
      "SetRenderState(22, 1)",
      "SetTexture(3, " + id + ")",
      "SetSamplerState(3, 1, 3)",
      "DrawPrimitive(4, 0, 1) = D3DERR_INVALIDCALL",  // no declaration, no stream
  };
  EXPECT_EQ(device_->Log(), expected);
  // The filter accepts a leading part of a name: "Set" finds SetRenderState, SetTexture and
  // SetSamplerState.
  EXPECT_EQ(device_->LogEntries("Set").size(), 3u);
  EXPECT_EQ(device_->BoundTexture(3), texture);
  // The binding holds a reference of its own. Without this unbind the Release below would return
  // 1, not 0.
  device_->SetTexture(3, nullptr);
  EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(Recorder, DrawsAreCheckedAgainstTheBoundBuffers) {
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
  IDirect3DVertexDeclaration9* decl = nullptr;
  ASSERT_EQ(device_->CreateVertexDeclaration(elements, &decl), D3D_OK);
  IDirect3DVertexBuffer9* vertices = nullptr;
  IDirect3DIndexBuffer9* indices = nullptr;
  // Room for four 12-byte vertices and six 16-bit indices. The limits tested below all follow from
  // these two sizes.
  ASSERT_EQ(device_->CreateVertexBuffer(12 * 4, 0, 0, D3DPOOL_MANAGED, &vertices, nullptr), D3D_OK);
  ASSERT_EQ(device_->CreateIndexBuffer(2 * 6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
  device_->SetVertexDeclaration(decl);
  device_->SetStreamSource(0, vertices, 0, 12);
  device_->SetIndices(indices);
  // start counts vertices and count counts primitives. A strip of 2 triangles reads 2 + 2 = 4
  // vertices, 0 to 3, and just fits; a list of 1 triangle from vertex 2 reads 2, 3 and 4, one too
  // many.
  struct Case {
    const char* name;
    D3DPRIMITIVETYPE type;
    std::uint32_t start, count;
    bool ok;
  } draws[] = {
      {"four vertices as a strip", D3DPT_TRIANGLESTRIP, 0, 2, true},
      {"a fifth vertex is outside the buffer", D3DPT_TRIANGLELIST, 2, 1, false},
  };
  for (const Case& c : draws) EXPECT_EQ(device_->DrawPrimitive(c.type, c.start, c.count) == D3D_OK, c.ok) << c.name;
  // Two triangles read six indices. From index 0 they are 0 to 5 and fit; from index 1 the last
  // one is 6, the seventh. The declared range of 4 vertices covers 0 to 3, and a base vertex of 1
  // moves it to 1 to 4, past the end.
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
  EXPECT_NE(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 1, 2), D3D_OK) << "index 7 of 6";
  EXPECT_NE(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 4, 0, 2), D3D_OK) << "vertex 4 of 4";
  // An element must fit whole: at offset 4 the fourth vertex starts inside
  // the buffer but its position ends 4 bytes past it.
  device_->SetStreamSource(0, vertices, 4, 12);
  // Three vertices end at byte 4 + 3 * 12 = 40 of 48. The strip's fourth vertex would take bytes
  // 40 to 51.
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
  EXPECT_NE(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  device_->SetStreamSource(0, vertices, 0, 12);
  void* data = nullptr;
  // Offset 0 with size 0 locks the whole buffer. The stream offset is back at 0 by now, so the
  // lock alone makes this draw fail.
  vertices->Lock(0, 0, &data, 0);
  EXPECT_NE(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK) << "a locked buffer cannot be drawn";
  vertices->Unlock();
  // Bound objects are referenced by the device, so they are unbound first; otherwise the live
  // count at the end would not reach zero.
  device_->SetStreamSource(0, nullptr, 0, 0);
  device_->SetIndices(nullptr);
  device_->SetVertexDeclaration(nullptr);
  vertices->Release();
  indices->Release();
  decl->Release();
  EXPECT_EQ(device_->LiveResources(), 0u);
}

TEST_F(Recorder, InjectedLossRunsThroughLostNotResetAndReset) {
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
            D3D_OK);
  IDirect3DTexture9* managed = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  // The 2 is the number of TestCooperativeLevel calls that still answer "lost" before the device
  // becomes ready for a reset. The Reset attempted in between fails without using one up.
  device_->InjectDeviceLoss(2);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->Reset(&parameters_), D3DERR_DEVICELOST) << "no reset while still lost";
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(static_cast<std::uint32_t>(D3DERR_DEVICELOST), 0x88760868u);
  EXPECT_EQ(static_cast<std::uint32_t>(D3DERR_DEVICENOTRESET), 0x88760869u);
  // A default-pool texture still alive makes Reset fail, as Direct3D does.
  EXPECT_EQ(device_->LiveDefaultPoolResources(), 1u);
  EXPECT_EQ(device_->Reset(&parameters_), D3DERR_INVALIDCALL);
  // A failed Reset changes nothing: the device stays in the not-reset state, and the caller can
  // release what blocks it and try again.
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  target->Release();
  parameters_.BackBufferWidth = 128;
  EXPECT_EQ(device_->Reset(&parameters_), D3D_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // The back buffer follows the new size; managed resources survive.
  IDirect3DSurface9* back = nullptr;
  device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  D3DSURFACE_DESC desc;
  back->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 128u);
  back->Release();
  D3DLOCKED_RECT locked;
  EXPECT_EQ(managed->LockRect(0, &locked, nullptr, 0), D3D_OK);
  managed->UnlockRect(0);
  managed->Release();
  const std::vector<std::string> checks = device_->LogEntries("TestCooperativeLevel");
  // The log survives the Reset. The six answers are OK, lost, lost, not reset, not reset, OK, so
  // entry 3 is the first "not reset".
  ASSERT_EQ(checks.size(), 6u);
  EXPECT_EQ(checks[3], "TestCooperativeLevel() = D3DERR_DEVICENOTRESET");
}

TEST_F(Recorder, InjectedFailuresHitTheNamedCallsOnly) {
  // Only calls with this name use up the count of 2. The vertex buffer made between the two
  // failing textures succeeds, and the third CreateTexture works again.
  device_->FailNext("CreateTexture", D3DERR_OUTOFVIDEOMEMORY, 2);
  IDirect3DTexture9* texture = nullptr;
  EXPECT_EQ(device_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(texture, nullptr);
  IDirect3DVertexBuffer9* buffer = nullptr;
  EXPECT_EQ(device_->CreateVertexBuffer(16, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
  EXPECT_EQ(device_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(device_->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  texture->Release();
  buffer->Release();

  RecorderSetup setup;
  setup.createDeviceResult = D3DERR_NOTAVAILABLE;
  // The setup is applied before the next Direct3DCreate9, so it governs the new object while the
  // fixture's device stays as it was.
  SetRecorderSetup(setup);
  IDirect3D9* failing = Direct3DCreate9(D3D_SDK_VERSION);
  IDirect3DDevice9* device = nullptr;
  EXPECT_EQ(failing->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &parameters_, &device), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(device, nullptr);
  failing->Release();
  // The setup is not tied to this fixture, so the defaults are put back for later tests; the
  // adapter test counts on them.
  SetRecorderSetup(RecorderSetup{});
}

TEST_F(Recorder, ReferencesKeepBoundObjectsAlive) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  IDirect3DSurface9* level = nullptr;
  texture->GetSurfaceLevel(0, &level);
  device_->SetTexture(0, texture);
  // Three references exist before this call: the creator's, the surface's and the binding's. A
  // level surface shares its texture's count, which is why level->Release() then returns 1, the
  // binding alone.
  EXPECT_EQ(texture->Release(), 2u) << "the surface and the device still hold it";
  EXPECT_EQ(level->Release(), 1u);
  EXPECT_EQ(device_->LiveResources(), 1u);
  // Clearing the slot drops the last reference and destroys the texture, although the test gave up
  // its own pointer earlier.
  device_->SetTexture(0, nullptr);
  EXPECT_EQ(device_->LiveResources(), 0u);
}

TEST_F(Recorder, AdapterAnswersComeFromTheSetup) {
  EXPECT_EQ(d3d_->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 4u);
  EXPECT_EQ(d3d_->GetAdapterModeCount(0, D3DFMT_R5G6B5), 1u);
  D3DDISPLAYMODE mode;
  // Modes are indexed from 0, so with four of them index 3 is the last and index 4 must fail.
  ASSERT_EQ(d3d_->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 3, &mode), D3D_OK);
  EXPECT_EQ(mode.RefreshRate, 75u);
  EXPECT_NE(d3d_->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 4, &mode), D3D_OK);
  EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                    D3DFMT_D24S8),
            D3D_OK);
  EXPECT_NE(
      d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D32),
      D3D_OK);
  EXPECT_NE(
      d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, true, D3DMULTISAMPLE_8_SAMPLES, nullptr),
      D3D_OK);
  D3DADAPTER_IDENTIFIER9 id;
  EXPECT_EQ(d3d_->GetAdapterIdentifier(0, 0, &id), D3D_OK);
  EXPECT_STREQ(id.Description, "Recorder adapter");
  // There is one adapter, number 0; any request for adapter 1 is an error.
  EXPECT_NE(d3d_->GetAdapterIdentifier(1, 0, &id), D3D_OK);
}

}  // namespace recorder_test

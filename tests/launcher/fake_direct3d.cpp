/*
 * Answers the launcher's Direct3D queries from adapters that a test describes, so adapter checks
 * and mode lists run without a graphics card. Queries read the one process-wide setup at the
 * moment of the call, so a test may change an adapter after an object was created. The object
 * reports back through the same setup: it counts itself while alive and records the float-format
 * checks asked of it. It answers capability questions but creates no device.
 */
#include "tests/launcher/fake_direct3d.h"

#include <cstring>

namespace fake_direct3d {

class Direct3D final : public IDirect3D9 {
 public:
  Direct3D() { ++FakeDirect3D().liveObjects; }
  uint32_t AddRef() override { return ++m_refs; }
  // The count starts at 1 for the creator. It is copied first because m_refs no longer exists
  // after the delete.
  uint32_t Release() override {
    const uint32_t left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  uint32_t GetAdapterCount() override { return static_cast<uint32_t>(Adapters().size()); }
  HRESULT GetAdapterIdentifier(uint32_t adapter, uint32_t, D3DADAPTER_IDENTIFIER9* identifier) override {
    if (adapter >= GetAdapterCount() || identifier == nullptr) return D3DERR_INVALIDCALL;
    *identifier = D3DADAPTER_IDENTIFIER9{};
    // The structure was zeroed just before and its last byte is not written, so a longer name is
    // cut but still ends in a zero.
    std::strncpy(identifier->Description, Adapters()[adapter].name.c_str(), sizeof(identifier->Description) - 1);
    return D3D_OK;
  }
  uint32_t GetAdapterModeCount(uint32_t adapter, D3DFORMAT format) override {
    return static_cast<uint32_t>(ModesOf(adapter, format).size());
  }
  HRESULT EnumAdapterModes(uint32_t adapter, D3DFORMAT format, uint32_t mode, D3DDISPLAYMODE* out) override {
    const auto modes = ModesOf(adapter, format);
    if (mode >= modes.size() || out == nullptr) return D3DERR_INVALIDCALL;
    *out = modes[mode];
    return D3D_OK;
  }
  HRESULT CheckDeviceFormat(uint32_t adapter, D3DDEVTYPE, D3DFORMAT adapterFormat, uint32_t usage, D3DRESOURCETYPE type,
                            D3DFORMAT format) override {
    if (adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
    // Other formats pass without being recorded, so formatChecks holds float questions alone.
    if (format != D3DFMT_A32B32G32R32F) return D3D_OK;
    FakeDirect3D().formatChecks.push_back(std::to_string(adapter) + "/" + std::to_string(adapterFormat) + "/" +
                                          std::to_string(usage) + "/" + std::to_string(type) + "/" +
                                          std::to_string(format));
    return Adapters()[adapter].floatTargets ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  HRESULT CheckDepthStencilMatch(uint32_t, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT) override { return D3D_OK; }
  HRESULT CheckDeviceMultiSampleType(uint32_t, D3DDEVTYPE, D3DFORMAT, bool, D3DMULTISAMPLE_TYPE, uint32_t*) override {
    return D3D_OK;
  }
  HRESULT GetDeviceCaps(uint32_t adapter, D3DDEVTYPE, D3DCAPS9* caps) override {
    if (adapter >= GetAdapterCount() || caps == nullptr) return D3DERR_INVALIDCALL;
    *caps = D3DCAPS9{};
    caps->VertexShaderVersion = Adapters()[adapter].vertexShader;
    caps->PixelShaderVersion = Adapters()[adapter].pixelShader;
    return D3D_OK;
  }
  HRESULT CreateDevice(uint32_t, D3DDEVTYPE, void*, uint32_t, D3DPRESENT_PARAMETERS*, IDirect3DDevice9**) override {
    return D3DERR_NOTAVAILABLE;
  }

 private:
  // Private, so the object can go only through Release, and liveObjects returns to 0 only once the
  // references are given back.
  ~Direct3D() override { --FakeDirect3D().liveObjects; }
  static const std::vector<FakeAdapter>& Adapters() { return FakeDirect3D().adapters; }
  std::vector<D3DDISPLAYMODE> ModesOf(uint32_t adapter, D3DFORMAT format) const {
    std::vector<D3DDISPLAYMODE> out;
    // An unknown adapter has no modes, which makes EnumAdapterModes fail for every index.
    if (adapter >= GetAdapterCountConst()) return out;
    for (const auto& mode : Adapters()[adapter].modes) {
      if (mode.Format == format) out.push_back(mode);
    }
    return out;
  }
  // ModesOf is const and cannot call the interface's non-const GetAdapterCount.
  uint32_t GetAdapterCountConst() const { return static_cast<uint32_t>(Adapters().size()); }

  uint32_t m_refs = 1;
};

}  // namespace fake_direct3d

FakeDirect3DSetup& FakeDirect3D() {
  static FakeDirect3DSetup setup;
  return setup;
}

IDirect3D9* FakeDirect3DCreate9(uint32_t) { return new fake_direct3d::Direct3D(); }

D3DDISPLAYMODE FakeMode(uint32_t width, uint32_t height, uint32_t refresh) {
  return D3DDISPLAYMODE{width, height, refresh, D3DFMT_X8R8G8B8};
}

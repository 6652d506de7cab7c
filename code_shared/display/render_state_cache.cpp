/*
 * Turns small integer codes for blending, depth, culling, stencil, filtering and addressing into
 * Direct3D 9 states for one device. Several setters remember the last code and skip the device
 * when it comes again, so a state changed behind this object's back calls for Invalidate; the
 * others send on each call. Codes outside the tables are not sent. CreateRenderStateCache makes
 * the shared instance and Attach gives it the device; until then direct device calls are left out
 * while the remembered values still change.
 */
#include "code_shared/display/render_state_cache.h"

#include <cmath>
#include <new>

#include "code_shared/display/shader_manager.h"
#include "code_shared/display/statistics.h"
#include "code_shared/display/texture_hooks.h"

CDspRenderStateCache* CDspRenderStateCache::Instance = nullptr;

namespace dsp_render_state_cache {

// One fixed-function blend: the source and destination colours are multiplied by their factors and
// joined by the operation. The row's place in the table is its mode less one, so rows must not be
// reordered; mode 5 is ordinary alpha blending.
struct BlendRow {
  D3DBLENDOP op;
  D3DBLEND source;
  D3DBLEND destination;
};

// Blend modes 1-7.
const BlendRow kBlend[] = {
    {D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_ONE},
    {D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR},
    {D3DBLENDOP_REVSUBTRACT, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
    {D3DBLENDOP_ADD, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO},
    {D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
    {D3DBLENDOP_ADD, D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR},
    {D3DBLENDOP_ADD, D3DBLEND_BLENDFACTOR, D3DBLEND_INVBLENDFACTOR},
};

// The tables from here on are indexed directly by the callers' codes, so their order is part of
// the interface.
const D3DCMPFUNC kDepthFunc[] = {D3DCMP_ALWAYS, D3DCMP_EQUAL,   D3DCMP_LESSEQUAL,
                                 D3DCMP_LESS,   D3DCMP_GREATER, D3DCMP_GREATEREQUAL};
const D3DCULL kCull[] = {D3DCULL_NONE, D3DCULL_CW, D3DCULL_CCW};
const D3DFILLMODE kFill[] = {D3DFILL_SOLID, D3DFILL_WIREFRAME, D3DFILL_POINT};
const D3DSTENCILOP kStencilOp[] = {D3DSTENCILOP_KEEP,    D3DSTENCILOP_ZERO,    D3DSTENCILOP_REPLACE,
                                   D3DSTENCILOP_INCRSAT, D3DSTENCILOP_DECRSAT, D3DSTENCILOP_INVERT,
                                   D3DSTENCILOP_INCR,    D3DSTENCILOP_DECR};
const D3DCMPFUNC kStencilCompare[] = {D3DCMP_NEVER,   D3DCMP_LESS,     D3DCMP_EQUAL,        D3DCMP_LESSEQUAL,
                                      D3DCMP_GREATER, D3DCMP_NOTEQUAL, D3DCMP_GREATEREQUAL, D3DCMP_ALWAYS};
const D3DTEXTUREADDRESS kAddress[] = {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER, D3DTADDRESS_MIRROR};

// Codes are signed, so a negative one is refused here before it can index a table.
bool InRange(int32_t code, int32_t count) { return code >= 0 && code < count; }

}  // namespace dsp_render_state_cache

namespace rsc = dsp_render_state_cache;

// Subtracting almost a half before rounding to nearest works like rounding down: 0.5 gives 127.5 -
// 0.49999988, which becomes 127.
uint32_t CDspRenderStateCache::ToByte(float value) {
  // In double precision: 1.0 must give 255, which single precision rounds to
  // 254 (255 - 0.49999988 is 254.5 in float, and halves round to even).
  const double rounded = std::nearbyint(static_cast<double>(value) * 255.0 - 0.49999988);
  // Material files carry alpha references: one outside 0..1 (or not a
  // number) still gives a byte the device takes, not an undefined conversion.
  if (!(rounded > 0.0)) return 0;
  return rounded < 255.0 ? static_cast<uint32_t>(rounded) : 255;
}

void CDspRenderStateCache::SetState(D3DRENDERSTATETYPE state, uint32_t value) {
  if (m_device != nullptr) m_device->SetRenderState(state, value);
}

void CDspRenderStateCache::SetSampler(uint32_t stage, D3DSAMPLERSTATETYPE type, uint32_t value) {
  if (m_device != nullptr) m_device->SetSamplerState(stage, type, value);
}

// Takes no reference, so the device must outlive its use here. The remembered values stay as they
// are; a device in a different state also needs Invalidate.
void CDspRenderStateCache::Attach(IDirect3DDevice9* device, int32_t maxAnisotropy) {
  m_device = device;
  m_maxAnisotropy = maxAnisotropy;
}

// Sends nothing. It sets the compared codes to values no table holds, such as 9 for blending, 12
// for depth and 3 for culling, so that the next valid code differs and reaches the device.
// Textures are remembered as null, so setting null again is still skipped; ClearTexture sends it
// regardless.
void CDspRenderStateCache::Invalidate() {
  m_colorWriteMask = 14;
  m_blendMode = 9;
  m_alphaTestMode = 2;
  m_alphaReference = 0.0f;
  m_blendFactor = 1.0f;
  m_depthBias = 0.0f;
  m_slopeDepthBias = 0.0f;
  m_depthMode = 12;
  m_cullMode = 3;
  m_fillMode = 3;
  m_pixelShader = -1;
  for (uint32_t i = 0; i < kStages; ++i) {
    m_textures[i] = nullptr;
    m_filters[i] = 3;
    m_addressU[i] = 4;
    m_addressV[i] = 4;
  }
}

void CDspRenderStateCache::SetBlendAndAlphaTest(int32_t blendMode, int32_t alphaTestMode, float alphaReference) {
  // Blending and alpha test are compared separately, so a change in one does not send the other
  // again.
  if (blendMode != m_blendMode) {
    m_blendMode = blendMode;
    if (blendMode == 0) {
      SetState(D3DRS_ALPHABLENDENABLE, 0);
    } else if (rsc::InRange(blendMode, 8)) {
      // Mode 0 was handled above, so the index runs from 0 to 6.
      const rsc::BlendRow& row = rsc::kBlend[blendMode - 1];
      if (blendMode == 1) SetState(D3DRS_SEPARATEALPHABLENDENABLE, 0);
      SetState(D3DRS_ALPHABLENDENABLE, 1);
      SetState(D3DRS_BLENDOP, row.op);
      SetState(D3DRS_SRCBLEND, row.source);
      SetState(D3DRS_DESTBLEND, row.destination);
    }
  }
  // A new reference alone is enough to send the test again. In mode 1 a reference of 0.5 becomes
  // byte 127, and with the greater-than test alpha bytes from 128 up pass.
  if (alphaTestMode != m_alphaTestMode || alphaReference != m_alphaReference) {
    m_alphaTestMode = alphaTestMode;
    m_alphaReference = alphaReference;
    if (alphaTestMode == 0) {
      SetState(D3DRS_ALPHATESTENABLE, 0);
    } else if (alphaTestMode == 1) {
      SetState(D3DRS_ALPHATESTENABLE, 1);
      SetState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
      SetState(D3DRS_ALPHAREF, ToByte(alphaReference));
    }
  }
}

// The level is remembered as given, but clamped before it is sent. Blend mode 7 is the one that
// uses it.
void CDspRenderStateCache::SetBlendFactor(float level) {
  m_blendFactor = level;
  const float clamped = level < 0.0f ? 0.0f : (level > 1.0f ? 1.0f : level);
  const uint32_t grey = ToByte(clamped) & 0xFF;
  // The multiplication copies the byte into all four channels: 0.5 gives 0x7F and so 0x7F7F7F7F.
  SetState(D3DRS_BLENDFACTOR, grey * 0x01010101u);
}

// The mask's bits run alpha, blue, green, red from the lowest, the reverse of Direct3D's own
// order, so they are translated one by one. 15 writes all channels, 14 leaves alpha out.
void CDspRenderStateCache::SetColorWriteMask(int32_t mask) {
  m_colorWriteMask = mask;
  uint32_t value = 0;
  if (mask & 1) value |= D3DCOLORWRITEENABLE_ALPHA;
  if (mask & 2) value |= D3DCOLORWRITEENABLE_BLUE;
  if (mask & 4) value |= D3DCOLORWRITEENABLE_GREEN;
  if (mask & 8) value |= D3DCOLORWRITEENABLE_RED;
  SetState(D3DRS_COLORWRITEENABLE, value);
}

void CDspRenderStateCache::SetDepthMode(int32_t mode) {
  if (mode == m_depthMode) return;
  m_depthMode = mode;
  if (!rsc::InRange(mode, 12)) return;
  // Modes 0 to 5 write depth, and 6 to 11 repeat the same comparisons without writing. Mode 8
  // gives 8 % 6 = 2, less-or-equal with writes off.
  SetState(D3DRS_ZWRITEENABLE, mode < 6 ? 1 : 0);
  SetState(D3DRS_ZFUNC, rsc::kDepthFunc[mode % 6]);
}

void CDspRenderStateCache::SetDepthBias(float bias, float slope) {
  m_depthBias = bias;
  m_slopeDepthBias = slope;
  // Render states are passed as 32-bit integers, so the floats go over as their bit patterns, not
  // as converted numbers.
  SetState(D3DRS_DEPTHBIAS, D3DFloatBits(bias));
  SetState(D3DRS_SLOPESCALEDEPTHBIAS, D3DFloatBits(slope));
}

void CDspRenderStateCache::SetStencilEnable(bool on) { SetState(D3DRS_STENCILENABLE, on ? 1 : 0); }

void CDspRenderStateCache::SetStencilOps(int32_t pass, int32_t fail, int32_t depthFail) {
  // Codes outside the tables set nothing rather than read past them.
  if (rsc::InRange(pass, 8)) SetState(D3DRS_STENCILPASS, rsc::kStencilOp[pass]);
  if (rsc::InRange(fail, 8)) SetState(D3DRS_STENCILFAIL, rsc::kStencilOp[fail]);
  if (rsc::InRange(depthFail, 8)) SetState(D3DRS_STENCILZFAIL, rsc::kStencilOp[depthFail]);
}

void CDspRenderStateCache::SetStencilFunc(int32_t compare, uint32_t reference) {
  SetState(D3DRS_STENCILREF, reference);
  // The reference above is sent even when the compare code is out of range; the comparison then
  // stays as it was.
  if (rsc::InRange(compare, 8)) SetState(D3DRS_STENCILFUNC, rsc::kStencilCompare[compare]);
}

void CDspRenderStateCache::SetCullMode(int32_t mode) {
  if (mode == m_cullMode) return;
  m_cullMode = mode;
  if (rsc::InRange(mode, 3)) SetState(D3DRS_CULLMODE, rsc::kCull[mode]);
}

void CDspRenderStateCache::SetFillMode(int32_t mode) {
  m_fillMode = mode;
  if (rsc::InRange(mode, 3)) SetState(D3DRS_FILLMODE, rsc::kFill[mode]);
}

// Textures are compared by address and not owned. A bind hook, when set, handles both binding and
// unbinding; without one, only unbinding reaches the device.
void CDspRenderStateCache::SetTexture(uint32_t stage, const CDspTexture* texture) {
  if (stage >= kStages || m_textures[stage] == texture) return;
  m_textures[stage] = texture;
  if (CDspTextureHooks::Instance.bind != nullptr) {
    CDspTextureHooks::Instance.bind(stage, texture);
  } else if (texture == nullptr && m_device != nullptr) {
    m_device->SetTexture(stage, nullptr);
  }
}

// Goes past both the comparison and the hook, so the stage is emptied on the device even if it is
// already remembered as null.
void CDspRenderStateCache::ClearTexture(uint32_t stage) {
  if (stage >= kStages) return;
  m_textures[stage] = nullptr;
  if (m_device != nullptr) m_device->SetTexture(stage, nullptr);
}

void CDspRenderStateCache::SetAddressMode(uint32_t stage, int32_t mode) {
  if (stage >= kStages || (m_addressU[stage] == mode && m_addressV[stage] == mode)) return;
  m_addressU[stage] = mode;
  m_addressV[stage] = mode;
  if (!rsc::InRange(mode, 4)) return;
  SetSampler(stage, D3DSAMP_ADDRESSU, rsc::kAddress[mode]);
  SetSampler(stage, D3DSAMP_ADDRESSV, rsc::kAddress[mode]);
  SetSampler(stage, D3DSAMP_ADDRESSW, rsc::kAddress[mode]);
}

// Each axis is compared and sent by itself, and W keeps its last setting, unlike in
// SetAddressMode, which sets all three.
void CDspRenderStateCache::SetAddressModeUV(uint32_t stage, int32_t u, int32_t v) {
  if (stage >= kStages) return;
  if (m_addressU[stage] != u) {
    m_addressU[stage] = u;
    if (rsc::InRange(u, 4)) SetSampler(stage, D3DSAMP_ADDRESSU, rsc::kAddress[u]);
  }
  if (m_addressV[stage] != v) {
    m_addressV[stage] = v;
    if (rsc::InRange(v, 4)) SetSampler(stage, D3DSAMP_ADDRESSV, rsc::kAddress[v]);
  }
}

void CDspRenderStateCache::SetFilter(uint32_t stage, int32_t mode) {
  if (stage >= kStages || m_filters[stage] == mode) return;
  m_filters[stage] = mode;
  switch (mode) {
    case 0:
      SetSampler(stage, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
      SetSampler(stage, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
      SetSampler(stage, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
      break;
    case 1:
      SetSampler(stage, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
      SetSampler(stage, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
      SetSampler(stage, D3DSAMP_MINFILTER, D3DTEXF_POINT);
      break;
    // Anisotropic filtering is used for minification only. The limit given to Attach is sent here,
    // so a new limit takes effect on a stage when this mode is next set after another.
    case 2:
      SetSampler(stage, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
      SetSampler(stage, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
      SetSampler(stage, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
      SetSampler(stage, D3DSAMP_MAXANISOTROPY, static_cast<uint32_t>(m_maxAnisotropy));
      break;
    default: break;
  }
}

void CDspRenderStateCache::SetPixelShader(int32_t handle) {
  // Returning first keeps the statistics to real switches.
  if (handle == m_pixelShader) return;
  if (CDspStatistics::Instance != nullptr) ++CDspStatistics::Instance->PixelShaderSwitches;
  m_pixelShader = handle;
  if (CDspShaderManager::Instance != nullptr) CDspShaderManager::Instance->BindShader(handle);
}

void CDspRenderStateCache::ClearPixelShader() {
  // With -1 remembered, the next real handle is bound again even if it was the last one in use.
  m_pixelShader = -1;
  if (m_device != nullptr) m_device->SetPixelShader(nullptr);
}

// Constants are not compared with earlier ones and are sent on each call. A register is four
// floats, so data must hold four times registerCount.
void CDspRenderStateCache::SetPixelShaderConstants(const float* data, uint32_t firstRegister, uint32_t registerCount) {
  if (m_device != nullptr) m_device->SetPixelShaderConstantF(firstRegister, data, registerCount);
}

void CDspRenderStateCache::SetGamma(float contrast, float scale) {
  for (int i = 0; i < 256; ++i) {
    const float x = static_cast<float>(i) / 256.0f;
    const float y = x * scale;
    // The contrast term is 0 at y = 0 and y = 0.5, so those points stay put while the curve bends
    // around them. With contrast 0.5, 0.75 rises to 0.9375 and 0.25 falls to 0.1875.
    float v = y + 2.0f * contrast * y * (y - 0.5f);
    // Written so that a value that is not a number clamps to 0 as well.
    v = !(v > 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v);
    // The clamp above keeps the product within 16 bits. Since x stops at 255 / 256, contrast 0
    // with scale 1 ends at 65279, not 65535.
    const auto entry = static_cast<uint16_t>(v * 65535.0f);
    m_gammaRamp.red[i] = m_gammaRamp.green[i] = m_gammaRamp.blue[i] = entry;
  }
  if (m_device != nullptr) m_device->SetGammaRamp(0, D3DSGR_CALIBRATE, &m_gammaRamp);
}

// A second call keeps the existing instance. The allocation may fail without throwing, so users
// must be ready for a null Instance. Invalidate runs at once so that the first valid codes are
// sent.
void CreateRenderStateCache() {
  if (CDspRenderStateCache::Instance != nullptr) return;
  CDspRenderStateCache::Instance = new (std::nothrow) CDspRenderStateCache();
  if (CDspRenderStateCache::Instance != nullptr) CDspRenderStateCache::Instance->Invalidate();
}

void DestroyRenderStateCache() {
  delete CDspRenderStateCache::Instance;
  // Setting it to null lets the null checks elsewhere work and allows a later create to build a
  // new one.
  CDspRenderStateCache::Instance = nullptr;
}

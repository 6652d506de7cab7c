/*
 * Keeps the device-loss countdown and fills in the default states and descriptions a Direct3D 9
 * device reports. InjectLoss and TestCooperation work as a pair on two integers the caller owns:
 * the first sets the phase and the countdown, and the second runs the countdown down by one per
 * call. The other functions hold no state; they write into storage the caller provides or return
 * by value.
 */
#include "platform/d3d9/device_rules.h"

#include <cstring>

namespace d3d9_rules {

void InjectLoss(int& lossPhase, std::uint32_t& lostChecksLeft, std::uint32_t lostChecks) {
  lostChecksLeft = lostChecks;
  lossPhase = lostChecks == 0 ? 2 : 1;
}

HRESULT TestCooperation(int& lossPhase, std::uint32_t& lostChecksLeft) {
  // With two checks injected, the first call leaves one and reports lost, the second still reports
  // lost but moves to phase 2, and the third reports that a reset is possible.
  if (lossPhase == 1) {
    // Testing for zero first keeps the unsigned counter from wrapping round.
    if (lostChecksLeft > 0 && --lostChecksLeft == 0) lossPhase = 2;
    return D3DERR_DEVICELOST;
  }
  return lossPhase == 2 ? D3DERR_DEVICENOTRESET : D3D_OK;
}

void DefaultRenderStates(std::uint32_t* states, bool depth) {
  // The array must have D3DRS_COUNT entries; states not named below stay 0.
  std::memset(states, 0, sizeof(std::uint32_t) * D3DRS_COUNT);
  states[D3DRS_ZENABLE] = depth ? 1 : 0;
  states[D3DRS_FILLMODE] = D3DFILL_SOLID;
  states[D3DRS_SHADEMODE] = 2;
  states[D3DRS_ZWRITEENABLE] = 1;
  states[D3DRS_LASTPIXEL] = 1;
  states[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  states[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  states[D3DRS_CULLMODE] = D3DCULL_CCW;
  states[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  states[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  states[D3DRS_STENCILFAIL] = states[D3DRS_STENCILZFAIL] = states[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  states[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  states[D3DRS_STENCILMASK] = states[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
  states[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
  states[D3DRS_CLIPPING] = 1;
  states[D3DRS_LIGHTING] = 1;
  // Float states share the 32-bit slots, so the bit pattern of 1.0 is stored, not the integer 1.
  states[D3DRS_POINTSIZE] = D3DFloatBits(1.0f);
  states[D3DRS_MULTISAMPLEANTIALIAS] = 1;
  states[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
  states[D3DRS_COLORWRITEENABLE] = states[D3DRS_COLORWRITEENABLE1] = 0xF;
  states[D3DRS_COLORWRITEENABLE2] = states[D3DRS_COLORWRITEENABLE3] = 0xF;
  states[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  states[D3DRS_CCW_STENCILFAIL] = states[D3DRS_CCW_STENCILZFAIL] = states[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_KEEP;
  states[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
  states[D3DRS_BLENDFACTOR] = 0xFFFFFFFFu;
  states[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
  states[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
  states[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;
}

D3DSURFACE_DESC TargetDesc(D3DFORMAT format, std::uint32_t usage, D3DMULTISAMPLE_TYPE multiSample,
                           std::uint32_t multiSampleQuality, std::uint32_t width, std::uint32_t height) {
  D3DSURFACE_DESC desc;
  desc.Format = format;
  desc.Usage = usage;
  desc.Pool = D3DPOOL_DEFAULT;
  desc.MultiSampleType = multiSample;
  desc.MultiSampleQuality = multiSampleQuality;
  desc.Width = width;
  desc.Height = height;
  return desc;
}

void VertexBufferDesc(std::uint32_t usage, D3DPOOL pool, std::uint32_t size, D3DVERTEXBUFFER_DESC* desc) {
  desc->Format = D3DFMT_VERTEXDATA;
  desc->Type = D3DRTYPE_VERTEXBUFFER;
  desc->Usage = usage;
  desc->Pool = pool;
  desc->Size = size;
  desc->FVF = 0;
}

void IndexBufferDesc(D3DFORMAT format, std::uint32_t usage, D3DPOOL pool, std::uint32_t size,
                     D3DINDEXBUFFER_DESC* desc) {
  desc->Format = format;
  desc->Type = D3DRTYPE_INDEXBUFFER;
  desc->Usage = usage;
  desc->Pool = pool;
  desc->Size = size;
}

HRESULT CopyDeclaration(const std::vector<D3DVERTEXELEMENT9>& elements, D3DVERTEXELEMENT9* out, std::uint32_t* count) {
  if (count == nullptr) return D3DERR_INVALIDCALL;
  // No capacity is passed in, so `out` must have room for every element; a call with null `out`
  // gives the count first.
  if (out != nullptr) std::memcpy(out, elements.data(), elements.size() * sizeof(D3DVERTEXELEMENT9));
  *count = static_cast<std::uint32_t>(elements.size());
  return D3D_OK;
}

}  // namespace d3d9_rules

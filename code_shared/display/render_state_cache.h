#pragma once
// The pixel-side state cache: blending, alpha test, depth, stencil, culling,
// fill mode, colour mask, depth bias, blend factor, the pixel shader and its
// constants, the 16 sampler stages and the gamma ramp. Everything that draws
// sets these states here, with small engine codes, never on the device; the
// cache skips calls that change nothing and forgets everything at each
// frame start and around a device reset. Main thread only.

#include <cstdint>

#include "platform/d3d9/d3d9.h"

class CDspTexture;

class CDspRenderStateCache {
 public:
  static constexpr uint32_t kStages = 16;

  void Attach(IDirect3DDevice9* device, int32_t maxAnisotropy);
  void Invalidate();

  // blend 0-7, alpha test 0-1; other codes are remembered and set nothing.
  void SetBlendAndAlphaTest(int32_t blendMode, int32_t alphaTestMode, float alphaReference);
  void SetBlendFactor(float level);
  // Bit 0 alpha, bit 1 blue, bit 2 green, bit 3 red.
  void SetColorWriteMask(int32_t mask);
  // 0-5 write depth, 6-11 the same compares without writing.
  void SetDepthMode(int32_t mode);
  void SetDepthBias(float bias, float slope);
  void SetStencilEnable(bool on);
  void SetStencilOps(int32_t pass, int32_t fail, int32_t depthFail);
  void SetStencilFunc(int32_t compare, uint32_t reference);
  void SetCullMode(int32_t mode);
  void SetFillMode(int32_t mode);
  void SetTexture(uint32_t stage, const CDspTexture* texture);
  void ClearTexture(uint32_t stage);
  void SetAddressMode(uint32_t stage, int32_t mode);
  void SetAddressModeUV(uint32_t stage, int32_t u, int32_t v);
  void SetFilter(uint32_t stage, int32_t mode);
  void SetPixelShader(int32_t handle);
  void ClearPixelShader();
  // A released shader handle may come back for another shader: the cache
  // must not skip binding that one.
  void ForgetShader(int32_t handle) {
    if (m_pixelShader == handle) m_pixelShader = -1;
  }
  // A deleted texture's address may come back for another texture: the
  // cache must not skip binding that one.
  void ForgetTexture(const CDspTexture* texture) {
    for (const CDspTexture*& bound : m_textures) {
      if (bound == texture) bound = nullptr;
    }
  }
  void SetPixelShaderConstants(const float* data, uint32_t firstRegister, uint32_t registerCount);
  void SetGamma(float contrast, float scale);

  IDirect3DDevice9* GetDevice() const { return m_device; }
  const D3DGAMMARAMP& GetGammaRamp() const { return m_gammaRamp; }
  // The values last set, for wrappers that restore them after a draw.
  int32_t GetDepthMode() const { return m_depthMode; }
  int32_t GetColorWriteMask() const { return m_colorWriteMask; }
  int32_t GetBlendMode() const { return m_blendMode; }
  int32_t GetAlphaTestMode() const { return m_alphaTestMode; }
  float GetAlphaReference() const { return m_alphaReference; }
  float GetBlendFactor() const { return m_blendFactor; }
  int32_t GetCullMode() const { return m_cullMode; }
  float GetDepthBias() const { return m_depthBias; }
  float GetSlopeDepthBias() const { return m_slopeDepthBias; }

  // Alpha reference and blend factor as a byte: value x 255, rounded after
  // subtracting 0.49999988 (positive values round down), held to 0..255.
  static uint32_t ToByte(float value);

  static CDspRenderStateCache* Instance;

 private:
  void SetState(D3DRENDERSTATETYPE state, uint32_t value);
  void SetSampler(uint32_t stage, D3DSAMPLERSTATETYPE type, uint32_t value);

  IDirect3DDevice9* m_device = nullptr;
  int32_t m_colorWriteMask = 14;
  int32_t m_blendMode = 9;
  int32_t m_alphaTestMode = 2;
  float m_alphaReference = 0.0f;
  float m_blendFactor = 1.0f;
  float m_depthBias = 0.0f;
  float m_slopeDepthBias = 0.0f;
  int32_t m_depthMode = 12;
  int32_t m_cullMode = 3;
  int32_t m_fillMode = 3;
  int32_t m_pixelShader = -1;
  int32_t m_maxAnisotropy = 0;
  const CDspTexture* m_textures[kStages] = {};
  int32_t m_filters[kStages] = {};
  int32_t m_addressU[kStages] = {};
  int32_t m_addressV[kStages] = {};
  D3DGAMMARAMP m_gammaRamp;
};

// Makes the instance when none exists (anisotropy 0, invalidated).
void CreateRenderStateCache();
void DestroyRenderStateCache();

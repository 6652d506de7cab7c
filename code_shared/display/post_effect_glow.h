#pragma once
// Bright parts of the frame bleed light: the parts above a per-channel
// threshold are filtered down into a small target, blurred between two
// targets and added back onto the frame with a colour and a blend mode.

#include <cstdint>
#include <memory>

#include "code_shared/display/material_handler.h"
#include "code_shared/display/post_effect.h"
#include "code_shared/display/shaders/generated_shaders.h"

class CBaseStreamIn;
class CDspTexture;

class CDspPostEffectGlowHandler : public CDspMaterialHandlerSingleton<CDspPostEffectGlowHandler> {
 public:
  CDspPostEffectGlowHandler() : CDspMaterialHandlerSingleton("PostFX Glow") {}
  CShdPS_Glow BrightShader;
  CShdPS_GlowBlur BlurShader;
  CShdPS_AddToScreen CompositeShader;
  CShdVS_Glow VertexShader;
};

class CDspPostEffectGlow final : public CDspPostEffect {
 public:
  static constexpr uint32_t kVersion = 3;
  static constexpr uint32_t kMaximumSize = 4096;

  // Reads a payload of version 1 to 3 and creates the two targets. Other
  // versions, target sides of 0 or above the maximum, pass counts above 256
  // and threshold components of 1 or more (an infinite stretch) fail the
  // stream.
  explicit CDspPostEffectGlow(CBaseStreamIn& stream);
  ~CDspPostEffectGlow() override;

  void PrepareSource(CDspTexture* source, const float* inverseSize) override;
  void Render(CDspTexture* source, const float* inverseSize) override;
  uint32_t GetTypeCode() const override { return DspPostEffectType::Glow; }
  void Write(CBaseStreamOut& stream) const override;

  const float (&GetFirstKernel() const)[9][4] { return m_firstKernel; }
  const float (&GetSecondKernel() const)[9][4] { return m_secondKernel; }
  const float* GetThreshold() const { return m_threshold; }
  int32_t GetPassCounter() const { return m_passCounter; }
  // The bright pass's (scale, bias) constants from the threshold.
  void GetScaleBias(float scale[4], float bias[4]) const;

 private:
  float m_firstKernel[9][4] = {};
  float m_secondKernel[9][4] = {};
  int32_t m_blendMode = 1;
  float m_color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  int32_t m_passes = 0;
  uint32_t m_width = 0;
  uint32_t m_height = 0;
  bool m_reserved = false;
  float m_threshold[3] = {0.0f, 0.0f, 0.0f};
  int32_t m_passCounter = 0;
  std::unique_ptr<CDspTexture> m_targets[2];
};

#pragma once
// A blur of the frame: a first pass from the frame into a target of the
// effect's own size, further passes between two targets, and the result
// blended back over the frame by the effect's weight, optionally through a
// mask. The nine-tap kernel is a square tent or a line along a direction.

#include <cstdint>
#include <memory>
#include <string>

#include "code_shared/display/material_handler.h"
#include "code_shared/display/post_effect.h"
#include "code_shared/display/shaders/generated_shaders.h"

class CBaseStreamIn;
class CDspTexture;

class CDspPostEffectBlurHandler : public CDspMaterialHandlerSingleton<CDspPostEffectBlurHandler> {
 public:
  CDspPostEffectBlurHandler() : CDspMaterialHandlerSingleton("PostFX Blur") {}
  CShdVS_Blur VertexShader;
  CShdPS_Blur PixelShader;
  CShdPS_BlurCopy CopyShader;
};

class CDspPostEffectBlur final : public CDspPostEffect {
 public:
  static constexpr uint32_t kVersion = 4;
  // Largest blur target side; larger stored sizes are refused.
  static constexpr uint32_t kMaximumSize = 4096;

  // Reads a payload of version 1 to 4 (others, and target sizes of 0 or
  // above the maximum, fail the stream), loads the mask and creates the
  // two targets.
  explicit CDspPostEffectBlur(CBaseStreamIn& stream);
  ~CDspPostEffectBlur() override;

  void PrepareSource(CDspTexture* source, const float* inverseSize) override;
  void Render(CDspTexture* source, const float* inverseSize) override;
  uint32_t GetTypeCode() const override { return DspPostEffectType::Blur; }
  void Write(CBaseStreamOut& stream) const override;

  // (dx, dy, 0, weight) per tap.
  const float (&GetKernel() const)[9][4] { return m_kernel; }
  int32_t GetPasses() const { return m_passes; }
  int32_t GetPassCounter() const { return m_passCounter; }
  const float* GetSpread() const { return m_spread; }
  bool IsDirectional() const { return m_directional; }
  bool HasMask() const { return m_maskOn; }

 private:
  void BlurPass(CDspPostEffectBlurHandler& handler, const CDspTexture* input, const float step[4], bool bind);

  uint32_t m_width = 0;
  uint32_t m_height = 0;
  int32_t m_passes = 0;
  float m_stepScale[2] = {1.0f, 1.0f};
  float m_passStep[2] = {0.0f, 0.0f};
  float m_spread[2] = {0.0f, 0.0f};
  float m_angle = 0.0f;
  bool m_directional = false;
  int32_t m_passCounter = 0;
  std::unique_ptr<CDspTexture> m_targets[2];
  std::unique_ptr<CDspTexture> m_mask;
  std::string m_maskName;
  bool m_maskOn = false;
  float m_kernel[9][4] = {};
};

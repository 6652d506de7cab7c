#pragma once
// Post effects that re-colour the whole frame in one pass: a gamma ramp
// (per-channel lookup in a gradient texture, tinted and faded by a colour)
// and a 3 x 4 colour matrix with up to three scrolling layer textures.

#include <cstdint>
#include <memory>
#include <string>

#include "code_shared/display/material_handler.h"
#include "code_shared/display/post_effect.h"
#include "code_shared/display/shaders/generated_shaders.h"

class CBaseStreamIn;
class CDspTexture;

class CDspPostEffectGammaRampHandler : public CDspMaterialHandlerSingleton<CDspPostEffectGammaRampHandler> {
 public:
  CDspPostEffectGammaRampHandler() : CDspMaterialHandlerSingleton("PostFX GammaRamp") {}
  CShdVS_GammaRamp VertexShader;
  CShdPS_GammaRamp PixelShader;
};

class CDspPostEffectColorMatrixHandler : public CDspMaterialHandlerSingleton<CDspPostEffectColorMatrixHandler> {
 public:
  CDspPostEffectColorMatrixHandler() : CDspMaterialHandlerSingleton("PostFX ColorMatrix") {}
  CShdVS_ColorMatrix VertexShader;
  CShdPS_ColorMatrix PixelShader;
};

class CDspPostEffectGammaRamp final : public CDspPostEffect {
 public:
  static constexpr uint32_t kVersion = 1;

  // Reads the payload and loads the ramp texture; a version other than 1
  // fails the stream.
  explicit CDspPostEffectGammaRamp(CBaseStreamIn& stream);
  ~CDspPostEffectGammaRamp() override;

  void Render(CDspTexture* source, const float* inverseSize) override;
  uint32_t GetTypeCode() const override { return DspPostEffectType::GammaRamp; }
  void Write(CBaseStreamOut& stream) const override;

  const float* GetColor() const { return m_color; }
  const std::string& GetRampName() const { return m_rampName; }

 private:
  float m_color[4] = {1.0f, 1.0f, 1.0f, 0.75f};
  std::unique_ptr<CDspTexture> m_ramp;
  std::string m_rampName = "gamma_gradient.dds";
};

class CDspPostEffectColorMatrix final : public CDspPostEffect {
 public:
  static constexpr uint32_t kVersion = 2;
  static constexpr int kLayerCount = 3;

  struct Layer {
    std::string name = "black.dds";
    float uScale = 4.0f;
    float vScale = 4.0f;
    float speed = 1.0f;
    float angle = 0.0f;  // radians
    bool wrap = true;
  };

  // Reads a payload of version 1 or 2 (other versions fail the stream) and,
  // with the layers on, loads the layer textures.
  explicit CDspPostEffectColorMatrix(CBaseStreamIn& stream);
  ~CDspPostEffectColorMatrix() override;

  void Render(CDspTexture* source, const float* inverseSize) override;
  uint32_t GetTypeCode() const override { return DspPostEffectType::ColorMatrix; }
  void Write(CBaseStreamOut& stream) const override;

  const float* GetRow(int row) const { return m_matrix[row]; }
  bool GetLayersOn() const { return m_layersOn; }
  const Layer& GetLayer(int index) const { return m_layers[index]; }
  // Vertex constant of layer i at the current time: (u scale, v scale,
  // cos(angle) x speed x time, -sin(angle) x speed x time).
  void GetLayerConstant(int index, float out[4]) const;

 private:
  float m_matrix[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  std::unique_ptr<CDspTexture> m_textures[kLayerCount];
  Layer m_layers[kLayerCount];
  bool m_layersOn = false;
};

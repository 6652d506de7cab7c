#pragma once
// Timed pictures over the frame: each slide is a textured full-screen quad
// that moves from a start state to an end state during its window and fades
// in and out.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/display/material_handler.h"
#include "code_shared/display/post_effect.h"
#include "code_shared/display/shaders/generated_shaders.h"

class CBaseStreamIn;
class CDspTexture;

class CDspPostEffectSlideShowHandler : public CDspMaterialHandlerSingleton<CDspPostEffectSlideShowHandler> {
 public:
  CDspPostEffectSlideShowHandler() : CDspMaterialHandlerSingleton("PostFX SlideShow") {}
  CShdVS_Slide VertexShader;
  CShdPS_Slide PixelShader;
};

class CDspPostEffectSlideShow final : public CDspPostEffect {
 public:
  static constexpr uint32_t kVersion = 1;

  // Angle (radians), x, y, scale, red, green, blue, alpha, fade fraction.
  struct State {
    float angle = 0.0f, x = 0.0f, y = 0.0f, scale = 1.0f;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float fade = 0.0f;
  };
  struct Slide {
    std::unique_ptr<CDspTexture> texture;
    std::string name;
    int32_t blendMode = 5;
    float start = 0.0f;
    float duration = 0.0f;
    State from, to;
  };

  // Reads a version 1 payload (other versions, and a slide count the data
  // cannot hold, fail the stream) and loads every slide's texture.
  explicit CDspPostEffectSlideShow(CBaseStreamIn& stream);
  ~CDspPostEffectSlideShow() override;

  void Render(CDspTexture* source, const float* inverseSize) override;
  uint32_t GetTypeCode() const override { return DspPostEffectType::SlideShow; }
  void Write(CBaseStreamOut& stream) const override;
  void ListTimedItems(std::vector<CDspPostEffectTimedItem>& items) const override;

  const std::vector<Slide>& GetSlides() const { return m_slides; }
  // The slide's state at effect time `time` with the fades and `weight`
  // applied to the alpha; false when the slide is outside its window or
  // its alpha is not above 0.
  static bool EvaluateSlide(const Slide& slide, float time, float weight, State& state);

 private:
  std::vector<Slide> m_slides;
};

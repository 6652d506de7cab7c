#pragma once
// Screen-space particles over the frame: quads cut from a grid of cells of
// one image, spawned once around a point of the screen when the effect is
// loaded, growing, drifting and fading out as the effect ages. Positions
// and sizes are fractions of the screen, y downward.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/random.h"
#include "code_shared/display/material_handler.h"
#include "code_shared/display/post_effect.h"
#include "code_shared/display/shaders/generated_shaders.h"

class CBaseStreamIn;
class CDspTexture;

class CDspPostEffectOverlayHandler : public CDspMaterialHandlerSingleton<CDspPostEffectOverlayHandler> {
 public:
  CDspPostEffectOverlayHandler() : CDspMaterialHandlerSingleton("PostFX Overlay Effects") {}
  CShdVS_OverlayFX VertexShader;
  CShdPS_OverlayFX PixelShader;
};

class CDspPostEffectOverlay final : public CDspPostEffect {
 public:
  static constexpr uint32_t kVersion = 2;
  static constexpr uint32_t kParameterCount = 22;
  // Parameter indices; the two counts are unsigned integers, the rest floats.
  enum Parameter : uint32_t {
    CentreX,
    CentreY,
    PositionSpread,
    BaseCount,
    ExtraCount,
    Life,
    LifeSpread,
    Fade,
    FadeSpread,
    SizeX,
    SizeY,
    SizeSpread,
    Rotation,
    RotationSpread,
    GrowthTimeX,
    GrowthTimeY,
    GrowthSpreadX,
    GrowthSpreadY,
    TravelTime,
    TravelTimeSpread,
    Direction,
    DirectionSpread
  };
  // The most particles one load spawns, whatever the counts say.
  static constexpr uint32_t kMaxParticles = 65536;

  struct Particle {
    float x = 0.0f, y = 0.0f;
    float sizeX = 0.0f, sizeY = 0.0f;
    float angle = 0.0f;
    float cellSizeU = 0.0f, cellSizeV = 0.0f;
    float cellOriginU = 0.0f, cellOriginV = 0.0f;
    float life = 0.0f, fade = 0.0f;
    float growthX = 0.0f, growthY = 0.0f;
    float direction = 0.0f, travelTime = 0.0f;
    float drawSizeX = 0.0f, drawSizeY = 0.0f;
    float drawX = 0.0f, drawY = 0.0f;
    float rotation[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    float age = 0.0f, alpha = 1.0f;
    float scaleX = 1.0f, scaleY = 1.0f;
  };

  // Reads a version 1 or 2 payload (others fail the stream), loads the
  // images and spawns the particles.
  explicit CDspPostEffectOverlay(CBaseStreamIn& stream);
  ~CDspPostEffectOverlay() override;

  void Render(CDspTexture* source, const float* inverseSize) override;
  void PrepareSource(CDspTexture* source, const float* inverseSize) override;
  uint32_t GetTypeCode() const override { return DspPostEffectType::Overlay; }
  void Write(CBaseStreamOut& stream) const override;

  const std::vector<Particle>& GetParticles() const { return m_particles; }
  float GetParameter(Parameter index) const;
  uint32_t GetCount(Parameter index) const { return m_parameters[index]; }
  bool IsSecondImageOn() const { return m_secondImage; }
  const CDspTexture* GetImage(int index) const { return m_images[index].get(); }

 protected:
  void OnAdvance(float step, CDspPostEffectEventListener* listener) override;

 private:
  void Spawn();

  std::vector<Particle> m_particles;
  float m_scale = 1.0f;
  bool m_secondImage = false;
  float m_grid[2] = {1.0f, 1.0f};
  std::unique_ptr<CDspTexture> m_images[2];
  std::string m_imageNames[2];
  std::array<uint32_t, kParameterCount> m_parameters{};
  CBaseSimpleRandom m_random{1, 0xEA8965F5u};
};

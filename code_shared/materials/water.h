#pragma once
// Water: a template holds one kind of water (four large waves, four ripples,
// colours, Fresnel, specular, foam, distortion and fade settings, two
// textures) read from a keyword text, with the shader block derived from
// them, and answers height queries; the 'wm' material draws a water mesh
// with a template (a mask in pass kinds 3 and 5, the surface in pass kind 6)
// through the one water handler.

#include <cstdint>
#include <memory>
#include <string>

#include "code_shared/display/material.h"
#include "code_shared/display/material_handler.h"
#include "code_shared/display/shaders/generated_shaders.h"
#include "code_shared/display/texture.h"
#include "code_shared/math/vector3.h"
#include "code_shared/math/vector4.h"

class CBaseStreamIn;

class CMtlWaterTemplate {
 public:
  // The shader block: wave matrix (4), wave amplitudes (1), ripple matrix
  // (8), slope factors (1), foam values (1), ripple amplitudes (1), corrected
  // normal offset with the foam level (1), colours (3).
  static constexpr uint32_t kBlockRegisters = 20;
  static constexpr uint32_t kWaveMatrix = 0;
  static constexpr uint32_t kWaveAmplitudes = 4;
  static constexpr uint32_t kRippleMatrix = 5;
  static constexpr uint32_t kSlopeFactors = 13;
  static constexpr uint32_t kFoamValues = 14;
  static constexpr uint32_t kRippleAmplitudes = 15;
  static constexpr uint32_t kNormalOffset = 16;
  static constexpr uint32_t kColors = 17;

  explicit CMtlWaterTemplate(CBaseStreamIn& stream);
  virtual ~CMtlWaterTemplate();
  CMtlWaterTemplate(const CMtlWaterTemplate&) = delete;
  CMtlWaterTemplate& operator=(const CMtlWaterTemplate&) = delete;

  // Reads the rest of the stream as template text; settings it names replace
  // the current ones, then textures and derived values are rebuilt.
  void Read(CBaseStreamIn& stream);
  void ReadText(const std::string& text);
  void SetDefaults();
  void UpdateDerived();
  void LoadTextures();
  // Height of the surface at (x, z) and time, and its normal.
  void GetHeight(float time, const CMatVector3& point, float& height, CMatVector3& normal) const;
  float GetAmplitudeSum() const;

  // The smooth wave of period 2 (+1 mid-unit, 0 at unit ends) and its slope term.
  static float Wave(float u);
  static float WaveSlope(float u);

  const CMatVector4* GetBlock() const { return m_block; }
  float GetYOffset() const { return YOffset; }
  float GetMeanHeight() const { return m_meanHeight; }
  float GetLowestLevel() const { return m_lowestLevel; }
  float GetTopLevel() const { return m_topLevel; }
  CDspStdTexture* GetTexture(int index) const { return m_textures[index].get(); }

  std::string TextureNames[2];
  float Waves[4][4];
  float Ripples[4][4];
  CMatVector4 Colors[3];
  float FadeDeep = 70.0f;
  float Shoreline = 6.0f;
  float ShorelineOffset = 10.0f;
  float FoamStrength = 1.0f;
  float FoamLevel = -1.2f;
  float Foam[4] = {0.5f, 0.5f, 0.75f, 0.75f};
  uint32_t Flags = 0;
  float Distortion[2] = {0.08f, 0.5f};
  float Environment[2] = {0.25f, 0.25f};
  float NormalOffset[3] = {0.0f, 0.0f, 0.0f};
  float WaveTransparencyFoamScale[2] = {0.0f, 0.0f};
  CMatVector4 Specular;
  float YOffset = 0.0f;
  CMatVector4 Fresnel;

 private:
  CMatVector4 m_block[kBlockRegisters];
  float m_meanHeight = 0.0f;
  float m_lowestLevel = 0.0f;
  float m_topLevel = 0.0f;
  std::unique_ptr<CDspStdTexture> m_textures[2];
  int m_waveRows = 0;
  int m_rippleRows = 0;
  int m_colorRows = 0;
};

class CMtlWaterHandler : public CDspMaterialHandlerSingleton<CMtlWaterHandler> {
 public:
  CMtlWaterHandler() : CDspMaterialHandlerSingleton("Water") {}
  // The requested vertex format: grid indices when per-draw vector 1 has a
  // y of at least 0, plain positions otherwise.
  uint32_t Bind(CDspView& view, CDspContext& context, const CMtlWaterTemplate& water,
                const CDspMaterialDynamicData* data);

  CShdPS_WaterSpecularNormalReflection SurfacePixelShader;
  CShdVS_WaterSpecularNormalReflection SurfaceVertexShader;
  CShdPS_WaterMask MaskPixelShader;
  CShdVS_WaterMask MaskVertexShader;
};

class CMtlWater final : public CDspMaterial {
 public:
  static constexpr uint16_t kTypeCode = 0x776D;

  // Render flag 0x1: the node's world transform is set before each draw, as
  // the wave shaders place the grid through it.
  CMtlWater(CMtlWaterTemplate* water, float value) : CDspMaterial(2), m_template(water), m_value(value) {
    SetFlag(0x1, true);
  }

  bool SetupPass(CDspView& view, CDspContext& context, int32_t pass) override;
  uint16_t GetTypeCode() const override { return kTypeCode; }
  uint32_t GetPassMask() const override { return 1; }
  CDspTexture* GetTextureByCode(uint32_t) const override { return nullptr; }
  void Describe(CDspMaterialDescription& description) const override;
  uint32_t Bind(CDspView& view, CDspContext& context, CDspMaterialDynamicData* data) override;

  CMtlWaterTemplate* GetTemplate() const { return m_template; }
  float GetValue() const { return m_value; }

 private:
  CMtlWaterTemplate* m_template;
  float m_value;
};

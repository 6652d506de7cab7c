#pragma once
// A shadow map: the light's view of the shadow casters in a floating-point
// colour target with a depth texture. The base holds what does not depend on
// the device: the light direction, the light camera fitted around the view
// frustum, the shadow-texture matrix the generated vertex shaders upload, the
// casters collected for a frame, a volume texture of random offsets for
// jittered sampling, and the material casters are drawn with. Driving a map
// through a frame (fitting, drawing and emptying the casters, handing it to
// the render contexts) is its creator's job. Render thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/display/shadow_caster_material.h"
#include "code_shared/math/frustum.h"
#include "code_shared/math/matrix44.h"
#include "code_shared/math/transform.h"
#include "code_shared/math/vector3.h"

class CDspMaterial;
class CDspMesh;
class CDspTexture;
class CDspView;
struct CScnNodeSkinRecord;

struct CDspShadowCaster {
  CMatTransform transform;
  CDspMesh* mesh = nullptr;
  const CScnNodeSkinRecord* skinRecord = nullptr;
  uint32_t word = 0;
  void* drawData = nullptr;
  CDspMaterial* material = nullptr;
  uint32_t last = 0;
};

class CDspShadowMap {
 public:
  CDspShadowMap(uint32_t width, uint32_t height);
  virtual ~CDspShadowMap();
  CDspShadowMap(const CDspShadowMap&) = delete;
  CDspShadowMap& operator=(const CDspShadowMap&) = delete;

  virtual void Fit(const CMatFrustum& viewFrustum) = 0;
  virtual CDspTexture* GetColorTarget() = 0;
  virtual CDspTexture* GetDepthTexture() = 0;

  void SetJitter(uint32_t size, uint32_t depth, float radius);
  // A null material draws the caster with the map's own caster material.
  void AddCaster(const CDspShadowCaster& caster, CDspMaterial* material);
  void ClearCasters() { m_casters.clear(); }

  void SetLightDirection(const CMatVector3& direction) { m_lightDirection = direction; }
  const CMatVector3& GetLightDirection() const { return m_lightDirection; }
  uint32_t GetWidth() const { return m_width; }
  uint32_t GetHeight() const { return m_height; }
  float GetJitterScaleU() const { return m_jitterScaleU; }
  float GetJitterScaleV() const { return m_jitterScaleV; }
  float GetFilterRadiusU() const { return m_filterRadiusU; }
  float GetFilterRadiusV() const { return m_filterRadiusV; }
  const CMatMatrix44& GetShadowMatrix() const { return m_shadowMatrix; }
  const CMatMatrix44& GetBiasMatrix() const { return m_biasMatrix; }
  const CMatFrustum& GetLightFrustum() const { return m_lightFrustum; }
  const std::vector<CDspShadowCaster>& GetCasters() const { return m_casters; }
  CDspTexture* GetJitterTexture() const { return m_jitter.get(); }
  CDspView* GetView() const { return m_view; }
  CDspMaterial& GetCasterMaterial() { return m_casterMaterial; }

  // The bias that takes clip x and y to texture coordinates (y flipped, half
  // a texel in).
  static CMatMatrix44 BiasFor(uint32_t width, uint32_t height);
  // The jitter texels in memory order (blue, green, red, alpha per texel),
  // the same on every run.
  static std::vector<uint8_t> JitterTexels(uint32_t size, uint32_t depth);

 protected:
  // The fit of the light camera shared by the device classes: places the
  // view and sets the light frustum and both matrices.
  void FitTo(const CMatFrustum& viewFrustum);
  void CreateJitterTexture();

  uint32_t m_width;
  uint32_t m_height;
  uint32_t m_jitterSize = 32;
  uint32_t m_jitterDepth = 4;
  float m_jitterScaleU = 1.0f;
  float m_jitterScaleV = 1.0f;
  float m_filterRadiusU = 0.0f;
  float m_filterRadiusV = 0.0f;
  CDspView* m_view = nullptr;
  CMatFrustum m_lightFrustum;
  std::vector<CDspShadowCaster> m_casters;
  CMatMatrix44 m_shadowMatrix = kMatIdentityMatrix44;
  CMatMatrix44 m_biasMatrix;
  CMatVector3 m_lightDirection{1.0f, 0.0f, 0.0f};
  std::unique_ptr<CDspTexture> m_jitter;
  float m_depthBias = 0.0004f;
  float m_softness = 5.0f;
  CDspShadowCasterMaterial m_casterMaterial;
};

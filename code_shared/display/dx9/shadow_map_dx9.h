#pragma once
// The shadow map on the device: an R32F colour target, a depth texture and
// the view that renders into both.

#include <memory>

#include "code_shared/display/shadow_map.h"
#include "code_shared/display/texture.h"

class CDspShadowMapDX9 final : public CDspShadowMap {
 public:
  CDspShadowMapDX9(uint32_t width, uint32_t height);
  ~CDspShadowMapDX9() override;

  void Fit(const CMatFrustum& viewFrustum) override { FitTo(viewFrustum); }
  CDspTexture* GetColorTarget() override { return m_colorTarget.get(); }
  CDspTexture* GetDepthTexture() override { return m_depthTexture.get(); }

 private:
  std::unique_ptr<CDspDepthTexture> m_depthTexture;
  std::unique_ptr<CDspRendertargetTexture> m_colorTarget;
};

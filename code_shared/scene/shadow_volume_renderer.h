#pragma once
// Turns shadow volumes into darkened pixels with the stencil buffer: the
// volumes' faces count up and down in the stencil only (no colour, no depth
// writes), then one full-screen quad in the shadow colour covers every pixel
// whose count went below 128 and puts the count back to 128. Volumes with the
// shadow flag (group A) count one way; the others (group B) the other way
// round and only where group A left the count at most 128.

#include <cstdint>
#include <memory>
#include <vector>

#include "code_shared/display/screen_quad.h"
#include "code_shared/scene/list.h"

class CDspContext;
class CDspView;
class CShdVS_ShadowVolume;
class CShdVS_ShadowVolumeClipNear;
class CShdPS_ShadowVolume;
class CShdVS_ShadowScreenQuad;
class CShdPS_ShadowScreenQuad;

class CScnShadowVolumeRenderer {
 public:
  CScnShadowVolumeRenderer();
  virtual ~CScnShadowVolumeRenderer();
  CScnShadowVolumeRenderer(const CScnShadowVolumeRenderer&) = delete;
  CScnShadowVolumeRenderer& operator=(const CScnShadowVolumeRenderer&) = delete;

  // Binds the overlay's shaders and sends the shadow colour.
  virtual void BindOverlay(CDspContext* unused);

  void SetShadowColor(float r, float g, float b, float a);
  const float* GetShadowColor() const { return m_shadowColor; }
  // The context is not read. Nothing at all happens for an empty list.
  void Render(CDspView& view, CDspContext* context, const std::vector<CScnShadowVolumeItem>& items);

 private:
  void BindVolume(CDspView& view, const CScnShadowVolumeItem& item);

  float m_shadowColor[4] = {0.0f, 0.0f, 0.0f, 0.5f};
  CDspScreenQuad m_quad;
  int32_t m_declaration = -1;
  std::unique_ptr<CShdVS_ShadowVolume> m_volumeVS;
  std::unique_ptr<CShdVS_ShadowVolumeClipNear> m_clipNearVS;
  std::unique_ptr<CShdPS_ShadowVolume> m_volumePS;
  std::unique_ptr<CShdVS_ShadowScreenQuad> m_quadVS;
  std::unique_ptr<CShdPS_ShadowScreenQuad> m_quadPS;
};

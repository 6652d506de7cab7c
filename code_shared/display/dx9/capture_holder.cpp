/*
 * Owns a render-target texture of a view's size and copies surfaces into it through the texture
 * registry. The texture is replaced when the size changes, and a failed allocation leaves it null,
 * in which case Snapshot returns false.
 */
#include "code_shared/display/dx9/capture_holder.h"

#include <new>

CDspCaptureHolder::CDspCaptureHolder(IDirect3DDevice9* device, uint32_t width, uint32_t height)
    : m_device(device), m_width(width), m_height(height) {
  CreateCapture();
}

CDspCaptureHolder::~CDspCaptureHolder() = default;

void CDspCaptureHolder::CreateCapture() {
  m_capture.reset(new (std::nothrow) CDspRendertargetTexture(m_width, m_height, 0, false, false));
}

void CDspCaptureHolder::Resize(uint32_t width, uint32_t height) {
  if (width == m_width && height == m_height) return;
  m_width = width;
  m_height = height;
  // The old texture is freed before the new one is made, so two full-size targets are not held at
  // once.
  m_capture.reset();
  CreateCapture();
}

bool CDspCaptureHolder::Snapshot(IDirect3DSurface9* surface) {
  auto* registry = static_cast<CDspTexturesDX9*>(CDspTextures::Instance);
  if (registry == nullptr || m_capture == nullptr) return false;
  return registry->StretchSurfaceToTexture(surface, m_capture->GetHandle());
}

void CDspCaptureHolder::PrepareStates() {
  CDspRenderStateCache* states = CDspRenderStateCache::Instance;
  if (states == nullptr) return;
  states->SetBlendAndAlphaTest(0, 0, 0.5f);
  states->SetCullMode(0);
  states->SetDepthMode(6);
  states->SetColorWriteMask(15);
}

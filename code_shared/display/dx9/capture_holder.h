#pragma once
// What a view keeps to run its post effects: a copy of its colour target in
// a render-target texture of the view's size. Each effect reads the picture
// as the previous one left it.

#include <cstdint>
#include <memory>

#include "code_shared/display/dx9/texture_registry_dx9.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/texture.h"
#include "platform/d3d9/d3d9.h"

class CDspCaptureHolder {
 public:
  CDspCaptureHolder(IDirect3DDevice9* device, uint32_t width, uint32_t height);
  ~CDspCaptureHolder();
  CDspCaptureHolder(const CDspCaptureHolder&) = delete;
  CDspCaptureHolder& operator=(const CDspCaptureHolder&) = delete;

  // After a device reset.
  void SetDevice(IDirect3DDevice9* device) { m_device = device; }
  void Resize(uint32_t width, uint32_t height);
  bool Snapshot(IDirect3DSurface9* surface);

  // Effects are anything with PrepareSource(CDspTexture*, const float*) and
  // Render(CDspTexture*, const float*), given the capture texture and its
  // inverse size (1 / width, 1 / height).
  template <class EffectList>
  void RunPostEffects(const EffectList& effects, IDirect3DSurface9* target);

  CDspTexture* GetCapture() const { return m_capture.get(); }
  uint32_t GetWidth() const { return m_width; }
  uint32_t GetHeight() const { return m_height; }

 private:
  void PrepareStates();
  void CreateCapture();

  IDirect3DDevice9* m_device = nullptr;
  uint32_t m_width = 0;
  uint32_t m_height = 0;
  std::unique_ptr<CDspTexture> m_capture;
};

template <class EffectList>
void CDspCaptureHolder::RunPostEffects(const EffectList& effects, IDirect3DSurface9* target) {
  if (effects.empty()) return;
  PrepareStates();
  Snapshot(target);
  const CDspTextureInfo& info = m_capture != nullptr ? m_capture->GetInfo() : CDspTextureInfo{};
  const float inverseSize[2] = {info.width != 0 ? 1.0f / static_cast<float>(info.width) : 0.0f,
                                info.height != 0 ? 1.0f / static_cast<float>(info.height) : 0.0f};
  size_t index = 0;
  const size_t count = effects.size();
  for (auto* effect : effects) {
    effect->PrepareSource(m_capture.get(), inverseSize);
    if (m_device != nullptr) m_device->SetRenderTarget(0, target);
    effect->Render(m_capture.get(), inverseSize);
    if (++index < count) Snapshot(target);
  }
}

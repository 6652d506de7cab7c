/*
 * Makes a colour target and a depth texture of equal size and ties them together in one view.
 */
#include "code_shared/display/dx9/shadow_map_dx9.h"

#include "code_shared/display/main.h"
#include "code_shared/display/view.h"

namespace {

// R32F: one 32-bit float channel.
constexpr CDspTextureFormat kShadowMapFormat = 16;

}  // namespace

CDspShadowMapDX9::CDspShadowMapDX9(uint32_t width, uint32_t height)
    : CDspShadowMap(width, height), m_depthTexture(std::make_unique<CDspDepthTexture>(width, height)),
      m_colorTarget(std::make_unique<CDspRendertargetTexture>(width, height, kShadowMapFormat, false, false)) {
  if (CDspMain::Instance != nullptr)
    m_view = CDspMain::Instance->CreateTextureView(m_colorTarget.get(), 0, m_depthTexture.get(), 1);
}

CDspShadowMapDX9::~CDspShadowMapDX9() {
  // The destructor body runs before the members are destroyed, so this reference is given up while
  // both textures still exist.
  if (m_view != nullptr) m_view->Release();
  m_view = nullptr;
}

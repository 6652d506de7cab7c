#include "engine/terrain/texture_bake.h"

#include <algorithm>
#include <array>

#include "engine/terrain/cache_page.h"
#include "engine/terrain/patch.h"
#include "engine/terrain/world.h"

namespace PatchGround {

void CTextureBake::SlotSize(const CPatch& patch, int32_t& width, int32_t& height) const {
  uint16_t w = static_cast<uint16_t>(m_texelsPerCell * patch.GetColumns());
  uint16_t h = static_cast<uint16_t>(m_texelsPerCell * patch.GetRows());
  if (patch.GetDetailLevel() < 3) {
    const uint16_t divisor = static_cast<uint16_t>(4 - patch.GetDetailLevel());
    w = std::max<uint16_t>(static_cast<uint16_t>(w / divisor), 38);
    h = std::max<uint16_t>(static_cast<uint16_t>(h / divisor), 38);
  }
  width = w;
  height = h;
}

std::vector<CPatchInstance*> CTextureBake::Bake(const std::vector<CPatchInstance*>& bakeList,
                                                const std::vector<CPatchInstance*>& offScreen) {
  for (CPatchInstance* instance : offScreen) {
    if (m_pagePool != nullptr) m_pagePool->Free(instance->handle);
    instance->handle = -1;
  }
  std::vector<CPatchInstance*> baked;
  if (m_pagePool == nullptr) return baked;
  for (CPatchInstance* instance : bakeList) {
    if (instance->handle == -1) {
      int32_t width = 0, height = 0;
      SlotSize(*instance->patch, width, height);
      instance->handle = m_pagePool->Allocate(width, height);
      // No room: drawn without its own texture and tried again next frame.
      if (instance->handle == -1) continue;
    }
    const std::array<float, 4> rect = m_pagePool->GetRect(instance->handle, true, false);
    instance->atlasRect[0] = rect[0] + 1.0f / 2048.0f;
    instance->atlasRect[1] = rect[1] + 1.0f / 2048.0f;
    instance->atlasRect[2] = rect[2] - 1.0f / 1024.0f;
    instance->atlasRect[3] = rect[3] - 1.0f / 1024.0f;
    instance->dirty = false;
    baked.push_back(instance);
  }
  return baked;
}

}  // namespace PatchGround

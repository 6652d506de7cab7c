/*
 * Supplies patches with atlas slots and draws their colour and normal images into them. Bake first
 * gives back the slots of off-screen instances so that the same call can hand them out again, then
 * prepares one bake item with decals per instance, and finally runs the colour and normal passes
 * over the whole list. A handle of -1 means that an instance holds no slot.
 */
#include "engine/terrain/texture_bake.h"

#include <algorithm>
#include <array>

#include "code_shared/display/main.h"
#include "engine/terrain/bake_item.h"
#include "engine/terrain/bake_passes.h"
#include "engine/terrain/cache_page.h"
#include "engine/terrain/patch.h"
#include "engine/terrain/world.h"

namespace PatchGround {

CTextureBake::CTextureBake(CCachePagePool* pagePool, CBuffer* buffer, float cellSize, float heightRange,
                           uint16_t texelsPerCell)
    : m_cellSize(cellSize), m_heightRange(heightRange), m_texelsPerCell(texelsPerCell), m_pagePool(pagePool) {
  if (CDspMain::Instance == nullptr || buffer == nullptr) return;
  // Both passes are given a plain pointer to these shaders; the member is declared before them and
  // so destroyed after them.
  m_overlays = std::make_unique<COverlayShaders>();
  m_dilation = std::make_unique<CEdgeDilation>();
  m_colourPass = std::make_unique<CColorBakePass>(pagePool, m_overlays.get(), buffer, cellSize);
  m_normalPass = std::make_unique<CNormalBakePass>(pagePool, m_overlays.get(), buffer, cellSize);
}

CTextureBake::~CTextureBake() = default;

uint8_t CTextureBake::GetLayerMask() const { return m_colourPass != nullptr ? m_colourPass->GetLayerMask() : 255; }

void CTextureBake::SlotSize(const CPatch& patch, int32_t& width, int32_t& height) const {
  uint16_t w = static_cast<uint16_t>(m_texelsPerCell * patch.GetColumns());
  uint16_t h = static_cast<uint16_t>(m_texelsPerCell * patch.GetRows());
  // With 16 texels per cell, 16 columns ask for 256 pixels; detail level 2 halves that to 128 and
  // level 0 quarters it to 64, while 4 columns at level 0 come to 16 and are raised to 38.
  if (patch.GetDetailLevel() < 3) {
    const uint16_t divisor = static_cast<uint16_t>(4 - patch.GetDetailLevel());
    w = std::max<uint16_t>(static_cast<uint16_t>(w / divisor), 38);
    h = std::max<uint16_t>(static_cast<uint16_t>(h / divisor), 38);
  }
  width = w;
  height = h;
}

std::vector<CPatchInstance*> CTextureBake::Bake(const CBakeSources& sources,
                                                const std::vector<CPatchInstance*>& bakeList,
                                                const std::vector<CPatchInstance*>& offScreen, uint8_t layerMask,
                                                uint32_t lightingVariant) {
  for (CPatchInstance* instance : offScreen) {
    if (m_pagePool != nullptr) m_pagePool->Free(instance->handle);
    instance->handle = -1;
  }
  std::vector<CPatchInstance*> baked;
  if (m_pagePool == nullptr) return baked;
  std::vector<std::unique_ptr<CBakeItem>> owned;
  std::vector<CBakeItem*> items;
  for (CPatchInstance* instance : bakeList) {
    // An instance that still has a slot is redrawn in place, at the size it was given first.
    if (instance->handle == -1) {
      int32_t width = 0, height = 0;
      SlotSize(*instance->patch, width, height);
      instance->handle = m_pagePool->Allocate(width, height);
      // No room: drawn without its own texture and tried again next frame.
      if (instance->handle == -1) continue;
    }
    const std::array<float, 4> rect = m_pagePool->GetRect(instance->handle, true, false);
    const std::array<float, 2> texel{1.0f / (rect[2] * 1024.0f), 1.0f / (rect[3] * 1024.0f)};
    owned.push_back(std::make_unique<CBakeItem>(sources.patterns, instance, m_cellSize, sources.textures, texel));
    owned.back()->AddStaticDecals(sources.decals, lightingVariant);
    if (sources.dynamicDecals != nullptr) owned.back()->AddDynamicDecals(*sources.dynamicDecals);
    items.push_back(owned.back().get());
    // The rectangle shrinks by half a texel of the 1024-pixel page per side, so that linear
    // filtering stays off the neighbouring slots: pixels 0 to 256 become 0.5 to 255.5.
    instance->atlasRect[0] = rect[0] + 1.0f / 2048.0f;
    instance->atlasRect[1] = rect[1] + 1.0f / 2048.0f;
    instance->atlasRect[2] = rect[2] - 1.0f / 1024.0f;
    instance->atlasRect[3] = rect[3] - 1.0f / 1024.0f;
    instance->dirty = false;
    baked.push_back(instance);
  }
  // The passes exist together or not at all, so testing the colour pass covers the normal one.
  // With no items the layer mask keeps its last value.
  if (m_colourPass != nullptr && m_dilation != nullptr && !items.empty()) {
    m_colourPass->SetLayerMask(layerMask);
    m_colourPass->Bake(items, sources.layerMasks, sources.textures, *m_dilation);
    m_normalPass->Bake(items, sources.layerMasks, sources.textures, m_heightRange, *m_dilation);
  }
  return baked;
}

}  // namespace PatchGround

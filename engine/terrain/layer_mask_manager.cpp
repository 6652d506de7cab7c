#include "engine/terrain/layer_mask_manager.h"

#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/stream_in.h"
#include "code_shared/display/texture.h"
#include "engine/terrain/material_library.h"
#include "engine/terrain/progress_ticker.h"
#include "engine/terrain/read_util.h"

namespace PatchGround {

namespace {

constexpr uint32_t kPlacementBytes = 2 + 4 * 4 + 2 + 2;

}  // namespace

CLayerMaskManager::CLayerMaskManager() = default;
CLayerMaskManager::~CLayerMaskManager() = default;

bool CLayerMaskManager::Read(CBaseStreamIn& stream, CBaseProgress* progress) {
  uint16_t textureCount = 0;
  if (!ReadCount16(stream, 4, textureCount)) return false;
  CProgressTicker ticker(progress, textureCount, 3);
  m_textures.reserve(textureCount);
  for (uint32_t i = 0; i < textureCount; ++i) {
    // Each image is its 32-bit byte count and its bytes. The bytes are taken
    // off the stream here, so the rest of the section stays in step even
    // when the image cannot be decoded.
    uint32_t size = 0;
    if (!ReadCount32(stream, 1, size)) return false;
    std::vector<uint8_t> bytes(size);
    if (size != 0 && !stream.Read(bytes.data(), size)) {
      stream.SetFailed();
      return false;
    }
    CBaseMemoryStreamIn image(bytes.data(), size, false, stream.GetSwap());
    m_textures.push_back(std::make_unique<CDspStdTexture>(image, 0, 0, CMaterialLibrary::kTextureFormat, false, size));
    ticker.Tick();
  }
  uint16_t placementCount = 0;
  if (!ReadCount16(stream, kPlacementBytes, placementCount)) return false;
  m_placements.resize(placementCount);
  for (CLayerMaskPlacement& placement : m_placements) {
    StreamReadU16(stream, placement.texture);
    for (float& v : placement.rect) StreamReadF32(stream, v);
    StreamReadU16(stream, placement.value1);
    StreamReadU16(stream, placement.value2);
    if (stream.HasFailed()) return false;
    if (placement.texture >= m_textures.size()) return false;
  }
  ticker.Final();
  return true;
}

CDspStdTexture* CLayerMaskManager::GetPlacement(uint32_t index, std::array<float, 4>& rect) const {
  if (index >= m_placements.size()) return nullptr;
  rect = m_placements[index].rect;
  return m_textures[m_placements[index].texture].get();
}

}  // namespace PatchGround

/*
 * Loads a world's layer textures by name, keeping an entry for empty slots too so that stored
 * indices still match, and looks them up with null or a placeholder name for a bad index.
 */
#include "engine/terrain/texture_manager.h"

#include "code_shared/base/stream_in.h"
#include "code_shared/display/texture.h"
#include "engine/terrain/material_library.h"
#include "engine/terrain/progress_ticker.h"
#include "engine/terrain/read_util.h"

namespace PatchGround {

// Defined here because unique_ptr needs the complete CDspStdTexture to destroy it, and the header
// only declares that class.
CTextureManager::CTextureManager() = default;
CTextureManager::~CTextureManager() = default;

bool CTextureManager::Read(CBaseStreamIn& stream, const std::string& colourName, const std::string& normalName,
                           const std::string& maskName, CBaseProgress* progress) {
  constexpr int32_t kFormat = CMaterialLibrary::kTextureFormat;
  m_defaultColour = std::make_unique<CDspStdTexture>(colourName, 0, 0, kFormat);
  m_defaultNormal = std::make_unique<CDspStdTexture>(normalName, 0, 0, kFormat);
  m_defaultMask = std::make_unique<CDspStdTexture>(maskName, 0, 0, kFormat);
  uint16_t count = 0;
  // One byte is the smallest entry: an empty slot stores just its presence flag.
  if (!ReadCount16(stream, 1, count)) return false;
  m_entries.reserve(count);
  CProgressTicker ticker(progress, count, 6);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t present = 0;
    StreamReadU8(stream, present);
    Entry entry;
    if (present != 0) {
      std::string name;
      StreamReadString(stream, name);
      if (stream.HasFailed()) return false;
      entry.name = std::move(name);
      entry.texture = std::make_unique<CDspStdTexture>(entry.name, 0, 0, kFormat);
    }
    if (stream.HasFailed()) return false;
    m_entries.push_back(std::move(entry));
    ticker.Tick();
  }
  return true;
}

const std::string& CTextureManager::GetTextureName(uint32_t index) const {
  // Static, because the function returns a reference that must outlive the call.
  static const std::string kUnused = "<unused>";
  return index < m_entries.size() ? m_entries[index].name : kUnused;
}

// The index is signed because a pattern's texture fields start at -1, which yields null here.
CDspStdTexture* CTextureManager::GetTexture(int32_t index) const {
  if (index < 0 || static_cast<uint32_t>(index) >= m_entries.size()) return nullptr;
  return m_entries[static_cast<uint32_t>(index)].texture.get();
}

}  // namespace PatchGround

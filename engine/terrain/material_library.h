#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CBaseStreamIn;
class CDspStdTexture;

namespace PatchGround {

// One entry of the ground material table (".deg"); also the template of
// dynamic decals.
struct CMaterial {
  uint32_t kind = 0;  // 0 colour overlay, 1 light-scale overlay
  std::string name;
  CDspStdTexture* colourTexture = nullptr;  // shared from the library's cache
  CDspStdTexture* normalTexture = nullptr;
  uint32_t left = 0;
  uint32_t top = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  float sizeX = 0.0f;
  float sizeZ = 0.0f;
  uint8_t hasNormal = 0;
  uint16_t index = 0;
};

// The ground materials of the loaded tables and the textures they name.
class CMaterialLibrary {
 public:
  // Texture flags of every terrain texture.
  static constexpr int32_t kTextureFormat = 26;

  CMaterialLibrary();
  ~CMaterialLibrary();
  CMaterialLibrary(const CMaterialLibrary&) = delete;
  CMaterialLibrary& operator=(const CMaterialLibrary&) = delete;

  // Appends the entries of one ".deg" table. A table that ends early or
  // holds more entries than the 16-bit indices reach is refused whole:
  // false, and the library keeps what it had.
  bool Load(CBaseStreamIn& stream);

  const CMaterial* FindMaterial(const std::string& name) const;
  CDspStdTexture* GetTexture(const std::string& fileName);

  uint32_t GetCount() const { return static_cast<uint32_t>(m_entries.size()); }
  const CMaterial* GetMaterial(uint32_t index) const {
    return index < m_entries.size() ? m_entries[index].get() : nullptr;
  }

 private:
  std::map<std::string, std::unique_ptr<CDspStdTexture>> m_textures;
  std::vector<std::unique_ptr<CMaterial>> m_entries;
};

}  // namespace PatchGround

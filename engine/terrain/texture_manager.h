#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBaseProgress;
class CBaseStreamIn;
class CDspStdTexture;

namespace PatchGround {

// The layer textures of one world ("Pattern Textures") and the three
// defaults that stand in for missing ones.
class CTextureManager {
 public:
  struct Entry {
    std::string name = "<unused>";
    std::unique_ptr<CDspStdTexture> texture;
  };

  CTextureManager();
  virtual ~CTextureManager();
  CTextureManager(const CTextureManager&) = delete;
  CTextureManager& operator=(const CTextureManager&) = delete;

  // Reads the section; false when it ends early.
  bool Read(CBaseStreamIn& stream, const std::string& colourName, const std::string& normalName,
            const std::string& maskName, CBaseProgress* progress);

  const std::string& GetTextureName(uint32_t index) const;
  uint32_t GetCount() const { return static_cast<uint32_t>(m_entries.size()); }
  // The entry's texture, or null for an index out of range or an empty slot.
  CDspStdTexture* GetTexture(int32_t index) const;
  CDspStdTexture* GetDefaultColour() const { return m_defaultColour.get(); }
  CDspStdTexture* GetDefaultNormal() const { return m_defaultNormal.get(); }
  CDspStdTexture* GetDefaultMask() const { return m_defaultMask.get(); }

 private:
  std::vector<Entry> m_entries;
  std::unique_ptr<CDspStdTexture> m_defaultColour;
  std::unique_ptr<CDspStdTexture> m_defaultNormal;
  std::unique_ptr<CDspStdTexture> m_defaultMask;
};

}  // namespace PatchGround

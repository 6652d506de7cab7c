#pragma once
// Texture slots that a material read from a record owns and one made in
// code only borrows; the first replacement on an owning material drops all
// its textures at once.

#include <cstdint>

#include "code_shared/display/texture.h"

template <uint32_t Count>
class CMtlTextureSlots {
 public:
  explicit CMtlTextureSlots(bool owned) : m_owned(owned) {}
  ~CMtlTextureSlots() { DropOwned(); }
  CMtlTextureSlots(const CMtlTextureSlots&) = delete;
  CMtlTextureSlots& operator=(const CMtlTextureSlots&) = delete;

  CDspStdTexture* Get(uint32_t slot) const { return slot < Count ? m_textures[slot] : nullptr; }
  // Slots out of range are ignored.
  void Set(uint32_t slot, CDspStdTexture* texture) {
    if (slot >= Count) return;
    DropOwned();
    m_textures[slot] = texture;
  }
  // Fills a slot while the material is made; no textures are dropped.
  void Adopt(uint32_t slot, CDspStdTexture* texture) {
    if (slot < Count) m_textures[slot] = texture;
  }

 private:
  void DropOwned() {
    if (!m_owned) return;
    for (CDspStdTexture*& texture : m_textures) {
      delete texture;
      texture = nullptr;
    }
    m_owned = false;
  }

  bool m_owned;
  CDspStdTexture* m_textures[Count] = {};
};

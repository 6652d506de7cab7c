/*
 * Fills, replaces and empties the shared texture slots and sets up the mirrored camera for water
 * reflections. The three methods that fill a slot follow one path: refuse an index past the table,
 * Release the old content, then store the new matrix and texture. SetupReflection reaches a view
 * only if CreateRenderTarget made one in that slot before. Light maps are plain pointers that are
 * never deleted here.
 */
#include "code_shared/scene/texture_set.h"

#include <cstring>

#include "code_shared/display/main.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/texture_registry.h"
#include "code_shared/display/view.h"

CScnTextureSet::CScnTextureSet() {
  auto* black = new CDspStdTexture(16, 16, 0, 0);
  CDspTextureLock lock;
  if (black->Lock(lock, false)) {
    // Cleared row by row, since the pitch may be larger than the 4 bytes per pixel of a row.
    for (uint32_t y = 0; y < lock.height && lock.data != nullptr; ++y)
      std::memset(static_cast<uint8_t*>(lock.data) + static_cast<size_t>(y) * lock.pitch, 0, lock.width * 4u);
    black->Unlock();
  }
  m_slots[0].texture = black;
}

CScnTextureSet::~CScnTextureSet() {
  for (Slot& slot : m_slots) Release(slot);
  m_lightMaps.clear();
}

void CScnTextureSet::Release(Slot& slot) {
  // Only textures made by this class are deleted, while a view is released in either case.
  // Resetting the pointers and the flag lets the slot be released again or refilled; its matrix
  // and scales stay.
  if (!slot.notOwned) delete slot.texture;
  slot.texture = nullptr;
  slot.notOwned = false;
  if (slot.view != nullptr) slot.view->Release();
  slot.view = nullptr;
}

void CScnTextureSet::CreateRenderTarget(uint32_t index, uint32_t width, uint32_t height, CDspView* sharedDepth,
                                        const CMatMatrix44& matrix) {
  if (index >= kSlotCount) return;
  Slot& slot = m_slots[index];
  Release(slot);
  slot.matrix = matrix;
  // Other slots, or a missing display instance, leave the slot empty but with its new matrix.
  if ((index != 2 && index != 3) || CDspMain::Instance == nullptr) return;
  slot.texture = new CDspRendertargetTexture(width, height, 0, false, false);
  slot.view = sharedDepth != nullptr ? CDspMain::Instance->CreateTextureViewSharedDepth(
                                           slot.texture, sharedDepth, sharedDepth->GetFlags() & 0x2u, 1)
                                     : CDspMain::Instance->CreateTextureView(slot.texture, 1, nullptr, 1);
}

void CScnTextureSet::LoadTexture(uint32_t index, const std::string& fileName, const CMatMatrix44& matrix) {
  if (index >= kSlotCount) return;
  Slot& slot = m_slots[index];
  Release(slot);
  slot.matrix = matrix;
  // Slot 4 is the one loaded as a cube map.
  if (index == 4) slot.texture = new CDspStdCubeTexture(fileName, 0);
  else slot.texture = new CDspStdTexture(fileName, 0, 0, kDspTextureFormatNone);
}

void CScnTextureSet::SetTexture(uint32_t index, CDspTexture* texture, const CMatMatrix44& matrix) {
  if (index >= kSlotCount) return;
  Slot& slot = m_slots[index];
  Release(slot);
  slot.texture = texture;
  // Has to follow Release, which clears the flag; without it the set would later delete its
  // owner's texture.
  slot.notOwned = true;
  slot.matrix = matrix;
}

CDspTexture* CScnTextureSet::GetLightMap(uint32_t id) const {
  const auto found = m_lightMaps.find(id);
  // An id registered with a null texture returns null, not the fallback.
  return found != m_lightMaps.end() ? found->second : m_slots[1].texture;
}

void CScnTextureSet::SetupReflection(uint32_t index, const CMatTransform& camera, const CMatMatrix44& projection,
                                     float waterHeight, float clipHeight) {
  if (index >= kSlotCount) return;
  // Each row (x, y, z, w) becomes (x, 2 h w - y, z, w).
  const CMatMatrix44 m = TransformToMatrix44(camera);
  const float h2 = 2.0f * waterHeight;
  // Mirrors the camera at the water plane. The position row has w = 1, so height 5 over water at 2
  // becomes -1; the axis rows have w = 0 and only flip their y.
  m_reflectedCamera =
      CMatTransform(CMatVector3(m.m00, h2 * m.m03 - m.m01, m.m02), CMatVector3(m.m10, h2 * m.m13 - m.m11, m.m12),
                    CMatVector3(m.m20, h2 * m.m23 - m.m21, m.m22), CMatVector3(m.m30, h2 * m.m33 - m.m31, m.m32));
  m_reflectedProjection = projection;
  // Mirroring reverses the winding of triangles; negating the projection's y output reverses it
  // back, at the price of an upside-down image.
  m_reflectedProjection.m01 = -projection.m01;
  m_reflectedProjection.m11 = -projection.m11;
  m_reflectedProjection.m21 = -projection.m21;
  m_reflectedProjection.m31 = -projection.m31;
  Slot& slot = m_slots[index];
  if (slot.view != nullptr) {
    slot.view->SetProjectionMatrix(m_reflectedCamera, m_reflectedProjection);
    slot.view->SetClipPlane(CMatVector3(0.0f, clipHeight, 0.0f), CMatVector3(0.0f, 1.0f, 0.0f));
  }
  // Taken from the projection passed in, so the y scale keeps its sign.
  slot.scaleX = projection.m00;
  slot.scaleY = projection.m11;
}

#pragma once
// The scene-wide textures materials sample besides their own: twelve slots
// (environment maps, default colour textures, the water reflection target
// with its view) and the level's light maps by texture id. Slot 0 always
// holds a 16 x 16 black, transparent texture so a sampler has something to
// read. Main thread only.

#include <cstdint>
#include <map>
#include <string>

#include "code_shared/math/matrix44.h"
#include "code_shared/math/transform.h"

class CDspTexture;
class CDspView;

class CScnTextureSet {
 public:
  static constexpr uint32_t kSlotCount = 12;

  CScnTextureSet();
  ~CScnTextureSet();
  CScnTextureSet(const CScnTextureSet&) = delete;
  CScnTextureSet& operator=(const CScnTextureSet&) = delete;

  // Slots 2 and 3 only get a target and its view; others are just emptied.
  // A slot past the table is ignored by every operation.
  void CreateRenderTarget(uint32_t slot, uint32_t width, uint32_t height, CDspView* sharedDepth,
                          const CMatMatrix44& matrix);
  void LoadTexture(uint32_t slot, const std::string& fileName, const CMatMatrix44& matrix);
  // The texture stays its owner's.
  void SetTexture(uint32_t slot, CDspTexture* texture, const CMatMatrix44& matrix);
  void SetupReflection(uint32_t slot, const CMatTransform& camera, const CMatMatrix44& projection, float waterHeight,
                       float clipHeight);
  void SetLightMap(uint32_t id, CDspTexture* texture) { m_lightMaps[id] = texture; }
  void RemoveLightMap(uint32_t id) { m_lightMaps.erase(id); }
  void ClearLightMaps() { m_lightMaps.clear(); }
  // Slot 1's texture for an id without a light map.
  CDspTexture* GetLightMap(uint32_t id) const;

  CDspTexture* GetTexture(uint32_t slot) const { return slot < kSlotCount ? m_slots[slot].texture : nullptr; }
  CDspView* GetView(uint32_t slot) const { return slot < kSlotCount ? m_slots[slot].view : nullptr; }
  const CMatMatrix44* GetMatrix(uint32_t slot) const { return slot < kSlotCount ? &m_slots[slot].matrix : nullptr; }
  float GetProjectionScaleX(uint32_t slot) const { return slot < kSlotCount ? m_slots[slot].scaleX : 0.0f; }
  float GetProjectionScaleY(uint32_t slot) const { return slot < kSlotCount ? m_slots[slot].scaleY : 0.0f; }
  // The camera of the last reflection set up (for tests and tools).
  const CMatTransform& GetReflectedCamera() const { return m_reflectedCamera; }
  const CMatMatrix44& GetReflectedProjection() const { return m_reflectedProjection; }

 private:
  struct Slot {
    bool notOwned = false;
    CDspTexture* texture = nullptr;
    CDspView* view = nullptr;
    float scaleX = 0.0f;
    float scaleY = 0.0f;
    CMatMatrix44 matrix = kMatIdentityMatrix44;
  };

  void Release(Slot& slot);

  Slot m_slots[kSlotCount];
  std::map<uint32_t, CDspTexture*> m_lightMaps;
  CMatTransform m_reflectedCamera;
  CMatMatrix44 m_reflectedProjection;
};

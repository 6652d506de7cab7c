#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "code_shared/network/orphanable.h"

namespace PatchGround {
class CDecal;
class CWorld;
}  // namespace PatchGround

namespace Game::Ground {

namespace DynamicDecal {

class CItem;
class CTemplate;
class CTemplates;
struct CAnimation;

// One mark on the ground made from a dynamic-decal template: it waits for
// its delay, fades in, stays for its lifetime, fades out and dies, showing
// the frames of one animation of the item that suits the ground, each frame
// a terrain dynamic decal cross-blended into the next. Handles keep it: the
// manager's owning one while it lives, the caller's weak one as long as the
// caller wants.
class CDecal : public CBaseOrphanableObject {
 public:
  enum : uint32_t { kWaiting = 0, kFadingIn = 1, kShown = 2, kFadingOut = 3, kDead = 4 };

  CDecal(const CTemplate* templ, PatchGround::CWorld* world, float x, float z, float heading, float low, float high,
         float opacityScale, float delay, int32_t sortKeyOffset, uint32_t serial, bool skipFadeIn, float startTime);
  ~CDecal() override;
  CDecal(const CDecal&) = delete;
  CDecal& operator=(const CDecal&) = delete;

  void OnOrphaned() override {}

  // One step of the life cycle; false once dead. Force makes a shown decal
  // older than its template's minimum lifetime start to fade out.
  bool Update(float timeStep, bool force);
  // Lays frame f as a terrain decal; its 1-based handle.
  uint32_t ShowFrame(uint32_t frame);
  // The frame after f: wrapped to 0 when the animation loops, else f at the
  // last one.
  uint32_t NextFrame(uint32_t frame) const;

  uint32_t GetState() const { return m_state; }
  float GetOpacity() const { return m_opacity; }
  uint32_t GetFrame() const { return m_frame; }
  uint32_t GetCurrentHandle() const { return m_currentHandle; }
  uint32_t GetNextHandle() const { return m_nextHandle; }
  uint32_t GetSerial() const { return m_serial; }
  float GetLifetime() const { return m_lifetime; }
  const CItem* GetItem() const { return m_item; }
  float GetCentreX() const { return m_centre[0]; }
  float GetCentreZ() const { return m_centre[1]; }

 private:
  const CAnimation& Animation() const;
  void RemoveTerrainDecals();

  const CTemplate* m_template;
  PatchGround::CWorld* m_world;
  uint32_t m_state = kWaiting;
  const CItem* m_item = nullptr;
  uint32_t m_itemIndex = 0;
  uint32_t m_animationIndex = 0;
  uint32_t m_frame = 0;
  float m_opacityScale;
  float m_opacity = 0.0f;
  float m_elapsed = 0.0f;
  float m_frameTime = 0.0f;
  float m_lifetime = 0.0f;
  float m_fadeIn = 0.0f;
  float m_heading;
  int32_t m_sortKeyOffset;
  uint32_t m_serial;
  float m_delay;
  float m_centre[2];
  float m_range[2];
  uint32_t m_currentHandle = 0;
  uint32_t m_nextHandle = 0;
};

}  // namespace DynamicDecal

class IManager {
 public:
  virtual ~IManager() = default;
};

// A level's marks on the ground: the dynamic decals the game lays, kept to
// at most 40 active ones, and fades of the level's own terrain decals.
class CManager : public IManager {
 public:
  static constexpr uint32_t kActiveLimit = 40;

  // The rules are kept but not used here. Builds the map of the world's
  // level decals by id.
  CManager(PatchGround::CWorld* world, const DynamicDecal::CTemplates* rules);
  ~CManager() override;
  CManager(const CManager&) = delete;
  CManager& operator=(const CManager&) = delete;

  // Starts a mark; `handle` becomes a weak handle to it. Nothing without a
  // template or a terrain world.
  void AddDecal(CBaseOrphanableWeakHandle& handle, const DynamicDecal::CTemplate* templ, float x, float z,
                float heading, float low, float high, float opacityScale, float delay, int32_t sortKeyOffset,
                bool skipFadeIn, float startTime);
  void Update(float timeStep);

  struct FadeRequest {
    float targetOpacity = 0.0f;
    float duration = 0.0f;
    int32_t value = 0;
  };
  // Starts or restarts a fade of the level decal with that id.
  void FadeLevelDecal(uint32_t id, const FadeRequest& request);

  size_t GetActiveCount() const { return m_active.size(); }
  size_t GetRetiringCount() const { return m_retiring.size(); }
  size_t GetFadeCount() const { return m_fades.size(); }
  uint32_t GetSerialCounter() const { return m_serial; }
  const DynamicDecal::CTemplates* GetRules() const { return m_rules; }
  DynamicDecal::CDecal* GetActive(size_t index) const;
  DynamicDecal::CDecal* GetRetiring(size_t index) const;

 private:
  struct Fade {
    PatchGround::CDecal* decal;
    float target;
    float duration;
    int32_t value;
    float elapsed;
    float start;
  };

  PatchGround::CWorld* m_world;
  const DynamicDecal::CTemplates* m_rules;
  uint32_t m_activeLimit = kActiveLimit;
  uint32_t m_serial = 0;
  std::vector<CBaseOrphanableHandle> m_active;
  std::vector<CBaseOrphanableHandle> m_retiring;
  std::map<uint32_t, PatchGround::CDecal*> m_levelDecals;
  std::vector<Fade> m_fades;
};

}  // namespace Game::Ground

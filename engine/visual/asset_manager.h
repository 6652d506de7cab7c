#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CAniAnimation;
class CBaseProgress;
class CEftEffectTemplate;
class CPskMain;
class CPskTriangleMesh;
class CScnResource;

namespace Visual {

// One name's asset: queued until the next load, then loaded or failed for
// good. The count only tracks users; assets live as long as their cache.
template <class T>
struct CAssetEntry {
  static constexpr uint32_t kQueued = 0;
  static constexpr uint32_t kLoaded = 1;
  static constexpr uint32_t kFailed = 3;

  T* asset = nullptr;
  int32_t references = 0;
  uint32_t state = kQueued;
  uint32_t size = 0;
};

// Shared assets of one type by name (relative to the data root). The first
// request of a name queues it and answers null; LoadQueued loads what is
// queued; later requests of a loaded name answer it with one more reference.
template <class T>
class CAssetCache {
 public:
  using Entry = CAssetEntry<T>;

  explicit CAssetCache(std::string root) : m_root(std::move(root)) {}
  virtual ~CAssetCache() = default;
  CAssetCache(const CAssetCache&) = delete;
  CAssetCache& operator=(const CAssetCache&) = delete;

  T* Request(const std::string& name);
  void Release(const std::string& name);
  // Loads every queued entry, refreshing the progress for the first and then
  // for every (refreshInterval + 1)-th.
  void LoadQueued(CBaseProgress& progress, int32_t refreshInterval);

  uint32_t GetLoadedBytes() const { return m_loadedBytes; }
  uint32_t GetLoadedCount() const { return m_loadedCount; }
  int32_t GetQueuedCount() const { return m_queuedCount; }
  const Entry* FindEntry(const std::string& name) const {
    const auto found = m_entries.find(name);
    return found != m_entries.end() ? &found->second : nullptr;
  }

 protected:
  // Fills entry.asset and entry.size; false when there is nothing to load.
  virtual bool LoadAsset(Entry& entry, const std::string& name) = 0;
  const std::string& GetRoot() const { return m_root; }
  std::map<std::string, Entry>& Entries() { return m_entries; }

 private:
  uint32_t m_loadedBytes = 0;
  uint32_t m_loadedCount = 0;
  std::string m_root;
  int32_t m_queuedCount = 0;
  std::map<std::string, Entry> m_entries;
};

// The effects runtime as the effect cache sees it; the visual system
// implements it over the effects manager.
class CEffectLoader {
 public:
  // Null when the effect cannot be loaded; `size` is the runtime's own
  // measure, used only for statistics.
  virtual CEftEffectTemplate* LoadTemplate(const std::string& name, uint32_t& size) = 0;
  virtual void DestroyTemplate(CEftEffectTemplate* effect) = 0;

 protected:
  ~CEffectLoader() = default;
};

class CAnimationAssetCache : public CAssetCache<CAniAnimation> {
 public:
  using CAssetCache::CAssetCache;
  ~CAnimationAssetCache() override;

 protected:
  bool LoadAsset(Entry& entry, const std::string& name) override;
};

class CResourceAssetCache : public CAssetCache<CScnResource> {
 public:
  using CAssetCache::CAssetCache;
  ~CResourceAssetCache() override;

 protected:
  bool LoadAsset(Entry& entry, const std::string& name) override;
};

// Cooked collision meshes (".cpx"), made by the physics system.
class CPhysicAssetCache : public CAssetCache<CPskTriangleMesh> {
 public:
  CPhysicAssetCache(std::string root, CPskMain* physics) : CAssetCache(std::move(root)), m_physics(physics) {}
  ~CPhysicAssetCache() override;

 protected:
  bool LoadAsset(Entry& entry, const std::string& name) override;

 private:
  CPskMain* m_physics;
};

// Effect descriptions; the effects runtime searches its own folders.
class CEffectAssetCache : public CAssetCache<CEftEffectTemplate> {
 public:
  CEffectAssetCache(std::string root, CEffectLoader* effects) : CAssetCache(std::move(root)), m_effects(effects) {}
  ~CEffectAssetCache() override;

 protected:
  bool LoadAsset(Entry& entry, const std::string& name) override;

 private:
  CEffectLoader* m_effects;
};

// The four asset caches of the visual world. Templates obtain their assets
// through the virtual operations (tests stand in for them); the visual
// system loads what they queued with LoadPending. Main thread only.
class CAssetManager {
 public:
  // Statistics of the last LoadPending: loaded counts of animations,
  // effects, resources and physics meshes, then their loaded bytes.
  static constexpr int kStatisticCount = 8;

  // Without a physics system or an effect loader those caches load nothing.
  CAssetManager(const std::string& root, CPskMain* physics, CEffectLoader* effects);
  virtual ~CAssetManager();
  CAssetManager(const CAssetManager&) = delete;
  CAssetManager& operator=(const CAssetManager&) = delete;

  virtual CScnResource* RequestResource(const std::string& name) { return m_resources->Request(name); }
  virtual void ReleaseResource(const std::string& name) { m_resources->Release(name); }
  virtual CAniAnimation* RequestAnimation(const std::string& name) { return m_animations->Request(name); }
  virtual void ReleaseAnimation(const std::string& name) { m_animations->Release(name); }
  virtual CEftEffectTemplate* RequestEffect(const std::string& name) { return m_effects->Request(name); }
  virtual void ReleaseEffect(const std::string& name) { m_effects->Release(name); }
  virtual CPskTriangleMesh* RequestPhysicMesh(const std::string& name) { return m_physics->Request(name); }
  virtual void ReleasePhysicMesh(const std::string& name) { m_physics->Release(name); }
  // Shadow templates need the CPU-side geometry of their meshes.
  virtual void RequestCpuGeometry(CScnResource* resource);

  // Loads everything queued: animations, resources (under the texture level
  // offset), effects, physics meshes, each as a weighted progress step.
  void LoadPending(CBaseProgress& progress);

  void SetResourceTextureLevelOffset(int32_t offset) { m_resourceTextureLevelOffset = offset; }
  const int32_t* GetStatistics() const { return m_statistics; }
  CAnimationAssetCache& GetAnimations() { return *m_animations; }
  CResourceAssetCache& GetResources() { return *m_resources; }
  CPhysicAssetCache& GetPhysicMeshes() { return *m_physics; }
  CEffectAssetCache& GetEffects() { return *m_effects; }

 private:
  std::unique_ptr<CAnimationAssetCache> m_animations;
  std::unique_ptr<CResourceAssetCache> m_resources;
  std::unique_ptr<CPhysicAssetCache> m_physics;
  std::unique_ptr<CEffectAssetCache> m_effects;
  int32_t m_statistics[kStatisticCount] = {};
  int32_t m_resourceTextureLevelOffset = 0;
};

}  // namespace Visual

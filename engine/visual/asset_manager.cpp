/*
 * Loads shared assets by name in two phases. A request for a new name only queues an entry;
 * LoadPending later walks the four caches in a fixed order, and each cache's LoadAsset turns a
 * queued name into an asset or the entry is marked failed. Callers therefore have to ask again
 * after the load to get the pointer and be counted as users. The counts free nothing: the
 * destructors of the derived caches destroy the assets, each in the way its type needs.
 */
#include "engine/visual/asset_manager.h"

#include <memory>
#include <vector>

#include "code_shared/base/progress.h"
#include "code_shared/display/animation.h"
#include "code_shared/display/texture_registry.h"
#include "code_shared/fs/file_input.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/physics/main.h"
#include "code_shared/physics/triangle_mesh.h"
#include "code_shared/scene/resource.h"

namespace Visual {

namespace {

// A missing asset is the template's problem, never the program's end.
constexpr int32_t kAssetSeverity = 1;

uint32_t FileSize(const std::string& path) {
  return static_cast<uint32_t>(CFsFileSystem::Instance()->GetFileSize(path));
}

// Queued and failed entries hold no asset and are skipped. The derived destructors have to call
// this, because the base class does not know how its assets are freed.
template <class T, class Destroy>
void DestroyAll(std::map<std::string, CAssetEntry<T>>& entries, const Destroy& destroy) {
  for (auto& [name, entry] : entries) {
    if (entry.asset != nullptr) destroy(entry.asset);
    entry.asset = nullptr;
  }
}

}  // namespace

template <class T>
T* CAssetCache<T>::Request(const std::string& name) {
  // An existing entry is left untouched, so asking twice for a name before the load queues it
  // once. The request that queues a name adds no reference.
  const auto [it, added] = m_entries.try_emplace(name);
  if (added) {
    ++m_queuedCount;
    return nullptr;
  }
  Entry& entry = it->second;
  // This covers failed names as well as queued ones, so a failed name goes on answering null and
  // is not queued again.
  if (entry.state != Entry::kLoaded) return nullptr;
  ++entry.references;
  return entry.asset;
}

template <class T>
void CAssetCache<T>::Release(const std::string& name) {
  const auto found = m_entries.find(name);
  // Only requests that answered an asset were counted, so a release for a name that is queued,
  // failed or unknown changes nothing.
  if (found != m_entries.end() && found->second.state == Entry::kLoaded) --found->second.references;
}

template <class T>
void CAssetCache<T>::LoadQueued(CBaseProgress& progress, int32_t refreshInterval) {
  if (m_queuedCount <= 0) return;
  // Taken before the loop, because the count falls with each entry; four queued names advance the
  // progress by 0.25 each.
  const float step = 1.0f / static_cast<float>(m_queuedCount);
  int32_t countdown = 0;
  for (auto& [name, entry] : m_entries) {
    if (m_queuedCount <= 0) break;
    if (entry.state != Entry::kQueued) continue;
    progress.Advance(step, countdown <= 0);
    // With an interval of 10 the first entry refreshes and sets the countdown to 10, which reaches
    // 0 at the twelfth, so refreshes come at entries 1, 12 and 23.
    if (--countdown < 0) countdown = refreshInterval;
    if (LoadAsset(entry, name)) {
      entry.state = Entry::kLoaded;
      m_loadedBytes += entry.size;
      ++m_loadedCount;
    } else {
      entry.state = Entry::kFailed;
    }
    --m_queuedCount;
  }
}

// The member templates are defined in this source file, so other files can link against them only
// for the types instantiated here; a new asset type needs its own line.
template class CAssetCache<CAniAnimation>;
template class CAssetCache<CScnResource>;
template class CAssetCache<CPskTriangleMesh>;
template class CAssetCache<CEftEffectTemplate>;

CAnimationAssetCache::~CAnimationAssetCache() {
  DestroyAll(Entries(), [](CAniAnimation* animation) { delete animation; });
}

bool CAnimationAssetCache::LoadAsset(Entry& entry, const std::string& name) {
  const std::string path = GetRoot() + name;
  if (!CFsFileSystem::Instance()->FileExists(path)) return false;
  auto animation = std::make_unique<CAniAnimation>(path);
  // The constructor reports failure through this query; until release() the unique_ptr frees the
  // animation on every early return.
  if (!animation->IsLoaded()) return false;
  entry.size = FileSize(path);
  entry.asset = animation.release();
  return true;
}

CResourceAssetCache::~CResourceAssetCache() {
  DestroyAll(Entries(), [](CScnResource* resource) { delete resource; });
}

bool CResourceAssetCache::LoadAsset(Entry& entry, const std::string& name) {
  const std::string path = GetRoot() + name;
  if (!CFsFileSystem::Instance()->FileExists(path)) return false;
  auto resource = std::make_unique<CScnResource>(path, 0u);
  if (!resource->GetError().empty()) return false;
  entry.size = FileSize(path);
  entry.asset = resource.release();
  return true;
}

CPhysicAssetCache::~CPhysicAssetCache() {
  DestroyAll(Entries(), [](CPskTriangleMesh* mesh) { mesh->Release(); });
}

bool CPhysicAssetCache::LoadAsset(Entry& entry, const std::string& name) {
  const std::string path = GetRoot() + name;
  if (m_physics == nullptr || !CFsFileSystem::Instance()->FileExists(path)) return false;
  CFsFileInput input(path, kAssetSeverity);
  if (!input.IsOpen()) return false;
  std::vector<uint8_t> buffer(input.GetSize());
  // An empty file skips the read but still goes to CreateTriangleMesh with size 0, whose result
  // decides between loaded and failed.
  if (!buffer.empty() && !input.Read(buffer.data(), static_cast<uint32_t>(buffer.size()))) return false;
  entry.asset = m_physics->CreateTriangleMesh(buffer.data(), static_cast<uint32_t>(buffer.size()));
  entry.size = static_cast<uint32_t>(buffer.size());
  return entry.asset != nullptr;
}

CEffectAssetCache::~CEffectAssetCache() {
  // Without a loader LoadAsset always failed, so there is nothing to destroy. With one, the loader
  // must outlive this cache.
  if (m_effects == nullptr) return;
  DestroyAll(Entries(), [this](CEftEffectTemplate* effect) { m_effects->DestroyTemplate(effect); });
}

bool CEffectAssetCache::LoadAsset(Entry& entry, const std::string& name) {
  if (m_effects == nullptr) return false;
  uint32_t size = 0;
  entry.asset = m_effects->LoadTemplate(name, size);
  entry.size = size;
  return entry.asset != nullptr;
}

CAssetManager::CAssetManager(const std::string& root, CPskMain* physics, CEffectLoader* effects)
    : m_animations(std::make_unique<CAnimationAssetCache>(root)),
      m_resources(std::make_unique<CResourceAssetCache>(root)),
      m_physics(std::make_unique<CPhysicAssetCache>(root, physics)),
      m_effects(std::make_unique<CEffectAssetCache>(root, effects)) {}

CAssetManager::~CAssetManager() {
  m_effects.reset();
  m_physics.reset();
  m_resources.reset();
  m_animations.reset();
}

void CAssetManager::RequestCpuGeometry(CScnResource* resource) {
  if (resource != nullptr) resource->GetCpuGeometry();
}

void CAssetManager::LoadPending(CBaseProgress& progress) {
  progress.BeginStep(0.3f, "Animations");
  m_animations->LoadQueued(progress, 20);
  progress.EndStep();

  progress.BeginStep(0.5f, "Resources");
  CDspTextures* textures = CDspTextures::Instance;
  // The bias is shared by all texture loading, so it is set around the resource step only and put
  // back to 0 before the effects load.
  if (textures != nullptr) textures->LevelSkipBias = m_resourceTextureLevelOffset;
  m_resources->LoadQueued(progress, 10);
  if (textures != nullptr) textures->LevelSkipBias = 0;
  progress.EndStep();

  progress.BeginStep(0.1f, "Effects");
  m_effects->LoadQueued(progress, 10);
  progress.EndStep();

  progress.BeginStep(0.1f, "Physic");
  m_physics->LoadQueued(progress, 10);
  progress.EndStep();

  // The caches' counters only grow, so these are totals over all loads so far. Effects come second
  // here although they load third.
  m_statistics[0] = static_cast<int32_t>(m_animations->GetLoadedCount());
  m_statistics[1] = static_cast<int32_t>(m_effects->GetLoadedCount());
  m_statistics[2] = static_cast<int32_t>(m_resources->GetLoadedCount());
  m_statistics[3] = static_cast<int32_t>(m_physics->GetLoadedCount());
  m_statistics[4] = static_cast<int32_t>(m_animations->GetLoadedBytes());
  m_statistics[5] = static_cast<int32_t>(m_effects->GetLoadedBytes());
  m_statistics[6] = static_cast<int32_t>(m_resources->GetLoadedBytes());
  m_statistics[7] = static_cast<int32_t>(m_physics->GetLoadedBytes());
}

}  // namespace Visual

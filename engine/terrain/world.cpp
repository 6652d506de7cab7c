/*
 * Loads a terrain world from one stream, owns its patches, and keeps the drawable instances and
 * dynamic decals that go with them. m_patches and m_instances run in parallel: entry i of the
 * second is the instance of patch i, or null while there is none. Decal changes are brought to the
 * screen by deleting the instances they touch, which CollectVisible builds anew once their patches
 * are in view. Pointers gathered by CollectVisible therefore must not be used after a drop.
 */
#include "engine/terrain/world.h"

#include <algorithm>
#include <cmath>

#include "code_shared/base/progress.h"
#include "code_shared/base/stream_in.h"
#include "code_shared/math/frustum.h"
#include "code_shared/physics/actor.h"
#include "engine/terrain/cache_page.h"
#include "engine/terrain/decal_manager.h"
#include "engine/terrain/dynamic_decal.h"
#include "engine/terrain/layer_mask_manager.h"
#include "engine/terrain/light_map_manager.h"
#include "engine/terrain/material_library.h"
#include "engine/terrain/patch.h"
#include "engine/terrain/pattern_manager.h"
#include "engine/terrain/progress_ticker.h"
#include "engine/terrain/read_util.h"
#include "engine/terrain/texture_manager.h"

namespace PatchGround {

namespace {

// The smallest patch record: a patch of no cells with one border entry and
// one sample.
constexpr uint32_t kPatchMinBytes = 3 + 12 + 4 + 1 + 6 + 24 + 1 + 4 + 4 + 4 + 4 + 4 + 4 + 8 + 2;

// One weighted progress step around a section.
class CStep {
 public:
  // The destructor ends the step, so the early returns in LoadSections close it too; a copy would
  // end it twice, hence no copying.
  CStep(CBaseProgress* progress, float weight, const char* text) : m_progress(progress) {
    if (m_progress != nullptr) m_progress->BeginStep(weight, text);
  }
  ~CStep() {
    if (m_progress != nullptr) m_progress->EndStep();
  }
  CStep(const CStep&) = delete;
  CStep& operator=(const CStep&) = delete;

 private:
  CBaseProgress* m_progress;
};

}  // namespace

// ---------------------------------------------------------------- decals

CDynamicDecals::~CDynamicDecals() { Clear(); }

// Returns the slot index plus one, so that 0 can mean failure. The first decal gets handle 1 in
// m_decals[0]; once it is removed, the next Add reuses 1, so a handle kept past Remove can come to
// name another decal.
uint32_t CDynamicDecals::Add(uint16_t templateIndex, float x, float z, float angle, float scaleX, float scaleZ,
                             float low, float high, float opacity, uint32_t sortKey, uint32_t order, float lightCentre,
                             float lightWidth, bool creationFlag) {
  // A decal without a template has no size to bound it.
  const CMaterial* decalTemplate = m_library != nullptr ? m_library->GetMaterial(templateIndex) : nullptr;
  if (decalTemplate == nullptr) return 0;
  uint32_t handle = 0;
  if (!m_recycled.empty()) {
    handle = m_recycled.back();
    m_recycled.pop_back();
  } else {
    m_decals.push_back(nullptr);
    handle = static_cast<uint32_t>(m_decals.size());
  }
  auto* decal = new CDynamicDecal(decalTemplate, handle, creationFlag);
  decal->SetPosition(x, z);
  decal->SetAngle(angle);
  decal->SetScale(scaleX, scaleZ);
  decal->SetHeightRange(low, high);
  decal->SetOpacity(opacity);
  decal->SetSortKey(sortKey);
  decal->SetOrder(order);
  decal->SetLightCentre(lightCentre);
  decal->SetLightWidth(lightWidth);
  decal->RefreshBounds();
  m_decals[handle - 1] = decal;
  return handle;
}

CDynamicDecal* CDynamicDecals::Get(uint32_t handle) const {
  if (handle == 0 || handle > m_decals.size()) return nullptr;
  return m_decals[handle - 1];
}

// The bounds are needed for the drop, so it comes before the delete. A second Remove of the same
// handle finds null and returns, which keeps the handle from entering the recycle list twice.
void CDynamicDecals::Remove(uint32_t handle) {
  CDynamicDecal* decal = Get(handle);
  if (decal == nullptr) return;
  if (m_world != nullptr) m_world->DropInstancesIn(decal->GetBounds());
  delete decal;
  m_decals[handle - 1] = nullptr;
  m_recycled.push_back(handle);
}

void CDynamicDecals::SetOpacity(uint32_t handle, float opacity) {
  CDynamicDecal* decal = Get(handle);
  if (decal == nullptr || NearlyEqual(opacity, decal->m_opacity, 1.1920929e-7f)) return;
  decal->SetOpacity(opacity);
  decal->RefreshBounds();
}

// Clearing the flag makes one move cost one drop, however often this runs. The drop deletes
// instances, so this belongs before CollectVisible, not between it and the draw.
void CDynamicDecals::MarkMovedForRebake() {
  for (CDynamicDecal* decal : m_decals) {
    if (decal == nullptr || !decal->IsMoved()) continue;
    decal->ClearMoved();
    if (m_world != nullptr) m_world->DropInstancesIn(decal->GetBounds());
  }
}

void CDynamicDecals::CollectInBox(const CMatBoundingBox& box, std::vector<CDynamicDecal*>& out) const {
  for (CDynamicDecal* decal : m_decals) {
    if (decal != nullptr && BoundingBoxesOverlap(decal->GetBounds(), box)) out.push_back(decal);
  }
}

void CDynamicDecals::Clear() {
  for (CDynamicDecal* decal : m_decals) delete decal;
  m_decals.clear();
  m_recycled.clear();
}

// ---------------------------------------------------------------- world

CWorld::CWorld(float cellSize, float heightRange, CPskMaterial* groundMaterial, const CMaterialLibrary* library,
               CCachePagePool* pagePool)
    : m_cellSize(cellSize), m_heightRange(heightRange), m_groundMaterial(groundMaterial), m_pagePool(pagePool),
      m_dynamicDecals(this, library) {}

CWorld::~CWorld() { Clear(); }

// Instances go before patches because they point to them. The bounds end as a unit cube around the
// origin, so an empty world still has a valid box.
void CWorld::Clear() {
  m_layerMasks.reset();
  m_patterns.reset();
  m_textures.reset();
  m_lightMaps.reset();
  m_decals.reset();
  m_dynamicDecals.Clear();
  for (CPatchInstance* instance : m_instances) delete instance;
  for (CPatch* patch : m_patches) delete patch;
  m_instances.clear();
  m_patches.clear();
  m_patchesById.clear();
  m_bounds = CMatBoundingBox(CMatVector3(-0.5f, -0.5f, -0.5f), CMatVector3(0.5f, 0.5f, 0.5f));
}

bool CWorld::Load(CBaseStreamIn& stream, const std::string& colourName, const std::string& normalName,
                  const std::string& maskName, CBaseProgress* progress, uint32_t lightingVariant) {
  m_lightingVariant = static_cast<uint8_t>(lightingVariant);
  Clear();
  // A failure halfway leaves managers and patches behind; the second Clear turns that into an
  // empty world.
  if (LoadSections(stream, colourName, normalName, maskName, progress, lightingVariant)) return true;
  Clear();
  return false;
}

// The sections follow one another in the stream, so the data fixes this order. Decals come last,
// so their manager is handed a world that already has its patches.
bool CWorld::LoadSections(CBaseStreamIn& stream, const std::string& colourName, const std::string& normalName,
                          const std::string& maskName, CBaseProgress* progress, uint32_t lightingVariant) {
  {
    CStep step(progress, 0.02f, "Pattern");
    m_patterns.reset(CreatePatternManager(stream, progress));
    if (m_patterns == nullptr) return false;
  }
  {
    CStep step(progress, 0.3f, "Pattern Textures");
    m_textures.reset(CreateTextureManager(stream, colourName, normalName, maskName, progress));
    if (m_textures == nullptr) return false;
  }
  {
    CStep step(progress, 0.1f, "Layer Mask Textures");
    m_layerMasks.reset(CreateLayerMaskManager(stream, progress));
    if (m_layerMasks == nullptr) return false;
  }
  {
    CStep step(progress, 0.3f, "Lightmaps");
    m_lightMaps.reset(CreateLightMapManager(stream, progress));
    if (m_lightMaps == nullptr) return false;
  }
  {
    CStep step(progress, 0.28f, "Patches");
    if (!ReadPatches(stream, progress)) return false;
  }
  CStep step(progress, 0.1f, "Decals");
  m_decals.reset(CreateDecalManager(stream, lightingVariant));
  return m_decals != nullptr;
}

bool CWorld::ReadPatches(CBaseStreamIn& stream, CBaseProgress* progress) {
  uint32_t count = 0;
  // The smallest record adds up to 85 bytes, so with 1000 bytes left a count of 11 passes (935)
  // and 12 fails (1020) before memory is reserved.
  if (!ReadCount32(stream, kPatchMinBytes, count)) return false;
  m_patches.reserve(count);
  m_instances.reserve(count);
  CProgressTicker ticker(progress, count, 10);
  for (uint32_t i = 0; i < count; ++i) {
    CPatch* patch = CreatePatch(stream);
    if (patch == nullptr) return false;
    // This patch is in no list yet, so it is deleted here; the Clear in Load takes care of those
    // already stored.
    if (!patch->IsValid() || stream.HasFailed()) {
      delete patch;
      return false;
    }
    // With a repeated id FindPatch returns the later patch, while m_patches keeps both.
    m_patchesById[patch->GetId()] = patch;
    // The first patch replaces the default cube, which would otherwise stretch the bounds to the
    // origin.
    if (m_patches.empty()) {
      m_bounds = patch->GetBounds();
    } else {
      m_bounds.Extend(patch->GetBounds().min);
      m_bounds.Extend(patch->GetBounds().max);
    }
    m_patches.push_back(patch);
    m_instances.push_back(nullptr);
    ticker.Tick();
  }
  return true;
}

// The caller owns what the Create functions return. When Read fails, the local unique_ptr destroys
// the half-filled manager and null tells LoadSections to stop.
CPatternManager* CWorld::CreatePatternManager(CBaseStreamIn& stream, CBaseProgress* progress) {
  (void)progress;
  auto manager = std::make_unique<CPatternManager>();
  return manager->Read(stream) ? manager.release() : nullptr;
}

CLayerMaskManager* CWorld::CreateLayerMaskManager(CBaseStreamIn& stream, CBaseProgress* progress) {
  auto manager = std::make_unique<CLayerMaskManager>();
  return manager->Read(stream, progress) ? manager.release() : nullptr;
}

CLightMapManager* CWorld::CreateLightMapManager(CBaseStreamIn& stream, CBaseProgress* progress) {
  (void)progress;
  auto manager = std::make_unique<CLightMapManager>();
  return manager->Read(stream) ? manager.release() : nullptr;
}

CTextureManager* CWorld::CreateTextureManager(CBaseStreamIn& stream, const std::string& colourName,
                                              const std::string& normalName, const std::string& maskName,
                                              CBaseProgress* progress) {
  auto manager = std::make_unique<CTextureManager>();
  return manager->Read(stream, colourName, normalName, maskName, progress) ? manager.release() : nullptr;
}

CPatch* CWorld::CreatePatch(CBaseStreamIn& stream) {
  return new CPatch(this, stream, m_groundMaterial, m_cellSize, m_heightRange);
}

// The constructor does the reading, so IsValid takes the place of a result from Read.
CDecalManager* CWorld::CreateDecalManager(CBaseStreamIn& stream, uint32_t lightingVariant) {
  auto manager = std::make_unique<CDecalManager>(this, stream, lightingVariant);
  return manager->IsValid() ? manager.release() : nullptr;
}

void CWorld::DropInstances() {
  ++m_dropCount;
  for (CPatchInstance*& instance : m_instances) {
    delete instance;
    instance = nullptr;
  }
  // One reset replaces freeing the slots singly; the handles went with the instances.
  if (m_pagePool != nullptr) m_pagePool->ResetAll();
}

// A result of 2 is taken as no contact between the boxes. Hidden patches are passed over and keep
// their instances. The slot is freed before the delete because the handle is read from the
// instance.
void CWorld::DropInstancesIn(const CMatBoundingBox& box) {
  ++m_dropCount;
  for (size_t i = 0; i < m_patches.size(); ++i) {
    const CPatch* patch = m_patches[i];
    if (!patch->IsShown() || ClassifyBoxInBox(patch->GetBounds(), box) == 2) continue;
    if (m_instances[i] != nullptr && m_instances[i]->handle != -1 && m_pagePool != nullptr)
      m_pagePool->Free(m_instances[i]->handle);
    delete m_instances[i];
    m_instances[i] = nullptr;
  }
}

// The new value shows only after another bake, which dropping the touched instances brings about.
// The decal must not be null.
void CWorld::SetDecalValueAndRebake(CDecal* decal, float value) {
  decal->m_lightCentre = value;
  DropInstancesIn(decal->GetBounds());
}

void CWorld::SetLevelDecalOpacity(CDecal* decal, float opacity) {
  if (decal == nullptr) return;
  decal->m_opacity = opacity;
  DropInstancesIn(decal->GetBounds());
}

void CWorld::CollectPatchesInBox(const CMatBoundingBox& box, std::vector<CPatch*>& out) const {
  for (CPatch* patch : m_patches) {
    if (patch->IsShown() && ClassifyBoxInBox(patch->GetBounds(), box) != 2) out.push_back(patch);
  }
}

CPatch* CWorld::FindPatch(uint32_t id) const {
  auto found = m_patchesById.find(id);
  return found != m_patchesById.end() ? found->second : nullptr;
}

// The actor carries the patch's id, which FindPatch turns back into the patch. Actors created
// later need another call.
void CWorld::SetPatchActorUserData(uint8_t value) {
  for (CPatch* patch : m_patches) {
    CPskActor* actor = patch->GetActor();
    if (actor == nullptr) continue;
    actor->m_userByte0 = value;
    actor->m_userValue = static_cast<int32_t>(patch->GetId());
  }
}

void CWorld::CollectVisible(const CMatFrustum& view, std::vector<CPatchInstance*>& visible,
                            std::vector<CPatchInstance*>& offScreen) {
  for (size_t i = 0; i < m_patches.size(); ++i) {
    CPatch* patch = m_patches[i];
    CPatchInstance*& instance = m_instances[i];
    const bool shown = patch->IsShown() && view.ClassifyBoxInFrustum(patch->GetBounds()) != 2;
    if (shown) {
      if (instance == nullptr) {
        instance = new CPatchInstance(patch, this);
      } else {
        // A patch out of view keeps its change flags, so edits made meanwhile are caught up on
        // when it is seen again.
        if ((patch->GetFlags() & CPatch::kFlagGeometryChanged) != 0) instance->FillHeights();
        if ((patch->GetFlags() & CPatch::kFlagTextureChanged) != 0) {
          instance->dirty = true;
          patch->SetFlag(CPatch::kFlagTextureChanged, false);
        }
      }
      // The heights the instance holds are the patch's own from here on.
      patch->SetFlag(CPatch::kFlagGeometryChanged, false);
      instance->visibility = 1;
      visible.push_back(instance);
    } else if (instance != nullptr) {
      // Counts calls spent out of view: 1 becomes 0, then -1, and stops at -10000 so that it
      // cannot overflow.
      instance->visibility = std::max(instance->visibility - 1, -10000);
      // Only slot holders are reported; once Bake has freed the slot and set -1, the instance
      // stays but is not listed again.
      if (instance->handle != -1) offScreen.push_back(instance);
    }
  }
}

// Builds the instance without a visibility test; the world keeps ownership, and a drop makes the
// pointer invalid.
CPatchInstance* CWorld::EnsureInstance(uint32_t index) {
  if (index >= m_instances.size()) return nullptr;
  if (m_instances[index] == nullptr) m_instances[index] = new CPatchInstance(m_patches[index], this);
  return m_instances[index];
}

}  // namespace PatchGround

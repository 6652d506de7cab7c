/*
 * Moves placed entities through four sets and turns them into one list per view each frame. An
 * entity waits in m_pending until TryActivate succeeds, then its flags send it to the active,
 * static or dynamic set; static ones also queue in m_insertion until a rebuild puts them into the
 * trie. Update collects into m_collected first, runs the active entities next and publishes last,
 * so CollectVisible reads lists without those that just finished. Sets hold references, while the
 * id map, the queue and the lists hold plain pointers that removal has to clear.
 */
#include "engine/visual/static_entity_scene.h"

#include <algorithm>

#include "code_shared/math/frustum.h"
#include "engine/visual/entity.h"
#include "engine/visual/scn_trie.h"

namespace Visual {

namespace {

const CMatVector3 kMinHalfExtent(30.0f, 50.0f, 30.0f);
constexpr uint32_t kMinCount = 1;

}  // namespace

CStaticEntityScene::CStaticEntityScene() = default;

CStaticEntityScene::~CStaticEntityScene() {
  for (auto* set : {&m_static, &m_pending, &m_active, &m_dynamic}) {
    for (CStaticEntity* entity : *set) entity->ReleaseReference();
  }
}

void CStaticEntityScene::Add(CStaticEntity* entity) {
  // A later entity with the same id takes over the entry, which is why removals compare the
  // pointer before erasing.
  m_byId[entity->GetId()] = entity;
  if (IsActive(entity) || IsStatic(entity) || IsDynamic(entity)) return;
  // The reference is taken just when the insertion is new, so a second Add of a waiting entity
  // does not count twice.
  if (m_pending.insert(entity).second) entity->AddReference();
}

void CStaticEntityScene::Remove(CStaticEntity* entity) {
  if (const auto found = m_byId.find(entity->GetId()); found != m_byId.end() && found->second == entity) {
    m_byId.erase(found);
  }
  bool held = false;
  // The |= evaluates its right side each time, so a hit in one set does not stop the search of the
  // others.
  for (auto* set : {&m_static, &m_dynamic, &m_active, &m_pending}) held |= set->erase(entity) > 0;
  if (!held) return;
  if (entity->HasFlags(CEntity::kStatic)) {
    if (const auto it = std::find(m_insertion.begin(), m_insertion.end(), entity); it != m_insertion.end()) {
      m_insertion.erase(it);
    }
    if (m_trie) m_trie->Remove(entity, entity->HasFlags(CEntity::kTrieBoxesStale));
  }
  // The published lists must not keep what may be destroyed now.
  for (auto& list : m_published) std::erase(list, entity);
  // Comes last because this may destroy the entity, whose flags are read above.
  entity->ReleaseReference();
}

CStaticEntity* CStaticEntityScene::FindEntity(uint32_t id) const {
  const auto found = m_byId.find(id);
  return found != m_byId.end() ? found->second : nullptr;
}

bool CStaticEntityScene::IsActive(const CStaticEntity* entity) const {
  return m_active.count(const_cast<CStaticEntity*>(entity)) > 0;
}
bool CStaticEntityScene::IsStatic(const CStaticEntity* entity) const {
  return m_static.count(const_cast<CStaticEntity*>(entity)) > 0;
}
bool CStaticEntityScene::IsDynamic(const CStaticEntity* entity) const {
  return m_dynamic.count(const_cast<CStaticEntity*>(entity)) > 0;
}

void CStaticEntityScene::ActivateByIds(const std::vector<uint32_t>& ids) {
  for (uint32_t id : ids) {
    CStaticEntity* entity = FindEntity(id);
    if (entity == nullptr || entity->HasFlags(CEntity::kActive)) continue;
    entity->SetFlags(CEntity::kActive, true);
    // The reference moves along with the entity. One that is still pending is in neither set; it
    // keeps the flag and Update promotes it straight to m_active.
    if (m_dynamic.erase(entity) > 0 || m_static.erase(entity) > 0) m_active.insert(entity);
  }
}

void CStaticEntityScene::Update(float timeStep, uint32_t stamp, const std::vector<CMatFrustum>& frustums,
                                bool allowRebuild) {
  // 1. Promotion of the entities whose templates are ready.
  for (auto it = m_pending.begin(); it != m_pending.end();) {
    CStaticEntity* entity = *it;
    if (!entity->TryActivate()) {
      ++it;
      continue;
    }
    it = m_pending.erase(it);
    if (entity->HasFlags(CEntity::kActive)) {
      m_active.insert(entity);
    } else if (entity->HasFlags(CEntity::kStatic)) {
      m_static.insert(entity);
    } else {
      m_dynamic.insert(entity);
    }
    // Active static entities queue as well, since CollectView leaves them to the trie.
    if (entity->HasFlags(CEntity::kStatic)) m_insertion.push_back(entity);
  }
  // 2. Static entities that an action moved make the trie stale.
  for (CStaticEntity* entity : m_active) {
    entity->SetFlags(CEntity::kVisible, false);
    // The request outlives the frame: kMoved is cleared below, but m_rebuildRequested stays set
    // until a rebuild is allowed.
    if (entity->HasFlags(CEntity::kMoved) && entity->HasFlags(CEntity::kStatic)) m_rebuildRequested = true;
    entity->SetFlags(CEntity::kMoved, false);
  }
  // 3. The trie is rebuilt whole, and only when the caller allows it.
  if (allowRebuild && (!m_insertion.empty() || m_rebuildRequested)) RebuildWithWaiting();
  // 4. The views.
  for (uint32_t k = 0; k < kViewCount; ++k) {
    // With one frustum given, view 1 is still cleared and so publishes an empty list.
    m_collected[k].clear();
    if (k < frustums.size()) CollectView(frustums[k], k, stamp, m_collected[k]);
    for (CStaticEntity* entity : m_collected[k]) entity->SetFlags(CEntity::kVisible, true);
  }
  // 5. The active entities; those that finish leave the scene.
  std::set<CStaticEntity*> released;
  for (auto it = m_active.begin(); it != m_active.end();) {
    CStaticEntity* entity = *it;
    if (entity->Update(timeStep)) {
      ++it;
      continue;
    }
    if (entity->HasFlags(CEntity::kStatic) && m_trie) {
      m_trie->Remove(entity, entity->HasFlags(CEntity::kTrieBoxesStale));
    }
    it = m_active.erase(it);
    // The reference is kept until after publication: m_collected may still point at this entity,
    // and a release here could destroy it.
    released.insert(entity);
    if (const auto found = m_byId.find(entity->GetId()); found != m_byId.end() && found->second == entity) {
      m_byId.erase(found);
    }
  }
  // 6. Publication without the finished ones; 7. their references go.
  for (uint32_t k = 0; k < kViewCount; ++k) {
    m_published[k].clear();
    for (CStaticEntity* entity : m_collected[k]) {
      if (released.count(entity) == 0) m_published[k].push_back(entity);
    }
    m_collected[k].clear();
  }
  for (CStaticEntity* entity : released) entity->ReleaseReference();
}

void CStaticEntityScene::CollectView(const CMatFrustum& frustum, uint32_t view, uint32_t stamp,
                                     std::vector<CStaticEntity*>& out) {
  for (CStaticEntity* entity : m_active) {
    // Static ones come out of the trie below; adding them here would list them twice.
    if (!entity->HasFlags(CEntity::kStatic)) out.push_back(entity);
  }
  out.insert(out.end(), m_dynamic.begin(), m_dynamic.end());
  if (m_trie) {
    m_trie->CollectInFrustum(frustum, view, stamp, m_scratch);
    out.insert(out.end(), m_scratch.begin(), m_scratch.end());
    m_scratch.clear();
  }
}

void CStaticEntityScene::CollectVisible(uint32_t view, CScnList& list, const CDspContext* context) const {
  if (view >= kViewCount) return;
  const bool shadowView = view == 1;
  for (CStaticEntity* entity : m_published[view]) {
    if ((entity->GetLevelFlags() & CEntity::kOfferWithContext) != 0) {
      entity->CollectVisible(list, shadowView, context);
    } else {
      entity->CollectShadowCasters(list, shadowView);
    }
  }
}

void CStaticEntityScene::BuildShadowVolumes(bool build, uint8_t tag, const CDspPointLight& light, float extrusion,
                                            float bias) {
  // Goes through the id map, so pending entities are reached too.
  for (const auto& [id, entity] : m_byId) entity->BuildShadowVolumes(build, tag, light, extrusion, bias);
  RebuildWithWaiting();
}

void CStaticEntityScene::RebuildWithWaiting() {
  // The old trie hands its objects over before RebuildTrie replaces it, so m_insertion then holds
  // old and waiting entities together.
  if (m_trie) m_trie->CollectAll(m_insertion);
  RebuildTrie(m_insertion);
  m_insertion.clear();
}

void CStaticEntityScene::RebuildTrie(const std::vector<CStaticEntity*>& entities) {
  m_trie = std::make_unique<CScnTrie<CStaticEntity>>(entities, kViewCount, kMinCount, kMinHalfExtent);
  m_rebuildRequested = false;
  for (CStaticEntity* entity : entities) entity->SetFlags(CEntity::kTrieBoxesStale, false);
}

}  // namespace Visual

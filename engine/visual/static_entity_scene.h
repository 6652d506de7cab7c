#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "code_shared/math/vector3.h"

class CDspContext;
class CDspPointLight;
class CScnList;
struct CMatFrustum;
template <class T>
class CScnTrie;

namespace Visual {

class CStaticEntity;

// Every placed entity of the level: waiting until its templates are loaded,
// then updated each frame (active), never moving and found through the trie
// (static), or offered to every view (dynamic). Two view lists per frame:
// 0 the camera view, 1 the shadow view. Each entity in a set holds one
// reference of the scene.
class CStaticEntityScene {
 public:
  static constexpr uint32_t kViewCount = 2;

  CStaticEntityScene();
  virtual ~CStaticEntityScene();
  CStaticEntityScene(const CStaticEntityScene&) = delete;
  CStaticEntityScene& operator=(const CStaticEntityScene&) = delete;

  void Add(CStaticEntity* entity);
  void Remove(CStaticEntity* entity);
  CStaticEntity* FindEntity(uint32_t id) const;
  void ActivateByIds(const std::vector<uint32_t>& ids);
  // Promotes the ready entities, rebuilds the trie when allowed and needed,
  // collects the views given, updates the active entities and publishes the
  // view lists without those that finished.
  void Update(float timeStep, uint32_t stamp, const std::vector<CMatFrustum>& frustums, bool allowRebuild);
  void CollectVisible(uint32_t view, CScnList& list, const CDspContext* context) const;
  const std::vector<CStaticEntity*>& GetViewList(uint32_t view) const { return m_published[view]; }
  // Builds (or only drops) every entity's static shadow volumes, in
  // identifier order, then rebuilds the trie over its objects and every
  // static entity waiting for it, whatever the rebuild permission. The game
  // layer calls it once a level has loaded, with the sun as the light.
  void BuildShadowVolumes(bool build, uint8_t tag, const CDspPointLight& light, float extrusion, float bias);

  const CScnTrie<CStaticEntity>* GetTrie() const { return m_trie.get(); }
  size_t GetPendingCount() const { return m_pending.size(); }
  bool IsActive(const CStaticEntity* entity) const;
  bool IsStatic(const CStaticEntity* entity) const;
  bool IsDynamic(const CStaticEntity* entity) const;
  const std::map<uint32_t, CStaticEntity*>& GetEntities() const { return m_byId; }

 private:
  void CollectView(const CMatFrustum& frustum, uint32_t view, uint32_t stamp, std::vector<CStaticEntity*>& out);
  void RebuildWithWaiting();
  void RebuildTrie(const std::vector<CStaticEntity*>& entities);

  std::set<CStaticEntity*> m_pending;
  std::set<CStaticEntity*> m_active;
  std::set<CStaticEntity*> m_dynamic;
  std::set<CStaticEntity*> m_static;
  std::map<uint32_t, CStaticEntity*> m_byId;
  std::vector<CStaticEntity*> m_scratch;
  std::vector<CStaticEntity*> m_insertion;
  std::vector<CStaticEntity*> m_published[kViewCount];
  std::vector<CStaticEntity*> m_collected[kViewCount];
  std::unique_ptr<CScnTrie<CStaticEntity>> m_trie;
  bool m_rebuildRequested = false;
};

}  // namespace Visual

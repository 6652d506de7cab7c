#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/visual/template.h"

class CBaseProgress;
class CBaseStreamIn;

namespace Visual {

// Keeps every visual template read from the level template packs (".vtp"),
// by kind and id, and tracks which are wanted (pending: their assets are
// being obtained) and which are usable (ready).
//
// Main thread only.
class CTemplateManager : public CTemplateListener {
 public:
  // With `keep` set no template ever gives its assets back.
  explicit CTemplateManager(bool keep) : m_keep(keep) {}
  ~CTemplateManager() override;
  CTemplateManager(const CTemplateManager&) = delete;
  CTemplateManager& operator=(const CTemplateManager&) = delete;

  // Reads one pack, adding to what is there (recurring ids replace the map
  // entries). A damaged pack (cut short, a kind above 4, a count beyond the
  // stream) is refused whole: false, the reason in GetError, the templates
  // held before unchanged.
  bool ReadPack(CBaseStreamIn& stream, CBaseProgress& progress);
  const std::string& GetError() const { return m_error; }

  void RequestTemplate(CTemplate* templ) override;
  void CancelRequest(CTemplate* templ) override;
  // Pending templates whose assets are all there move to the ready list.
  void PromoteLoaded(CAssetManager& assets);
  // Templates without instances give their assets back and leave the lists.
  void ReleaseAll(CAssetManager& assets);

  CResourceTemplate* FindResourceTemplate(uint32_t id) const { return Find(m_resources, id); }
  CAnimationTemplate* FindAnimationTemplate(uint32_t id) const { return Find(m_animations, id); }
  CEffectTemplate* FindEffectTemplate(uint32_t id) const { return Find(m_effects, id); }
  CPhysicTemplate* FindPhysicTemplate(uint32_t id) const { return Find(m_physics, id); }

  const std::vector<CTemplate*>& GetAll() const { return m_all; }
  const std::vector<CTemplate*>& GetPending() const { return m_pending; }
  const std::vector<CTemplate*>& GetReady() const { return m_ready; }

 private:
  template <class T>
  static T* Find(const std::map<uint32_t, T*>& map, uint32_t id) {
    const auto found = map.find(id);
    return found != map.end() ? found->second : nullptr;
  }
  void ReleaseList(std::vector<CTemplate*>& list, CAssetManager& assets);

  std::vector<CTemplate*> m_all;
  std::vector<CTemplate*> m_pending;
  std::vector<CTemplate*> m_ready;
  std::map<uint32_t, CResourceTemplate*> m_resources;
  std::map<uint32_t, CAnimationTemplate*> m_animations;
  std::map<uint32_t, CPhysicTemplate*> m_physics;
  std::map<uint32_t, CEffectTemplate*> m_effects;
  bool m_keep;
  std::string m_error;
};

}  // namespace Visual

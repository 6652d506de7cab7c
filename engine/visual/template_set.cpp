/*
 * Resolves the five template identifiers of an entity description and makes instances from the
 * templates found. Read has to come before the Create functions, which answer null for an empty
 * slot. The set keeps no pointer to an instance it makes.
 */
#include "engine/visual/template_set.h"

#include "code_shared/base/stream_in.h"
#include "engine/visual/animation.h"
#include "engine/visual/effect.h"
#include "engine/visual/physic.h"
#include "engine/visual/resource.h"
#include "engine/visual/template_manager.h"

namespace Visual {

bool CTemplateSet::Read(const CTemplateManager& manager, CBaseStreamIn& stream) {
  // This is the order in the stream, which differs from the order of the members; changing it
  // would assign identifiers to the wrong kinds.
  uint32_t* const ids[] = {&m_resourceId, &m_animationId, &m_effectId, &m_physicId, &m_secondResourceId};
  for (uint32_t* id : ids) {
    // The stream is tested after each identifier, so those read before a cut keep their values.
    uint32_t value = kNone;
    StreamReadU32(stream, value);
    *id = stream.HasFailed() ? kNone : value;
  }
  // None is never looked up, even should a pack register that identifier.
  const auto find = [](uint32_t id, auto lookup) { return id != kNone ? lookup(id) : nullptr; };
  // Every slot is assigned on each Read, so nothing of an earlier description remains. The
  // templates stay the manager's, which must outlive this set.
  m_resource = find(m_resourceId, [&](uint32_t id) { return manager.FindResourceTemplate(id); });
  m_animation = find(m_animationId, [&](uint32_t id) { return manager.FindAnimationTemplate(id); });
  m_effect = find(m_effectId, [&](uint32_t id) { return manager.FindEffectTemplate(id); });
  m_physic = find(m_physicId, [&](uint32_t id) { return manager.FindPhysicTemplate(id); });
  m_secondResource = find(m_secondResourceId, [&](uint32_t id) { return manager.FindResourceTemplate(id); });
  return !stream.HasFailed();
}

CResource* CTemplateSet::CreateResource(uint32_t variant) const {
  return m_resource != nullptr ? new CResource(m_resource, variant) : nullptr;
}

CResource* CTemplateSet::CreateSecondResource(uint32_t variant) const {
  return m_secondResource != nullptr ? new CResource(m_secondResource, variant) : nullptr;
}

CAnimation* CTemplateSet::CreateAnimation() const {
  return m_animation != nullptr ? new CAnimation(m_animation) : nullptr;
}

CEffect* CTemplateSet::CreateEffect(uint32_t variant) const {
  return m_effect != nullptr ? new CEffect(m_effect, variant) : nullptr;
}

CPhysic* CTemplateSet::CreatePhysic() const { return m_physic != nullptr ? new CPhysic(m_physic) : nullptr; }

}  // namespace Visual

#pragma once

#include <cstdint>

class CBaseStreamIn;

namespace Visual {

class CAnimation;
class CAnimationTemplate;
class CEffect;
class CEffectTemplate;
class CPhysic;
class CResource;
class CPhysicTemplate;
class CResourceTemplate;
class CTemplateManager;

// The templates of one kind of entity, by the identifiers its description
// lists; an identifier the level's manager does not hold leaves its slot
// empty, and an empty slot makes no instance.
class CTemplateSet {
 public:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  // Five identifiers: resource, animation, effect, physic, second resource.
  // False when the stream is cut short; the identifiers not read are none.
  bool Read(const CTemplateManager& manager, CBaseStreamIn& stream);

  CResource* CreateResource(uint32_t variant) const;
  CResource* CreateSecondResource(uint32_t variant) const;
  // The physic instance takes no variant.
  CAnimation* CreateAnimation() const;
  CEffect* CreateEffect(uint32_t variant) const;
  CPhysic* CreatePhysic() const;

  CResourceTemplate* GetResource() const { return m_resource; }
  CEffectTemplate* GetEffect() const { return m_effect; }
  CAnimationTemplate* GetAnimation() const { return m_animation; }
  CPhysicTemplate* GetPhysic() const { return m_physic; }
  CResourceTemplate* GetSecondResource() const { return m_secondResource; }

 private:
  CResourceTemplate* m_resource = nullptr;
  CEffectTemplate* m_effect = nullptr;
  CAnimationTemplate* m_animation = nullptr;
  CPhysicTemplate* m_physic = nullptr;
  CResourceTemplate* m_secondResource = nullptr;
  uint32_t m_resourceId = kNone;
  uint32_t m_animationId = kNone;
  uint32_t m_effectId = kNone;
  uint32_t m_physicId = kNone;
  uint32_t m_secondResourceId = kNone;
};

}  // namespace Visual

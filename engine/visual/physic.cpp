/*
 * Holds one physics actor, which SetTransform creates through the template and moves on later
 * calls; the destructor releases it.
 */
#include "engine/visual/physic.h"

#include "code_shared/physics/actor.h"
#include "engine/visual/template.h"

namespace Visual {

CPhysic::CPhysic(CPhysicTemplate* templ) : CTemplateInstance(templ), m_physicTemplate(templ) {}

CPhysic::~CPhysic() {
  if (m_actor != nullptr) m_actor->Release();
}

void CPhysic::SetTransform(const CMatTransform& transform) {
  if (m_actor == nullptr) {
    m_actor = m_physicTemplate->CreateActor(transform);
    // SetUserValue may have run before there was an actor, so the stored value is handed over now.
    if (m_actor != nullptr) m_actor->m_userValue = m_userValue;
    return;
  }
  m_actor->SetPosition(transform.position);
  m_actor->SetPose(transform);
}

void CPhysic::SetUserValue(int32_t value) {
  m_userValue = value;
  if (m_actor != nullptr) m_actor->m_userValue = value;
}

}  // namespace Visual

/*
 * Builds the physics layout for the item kinds that have one and makes actors from it. For other
 * kinds the layout stays null, and CreateActor and Release then do nothing.
 */
#include "rules/campaign/combat_item_layout.h"

namespace Logic::KS {

CCombatItemLayout::CCombatItemLayout(int32_t kind, CCombatPhysics& physics) : m_physics(physics) {
  const char* name = nullptr;
  if (kind == kKindSmokeEmission) {
    name = "smokesphere";
    m_layout = physics.CreateActorLayout(name, true, 0, 5);
  } else if (kind == kKindGrenade) {
    name = "grenade";
    m_layout = physics.CreateActorLayout(name, false, 0, 1);
  }
  // Past this point the name is set and the kind is one of the two above, so the plain else below
  // means a grenade.
  if (m_layout == nullptr) return;

  CCombatPhysicsMaterial* material = physics.GetMaterial(name);
  const CMatTransform identity = kMatIdentityTransform;
  if (kind == kKindSmokeEmission) {
    if (material != nullptr) {
      material->SetStaticFriction(0.0f, -1.0f);
      material->SetDynamicFriction(0.0f, -1.0f);
      material->SetRestitution(0.0f);
    }
    m_layout->AddSphere(material, 8.0f, identity);
  } else {
    if (material != nullptr) {
      material->SetStaticFriction(0.3f, -1.0f);
      material->SetDynamicFriction(0.1f, -1.0f);
      material->SetRestitution(0.2f);
    }
    m_layout->AddCapsule(material, 0.5f, 1.0f, identity);
    // Only the grenade layout is dynamic, so only it is given a mass.
    m_layout->SetMass(10.0f);
  }
}

CCombatPhysicsActor* CCombatItemLayout::CreateActor(const CMatVector3& position) const {
  if (m_layout == nullptr) return nullptr;
  CMatTransform pose = kMatIdentityTransform;
  pose.position = position;
  return m_physics.CreateActor(m_layout, pose);
}

void CCombatItemLayout::Release() {
  if (m_layout == nullptr) return;
  m_layout->Release();
  // Clearing the pointer lets the destructor call Release again without freeing the layout twice.
  m_layout = nullptr;
}

}  // namespace Logic::KS

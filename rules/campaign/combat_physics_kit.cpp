/*
 * Adapts the physics library to the interfaces the campaign rules use, by wrapping its materials,
 * layouts and actors. The kit owns the material wrappers, one for each name, and the actor
 * wrappers, while a layout belongs to the caller until its Release. Wrappers handed back to the
 * kit are cast to their concrete classes to reach the library object inside.
 */
#include "rules/campaign/combat_physics_kit.h"

#include "code_shared/physics/actor.h"
#include "code_shared/physics/actor_layout.h"
#include "code_shared/physics/main.h"
#include "code_shared/physics/material.h"

namespace Logic::KS {

// Releases its library material when destroyed and does not test for null, so it must be given a
// real one; GetMaterial sees to that.
class CCombatPhysicsKit::CMaterial final : public CCombatPhysicsMaterial {
 public:
  explicit CMaterial(CPskMaterial* material) : m_material(material) {}
  ~CMaterial() override { m_material->Release(); }
  void SetStaticFriction(float value, float secondAxis) override { m_material->SetStaticFriction(value, secondAxis); }
  void SetDynamicFriction(float value, float secondAxis) override { m_material->SetDynamicFriction(value, secondAxis); }
  void SetRestitution(float value) override { m_material->SetRestitution(value); }
  CPskMaterial* Kit() const { return m_material; }

 private:
  CPskMaterial* m_material;
};

class CCombatPhysicsKit::CLayout final : public CCombatPhysicsLayout {
 public:
  explicit CLayout(CPskActorLayout* layout) : m_layout(layout) {}
  void AddSphere(CCombatPhysicsMaterial* material, float radius, const CMatTransform& localPose) override {
    m_layout->AddSphere(KitMaterial(material), radius, localPose);
  }
  void AddCapsule(CCombatPhysicsMaterial* material, float radius, float height,
                  const CMatTransform& localPose) override {
    m_layout->AddCapsule(KitMaterial(material), radius, height, localPose);
  }
  void SetMass(float mass) override { m_layout->SetMass(mass); }
  void Release() override {
    m_layout->Release();
    // The wrapper goes together with the library layout, so it must have been made with new, and
    // the caller's pointer is dead after this call.
    delete this;
  }
  CPskActorLayout* Kit() const { return m_layout; }

 private:
  static CPskMaterial* KitMaterial(CCombatPhysicsMaterial* material) {
    // The cast is unchecked, so the material has to come from this kit. Null is passed on as null.
    return material != nullptr ? static_cast<CMaterial*>(material)->Kit() : nullptr;
  }
  CPskActorLayout* m_layout;
};

class CCombatPhysicsKit::CActor final : public CCombatPhysicsActor {
 public:
  explicit CActor(CPskActor* actor) : m_actor(actor) {}
  CPskActor* Kit() const { return m_actor; }
  void AddForce(const CMatVector3& force) override {
    if (m_actor != nullptr) m_actor->AddForce(force);
  }
  void AddTorque(const CMatVector3& torque) override {
    if (m_actor != nullptr) m_actor->AddTorque(torque);
  }
  void SetLinearVelocity(const CMatVector3& velocity) override {
    if (m_actor != nullptr) m_actor->SetLinearVelocity(velocity);
  }
  CMatVector3 GetLinearVelocity() const override {
    return m_actor != nullptr ? m_actor->GetLinearVelocity() : CMatVector3();
  }
  CMatTransform GetPose() const override {
    return m_actor != nullptr ? m_actor->GetTransform() : kMatIdentityTransform;
  }
  void Release() override {
    if (m_actor != nullptr) m_actor->Release();
    // Clearing the pointer makes later calls on the handle do nothing or answer with defaults, and
    // a second Release harmless.
    m_actor = nullptr;
  }

 private:
  CPskActor* m_actor;
};

CCombatPhysicsKit::CCombatPhysicsKit(CPskMain& main) : m_main(main) {}

// Defined here because destroying the owned wrappers needs their complete classes, which only this
// file has.
CCombatPhysicsKit::~CCombatPhysicsKit() = default;

CCombatPhysicsLayout* CCombatPhysicsKit::CreateActorLayout(const char* name, bool isStatic, int32_t value1,
                                                           int32_t value2) {
  // The library takes the third argument as a flag, so any value1 other than zero counts as true;
  // value2 passes through unchanged.
  CPskActorLayout* layout = m_main.CreateActorLayout(name != nullptr ? name : "", isStatic, value1 != 0, value2);
  return layout != nullptr ? new CLayout(layout) : nullptr;
}

CCombatPhysicsMaterial* CCombatPhysicsKit::GetMaterial(const char* name) {
  const std::string key = name != nullptr ? name : "";
  auto found = m_materials.find(key);
  if (found != m_materials.end()) return found->second.get();
  CPskMaterial* material = m_main.GetMaterial(key);
  // A failure is not stored, so the next request for that name asks the library again.
  if (material == nullptr) return nullptr;
  return (m_materials[key] = std::make_unique<CMaterial>(material)).get();
}

CCombatPhysicsActor* CCombatPhysicsKit::CreateActor(CCombatPhysicsLayout* layout, const CMatTransform& pose) {
  if (layout == nullptr) return nullptr;
  CPskActor* actor = m_main.CreateActor(static_cast<CLayout*>(layout)->Kit(), pose);
  if (actor == nullptr) return nullptr;
  // The list holds pointers to the wrappers, so a handle given out earlier keeps its address as
  // the list grows.
  m_actors.push_back(std::make_unique<CActor>(actor));
  return m_actors.back().get();
}

CPskActor* CCombatPhysicsKit::GetKitActor(CCombatPhysicsActor* actor) {
  // Unlike the casts above this one is checked, so null or another implementation of the interface
  // gives null, as does an actor already released.
  auto* ours = dynamic_cast<CActor*>(actor);
  return ours != nullptr ? ours->Kit() : nullptr;
}

}  // namespace Logic::KS

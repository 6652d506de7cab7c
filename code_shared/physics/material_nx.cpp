/*
 * Holds a material's friction, restitution and anisotropy and passes them on to the engine
 * material. The setters here store their value and call Apply, which does nothing while no engine
 * material is attached. Detach saves the engine's settings in m_saved before it cuts the link, and
 * Attach makes a material in the given scene from them.
 */
#include "code_shared/physics/main_nx.h"

void CPskMaterial::SetStaticFriction(float value, float secondAxis) {
  m_staticFriction = value;
  // A second value of -1 stands for "same on both axes": (0.5, -1) stores 0.5 twice.
  m_staticFrictionV = secondAxis == -1.0f ? value : secondAxis;
  Apply();
}

void CPskMaterial::SetDynamicFriction(float value, float secondAxis) {
  m_dynamicFriction = value;
  m_dynamicFrictionV = secondAxis == -1.0f ? value : secondAxis;
  Apply();
}

void CPskMaterial::SetRestitution(float value) {
  m_restitution = value;
  Apply();
}

CPskMaterialNX::CPskMaterialNX(CPskMainNX& owner, std::string name, nx::Material* engine)
    : CPskMaterial(std::move(name)), m_owner(owner), m_engine(engine) {
  if (m_engine != nullptr) {
    m_engineIndex = m_engine->getMaterialIndex();
    m_engine->userData = this;
  }
}

CPskMaterialNX::~CPskMaterialNX() = default;

void CPskMaterialNX::Release() {
  if (--m_referenceCount > 0) return;
  // The owner is handed this object, so it must be told before the delete.
  m_owner.OnMaterialReleased(*this);
  delete this;
}

uint32_t CPskMaterialNX::GetAppliedFlags() const {
  uint32_t flags = 2;
  if (m_noFriction) flags += nx::kMaterialDisableFriction;
  if (m_anisotropyDirection.Length() > 0.0f) flags += nx::kMaterialAnisotropic;
  return flags;
}

void CPskMaterialNX::Apply() {
  if (m_engine == nullptr) return;
  m_engine->setRestitution(m_restitution);
  m_engine->setStaticFriction(m_staticFriction);
  m_engine->setDynamicFriction(m_dynamicFriction);
  m_engine->setDirOfAnisotropy(PskToEngine(m_anisotropyDirection));
  m_engine->setFlags(GetAppliedFlags());
}

void CPskMaterialNX::Detach() {
  if (m_engine == nullptr) return;
  m_engine->saveToDesc(m_saved);
  m_engine->userData = nullptr;
  m_engine = nullptr;
}

void CPskMaterialNX::Attach(nx::Scene& scene) {
  m_engine = scene.createMaterial(m_saved);
  if (m_engine == nullptr) return;
  m_engine->userData = this;
  // The index belongs to the engine material just made, so the old one can't be kept.
  m_engineIndex = m_engine->getMaterialIndex();
}

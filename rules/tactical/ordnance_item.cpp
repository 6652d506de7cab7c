/*
 * Gives a fight's items a delayed physical presence. An item starts as plain combat state with a
 * stored push; Update calls Reveal once the attractor no longer hides it, and Reveal creates the
 * body that GetPosition and SetVelocity work on from then on.
 */
#include "rules/tactical/ordnance_item.h"

#include <cmath>

#include "code_shared/base/random.h"
#include "rules/campaign/combat.h"
#include "rules/campaign/combat_item_layout.h"

namespace Logic::KS {

namespace {

// Each spin component: (r × 0.02 − 1) × 20000 with r in 0 to 99.
constexpr float kGrenadeSpinScale = 20000.0f;

}  // namespace

COrdnanceItem::COrdnanceItem(COrdnanceServices& services, int32_t side, int32_t ownerId, int32_t kind,
                             float concealment, const CMatVector3& position, float timer,
                             const Logic::CObject* sourceObject)
    : CCombatItem(services.combat, side, ownerId, kind, concealment, position, timer, sourceObject),
      m_services(services) {}

COrdnanceItem::~COrdnanceItem() {
  // An item that was not revealed, or whose kind has no layout, has no body to give back.
  if (m_body != nullptr) m_body->Release();
}

CMatVector3 COrdnanceItem::GetPosition() const {
  return m_body != nullptr ? m_body->GetPose().position : CCombatItem::GetPosition();
}

void COrdnanceItem::SetVelocity(const CMatVector3& velocity) {
  m_initialForce = velocity;
  if (m_body != nullptr) m_body->SetLinearVelocity(velocity);
}

bool COrdnanceItem::Update(float frameTime) {
  CCombatItem::Update(frameTime);
  // A base value above 0 keeps the item hidden and bodiless.
  if (!m_revealed && !(GetAttractor().GetBaseValue() > 0.0f)) Reveal();
  return true;
}

void COrdnanceItem::Reveal() {
  if (m_revealed) return;
  // Set before the body is made, so the push and spin are applied once even when the kind gets no
  // body.
  m_revealed = true;
  const CCombatItemLayout* layout = GetCombat().GetItemLayout(GetKind());
  m_body = layout != nullptr ? layout->CreateActor(CCombatItem::GetPosition()) : nullptr;
  if (m_body != nullptr) {
    m_body->AddForce(m_initialForce);
    if (GetKind() == kKindGrenade) {
      float spin[3];
      for (float& component : spin) {
        const auto r = static_cast<float>(m_services.runtimeRandom.Next() % 100u);
        // r = 0 gives -20000, r = 50 gives 0 and r = 99 gives 19600.
        component = (r * 0.02f - 1.0f) * kGrenadeSpinScale;
      }
      m_body->AddTorque(CMatVector3(spin[0], spin[1], spin[2]));
    }
  }
  Materialise();
}

// 2.5 becomes 3, and 0.4 becomes 0, so a sliver of health counts as none.
int32_t RoundedHealth(float health) { return static_cast<int32_t>(std::floor(health + 0.5f)); }

}  // namespace Logic::KS

/*
 * Turns item ids into weapon and attachment nodes by looking up their descriptions in the
 * equipment's registry and copying the needed fields into a small struct. The same two creation
 * methods serve single requests and the preload, which walks the whole registry and keeps the
 * resulting nodes in the factory's own lists.
 */
#include "presentation/weapon_factory.h"

#include "presentation/equipment_registry.h"
#include "presentation/equipment_table.h"

namespace Game::KS {

namespace {

// The weapon class launchers have: their model lies on the hand a quarter
// turn further.
constexpr int32_t kClassLauncher = 0;

}  // namespace

CWeaponFactory::CWeaponFactory(const CEquipment& equipment) : m_equipment(equipment) {}

CWeaponFactory::~CWeaponFactory() = default;

std::unique_ptr<CWeapon> CWeaponFactory::CreateWeapon(int32_t itemId) {
  const CEquipmentRegistry* registry = m_equipment.GetWeapons();
  const CWeaponDescription* description = registry != nullptr ? registry->FindWeapon(itemId) : nullptr;
  if (description == nullptr) return nullptr;
  CWeaponModel model;
  model.itemId = itemId;
  model.model = description->GetModelTemplate();
  model.shotEffect = description->GetShotEffectTemplate();
  model.anchor = description->GetAnchorPoint();
  // Class 0 makes CWeapon::PlaceOnHands turn the grip 180 degrees about its y axis instead of 90.
  model.extraQuarterTurn = description->GetData().weaponClass == kClassLauncher;
  return std::make_unique<CWeapon>(model);
}

std::unique_ptr<CWeaponAttachment> CWeaponFactory::CreateAttachment(int32_t itemId) {
  const CEquipmentRegistry* registry = m_equipment.GetWeapons();
  const CWeaponAttachmentDescription* description = registry != nullptr ? registry->FindAttachment(itemId) : nullptr;
  if (description == nullptr) return nullptr;
  CWeaponAttachmentModel model;
  model.itemId = itemId;
  model.model = description->GetModelTemplate();
  model.shotEffect = description->GetShotEffectTemplate();
  return std::make_unique<CWeaponAttachment>(model);
}

// The guard counts kept nodes, so a call that found no registry or made no node leaves a later
// call free to try again.
void CWeaponFactory::RequestAssets() {
  const CEquipmentRegistry* registry = m_equipment.GetWeapons();
  if (registry == nullptr || GetPreloadedCount() != 0) return;
  for (const auto& [id, description] : registry->GetWeapons()) {
    if (std::unique_ptr<CWeapon> node = CreateWeapon(id)) {
      // The node's constructor adds no parts; ShowDefault does, and CreateWeapon leaves that call
      // to its caller.
      node->ShowDefault();
      m_weapons.push_back(std::move(node));
    }
  }
  for (const auto& [id, description] : registry->GetAttachments()) {
    if (std::unique_ptr<CWeaponAttachment> node = CreateAttachment(id)) {
      node->ShowDefault();
      m_attachments.push_back(std::move(node));
    }
  }
}

}  // namespace Game::KS

#pragma once

// The game's weapon and attachment nodes, made from the weapons file's
// descriptions: each weapon item a character holds shows its model and
// fires its shot effect.
#include <cstdint>
#include <memory>
#include <vector>

#include "presentation/weapon_nodes.h"

namespace Game::KS {

class CEquipment;

// Main thread only.
class CWeaponFactory final : public CWeaponNodeFactory {
 public:
  // The equipment outlives the factory; its weapons file may be missing,
  // when no item has a node.
  explicit CWeaponFactory(const CEquipment& equipment);
  ~CWeaponFactory() override;
  CWeaponFactory(const CWeaponFactory&) = delete;
  CWeaponFactory& operator=(const CWeaponFactory&) = delete;

  // Null for an item without a weapon (or attachment) description.
  std::unique_ptr<CWeapon> CreateWeapon(int32_t itemId) override;
  std::unique_ptr<CWeaponAttachment> CreateAttachment(int32_t itemId) override;

  // One node of every described weapon and attachment, kept while the
  // factory lives, so that the models and effects are loaded with the
  // level's assets rather than at a character's first shot. Asking again
  // makes no second set.
  void RequestAssets();
  size_t GetPreloadedCount() const { return m_weapons.size() + m_attachments.size(); }

 private:
  const CEquipment& m_equipment;
  std::vector<std::unique_ptr<CWeapon>> m_weapons;
  std::vector<std::unique_ptr<CWeaponAttachment>> m_attachments;
};

}  // namespace Game::KS

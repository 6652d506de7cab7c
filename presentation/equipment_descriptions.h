#pragma once

// The seven kinds of equipment description. Each is made from its entry's
// header values and body, builds the logic's item record of its kind and
// registers it in the catalogue.
#include <cstdint>

#include "code_shared/math/vector3.h"
#include "presentation/equipment_base.h"
#include "rules/campaign/item_record.h"

namespace Visual {
class CEffectTemplate;
class CResourceTemplate;
class CTemplateManager;
}  // namespace Visual

namespace Game::KS {

// "Weapon (id, class) { ... }" of the weapons file.
class CWeaponDescription final : public CEquipmentBase {
 public:
  // The templates may be null: the weapon then has no model or shot effect.
  CWeaponDescription(int32_t itemId, int32_t weaponClass, Logic::KS::CCatalogue* catalogue, CEquipmentBodyParser& body,
                     const Visual::CTemplateManager* templates);

  const Logic::KS::CItemWeaponData& GetData() const { return m_data; }
  int32_t GetModelId() const { return m_modelId; }
  Visual::CResourceTemplate* GetModelTemplate() const { return m_model; }
  Visual::CEffectTemplate* GetShotEffectTemplate() const { return m_shotEffect; }
  const CMatVector3& GetAnchorPoint() const { return m_anchor; }

 private:
  bool ParseOwnKeyword(const std::string& word, CEquipmentBodyParser& parser) override;

  Logic::KS::CItemWeaponData m_data;
  int32_t m_modelId = 0;
  Visual::CResourceTemplate* m_model = nullptr;
  Visual::CEffectTemplate* m_shotEffect = nullptr;
  CMatVector3 m_anchor;
  const Visual::CTemplateManager* m_templates;
};

// "Attachment (id, class) { ... }" of the weapons file.
class CWeaponAttachmentDescription final : public CEquipmentBase {
 public:
  CWeaponAttachmentDescription(int32_t itemId, int32_t weaponClass, Logic::KS::CCatalogue* catalogue,
                               CEquipmentBodyParser& body, const Visual::CTemplateManager* templates);

  const Logic::KS::CItemAttachmentData& GetData() const { return m_data; }
  int32_t GetModelId() const { return m_modelId; }
  Visual::CEffectTemplate* GetShotEffectTemplate() const { return m_shotEffect; }
  Visual::CResourceTemplate* GetModelTemplate() const { return m_model; }

 private:
  bool ParseOwnKeyword(const std::string& word, CEquipmentBodyParser& parser) override;

  Logic::KS::CItemAttachmentData m_data;
  int32_t m_modelId = -1;
  Visual::CEffectTemplate* m_shotEffect = nullptr;
  Visual::CResourceTemplate* m_model = nullptr;
  const Visual::CTemplateManager* m_templates;
};

// "Clothing (id, kind model) { ... }" of the clothings file.
class CClothingDescription final : public CEquipmentBase {
 public:
  CClothingDescription(int32_t itemId, int32_t kind, int32_t modelId, Logic::KS::CCatalogue* catalogue,
                       CEquipmentBodyParser& body);
  const Logic::KS::CItemClothingData& GetData() const { return m_data; }

 private:
  bool ParseOwnKeyword(const std::string& word, CEquipmentBodyParser& parser) override;
  Logic::KS::CItemClothingData m_data;
};

// "Item (id, kind model) { ... }" of the items file: items with uses.
class CItemDescription final : public CEquipmentBase {
 public:
  CItemDescription(int32_t itemId, int32_t kind, int32_t modelId, Logic::KS::CCatalogue* catalogue,
                   CEquipmentBodyParser& body);
  const Logic::KS::CItemUsesData& GetData() const { return m_data; }

 private:
  bool ParseOwnKeyword(const std::string& word, CEquipmentBodyParser& parser) override;
  Logic::KS::CItemUsesData m_data;
};

// "Ammunition (id) { ... }" of the ammunition file.
class CAmmunitionDescription final : public CEquipmentBase {
 public:
  CAmmunitionDescription(int32_t itemId, Logic::KS::CCatalogue* catalogue, CEquipmentBodyParser& body);
  const Logic::KS::CItemAmmunitionData& GetData() const { return m_data; }

 private:
  bool ParseOwnKeyword(const std::string& word, CEquipmentBodyParser& parser) override;
  Logic::KS::CItemAmmunitionData m_data;
};

// "Consumable (id, kind) { ... }" of the consumables file.
class CConsumableDescription final : public CEquipmentBase {
 public:
  CConsumableDescription(int32_t itemId, int32_t kind, Logic::KS::CCatalogue* catalogue, CEquipmentBodyParser& body);
  const Logic::KS::CItemConsumableData& GetData() const { return m_data; }

 private:
  bool ParseOwnKeyword(const std::string& word, CEquipmentBodyParser& parser) override;
  Logic::KS::CItemConsumableData m_data;
};

// "Collectible (id) { ... }" of the collectibles file.
class CCollectibleDescription final : public CEquipmentBase {
 public:
  CCollectibleDescription(int32_t itemId, Logic::KS::CCatalogue* catalogue, CEquipmentBodyParser& body);
  const Logic::KS::CItemCollectibleData& GetData() const { return m_data; }

 private:
  bool ParseOwnKeyword(const std::string& word, CEquipmentBodyParser& parser) override;
  Logic::KS::CItemCollectibleData m_data;
};

}  // namespace Game::KS

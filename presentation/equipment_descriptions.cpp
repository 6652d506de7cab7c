#include "presentation/equipment_descriptions.h"

#include <memory>

#include "engine/visual/template_manager.h"
#include "rules/campaign/item_record.h"

namespace Game::KS {

using Logic::KS::CCatalogue;
using Logic::KS::CItemRecord;

namespace {

Visual::CResourceTemplate* FindModel(const Visual::CTemplateManager* templates, int32_t id) {
  return templates != nullptr ? templates->FindResourceTemplate(static_cast<uint32_t>(id)) : nullptr;
}

Visual::CEffectTemplate* FindEffect(const Visual::CTemplateManager* templates, int32_t id) {
  return templates != nullptr ? templates->FindEffectTemplate(static_cast<uint32_t>(id)) : nullptr;
}

enum : int32_t {
  kDamage,
  kBestRange,
  kStanceFactor,
  kSpread,
  kBurst,
  kAuto,
  kRpm,
  kClipSize,
  kAmmunition,
  kGunType,
  kQuality,
  kResourceId,
  kShotEffectId,
  kAnchorPoint,
  kDisableAttachments,
  kSilencing,
  kAccuracy,
  kArmor,
  kCamoDesert,
  kCamoWoods,
  kCamoUrban,
  kCamoNight,
  kProperty,
  kSubType,
  kCharges,
  kRequirement,
  kEfficiency,
  kRange,
  kProjectiles,
  kBoxSize,
  kArmorFactor,
  kStackSize,
  kConvertToMoney,
};

const CBaseKeyword kWeaponKeywords[] = {
    {"Damage", kDamage},         {"BestRange", kBestRange},       {"StanceFactor", kStanceFactor},
    {"Spread", kSpread},         {"Burst", kBurst},               {"Auto", kAuto},
    {"RPM", kRpm},               {"ClipSize", kClipSize},         {"Ammunition", kAmmunition},
    {"GunType", kGunType},       {"Quality", kQuality},           {"ResourceId", kResourceId},
    {"ShotEffectId", kShotEffectId}, {"AnchorPoint", kAnchorPoint}, {"DisableAttachments", kDisableAttachments},
    {"end", -1},
};

const CBaseKeyword kAttachmentKeywords[] = {
    {"ResourceId", kResourceId}, {"ShotEffectId", kShotEffectId}, {"Silencing", kSilencing},
    {"Accuracy", kAccuracy},     {"end", -1},
};

const CBaseKeyword kClothingKeywords[] = {
    {"Armor", kArmor},         {"CamoDesert", kCamoDesert}, {"CamoWoods", kCamoWoods}, {"CamoUrban", kCamoUrban},
    {"CamoNight", kCamoNight}, {"Property", kProperty},     {"end", -1},
};

const CBaseKeyword kItemKeywords[] = {
    {"SubType", kSubType},       {"Charges", kCharges}, {"Requirement", kRequirement},
    {"Efficiency", kEfficiency}, {"Range", kRange},     {"end", -1},
};

const CBaseKeyword kAmmunitionKeywords[] = {
    {"Ammunition", kAmmunition}, {"Damage", kDamage},           {"Projectiles", kProjectiles},
    {"BoxSize", kBoxSize},       {"ArmorFactor", kArmorFactor}, {"end", -1},
};

const CBaseKeyword kConsumableKeywords[] = {
    {"Efficiency", kEfficiency},
    {"StackSize", kStackSize},
    {"end", -1},
};

const CBaseKeyword kCollectibleKeywords[] = {
    {"StackSize", kStackSize},
    {"ConvertToMoney", kConvertToMoney},
    {"end", -1},
};

}  // namespace

CWeaponDescription::CWeaponDescription(int32_t itemId, int32_t weaponClass, CCatalogue* catalogue,
                                       CEquipmentBodyParser& body, const Visual::CTemplateManager* templates)
    : CEquipmentBase(itemId, catalogue), m_templates(templates) {
  m_data.weaponClass = weaponClass;
  m_data.gunType = 6;
  m_data.rpm = 600;
  m_data.bestRange = 1.0f;
  m_data.spread = 0.0f;
  m_data.stanceFactor[0] = 1.0f;
  m_data.stanceFactor[1] = 0.9f;
  m_data.stanceFactor[2] = 0.3f;
  m_data.stanceFactor[3] = 0.8f;
  ParseBody(body);
  auto record = std::make_unique<CItemRecord>();
  record->InitWeapon(m_data, GetRecordIndex(), m_modelId);
  Register(std::move(record));
}

bool CWeaponDescription::ParseOwnKeyword(const std::string& word, CEquipmentBodyParser& parser) {
  switch (LookupKeyword(word, kWeaponKeywords)) {
    case kDamage:
      m_data.damage = parser.ReadInt();
      return true;
    case kBestRange:
      m_data.bestRange = parser.ReadFloat();
      return true;
    case kStanceFactor: {
      const int32_t index = parser.ReadInt();
      const float factor = parser.ReadFloat();
      // An index outside the four stances names no factor: the line is
      // ignored.
      if (index >= 0 && index < 4) m_data.stanceFactor[index] *= factor;
      return true;
    }
    case kSpread:
      m_data.spread = parser.ReadFloat();
      return true;
    case kBurst:
      m_data.burst = parser.ReadInt();
      return true;
    case kAuto:
      m_data.automatic = parser.ReadInt();
      return true;
    case kRpm:
      m_data.rpm = parser.ReadInt();
      return true;
    case kClipSize:
      m_data.clipSize = parser.ReadInt();
      return true;
    case kAmmunition:
      m_data.calibre = parser.ReadWord(kCalibreKeywords);
      return true;
    case kGunType:
      m_data.gunType = parser.ReadWord(kGunTypeKeywords);
      return true;
    case kQuality:
      m_data.quality = parser.ReadInt();
      return true;
    case kResourceId:
      m_modelId = parser.ReadInt();
      m_model = FindModel(m_templates, m_modelId);
      return true;
    case kShotEffectId:
      m_shotEffect = FindEffect(m_templates, parser.ReadInt());
      return true;
    case kAnchorPoint:
      m_anchor.x = parser.ReadFloat();
      m_anchor.y = parser.ReadFloat();
      m_anchor.z = parser.ReadFloat();
      return true;
    case kDisableAttachments:
      m_data.disableAttachments = 1;
      return true;
    default:
      return false;
  }
}

CWeaponAttachmentDescription::CWeaponAttachmentDescription(int32_t itemId, int32_t weaponClass, CCatalogue* catalogue,
                                                           CEquipmentBodyParser& body,
                                                           const Visual::CTemplateManager* templates)
    : CEquipmentBase(itemId, catalogue), m_templates(templates) {
  m_data.weaponClass = weaponClass;
  ParseBody(body);
  auto record = std::make_unique<CItemRecord>();
  record->InitAttachment(m_data, GetRecordIndex(), m_modelId);
  Register(std::move(record));
}

bool CWeaponAttachmentDescription::ParseOwnKeyword(const std::string& word, CEquipmentBodyParser& parser) {
  switch (LookupKeyword(word, kAttachmentKeywords)) {
    case kResourceId:
      m_modelId = parser.ReadInt();
      m_model = FindModel(m_templates, m_modelId);
      return true;
    case kShotEffectId:
      m_shotEffect = FindEffect(m_templates, parser.ReadInt());
      return true;
    case kSilencing:
      m_data.silencing = parser.ReadInt();
      return true;
    case kAccuracy:
      m_data.accuracy = parser.ReadInt();
      return true;
    default:
      return false;
  }
}

CClothingDescription::CClothingDescription(int32_t itemId, int32_t kind, int32_t modelId, CCatalogue* catalogue,
                                           CEquipmentBodyParser& body)
    : CEquipmentBase(itemId, catalogue) {
  m_data.clothingKind = kind;
  m_data.property = 2;
  ParseBody(body);
  auto record = std::make_unique<CItemRecord>();
  record->InitClothing(m_data, GetRecordIndex(), modelId);
  Register(std::move(record));
}

bool CClothingDescription::ParseOwnKeyword(const std::string& word, CEquipmentBodyParser& parser) {
  switch (LookupKeyword(word, kClothingKeywords)) {
    case kArmor:
      m_data.armor = parser.ReadInt();
      return true;
    case kCamoDesert:
      m_data.camoDesert = parser.ReadInt();
      return true;
    case kCamoWoods:
      m_data.camoWoods = parser.ReadInt();
      return true;
    case kCamoUrban:
      m_data.camoUrban = parser.ReadInt();
      return true;
    case kCamoNight:
      m_data.camoNight = parser.ReadInt();
      return true;
    case kProperty:
      m_data.property = parser.ReadIntOrMinusOne();
      return true;
    default:
      return false;
  }
}

CItemDescription::CItemDescription(int32_t itemId, int32_t kind, int32_t modelId, CCatalogue* catalogue,
                                   CEquipmentBodyParser& body)
    : CEquipmentBase(itemId, catalogue) {
  m_data.itemKind = kind;
  m_data.charges = 1;
  m_data.requirement = -50;
  m_data.range = 1.0f;
  ParseBody(body);
  auto record = std::make_unique<CItemRecord>();
  record->InitItem(m_data, GetRecordIndex(), modelId);
  Register(std::move(record));
}

bool CItemDescription::ParseOwnKeyword(const std::string& word, CEquipmentBodyParser& parser) {
  switch (LookupKeyword(word, kItemKeywords)) {
    case kSubType:
      m_data.subType = parser.ReadInt();
      return true;
    case kCharges:
      m_data.charges = parser.ReadInt();
      return true;
    case kRequirement:
      m_data.requirement = parser.ReadInt();
      return true;
    case kEfficiency:
      m_data.efficiency = parser.ReadInt();
      return true;
    case kRange:
      m_data.range = parser.ReadFloat();
      return true;
    default:
      return false;
  }
}

CAmmunitionDescription::CAmmunitionDescription(int32_t itemId, CCatalogue* catalogue, CEquipmentBodyParser& body)
    : CEquipmentBase(itemId, catalogue) {
  m_data.projectiles = 1;
  m_data.boxSize = 10;
  m_data.armorFactor = 1.0f;
  ParseBody(body);
  auto record = std::make_unique<CItemRecord>();
  record->InitAmmunition(m_data, GetRecordIndex(), -1);
  Register(std::move(record));
}

bool CAmmunitionDescription::ParseOwnKeyword(const std::string& word, CEquipmentBodyParser& parser) {
  switch (LookupKeyword(word, kAmmunitionKeywords)) {
    case kAmmunition:
      m_data.calibre = parser.ReadWord(kCalibreKeywords);
      return true;
    case kDamage:
      m_data.damageKind = parser.ReadWord(kDamageKindKeywords);
      return true;
    case kProjectiles:
      m_data.projectiles = parser.ReadUInt();
      return true;
    case kBoxSize:
      m_data.boxSize = parser.ReadInt();
      return true;
    case kArmorFactor:
      m_data.armorFactor = parser.ReadFloat();
      return true;
    default:
      return false;
  }
}

CConsumableDescription::CConsumableDescription(int32_t itemId, int32_t kind, CCatalogue* catalogue,
                                               CEquipmentBodyParser& body)
    : CEquipmentBase(itemId, catalogue) {
  m_data.consumableKind = kind;
  m_data.stackSize = 1;
  ParseBody(body);
  auto record = std::make_unique<CItemRecord>();
  record->InitConsumable(m_data, GetRecordIndex(), -1);
  Register(std::move(record));
}

bool CConsumableDescription::ParseOwnKeyword(const std::string& word, CEquipmentBodyParser& parser) {
  switch (LookupKeyword(word, kConsumableKeywords)) {
    case kEfficiency:
      m_data.efficiency = parser.ReadInt();
      return true;
    case kStackSize:
      m_data.stackSize = parser.ReadInt();
      return true;
    default:
      return false;
  }
}

CCollectibleDescription::CCollectibleDescription(int32_t itemId, CCatalogue* catalogue, CEquipmentBodyParser& body)
    : CEquipmentBase(itemId, catalogue) {
  m_data.stackSize = 1;
  ParseBody(body);
  auto record = std::make_unique<CItemRecord>();
  record->InitCollectible(m_data, GetRecordIndex(), -1);
  Register(std::move(record));
}

bool CCollectibleDescription::ParseOwnKeyword(const std::string& word, CEquipmentBodyParser& parser) {
  switch (LookupKeyword(word, kCollectibleKeywords)) {
    case kStackSize:
      m_data.stackSize = parser.ReadInt();
      return true;
    case kConvertToMoney:
      m_data.convertToMoney = 1;
      return true;
    default:
      return false;
  }
}

}  // namespace Game::KS

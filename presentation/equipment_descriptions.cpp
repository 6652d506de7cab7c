/*
 * Builds the item record of each equipment kind from its entry. The constructors share one order:
 * set the defaults, parse the body over them, fill a new record from the collected data, register
 * it. The defaults have to come first, since a keyword missing from the body leaves its field as
 * it was, and the record has to come after parsing, since it is filled from the result. Each
 * ParseOwnKeyword is one table of words and readers, reached through ParseBody in the base class,
 * which passes on to the shared table whatever the kind does not know.
 */
#include "presentation/equipment_descriptions.h"

#include <memory>

#include "engine/visual/template_manager.h"
#include "rules/campaign/item_record.h"

namespace Game::KS {

using Logic::KS::CCatalogue;
using Logic::KS::CItemRecord;

namespace {

// Without a template manager the result is null, but the caller still keeps the id. The cast keeps
// the 32 bits, so an id of -1 is looked up as 4294967295.
Visual::CResourceTemplate* FindModel(const Visual::CTemplateManager* templates, int32_t id) {
  return templates != nullptr ? templates->FindResourceTemplate(static_cast<uint32_t>(id)) : nullptr;
}

Visual::CEffectTemplate* FindEffect(const Visual::CTemplateManager* templates, int32_t id) {
  return templates != nullptr ? templates->FindEffectTemplate(static_cast<uint32_t>(id)) : nullptr;
}

}  // namespace

CWeaponDescription::CWeaponDescription(int32_t itemId, int32_t weaponClass, CCatalogue* catalogue,
                                       CEquipmentBodyParser& body, const Visual::CTemplateManager* templates)
    : CEquipmentBase(itemId, catalogue), m_templates(templates) {
  m_data.weaponClass = weaponClass;
  // One past the last value of the gun type table, so a body without "GunType" (6) differs from
  // one with an unknown word (-1).
  m_data.gunType = 6;
  m_data.rpm = 600;
  m_data.bestRange = 1.0f;
  m_data.spread = 0.0f;
  // Starting factors of the four stances; "StanceFactor" lines scale these numbers instead of
  // replacing them.
  m_data.stanceFactor[0] = 1.0f;
  m_data.stanceFactor[1] = 0.9f;
  m_data.stanceFactor[2] = 0.3f;
  m_data.stanceFactor[3] = 0.8f;
  // The virtual ParseOwnKeyword reaches this class even from its constructor, because the base
  // part is complete and the class is final. The base constructor could not make this call. The
  // template pointer must be set by now too, as "ResourceId" and "ShotEffectId" use it while
  // parsing.
  ParseBody(body);
  auto record = std::make_unique<CItemRecord>();
  record->InitWeapon(m_data, GetRecordIndex(), m_modelId);
  // The result is not checked: a description whose id is refused still exists with its data, and
  // IsRegistered tells the two cases apart.
  Register(std::move(record));
}

bool CWeaponDescription::ParseOwnKeyword(const std::string& word, CEquipmentBodyParser& parser) {
  using D = CWeaponDescription;
  using P = CEquipmentBodyParser;
  static constexpr CEquipmentKeyword<D> kKeywords[] = {
      {"Damage", [](D& d, P& p) { d.m_data.damage = p.ReadInt(); }},
      {"BestRange", [](D& d, P& p) { d.m_data.bestRange = p.ReadFloat(); }},
      // An index outside the four stances names no factor: the line is
      // ignored.
      {"StanceFactor",
       [](D& d, P& p) {
         // Both values are read before the index is checked, so a line with a bad index is still
         // consumed whole.
         const int32_t index = p.ReadInt();
         const float factor = p.ReadFloat();
         // "StanceFactor 2 0.5" turns the default 0.3 into 0.15. A second line for the same stance
         // multiplies again, giving 0.075 for another 0.5.
         if (index >= 0 && index < 4) d.m_data.stanceFactor[index] *= factor;
       }},
      {"Spread", [](D& d, P& p) { d.m_data.spread = p.ReadFloat(); }},
      {"Burst", [](D& d, P& p) { d.m_data.burst = p.ReadInt(); }},
      {"Auto", [](D& d, P& p) { d.m_data.automatic = p.ReadInt(); }},
      {"RPM", [](D& d, P& p) { d.m_data.rpm = p.ReadInt(); }},
      {"ClipSize", [](D& d, P& p) { d.m_data.clipSize = p.ReadInt(); }},
      {"Ammunition", [](D& d, P& p) { d.m_data.calibre = p.ReadWord(kCalibreKeywords); }},
      {"GunType", [](D& d, P& p) { d.m_data.gunType = p.ReadWord(kGunTypeKeywords); }},
      {"Quality", [](D& d, P& p) { d.m_data.quality = p.ReadInt(); }},
      {"ResourceId",
       [](D& d, P& p) {
         // The id is kept beside the model because the item record takes the number, not the
         // template.
         d.m_modelId = p.ReadInt();
         d.m_model = FindModel(d.m_templates, d.m_modelId);
       }},
      {"ShotEffectId", [](D& d, P& p) { d.m_shotEffect = FindEffect(d.m_templates, p.ReadInt()); }},
      {"AnchorPoint",
       [](D& d, P& p) {
         d.m_anchor.x = p.ReadFloat();
         d.m_anchor.y = p.ReadFloat();
         d.m_anchor.z = p.ReadFloat();
       }},
      {"DisableAttachments", [](D& d, P&) { d.m_data.disableAttachments = 1; }},
  };
  // Words such as "DisableAttachments" read no value, their presence is enough. In
  // "DisableAttachments 0" the flag is still set and the 0 is ignored as an unknown word.
  return ReadEquipmentKeyword(kKeywords, word, *this, parser);
}

CWeaponAttachmentDescription::CWeaponAttachmentDescription(int32_t itemId, int32_t weaponClass, CCatalogue* catalogue,
                                                           CEquipmentBodyParser& body,
                                                           const Visual::CTemplateManager* templates)
    : CEquipmentBase(itemId, catalogue), m_templates(templates) {
  m_data.weaponClass = weaponClass;
  ParseBody(body);
  auto record = std::make_unique<CItemRecord>();
  // An attachment without "ResourceId" passes -1 as its model, where a weapon without one passes
  // 0.
  record->InitAttachment(m_data, GetRecordIndex(), m_modelId);
  Register(std::move(record));
}

bool CWeaponAttachmentDescription::ParseOwnKeyword(const std::string& word, CEquipmentBodyParser& parser) {
  using D = CWeaponAttachmentDescription;
  using P = CEquipmentBodyParser;
  static constexpr CEquipmentKeyword<D> kKeywords[] = {
      {"ResourceId",
       [](D& d, P& p) {
         d.m_modelId = p.ReadInt();
         d.m_model = FindModel(d.m_templates, d.m_modelId);
       }},
      {"ShotEffectId", [](D& d, P& p) { d.m_shotEffect = FindEffect(d.m_templates, p.ReadInt()); }},
      {"Silencing", [](D& d, P& p) { d.m_data.silencing = p.ReadInt(); }},
      {"Accuracy", [](D& d, P& p) { d.m_data.accuracy = p.ReadInt(); }},
  };
  return ReadEquipmentKeyword(kKeywords, word, *this, parser);
}

CClothingDescription::CClothingDescription(int32_t itemId, int32_t kind, int32_t modelId, CCatalogue* catalogue,
                                           CEquipmentBodyParser& body)
    : CEquipmentBase(itemId, catalogue) {
  m_data.clothingKind = kind;
  // Stays 2 only when the body has no "Property"; the keyword without a number after it gives -1,
  // and with a number that number.
  m_data.property = 2;
  ParseBody(body);
  auto record = std::make_unique<CItemRecord>();
  // The model id comes from the entry's header and goes straight into the record; this description
  // keeps no copy and looks up no template.
  record->InitClothing(m_data, GetRecordIndex(), modelId);
  Register(std::move(record));
}

bool CClothingDescription::ParseOwnKeyword(const std::string& word, CEquipmentBodyParser& parser) {
  using D = CClothingDescription;
  using P = CEquipmentBodyParser;
  static constexpr CEquipmentKeyword<D> kKeywords[] = {
      {"Armor", [](D& d, P& p) { d.m_data.armor = p.ReadInt(); }},
      {"CamoDesert", [](D& d, P& p) { d.m_data.camoDesert = p.ReadInt(); }},
      {"CamoWoods", [](D& d, P& p) { d.m_data.camoWoods = p.ReadInt(); }},
      {"CamoUrban", [](D& d, P& p) { d.m_data.camoUrban = p.ReadInt(); }},
      {"CamoNight", [](D& d, P& p) { d.m_data.camoNight = p.ReadInt(); }},
      {"Property", [](D& d, P& p) { d.m_data.property = p.ReadIntOrMinusOne(); }},
  };
  return ReadEquipmentKeyword(kKeywords, word, *this, parser);
}

CItemDescription::CItemDescription(int32_t itemId, int32_t kind, int32_t modelId, CCatalogue* catalogue,
                                   CEquipmentBodyParser& body)
    : CEquipmentBase(itemId, catalogue) {
  m_data.itemKind = kind;
  // These values reach the record unless the body overrides them, so an entry without "Charges"
  // makes an item with one charge.
  m_data.charges = 1;
  m_data.requirement = -50;
  m_data.range = 1.0f;
  ParseBody(body);
  auto record = std::make_unique<CItemRecord>();
  record->InitItem(m_data, GetRecordIndex(), modelId);
  Register(std::move(record));
}

bool CItemDescription::ParseOwnKeyword(const std::string& word, CEquipmentBodyParser& parser) {
  using D = CItemDescription;
  using P = CEquipmentBodyParser;
  // A keyword whose number is missing stores 0, not the default: a bare "Charges" gives 0 charges,
  // while leaving the word out gives 1.
  static constexpr CEquipmentKeyword<D> kKeywords[] = {
      {"SubType", [](D& d, P& p) { d.m_data.subType = p.ReadInt(); }},
      {"Charges", [](D& d, P& p) { d.m_data.charges = p.ReadInt(); }},
      {"Requirement", [](D& d, P& p) { d.m_data.requirement = p.ReadInt(); }},
      {"Efficiency", [](D& d, P& p) { d.m_data.efficiency = p.ReadInt(); }},
      {"Range", [](D& d, P& p) { d.m_data.range = p.ReadFloat(); }},
  };
  return ReadEquipmentKeyword(kKeywords, word, *this, parser);
}

CAmmunitionDescription::CAmmunitionDescription(int32_t itemId, CCatalogue* catalogue, CEquipmentBodyParser& body)
    : CEquipmentBase(itemId, catalogue) {
  m_data.projectiles = 1;
  m_data.boxSize = 10;
  m_data.armorFactor = 1.0f;
  ParseBody(body);
  auto record = std::make_unique<CItemRecord>();
  // Ammunition entries name no model, neither in the header nor in the body, so -1 is passed in
  // its place.
  record->InitAmmunition(m_data, GetRecordIndex(), -1);
  Register(std::move(record));
}

bool CAmmunitionDescription::ParseOwnKeyword(const std::string& word, CEquipmentBodyParser& parser) {
  using D = CAmmunitionDescription;
  using P = CEquipmentBodyParser;
  // "Ammunition" uses the same calibre table as the weapons, so "5_56mm" is 9 on both sides and
  // the two can be matched by number. "Damage" is a word from the damage kinds here, while in a
  // weapon's body it is a number.
  static constexpr CEquipmentKeyword<D> kKeywords[] = {
      {"Ammunition", [](D& d, P& p) { d.m_data.calibre = p.ReadWord(kCalibreKeywords); }},
      {"Damage", [](D& d, P& p) { d.m_data.damageKind = p.ReadWord(kDamageKindKeywords); }},
      {"Projectiles", [](D& d, P& p) { d.m_data.projectiles = p.ReadUInt(); }},
      {"BoxSize", [](D& d, P& p) { d.m_data.boxSize = p.ReadInt(); }},
      {"ArmorFactor", [](D& d, P& p) { d.m_data.armorFactor = p.ReadFloat(); }},
  };
  return ReadEquipmentKeyword(kKeywords, word, *this, parser);
}

CConsumableDescription::CConsumableDescription(int32_t itemId, int32_t kind, CCatalogue* catalogue,
                                               CEquipmentBodyParser& body)
    : CEquipmentBase(itemId, catalogue) {
  m_data.consumableKind = kind;
  // The stack size is 1 unless "StackSize" says otherwise, and the value read is stored without a
  // range check.
  m_data.stackSize = 1;
  ParseBody(body);
  auto record = std::make_unique<CItemRecord>();
  record->InitConsumable(m_data, GetRecordIndex(), -1);
  Register(std::move(record));
}

bool CConsumableDescription::ParseOwnKeyword(const std::string& word, CEquipmentBodyParser& parser) {
  using D = CConsumableDescription;
  using P = CEquipmentBodyParser;
  static constexpr CEquipmentKeyword<D> kKeywords[] = {
      {"Efficiency", [](D& d, P& p) { d.m_data.efficiency = p.ReadInt(); }},
      {"StackSize", [](D& d, P& p) { d.m_data.stackSize = p.ReadInt(); }},
  };
  return ReadEquipmentKeyword(kKeywords, word, *this, parser);
}

CCollectibleDescription::CCollectibleDescription(int32_t itemId, CCatalogue* catalogue, CEquipmentBodyParser& body)
    : CEquipmentBase(itemId, catalogue) {
  // "ConvertToMoney" has no default set here; the field keeps the value its data type starts with
  // until the word appears.
  m_data.stackSize = 1;
  ParseBody(body);
  auto record = std::make_unique<CItemRecord>();
  record->InitCollectible(m_data, GetRecordIndex(), -1);
  Register(std::move(record));
}

bool CCollectibleDescription::ParseOwnKeyword(const std::string& word, CEquipmentBodyParser& parser) {
  using D = CCollectibleDescription;
  using P = CEquipmentBodyParser;
  // "ConvertToMoney" only ever sets the field to 1, so no line in the body can turn it back off.
  static constexpr CEquipmentKeyword<D> kKeywords[] = {
      {"StackSize", [](D& d, P& p) { d.m_data.stackSize = p.ReadInt(); }},
      {"ConvertToMoney", [](D& d, P&) { d.m_data.convertToMoney = 1; }},
  };
  return ReadEquipmentKeyword(kKeywords, word, *this, parser);
}

}  // namespace Game::KS

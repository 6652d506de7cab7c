#pragma once

// The descriptions of the campaign's item kinds, read from the six equipment
// files of the configuration package: what every description shares, the
// reader of an entry's body, and the keyword tables of the files.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "code_shared/base/keyword.h"
#include "code_shared/base/script_parser.h"

namespace Logic::KS {
class CCatalogue;
class CItemRecord;
}  // namespace Logic::KS

namespace Game::KS {

// Keyword tables of the equipment files; a word missing from its table
// gives -1.
extern const CBaseKeyword kWeaponClassKeywords[];
extern const CBaseKeyword kGunTypeKeywords[];
extern const CBaseKeyword kCalibreKeywords[];
extern const CBaseKeyword kClothingKindKeywords[];
extern const CBaseKeyword kItemKindKeywords[];
extern const CBaseKeyword kConsumableKindKeywords[];
extern const CBaseKeyword kDamageKindKeywords[];

// Reads the body of one entry (the text between its braces): keywords and
// the values that follow them after white space. Every call makes progress,
// so a body of any content is read to its end.
class CEquipmentBodyParser {
 public:
  // With block comments, "//" and "/* */" may stand anywhere between
  // keywords; without, a '/' where a keyword would start drops the rest of
  // its line.
  CEquipmentBodyParser(const std::string& body, bool blockComments);

  // The next keyword word; false at the end of the body. Text that is no
  // word (a stray '.' or '-') is skipped up to the next white space.
  bool NextKeyword(std::string& word);
  // An optionally signed decimal number; 0 when none follows (nothing is
  // consumed then), so a missing value never swallows the next keyword.
  int32_t ReadInt();
  // The same, -1 when no number follows.
  int32_t ReadIntOrMinusOne();
  // A number read as signed and kept as its 32 bits.
  uint32_t ReadUInt();
  // The longest run of [0-9+-.eE], converted like atof; 0 when empty.
  float ReadFloat();
  // A word looked up in the table; -1 when missing from it (or no word).
  int32_t ReadWord(const CBaseKeyword* table);
  int32_t GetLine() const { return m_parser.GetLine(); }

 private:
  CUtlScriptParser m_parser;
  bool m_blockComments;
};

// One keyword of a description's body and what it reads: its values go
// straight into the description. A description's keywords are one table of
// these, so a word, its name and its reading stand on one line.
template <class Description>
struct CEquipmentKeyword {
  std::string_view name;
  void (*read)(Description& description, CEquipmentBodyParser& parser);
};

// Whether a body's word is that keyword: names compare without regard to
// case.
bool IsEquipmentKeyword(std::string_view word, std::string_view name);

// Reads the word's values through the first entry of the table that names
// it; false when none does (nothing is read then).
template <class Description, size_t N>
bool ReadEquipmentKeyword(const CEquipmentKeyword<Description> (&table)[N], const std::string& word,
                          Description& description, CEquipmentBodyParser& parser) {
  for (const CEquipmentKeyword<Description>& keyword : table) {
    if (!IsEquipmentKeyword(word, keyword.name)) continue;
    keyword.read(description, parser);
    return true;
  }
  return false;
}

// What every equipment description holds besides its kind's data: the item
// id (registered in the catalogue under it), and the weight, price, shop
// flag, icon and picture that the item record takes.
class CEquipmentBase {
 public:
  // A rectangle of the interface: left, top, right, bottom.
  struct Rect {
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 1;
    int16_t bottom = 1;
  };

  virtual ~CEquipmentBase() = default;
  CEquipmentBase(const CEquipmentBase&) = delete;
  CEquipmentBase& operator=(const CEquipmentBase&) = delete;

  int32_t GetItemId() const { return m_itemId; }
  int32_t GetWeight() const { return m_weight; }
  int32_t GetPrice() const { return m_price; }
  bool IsDeliverable() const { return m_deliverable; }
  int32_t GetIconSheet() const { return m_iconSheet; }
  const Rect& GetIconRect() const { return m_iconRect; }
  int32_t GetPictureSheet() const { return m_pictureSheet; }
  const Rect& GetPictureRect() const { return m_pictureRect; }
  // Whether the catalogue took the record made from this description.
  bool IsRegistered() const { return m_registered; }

  // The keywords every body may hold ("Icon", "Picture", "Weight", "Price",
  // "Deliverable"); false when the word is none of them (nothing read).
  bool ParseCommonKeyword(const std::string& word, CEquipmentBodyParser& parser);

 protected:
  CEquipmentBase(int32_t itemId, Logic::KS::CCatalogue* catalogue) : m_itemId(itemId), m_catalogue(catalogue) {}

  // Reads the body: the kind's own keywords through ParseOwnKeyword, the
  // shared ones after them; words known to neither are ignored.
  void ParseBody(CEquipmentBodyParser& parser);
  virtual bool ParseOwnKeyword(const std::string& word, CEquipmentBodyParser& parser) = 0;
  // Hands the record to the catalogue under the item id and applies the
  // shared values; false (the record dropped) when the catalogue holds that
  // id already or has none.
  bool Register(std::unique_ptr<Logic::KS::CItemRecord> record);
  // The low 16 bits of the item id, the index the record is known by.
  int16_t GetRecordIndex() const { return static_cast<int16_t>(static_cast<uint16_t>(m_itemId & 0xFFFF)); }

 private:
  int32_t m_itemId;
  Logic::KS::CCatalogue* m_catalogue;
  int32_t m_weight = 1;
  int32_t m_price = -1;
  bool m_deliverable = false;
  int32_t m_iconSheet = 0;
  Rect m_iconRect;
  int32_t m_pictureSheet = 0;
  Rect m_pictureRect;
  bool m_registered = false;
};

}  // namespace Game::KS

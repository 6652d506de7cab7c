/*
 * Turns the text of an equipment entry into the values that the descriptions share. ParseBody
 * pulls words from the body reader one at a time and offers each to the derived class's table,
 * then to the shared one. The table entry that matches reads its values through the same reader,
 * so the reader's position is the state that carries parsing from one keyword to the next.
 * Register then hands over the finished record and copies the shared values into it, which is why
 * a body has to be parsed before its record is registered.
 */
#include "presentation/equipment_base.h"

#include <utility>

#include "code_shared/base/text_util.h"
#include "rules/campaign/catalogue.h"
#include "rules/campaign/item_record.h"

namespace Game::KS {

// These tables are passed as bare pointers without a length, so the "end" row marks where a table
// stops and has to stay last.
const CBaseKeyword kWeaponClassKeywords[] = {
    {"Launcher", 0}, {"Rifle", 1}, {"HandGun", 2}, {"Knife", 3}, {"None", 4}, {"end", -1},
};

const CBaseKeyword kGunTypeKeywords[] = {
    {"Shotgun", 0},    {"Handgun", 1},       {"AssaultRifle", 2}, {"SniperRifle", 3},
    {"MachineGun", 4}, {"SubmachineGun", 5}, {"end", -1},
};

const CBaseKeyword kCalibreKeywords[] = {
    {"None", 0},         {"357cal", 1}, {"375cal", 2},  {"38cal", 3},  {"45cal", 4},   {"50cal", 5},
    {"120cal", 6},       {"4_7mm", 7},  {"5_45mm", 8},  {"5_56mm", 9}, {"5_70mm", 10}, {"7_62mm", 11},
    {"7_62mm_Nato", 12}, {"9_mm", 13},  {"Rocket", 14}, {"end", -1},
};

const CBaseKeyword kClothingKindKeywords[] = {
    {"Torso", 3}, {"Vest", 4}, {"Cap", 0}, {"Legs", 5}, {"Feet", 6}, {"Glasses", 2}, {"Attachment", 7}, {"end", -1},
};

const CBaseKeyword kItemKindKeywords[] = {
    {"Medikit", 0},   {"Grenade", 1}, {"Mine", 2}, {"Defuse", 3},
    {"Explosive", 4}, {"Opener", 5},  {"Tool", 6}, {"end", -1},
};

const CBaseKeyword kConsumableKindKeywords[] = {
    {"Food", 0}, {"Drink", 1}, {"Drug", 2}, {"Mag", 3}, {"end", -1},
};

const CBaseKeyword kDamageKindKeywords[] = {
    {"Physical", 0},
    {"end", -1},
};

CEquipmentBodyParser::CEquipmentBodyParser(const std::string& body, bool blockComments)
    : m_parser(body), m_blockComments(blockComments) {}

bool CEquipmentBodyParser::NextKeyword(std::string& word) {
  for (;;) {
    word.clear();
    if (!m_parser.SkipWhitespace(false)) return false;
    if (m_parser.IsChar('/')) {
      // SkipComments always moves past the '/'; SkipLine past the line.
      if (m_blockComments ? !m_parser.SkipComments() : !m_parser.SkipLine()) return false;
      continue;
    }
    // The current character is neither a space nor a '/' here. When no word starts at it, the loop
    // below drops at least that character, so the next pass cannot stall on it.
    m_parser.ReadIdentifier(word);
    if (!word.empty()) return true;
    while (!m_parser.IsAtEnd() && !m_parser.IsSpace()) m_parser.Advance();
  }
}

int32_t CEquipmentBodyParser::ReadInt() {
  int32_t value = 0;
  m_parser.ReadInt(value);
  return value;
}

int32_t CEquipmentBodyParser::ReadIntOrMinusOne() {
  if (!m_parser.SkipWhitespace(false)) return -1;
  const char c = m_parser.Current();
  // Tested before reading, because ReadInt gives 0 for a missing number, which would look like a
  // written 0. "Property Armor 5" gives -1 here and leaves "Armor" to be read as the next keyword.
  if (!CBaseStringParser::IsDigitChar(c) && c != '-' && c != '+') return -1;
  return ReadInt();
}

uint32_t CEquipmentBodyParser::ReadUInt() { return static_cast<uint32_t>(ReadInt()); }

float CEquipmentBodyParser::ReadFloat() {
  float value = 0.0f;
  m_parser.ReadFloat(value);
  return value;
}

int32_t CEquipmentBodyParser::ReadWord(const CBaseKeyword* table) {
  std::string word;
  m_parser.SkipWhitespace(false);
  m_parser.ReadIdentifier(word);
  if (word.empty()) return -1;
  return LookupKeyword(word, table);
}

bool IsEquipmentKeyword(std::string_view word, std::string_view name) {
  // Equal sizes are required first, so only whole words match: "Pictures" is not "Picture".
  return word.size() == name.size() && CompareStdStrings(name, word, false) == 0;
}

namespace {

// Sums as the 32-bit words the numbers are, without overflow, and their low
// 16 bits as a rectangle coordinate.
int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t Times96(int32_t a) { return static_cast<int32_t>(static_cast<uint32_t>(a) * 96u); }
int16_t Low16(int32_t value) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
}

}  // namespace

bool CEquipmentBase::ParseCommonKeyword(const std::string& word, CEquipmentBodyParser& parser) {
  using D = CEquipmentBase;
  using P = CEquipmentBodyParser;
  static constexpr CEquipmentKeyword<D> kKeywords[] = {
      {"Icon",
       [](D& d, P& p) {
         d.m_iconSheet = p.ReadInt();
         const int32_t x = p.ReadInt();
         const int32_t y = p.ReadInt();
         const int32_t w = p.ReadInt();
         const int32_t h = p.ReadInt();
         // The file gives a width and height, the rectangle keeps edges: "Icon 2 10 20 32 16"
         // becomes sheet 2 and 10, 20, 42, 36.
         d.m_iconRect = Rect{Low16(x), Low16(y), Low16(Add(x, w)), Low16(Add(y, h))};
       }},
      // Pictures sit on a grid of 96-pixel cells, w cells wide, one high.
      {"Picture",
       [](D& d, P& p) {
         d.m_pictureSheet = p.ReadInt();
         const int32_t x = p.ReadInt();
         const int32_t y = p.ReadInt();
         const int32_t w = p.ReadInt();
         // "Picture 1 2 3 2" gives left 192, top 288, right (2 + 2) * 96 = 384 and bottom 288 + 96
         // = 384.
         d.m_pictureRect =
             Rect{Low16(Times96(x)), Low16(Times96(y)), Low16(Times96(Add(x, w))), Low16(Add(Times96(y), 96))};
       }},
      {"Weight", [](D& d, P& p) { d.m_weight = p.ReadInt(); }},
      {"Price", [](D& d, P& p) { d.m_price = p.ReadInt(); }},
      {"Deliverable", [](D& d, P&) { d.m_deliverable = true; }},
  };
  return ReadEquipmentKeyword(kKeywords, word, *this, parser);
}

void CEquipmentBase::ParseBody(CEquipmentBodyParser& parser) {
  std::string word;
  while (parser.NextKeyword(word)) {
    // The kind's own table goes first, so it would win if both held the same word.
    if (!ParseOwnKeyword(word, parser)) ParseCommonKeyword(word, parser);
  }
}

bool CEquipmentBase::Register(std::unique_ptr<Logic::KS::CItemRecord> record) {
  if (m_catalogue == nullptr) return false;
  // Taken before the move empties the pointer, and used only once the catalogue has accepted the
  // record.
  Logic::KS::CItemRecord* stored = record.get();
  if (!m_catalogue->RegisterItem(m_itemId, std::move(record))) return false;
  const int16_t icon[4] = {m_iconRect.left, m_iconRect.top, m_iconRect.right, m_iconRect.bottom};
  stored->SetIcon(m_iconSheet, icon);
  const int16_t picture[4] = {m_pictureRect.left, m_pictureRect.top, m_pictureRect.right, m_pictureRect.bottom};
  stored->SetPicture(m_pictureSheet, picture);
  stored->SetWeight(m_weight);
  if (m_deliverable) stored->SetFlag(Logic::KS::kItemFlagDeliverable, true);
  // -1 stands for a body without a price; the record then keeps the price it already has.
  if (m_price != -1) stored->SetPrice(m_price);
  m_registered = true;
  return true;
}

}  // namespace Game::KS

/*
 * Reads the equipment files into tables of descriptions by item id, and runs all six loads in a
 * fixed order. The public loaders differ only in the entry keyword, header shape, word table,
 * comment setting and description type they hand to the shared Load, which walks the entries and
 * keeps each description whose record the catalogue accepted. CEquipment passes one catalogue
 * through all the files, stops at the first that cannot be read, and can afterwards list the
 * issues of every file as text.
 */
#include "presentation/equipment_table.h"

#include <utility>

#include "rules/campaign/catalogue.h"

namespace Game::KS {

using Logic::KS::CCatalogue;
using Logic::KS::CCatalogueFileSource;

namespace {

// Each of these files knows a single entry keyword, and the -1 row closes the list. A line that
// starts with another word gets a negative code from the lookup and is passed over with an issue.
const CBaseKeyword kClothingEntry[] = {{"Clothing", 0}, {"end", -1}};
const CBaseKeyword kItemEntry[] = {{"Item", 0}, {"end", -1}};
const CBaseKeyword kAmmunitionEntry[] = {{"Ammunition", 0}, {"end", -1}};
const CBaseKeyword kConsumableEntry[] = {{"Consumable", 0}, {"end", -1}};
const CBaseKeyword kCollectibleEntry[] = {{"Collectible", 0}, {"end", -1}};

}  // namespace

// False means only that the file could not be read; entries dropped on the way show up in m_issues
// while the result stays true. The factory is a plain function pointer, so the loaders' lambdas
// cannot capture anything and get the catalogue as an argument.
bool CEquipmentTable::Load(const std::string& fileName, const CCatalogueFileSource& files,
                           const CBaseKeyword* entryKeywords, EEquipmentHeader header, const CBaseKeyword* wordTable,
                           bool blockComments, Factory make, CCatalogue* catalogue) {
  std::string text;
  if (!files.ReadWholeFile(fileName, text)) return false;
  const auto onEntry = [&](const CEquipmentEntry& entry) {
    CEquipmentBodyParser body(entry.body, blockComments);
    std::unique_ptr<CEquipmentBase> description = make(entry, body, catalogue);
    // The catalogue keeps the first record of an id; so does the table,
    // so that a description and its record always come from one entry.
    if (!description->IsRegistered()) {
      m_issues.push_back({entry.line, "item id " + std::to_string(entry.id) + " is taken; the entry is left out"});
      return;
    }
    m_descriptions[entry.id] = std::move(description);
  };
  ReadEquipmentEntries(text, entryKeywords, header, wordTable, onEntry, m_issues);
  return true;
}

bool CEquipmentTable::LoadClothings(const std::string& fileName, const CCatalogueFileSource& files,
                                    CCatalogue* catalogue) {
  return Load(
      fileName, files, kClothingEntry, EEquipmentHeader::kIdWordModel, kClothingKindKeywords, true,
      [](const CEquipmentEntry& e, CEquipmentBodyParser& body, CCatalogue* c) -> std::unique_ptr<CEquipmentBase> {
        return std::make_unique<CClothingDescription>(e.id, e.kind, e.modelId, c, body);
      },
      catalogue);
}

bool CEquipmentTable::LoadItems(const std::string& fileName, const CCatalogueFileSource& files, CCatalogue* catalogue) {
  return Load(
      fileName, files, kItemEntry, EEquipmentHeader::kIdWordModel, kItemKindKeywords, false,
      [](const CEquipmentEntry& e, CEquipmentBodyParser& body, CCatalogue* c) -> std::unique_ptr<CEquipmentBase> {
        return std::make_unique<CItemDescription>(e.id, e.kind, e.modelId, c, body);
      },
      catalogue);
}

bool CEquipmentTable::LoadAmmunition(const std::string& fileName, const CCatalogueFileSource& files,
                                     CCatalogue* catalogue) {
  // The header is a bare id, which is why the word table is null and the factory uses neither
  // e.kind nor e.modelId.
  return Load(
      fileName, files, kAmmunitionEntry, EEquipmentHeader::kId, nullptr, false,
      [](const CEquipmentEntry& e, CEquipmentBodyParser& body, CCatalogue* c) -> std::unique_ptr<CEquipmentBase> {
        return std::make_unique<CAmmunitionDescription>(e.id, c, body);
      },
      catalogue);
}

bool CEquipmentTable::LoadConsumables(const std::string& fileName, const CCatalogueFileSource& files,
                                      CCatalogue* catalogue) {
  // This header shape has a word but no model id, so e.modelId keeps its default 0 and is not
  // passed on.
  return Load(
      fileName, files, kConsumableEntry, EEquipmentHeader::kIdWord, kConsumableKindKeywords, false,
      [](const CEquipmentEntry& e, CEquipmentBodyParser& body, CCatalogue* c) -> std::unique_ptr<CEquipmentBase> {
        return std::make_unique<CConsumableDescription>(e.id, e.kind, c, body);
      },
      catalogue);
}

bool CEquipmentTable::LoadCollectibles(const std::string& fileName, const CCatalogueFileSource& files,
                                       CCatalogue* catalogue) {
  return Load(
      fileName, files, kCollectibleEntry, EEquipmentHeader::kId, nullptr, false,
      [](const CEquipmentEntry& e, CEquipmentBodyParser& body, CCatalogue* c) -> std::unique_ptr<CEquipmentBase> {
        return std::make_unique<CCollectibleDescription>(e.id, c, body);
      },
      catalogue);
}

const CEquipmentBase* CEquipmentTable::Find(int32_t itemId) const {
  const auto found = m_descriptions.find(itemId);
  return found != m_descriptions.end() ? found->second.get() : nullptr;
}

const char* const CEquipment::kFileNames[6] = {"configs/weapons.txt",     "configs/clothings.txt",
                                               "configs/items.txt",       "configs/ammunition.txt",
                                               "configs/consumables.txt", "configs/collectibles.txt"};

bool CEquipment::Load(const std::string& dataRoot, const CCatalogueFileSource& files,
                      const Visual::CTemplateManager* templates, CCatalogue& catalogue, std::string& error,
                      CEquipmentNodeListener* nodes) {
  // The two parts are joined as they are, so a non-empty dataRoot has to end with its own
  // separator.
  const auto path = [&dataRoot](int32_t file) { return dataRoot + kFileNames[file]; };
  m_weapons = std::make_unique<CEquipmentRegistry>(path(0), files, templates, &catalogue, nodes);
  // The elements not listed start as false, and each later load runs only if the one before it
  // succeeded. If the items file cannot be read, the array is true, true, false, false, false,
  // false: the last three files are not opened, and the loop below reports index 2, the first
  // false.
  bool read[6] = {m_weapons->IsLoaded()};
  if (read[0]) read[1] = m_clothings.LoadClothings(path(1), files, &catalogue);
  if (read[1]) read[2] = m_items.LoadItems(path(2), files, &catalogue);
  if (read[2]) read[3] = m_ammunition.LoadAmmunition(path(3), files, &catalogue);
  if (read[3]) read[4] = m_consumables.LoadConsumables(path(4), files, &catalogue);
  if (read[4]) read[5] = m_collectibles.LoadCollectibles(path(5), files, &catalogue);
  m_unreadFile.clear();
  for (int32_t file = 0; file < 6; ++file) {
    if (!read[file]) {
      m_unreadFile = path(file);
      error = m_unreadFile + " cannot be read";
      return false;
    }
  }
  return true;
}

std::vector<std::string> CEquipment::DescribeIssues() const {
  std::vector<std::string> lines;
  const std::vector<CEquipmentFileIssue> none;
  // The order must match kFileNames, as one index picks both the list and the name. Before the
  // first Load there is no registry, so an empty list takes its place.
  const std::vector<CEquipmentFileIssue>* lists[6] = {m_weapons ? &m_weapons->GetIssues() : &none,
                                                      &m_clothings.GetIssues(),
                                                      &m_items.GetIssues(),
                                                      &m_ammunition.GetIssues(),
                                                      &m_consumables.GetIssues(),
                                                      &m_collectibles.GetIssues()};
  for (int32_t file = 0; file < 6; ++file) {
    for (const CEquipmentFileIssue& issue : *lists[file]) {
      lines.push_back(std::string(kFileNames[file]) + " line " + std::to_string(issue.line) + ": " + issue.text);
    }
  }
  return lines;
}

}  // namespace Game::KS

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rules/campaign/character_definition.h"
#include "rules/campaign/item_record.h"
#include "rules/campaign/quest_definition.h"

namespace Logic::KS {

// Where the catalogue gets the text of its configuration files; the logic
// system passes one over the file system, tests pass texts in memory.
class CCatalogueFileSource {
 public:
  virtual ~CCatalogueFileSource() = default;
  // The whole file at `path` (backslash separators, as the game names it);
  // false when it is missing or unreadable.
  virtual bool ReadWholeFile(const std::string& path, std::string& text) const = 0;
};

// The campaign's read-only configuration store: the character definitions of
// "characters.txt" and the item records that the equipment loader registers.
// Built before the first world and kept across new games and loads.
class CCatalogue {
 public:
  // Empty: no definitions, no items.
  CCatalogue() = default;
  // Reads the definitions from dataPath + "configs\characters.txt"; a
  // missing or empty file gives none (see GetCharacterFileIssues).
  CCatalogue(const std::string& dataPath, const CCatalogueFileSource& files);
  // The campaign's catalogue: definitions from dataPath + "configs\" +
  // prefix + "characters.txt" and quests from ... + "quests.txt"; a missing
  // file gives none of its entries and an issue (line 0).
  CCatalogue(const std::string& dataPath, const std::string& prefix, const CCatalogueFileSource& files);

  CCatalogue(const CCatalogue&) = delete;
  CCatalogue& operator=(const CCatalogue&) = delete;

  // Reads (more) definitions from a text in the format of "characters.txt".
  void ReadCharacters(const std::string& text);
  // Reads (more) quest definitions from a text in the format of "quests.txt".
  void ReadQuests(const std::string& text);
  const CQuestDefinitionMap& GetQuestDefinitions() const { return m_quests; }
  const std::vector<CCharacterFileIssue>& GetQuestFileIssues() const { return m_questIssues; }

  const CItemRecord* GetItem(int32_t itemIndex) const;
  // False, storing nothing and leaving `record` with the caller, when the
  // index is registered already; otherwise the catalogue takes the record.
  bool RegisterItem(int32_t itemIndex, std::unique_ptr<CItemRecord>&& record);
  // Registered records of one type (0 to 6), 0 for any other code.
  int32_t GetItemCount(uint32_t type) const;
  const std::map<int32_t, std::unique_ptr<CItemRecord>>& GetItems() const { return m_items; }

  // Exact, case-sensitive name.
  const CCharacterDefinition* FindByName(const std::string& name) const;
  const CCharacterDefinitionMap& GetCharacterDefinitions() const { return m_definitions; }
  // What the reader of "characters.txt" skipped, with line numbers.
  const std::vector<CCharacterFileIssue>& GetCharacterFileIssues() const { return m_characterIssues; }

  // The first item with uses (ascending index) of that kind and SubType.
  const CItemRecord* FindItemOfKind(int32_t itemKind, int32_t subType) const;
  // The first ammunition (ascending index) of that calibre.
  const CItemRecord* FindAmmunitionFor(int32_t calibre) const;
  // The equipment value and hiring price of every definition, in name order;
  // called once the item records are registered.
  void ComputeEquipmentValues();

 private:
  CCharacterDefinitionMap m_definitions;
  std::map<int32_t, std::unique_ptr<CItemRecord>> m_items;
  int32_t m_itemCounts[kItemTypeCount] = {};
  std::vector<CCharacterFileIssue> m_characterIssues;
  CQuestDefinitionMap m_quests;
  std::vector<CCharacterFileIssue> m_questIssues;
};

}  // namespace Logic::KS

#include "rules/campaign/catalogue.h"

#include <utility>

namespace Logic::KS {

CCatalogue::CCatalogue(const std::string& dataPath, const CCatalogueFileSource& files) {
  std::string text;
  const std::string path = dataPath + "configs\\characters.txt";
  if (!files.ReadWholeFile(path, text)) {
    m_characterIssues.push_back({0, "cannot read " + path});
    return;
  }
  ReadCharacters(text);
}

CCatalogue::CCatalogue(const std::string& dataPath, const std::string& prefix, const CCatalogueFileSource& files) {
  std::string text;
  // The prefix is joined directly to the file name: "a_" leads to configs\a_characters.txt.
  const std::string folder = dataPath + "configs\\" + prefix;
  if (files.ReadWholeFile(folder + "characters.txt", text)) {
    ReadCharacters(text);
  } else {
    m_characterIssues.push_back({0, "cannot read " + folder + "characters.txt"});
  }
  if (files.ReadWholeFile(folder + "quests.txt", text)) {
    ReadQuests(text);
  } else {
    m_questIssues.push_back({0, "cannot read " + folder + "quests.txt"});
  }
}

void CCatalogue::ReadQuests(const std::string& text) { ReadQuestDefinitions(text, m_quests); }

void CCatalogue::ReadCharacters(const std::string& text) {
  ReadCharacterDefinitions(text, m_definitions, &m_characterIssues);
}

const CItemRecord* CCatalogue::GetItem(int32_t itemIndex) const {
  const auto found = m_items.find(itemIndex);
  return found == m_items.end() ? nullptr : found->second.get();
}

bool CCatalogue::RegisterItem(int32_t itemIndex, std::unique_ptr<CItemRecord>&& record) {
  // The refusal comes before the move, so the caller still holds the record.
  if (!record || m_items.count(itemIndex) != 0) return false;
  const uint32_t type = record->GetType();
  // A type code outside the table is not counted, but its record is stored all the same.
  if (type < static_cast<uint32_t>(kItemTypeCount)) ++m_itemCounts[type];
  m_items.emplace(itemIndex, std::move(record));
  return true;
}

int32_t CCatalogue::GetItemCount(uint32_t type) const {
  return type < static_cast<uint32_t>(kItemTypeCount) ? m_itemCounts[type] : 0;
}

const CCharacterDefinition* CCatalogue::FindByName(const std::string& name) const {
  const auto found = m_definitions.find(name);
  return found == m_definitions.end() ? nullptr : found->second.get();
}

}  // namespace Logic::KS

/*
 * Turns the text of an equipment file into entries, and the weapons file into weapon and
 * attachment descriptions kept by item id. ReadEquipmentEntries walks the text once and calls back
 * for each entry that passes its checks; the registry's constructor supplies the callback, which
 * parses the body into a description and keeps it only when the catalogue took its record.
 * Problems with single entries do not fail the load: they are collected as issues with line
 * numbers, and only an unreadable file leaves IsLoaded false.
 */
#include "presentation/equipment_registry.h"

#include <utility>

#include "code_shared/base/script_parser.h"
#include "rules/campaign/catalogue.h"

namespace Game::KS {

namespace {

constexpr int32_t kLargestItemId = 32767;

std::string IssueText(const char* what, const std::string& word) { return std::string(what) + " \"" + word + "\""; }

// The text up to the brace that closes the one just consumed, nested braces
// counted; false when the text ends first.
bool ReadBody(CUtlScriptParser& parser, std::string& body) {
  int32_t depth = 1;
  while (!parser.IsAtEnd()) {
    const char c = parser.Current();
    if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      parser.Advance();
      return true;
    }
    // A nested '}' also ends up here, since it lowers depth without reaching 0: from "a{b}c}" the
    // body becomes "a{b}c", and only the last brace is left out.
    body.push_back(c);
    parser.Advance();
  }
  return false;
}

}  // namespace

void ReadEquipmentEntries(const std::string& text, const CBaseKeyword* entryKeywords, EEquipmentHeader header,
                          const CBaseKeyword* wordTable, const std::function<void(const CEquipmentEntry&)>& onEntry,
                          std::vector<CEquipmentFileIssue>& issues) {
  // The file is a text: whatever follows a zero byte is not read.
  CUtlScriptParser parser(text.substr(0, text.find('\0')));
  const auto issue = [&issues](int32_t line, std::string what) { issues.push_back({line, std::move(what)}); };
  for (;;) {
    if (!parser.SkipWhitespace(false)) return;
    if (parser.IsChar('/')) {
      if (!parser.SkipLine()) return;
      continue;
    }
    CEquipmentEntry entry;
    // Taken before the word is read, so that an issue names the line the entry starts on even when
    // its body spans many.
    entry.line = parser.GetLine();
    std::string word;
    parser.ReadIdentifier(word);
    if (word.empty()) {
      issue(entry.line, std::string("reading stops at '") + parser.Current() + "'");
      return;
    }
    entry.keyword = LookupKeyword(word, entryKeywords);
    // Only the rest of this line is skipped, so the lines below an unknown keyword are tried as
    // entries of their own, and one that starts with '{' ends the reading.
    if (entry.keyword < 0) {
      issue(entry.line, IssueText("line skipped after", word));
      if (!parser.SkipLine()) return;
      continue;
    }
    if (!parser.OpenBlock(true)) {
      issue(entry.line, IssueText("no '(' after", word));
      continue;
    }
    parser.ReadInt(entry.id);
    // With kId the header holds nothing more, so kind stays -1 and wordTable is not looked at;
    // callers may pass null for it then.
    if (header != EEquipmentHeader::kId) {
      parser.SkipComma();
      std::string kind;
      parser.SkipWhitespace(false);
      parser.ReadIdentifier(kind);
      entry.kind = kind.empty() ? -1 : LookupKeyword(kind, wordTable);
      if (header == EEquipmentHeader::kIdWordModel) parser.ReadInt(entry.modelId);
    }
    if (!parser.CloseBlock(true) || !parser.OpenBlock(false)) {
      issue(entry.line, IssueText("no '{' after the header of", word));
      continue;
    }
    if (!ReadBody(parser, entry.body)) {
      issue(entry.line, IssueText("no closing '}' for", word));
      return;
    }
    // Checked only after the body has been read, so the walk stands behind the closing brace and a
    // refused id costs just that entry. 32767 still passes, 32768 does not.
    if (entry.id < 0 || entry.id > kLargestItemId) {
      issue(entry.line, "item id " + std::to_string(entry.id) + " is outside 0 to 32767");
      continue;
    }
    onEntry(entry);
  }
}

CEquipmentRegistry::CEquipmentRegistry(const std::string& fileName, const Logic::KS::CCatalogueFileSource& files,
                                       const Visual::CTemplateManager* templates, Logic::KS::CCatalogue* catalogue,
                                       CEquipmentNodeListener* nodes) {
  std::string text;
  m_loaded = files.ReadWholeFile(fileName, text);
  if (!m_loaded) return;
  static const CBaseKeyword kEntries[] = {{"Weapon", kEntryWeapon}, {"Attachment", kEntryAttachment}, {"end", -1}};
  const auto onEntry = [&](const CEquipmentEntry& entry) {
    CEquipmentBodyParser body(entry.body, true);
    if (entry.keyword == kEntryWeapon) {
      auto weapon = std::make_unique<CWeaponDescription>(entry.id, entry.kind, catalogue, body, templates);
      // The catalogue keeps the first record of an id; so does the table,
      // so that stats and model always come from one entry.
      if (!weapon->IsRegistered()) {
        m_issues.push_back({entry.line, "item id " + std::to_string(entry.id) + " is taken; the weapon is left out"});
        return;
      }
      // The listener gets the description before the table does, but the move below hands over
      // only the pointer, so the object's address stays the same.
      if (nodes != nullptr) nodes->OnWeaponDescribed(*weapon);
      m_weapons[entry.id] = std::move(weapon);
    } else {
      auto attachment =
          std::make_unique<CWeaponAttachmentDescription>(entry.id, entry.kind, catalogue, body, templates);
      if (!attachment->IsRegistered()) {
        m_issues.push_back(
            {entry.line, "item id " + std::to_string(entry.id) + " is taken; the attachment is left out"});
        return;
      }
      if (nodes != nullptr) nodes->OnAttachmentDescribed(*attachment);
      m_attachments[entry.id] = std::move(attachment);
    }
  };
  ReadEquipmentEntries(text, kEntries, EEquipmentHeader::kIdWord, kWeaponClassKeywords, onEntry, m_issues);
}

const CWeaponDescription* CEquipmentRegistry::FindWeapon(int32_t itemId) const {
  const auto found = m_weapons.find(itemId);
  return found != m_weapons.end() ? found->second.get() : nullptr;
}

const CWeaponAttachmentDescription* CEquipmentRegistry::FindAttachment(int32_t itemId) const {
  const auto found = m_attachments.find(itemId);
  return found != m_attachments.end() ? found->second.get() : nullptr;
}

}  // namespace Game::KS

#pragma once

// The weapons file's descriptions, and the walk over an equipment file's
// entries that every equipment table shares.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/keyword.h"
#include "presentation/equipment_descriptions.h"

namespace Logic::KS {
class CCatalogueFileSource;
}  // namespace Logic::KS

namespace Game::KS {

// Something an equipment file's reader passed over, with its line.
struct CEquipmentFileIssue {
  int32_t line = 0;
  std::string text;
};

// One entry of an equipment file: "Keyword (header) { body }".
struct CEquipmentEntry {
  int32_t keyword = -1;  // code of the entry keyword
  int32_t line = 0;
  int32_t id = 0;
  int32_t kind = -1;    // code of the header's word, -1 when unknown
  int32_t modelId = 0;  // after the word, 0 when no number is there
  std::string body;     // the text between the braces
};

// The headers of the six files: an id; an id and a word; an id, a word and
// a model id.
enum class EEquipmentHeader { kId, kIdWord, kIdWordModel };

// Walks the text of an equipment file and hands each entry on. Comments
// ('/' to the end of the line) and lines that start with no entry keyword
// are passed over; an entry without '(' or '{' is dropped; reading ends at
// text that starts no word. Ids the item slots cannot hold (outside 0 to
// 32767) are refused. What was passed over goes to `issues`.
void ReadEquipmentEntries(const std::string& text, const CBaseKeyword* entryKeywords, EEquipmentHeader header,
                          const CBaseKeyword* wordTable, const std::function<void(const CEquipmentEntry&)>& onEntry,
                          std::vector<CEquipmentFileIssue>& issues);

// Told about each weapon and attachment as the weapons file is read; the
// characters' presentation makes its preloading weapon and attachment nodes
// here.
class CEquipmentNodeListener {
 public:
  virtual void OnWeaponDescribed(const CWeaponDescription& description) = 0;
  virtual void OnAttachmentDescribed(const CWeaponAttachmentDescription& description) = 0;

 protected:
  ~CEquipmentNodeListener() = default;
};

// The weapons file: weapon and attachment descriptions by item id, their
// records registered in the catalogue.
//
// Main thread only, while the configuration loads.
class CEquipmentRegistry {
 public:
  static constexpr int32_t kEntryWeapon = 0;
  static constexpr int32_t kEntryAttachment = 1;

  // Reads `fileName` from `files`; a missing file leaves the registry
  // empty with IsLoaded false. The template manager and the listener may be
  // null.
  CEquipmentRegistry(const std::string& fileName, const Logic::KS::CCatalogueFileSource& files,
                     const Visual::CTemplateManager* templates, Logic::KS::CCatalogue* catalogue,
                     CEquipmentNodeListener* nodes = nullptr);
  CEquipmentRegistry(const CEquipmentRegistry&) = delete;
  CEquipmentRegistry& operator=(const CEquipmentRegistry&) = delete;

  bool IsLoaded() const { return m_loaded; }
  const CWeaponDescription* FindWeapon(int32_t itemId) const;
  const CWeaponAttachmentDescription* FindAttachment(int32_t itemId) const;
  const std::map<int32_t, std::unique_ptr<CWeaponDescription>>& GetWeapons() const { return m_weapons; }
  const std::map<int32_t, std::unique_ptr<CWeaponAttachmentDescription>>& GetAttachments() const {
    return m_attachments;
  }
  const std::vector<CEquipmentFileIssue>& GetIssues() const { return m_issues; }

 private:
  std::map<int32_t, std::unique_ptr<CWeaponDescription>> m_weapons;
  std::map<int32_t, std::unique_ptr<CWeaponAttachmentDescription>> m_attachments;
  std::vector<CEquipmentFileIssue> m_issues;
  bool m_loaded = false;
};

}  // namespace Game::KS

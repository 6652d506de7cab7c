#pragma once

// The equipment files besides the weapons file, each a table of
// descriptions by item id, and the six files read together in the order
// the campaign loads them.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "presentation/equipment_registry.h"

namespace Game::KS {

// One equipment file's descriptions by item id; their records are in the
// catalogue.
//
// Main thread only, while the configuration loads.
class CEquipmentTable {
 public:
  CEquipmentTable() = default;
  CEquipmentTable(const CEquipmentTable&) = delete;
  CEquipmentTable& operator=(const CEquipmentTable&) = delete;

  // Each fills an empty table from its file; false when the file cannot be
  // read (the table stays empty).
  bool LoadClothings(const std::string& fileName, const Logic::KS::CCatalogueFileSource& files,
                     Logic::KS::CCatalogue* catalogue);
  bool LoadItems(const std::string& fileName, const Logic::KS::CCatalogueFileSource& files,
                 Logic::KS::CCatalogue* catalogue);
  bool LoadAmmunition(const std::string& fileName, const Logic::KS::CCatalogueFileSource& files,
                      Logic::KS::CCatalogue* catalogue);
  bool LoadConsumables(const std::string& fileName, const Logic::KS::CCatalogueFileSource& files,
                       Logic::KS::CCatalogue* catalogue);
  bool LoadCollectibles(const std::string& fileName, const Logic::KS::CCatalogueFileSource& files,
                        Logic::KS::CCatalogue* catalogue);

  // The description of that item id, or null.
  const CEquipmentBase* Find(int32_t itemId) const;
  size_t GetCount() const { return m_descriptions.size(); }
  const std::vector<CEquipmentFileIssue>& GetIssues() const { return m_issues; }

 private:
  using Factory = std::unique_ptr<CEquipmentBase> (*)(const CEquipmentEntry& entry, CEquipmentBodyParser& body,
                                                      Logic::KS::CCatalogue* catalogue);
  bool Load(const std::string& fileName, const Logic::KS::CCatalogueFileSource& files,
            const CBaseKeyword* entryKeywords, EEquipmentHeader header, const CBaseKeyword* wordTable,
            bool blockComments, Factory make, Logic::KS::CCatalogue* catalogue);

  std::map<int32_t, std::unique_ptr<CEquipmentBase>> m_descriptions;
  std::vector<CEquipmentFileIssue> m_issues;
};

// The six equipment files of a campaign below the data root
// ("configs/weapons.txt" and the others), read in the campaign's order:
// weapons, clothings, items, ammunition, consumables, collectibles.
class CEquipment {
 public:
  static const char* const kFileNames[6];

  CEquipment() = default;
  CEquipment(const CEquipment&) = delete;
  CEquipment& operator=(const CEquipment&) = delete;

  // False with the unreadable file named in `error`; the files before it
  // stay read.
  bool Load(const std::string& dataRoot, const Logic::KS::CCatalogueFileSource& files,
            const Visual::CTemplateManager* templates, Logic::KS::CCatalogue& catalogue, std::string& error,
            CEquipmentNodeListener* nodes = nullptr);

  const CEquipmentRegistry* GetWeapons() const { return m_weapons.get(); }
  const CEquipmentTable& GetClothings() const { return m_clothings; }
  const CEquipmentTable& GetItems() const { return m_items; }
  const CEquipmentTable& GetAmmunition() const { return m_ammunition; }
  const CEquipmentTable& GetConsumables() const { return m_consumables; }
  const CEquipmentTable& GetCollectibles() const { return m_collectibles; }
  // "file line N: what" for everything the readers passed over.
  std::vector<std::string> DescribeIssues() const;
  // The file the last Load could not read (below the data root), or empty.
  const std::string& GetUnreadFile() const { return m_unreadFile; }

 private:
  std::unique_ptr<CEquipmentRegistry> m_weapons;
  CEquipmentTable m_clothings;
  CEquipmentTable m_items;
  CEquipmentTable m_ammunition;
  CEquipmentTable m_consumables;
  CEquipmentTable m_collectibles;
  std::string m_unreadFile;
};

}  // namespace Game::KS

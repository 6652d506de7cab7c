#pragma once
// The water kinds levels refer to by 16-bit id: per id a water template read
// from its own file and one water material on it, which every water surface
// with that id draws with. Ids are shared by all levels of a run: entries
// are only added, never replaced or removed, so surfaces may keep pointers.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "code_shared/materials/water.h"

class CBaseProgress;

namespace Visual {

struct CWaterTemplateEntry {
  std::unique_ptr<CMtlWaterTemplate> waterTemplate;
  std::unique_ptr<CMtlWater> material;
  std::string name;
  std::string path;
};

class CWaterTemplates {
 public:
  CWaterTemplates(std::string folder, float materialValue);
  virtual ~CWaterTemplates();
  CWaterTemplates(const CWaterTemplates&) = delete;
  CWaterTemplates& operator=(const CWaterTemplates&) = delete;

  // Reads one water configuration file (id, quoted name, quoted template
  // file, repeated) and adds the ids not seen before. A missing file adds
  // nothing and answers false, GetError telling.
  bool Read(const std::string& fileName, CBaseProgress* progress);
  // Parses configuration text already in memory; the templates are opened
  // through the file system.
  void ReadText(const std::string& text);
  // Adds a kind under a new id; false (and nothing changed) for an id
  // already taken.
  bool Add(uint16_t id, std::unique_ptr<CMtlWaterTemplate> waterTemplate, const std::string& name,
           const std::string& path);
  CMtlWater* GetMaterial(uint16_t id) const;
  static void SampleSurface(const CMtlWater& material, float time, const CMatVector3& point, float& height,
                            CMatVector3& normal);

  const std::map<uint16_t, CWaterTemplateEntry>& GetEntries() const { return m_entries; }
  const std::string& GetFolder() const { return m_folder; }
  const std::string& GetError() const { return m_error; }

 private:
  std::string m_folder;
  float m_materialValue;
  std::map<uint16_t, CWaterTemplateEntry> m_entries;
  std::string m_error;
};

}  // namespace Visual

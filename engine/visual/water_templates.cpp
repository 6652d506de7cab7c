/*
 * Keeps a table of water kinds, each a template with one material built on it. Read loads a
 * configuration file into memory and passes it to ReadText, which parses the entries, opens each
 * template file and calls Add. The first entry to claim an id keeps it across all calls. Scenes
 * then look materials up with GetMaterial and sample wave height through SampleSurface.
 */
#include "engine/visual/water_templates.h"

#include "code_shared/base/progress.h"
#include "code_shared/base/string_parser.h"
#include "code_shared/fs/file_input.h"
#include "code_shared/fs/file_system.h"

namespace Visual {

namespace water_templates {

// Severity of an input whose absence is reported by its reader, not the
// file system.
constexpr int32_t kOptional = 1;

// Skips blanks, line ends and control characters. The unsigned cast keeps bytes above 127 from
// comparing as negative and being skipped too.
void SkipBelowBang(CBaseStringParser& parser) {
  while (!parser.IsAtEnd() && static_cast<unsigned char>(parser.Current()) < '!') parser.Advance();
}

}  // namespace water_templates

CWaterTemplates::CWaterTemplates(std::string folder, float materialValue)
    : m_folder(std::move(folder)), m_materialValue(materialValue) {}

CWaterTemplates::~CWaterTemplates() {
  // The material was built on a raw pointer to the template, so it is released first.
  for (auto& [id, entry] : m_entries) {
    entry.material.reset();
    entry.waterTemplate.reset();
  }
}

// True means the file was found, not that an entry was added.
bool CWaterTemplates::Read(const std::string& fileName, CBaseProgress* progress) {
  if (progress != nullptr) progress->BeginStep(0.05f, "Water Templates");
  const std::string path = m_folder + fileName;
  m_error.clear();
  bool read = false;
  if (CFsFileSystem::Instance() != nullptr && CFsFileSystem::Instance()->FileExists(path)) {
    CFsFileInput input(path, water_templates::kOptional);
    std::string text;
    char buffer[4096];
    while (!input.IsEnd()) {
      const uint64_t remaining = input.Remaining();
      // The last piece is shorter: 5000 bytes are read as 4096 and then 904.
      const auto piece = static_cast<uint32_t>(remaining < sizeof buffer ? remaining : sizeof buffer);
      if (piece == 0 || !input.Read(buffer, piece)) break;
      text.append(buffer, piece);
    }
    ReadText(text);
    read = true;
  } else {
    m_error = path + ": the water configuration is missing";
  }
  if (progress != nullptr) progress->EndStep();
  return read;
}

// Parsing ends at the first malformed entry; those added before it stay.
void CWaterTemplates::ReadText(const std::string& text) {
  CBaseStringParser parser(text, true);
  while (!parser.IsAtEnd()) {
    water_templates::SkipBelowBang(parser);
    if (parser.IsAtEnd()) break;
    int32_t id = 0;
    std::string name;
    std::string file;
    if (!parser.IsDigit() && !parser.IsChar('+') && !parser.IsChar('-')) break;
    if (!parser.ReadInt(id) || !parser.ReadQuotedString(name) || !parser.ReadQuotedString(file)) break;
    // Only the low 16 bits count: 65537 becomes 1 and -1 becomes 65535.
    const auto key = static_cast<uint16_t>(static_cast<uint32_t>(id) & 0xFFFFu);
    // The entry's strings are already consumed, so a known id is passed over without losing the
    // place. An id whose template file is absent stays free for a later entry.
    if (m_entries.find(key) == m_entries.end()) {
      const std::string path = m_folder + file;
      CFsFileSystem* files = CFsFileSystem::Instance();
      if (files != nullptr && files->FileExists(path)) {
        CFsFileInput input(path, water_templates::kOptional);
        Add(key, std::make_unique<CMtlWaterTemplate>(input), name, path);
      }
    }
    if (!parser.Advance()) break;
  }
}

bool CWaterTemplates::Add(uint16_t id, std::unique_ptr<CMtlWaterTemplate> waterTemplate, const std::string& name,
                          const std::string& path) {
  if (waterTemplate == nullptr || m_entries.find(id) != m_entries.end()) return false;
  CWaterTemplateEntry entry;
  // Must come before the move below, which empties waterTemplate; the object's address stays the
  // same.
  entry.material = std::make_unique<CMtlWater>(waterTemplate.get(), m_materialValue);
  entry.waterTemplate = std::move(waterTemplate);
  entry.name = name;
  entry.path = path;
  m_entries.emplace(id, std::move(entry));
  return true;
}

// Null for an unknown id, which CWaterScene::Read takes as the signal to stop.
CMtlWater* CWaterTemplates::GetMaterial(uint16_t id) const {
  const auto found = m_entries.find(id);
  return found != m_entries.end() ? found->second.material.get() : nullptr;
}

void CWaterTemplates::SampleSurface(const CMtlWater& material, float time, const CMatVector3& point, float& height,
                                    CMatVector3& normal) {
  // Without a template the water counts as flat, with an upright normal.
  height = 0.0f;
  normal = CMatVector3(0.0f, 1.0f, 0.0f);
  if (material.GetTemplate() != nullptr) material.GetTemplate()->GetHeight(time, point, height, normal);
}

}  // namespace Visual

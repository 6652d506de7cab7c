#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Logic::KS {

class CCatalogueFileSource;

// The tendencies of one kind of computer character, as named in
// "configs\templatesAIdescription.txt".
struct AITemplate {
  // Indexes of the integer values, in the order the file's keywords give them.
  static constexpr int32_t kAttack = 0;
  static constexpr int32_t kBerserk = 1;
  static constexpr int32_t kGrenade = 2;
  static constexpr int32_t kCallHelp = 3;
  static constexpr int32_t kValueCount = 4;

  std::string Name;
  int32_t Values[kValueCount] = {50, 10, 10, 10};
  float CoverOverTime = 1.0f;

  int32_t Attack() const { return Values[kAttack]; }
  int32_t Berserk() const { return Values[kBerserk]; }
  int32_t Grenade() const { return Values[kGrenade]; }
  int32_t CallHelp() const { return Values[kCallHelp]; }
};

// Every template of the file, in file order; names may repeat.
class AITemplateTable {
 public:
  static constexpr const char* kFileName = "configs\\templatesAIdescription.txt";

  AITemplateTable() = default;
  // Reads the file below the data folder; a missing file gives an empty
  // table (the file layer reports the failure).
  AITemplateTable(const std::string& dataPath, const CCatalogueFileSource& files);

  // Appends the templates of a text in the file's format.
  void ReadText(const std::string& text);
  // The first template of that exact name (case-sensitive), or null.
  const AITemplate* FindTemplate(const std::string& name) const;
  const std::vector<AITemplate>& GetTemplates() const { return m_templates; }

 private:
  std::vector<AITemplate> m_templates;
};

}  // namespace Logic::KS

// Reads hostile AI template texts and looks every template up by its name.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rules/ai/ai_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Logic::KS::AITemplateTable table;
  table.ReadText(text);
  for (const Logic::KS::AITemplate& entry : table.GetTemplates()) {
    const Logic::KS::AITemplate* found = table.FindTemplate(entry.Name);
    if (found == nullptr || found->Name != entry.Name || found > &entry) std::abort();
  }
  return 0;
}

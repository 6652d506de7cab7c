#pragma once
// The demo's sources as the kit reads them: any file below the demo's
// content folder, its configuration files for the catalogue, and the
// interface templates joined as they are into interface.cui.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "rules/campaign/catalogue.h"
#include "tools/cui/cui_source.h"

namespace demo_templates {

inline std::string ReadDemoFile(const std::string& path) {
  std::ifstream file(std::string(KST_DEMO_SOURCE) + "/" + path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The demo's configuration files where the catalogue looks for them.
class CDemoFiles final : public Logic::KS::CCatalogueFileSource {
 public:
  bool ReadWholeFile(const std::string& path, std::string& text) const override {
    const std::string name = path.substr(path.find_last_of("\\/") + 1);
    text = ReadDemoFile("packages/configs/" + name);
    return !text.empty();
  }
};

// The templates' sources in the order the kit joins them into interface.cui.
inline constexpr const char* kTemplateSources[] = {"interface.txt", "laptop.txt", "items.txt", "tutorial.txt"};

inline ::testing::AssertionResult LoadDemoTemplates(Kit::CuiFile& templates) {
  for (const char* source : kTemplateSources) {
    Kit::CuiFile part;
    std::string error;
    if (!Kit::ParseCuiSource(ReadDemoFile(std::string("interface/") + source), part, error))
      return ::testing::AssertionFailure() << source << ": " << error;
    Kit::AppendCui(templates, std::move(part));
  }
  return ::testing::AssertionSuccess();
}

}  // namespace demo_templates

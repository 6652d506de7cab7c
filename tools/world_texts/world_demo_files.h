#pragma once

// A file source over texts in memory for the strategic map, and the demo
// map's files as the kit writes them.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "rules/campaign/catalogue.h"

namespace WorldMapFixture {

class CFiles : public Logic::KS::CCatalogueFileSource {
 public:
  // A campaign file of the test folder "data\configs\" with the prefix "main_".
  void Put(const std::string& name, std::string text) { files["data\\configs\\main_" + name] = std::move(text); }
  void PutPlain(const std::string& path, std::string text) { files[path] = std::move(text); }
  bool ReadWholeFile(const std::string& path, std::string& text) const override {
    ++reads;
    const auto found = files.find(path);
    if (found == files.end()) return false;
    text = found->second;
    return true;
  }

  std::map<std::string, std::string> files;
  mutable size_t reads = 0;
};

// The demo campaign's sectors, locations, characters, quests and world
// navigation mesh, read from content/demo and built with the kit.
CFiles DemoFiles();

}  // namespace WorldMapFixture

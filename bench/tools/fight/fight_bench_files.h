#pragma once

// The demo fight level's files, built once by the kit for the benchmarks;
// null when they cannot be built.
#include <memory>
#include <string>

#include "tools/fight/fight.h"

namespace fight_bench {

inline const Kit::Fight::CFightFiles* DemoFiles() {
  static const auto files = [] {
    auto built = std::make_unique<Kit::Fight::CFightFiles>();
    std::string error;
    if (!Kit::Fight::BuildFightFiles(KST_DEMO_DIR, *built, error)) built.reset();
    return built;
  }();
  return files.get();
}

}  // namespace fight_bench

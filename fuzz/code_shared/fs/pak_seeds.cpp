/*
 * Builds three package images of growing size: one with nothing added, a small mixed one and one
 * with twenty files.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "tools/pak/pak_writer.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  seeds.push_back(CKitPakWriter().Build());

  CKitPakWriter small;
  small.AddFile("Configs/Sectors.txt", "sector A1 { }\n");
  small.AddFile("data/levels/demo.lvl", std::string(300, 'x'));
  small.AddFile("root.bin", "");
  small.AddDirectory("saves");
  seeds.push_back(small.Build());

  CKitPakWriter many;
  // Spreads the files over four directories, five in each, with sizes from 0 to 133 bytes in steps
  // of 7.
  for (int i = 0; i < 20; ++i) {
    many.AddFile("dir" + std::to_string(i % 4) + "/file" + std::to_string(i) + ".dat",
                 std::string(static_cast<size_t>(i * 7), static_cast<char>('a' + i)), static_cast<uint32_t>(i));
  }
  many.SetDataAlignment(16);
  seeds.push_back(many.Build());
  return seeds;
}

/*
 * Builds two small packages and one plain byte run, each encrypted with the default key that the
 * target decrypts with.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/fs/package_key.h"
#include "tools/pak/pak_writer.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  CKitPakWriter configs;
  configs.AddFile("configs/characters.txt", "character Ansel { level 3 }\n");
  configs.AddFile("configs/quests.txt", std::string(40, 'q'));
  seeds.push_back(KitEncryptPackageImage(configs.Build(), kFsDefaultPackageKey));

  CKitPakWriter interface;
  interface.AddFile("interface/menu.txt", "menu");
  interface.AddDirectory("interface/fonts");
  seeds.push_back(KitEncryptPackageImage(interface.Build(), kFsDefaultPackageKey));

  // Not a package once decrypted: 20 plain bytes in two blocks.
  std::vector<uint8_t> twenty(20, 0x5A);
  // The 20 bytes round up to 32, so with the 10 bytes the target counts besides the blocks, this
  // input needs at least 42.
  seeds.push_back(KitEncryptPackageImage(twenty, kFsDefaultPackageKey));
  return seeds;
}

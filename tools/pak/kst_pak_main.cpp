// kst-pak: packs a folder into a content package.
//   kst-pak [--encrypt] [--key KEY] FOLDER OUTPUT
// With --encrypt the package is stored encrypted, with KEY (16 characters) or
// the default package key.
#include <cstdio>
#include <cstring>
#include <string>

#include "code_shared/fs/package_key.h"
#include "tools/kit_files/kit_files.h"
#include "tools/pak/pak_writer.h"

// Collects the folder's files in a CKitPakWriter, builds the package image in memory, encrypts it
// if asked and only then opens the output, so an earlier failure leaves an existing output file
// untouched. Bad arguments exit with 2, failures in the work itself with 1.
int main(int argc, char** argv) {
  bool encrypt = false;
  std::string key = kFsDefaultPackageKey;
  std::string folder, output;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--encrypt") == 0) {
      encrypt = true;
    } else if (std::strcmp(argv[i], "--key") == 0 && i + 1 < argc) {
      key = argv[++i];
    } else if (folder.empty()) {
      folder = argv[i];
    } else if (output.empty()) {
      output = argv[i];
    } else {
      // A third plain argument is an error; emptying the folder makes the usage test below catch
      // it.
      folder.clear();
      break;
    }
  }
  if (folder.empty() || output.empty()) {
    std::fprintf(stderr, "usage: kst-pak [--encrypt] [--key KEY] FOLDER OUTPUT\n");
    return 2;
  }
  // The length matters only when encrypting; without --encrypt a given key goes unused.
  if (encrypt && key.size() != kFsPackageKeySize) {
    std::fprintf(stderr, "kst-pak: the key must be %zu characters\n", kFsPackageKeySize);
    return 2;
  }
  CKitPakWriter writer;
  std::string error;
  if (!KitAddFolder(writer, folder, error)) {
    std::fprintf(stderr, "kst-pak: %s\n", error.c_str());
    return 1;
  }
  std::vector<uint8_t> bytes = writer.Build();
  if (encrypt) bytes = KitEncryptPackageImage(bytes, key);
  // Encryption reports failure by returning no bytes, so this one test after both steps covers it.
  if (bytes.empty()) {
    std::fprintf(stderr, "kst-pak: %s cannot be packed\n", folder.c_str());
    return 1;
  }
  if (!Kit::WriteOutputFile(output, bytes, error)) {
    std::fprintf(stderr, "kst-pak: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s: %zu files, %zu bytes%s\n", output.c_str(), writer.GetFileCount(), bytes.size(),
              encrypt ? ", encrypted" : "");
  return 0;
}

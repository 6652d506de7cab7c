// The package reader over outside bytes: the check, the directory load and
// every entry read.
#include <cstddef>
#include <cstdint>

#include "code_shared/fs/pak.h"
#include "fuzz/code_shared/fs/pak_fuzz_read.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A package that fails the check would be reported as fatal and end the
  // process; the check and the load share one parser.
  if (!CFsPak::CheckImage(data, size)) return 0;
  CFsPak package(data, size, false);
  if (!package.IsValid()) __builtin_trap();
  FuzzReadEveryEntry(package);
  return 0;
}

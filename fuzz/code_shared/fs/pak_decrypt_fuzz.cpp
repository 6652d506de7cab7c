// The decryption path of encrypted packages over outside bytes: decrypt with
// the default key, then load and read the image when it is a package.
#include <cstddef>
#include <cstdint>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/fs/package_key.h"
#include "code_shared/fs/pak.h"
#include "code_shared/fs/pak_decrypt.h"
#include "fuzz/code_shared/fs/pak_fuzz_read.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  CBaseMemoryStreamIn input(data, static_cast<uint32_t>(size), false, false);
  CBaseMemoryStreamOut output(static_cast<uint32_t>(size));
  if (!DecryptPackageImage(output, input, kFsDefaultPackageKey)) return 0;
  // A successful decryption consumed exactly the blocks its size needs.
  const uint64_t plain = output.GetPosition();
  if (size < 10 + (plain + 15) / 16 * 16) __builtin_trap();
  if (!CFsPak::CheckImage(output.GetBuffer(), plain)) return 0;
  CFsPak package(output.GetBuffer(), plain, false);
  if (!package.IsValid()) __builtin_trap();
  FuzzReadEveryEntry(package);
  return 0;
}

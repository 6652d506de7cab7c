#include "code_shared/fs/pak_decrypt.h"

#include <cryptopp/aes.h>
#include <cryptopp/modes.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/fs/file_system.h"

namespace pak_decrypt_detail {

constexpr uint32_t kBlock = 16;
// Blocks are decrypted in batches: the same result as one by one, but the
// cipher can work on several blocks at once.
constexpr uint32_t kBatch = 64 * 1024;

bool ReadWholeFile(int file, uint64_t size, std::vector<uint8_t>& bytes) {
  if (size > UINT32_MAX) return false;
  bytes.resize(static_cast<size_t>(size));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t got = ::pread(file, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace pak_decrypt_detail

bool DecryptPackageImage(CBaseStreamOut& output, CBaseStreamIn& input, std::string_view key) {
  using namespace pak_decrypt_detail;
  if (key.size() != CryptoPP::AES::DEFAULT_KEYLENGTH) return false;
  uint8_t header[10];
  if (!input.Read(header, sizeof(header))) return false;
  const uint64_t plainSize = static_cast<uint64_t>(header[6]) | static_cast<uint64_t>(header[7]) << 8 |
                             static_cast<uint64_t>(header[8]) << 16 | static_cast<uint64_t>(header[9]) << 24;
  const uint64_t cipherSize = (plainSize + kBlock - 1) / kBlock * kBlock;
  // A plain size beyond the data fails before anything is decrypted.
  const uint64_t remaining = input.Remaining();
  if (remaining != CBaseStreamIn::kUnknownRemaining && remaining < cipherSize) return false;

  CryptoPP::ECB_Mode<CryptoPP::AES>::Decryption cipher(reinterpret_cast<const CryptoPP::byte*>(key.data()), key.size());
  std::vector<uint8_t> batch(static_cast<size_t>(cipherSize < kBatch ? cipherSize : kBatch));
  for (uint64_t done = 0; done < cipherSize;) {
    const uint32_t count = static_cast<uint32_t>(cipherSize - done < kBatch ? cipherSize - done : kBatch);
    if (!input.Read(batch.data(), count)) return false;
    cipher.ProcessData(batch.data(), batch.data(), count);
    const uint64_t plainLeft = plainSize - done;
    const uint32_t keep = static_cast<uint32_t>(plainLeft < count ? plainLeft : count);
    if (!output.Write(batch.data(), keep)) return false;
    done += count;
  }
  return true;
}

std::unique_ptr<CFsPak> OpenEncryptedPackage(const std::string& fileName, std::string_view key) {
  uint64_t size = 0;
  const int file = FsOpenPackageFile(fileName, size);
  if (file < 0) return nullptr;
  std::vector<uint8_t> bytes;
  bool ok = pak_decrypt_detail::ReadWholeFile(file, size, bytes);
  ::close(file);

  std::unique_ptr<CFsPak> package;
  std::string reason;
  if (ok) {
    CBaseMemoryStreamIn input(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
    CBaseMemoryStreamOut output(static_cast<uint32_t>(bytes.size()));
    ok = DecryptPackageImage(output, input, key);
    // A whole file that decrypts to no package header at all was made with
    // another key; a damaged one keeps its header and fails further on.
    if (ok && !CFsPak::CheckHeader(output.GetBuffer(), output.GetPosition())) {
      ok = false;
      reason =
          "the package does not open with the package key (the setting \"package_key\"): it was made with "
          "another key";
    }
    ok = ok && CFsPak::CheckImage(output.GetBuffer(), output.GetPosition());
    if (ok) package = std::make_unique<CFsPak>(output.GetBuffer(), output.GetPosition(), true);
  }
  if (!ok || !package->IsValid()) {
    // The package did not load, whatever the cause: the read code, and the
    // cause in words.
    CFsFileSystem::Instance()->ReportError(kFsErrorRead, kFsSeverityFatal, fileName, reason);
    return nullptr;
  }
  return package;
}

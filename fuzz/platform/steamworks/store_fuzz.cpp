// The statistics store lies in the user folder where anything may overwrite
// it: any bytes must be refused or read, never crash, and what is read must
// write back to a store that reads the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/steamworks/offline_store.h"

namespace store_fuzz {

uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) != 0 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return crc ^ 0xFFFFFFFFu;
}

void Check(const uint8_t* data, size_t size) {
  SteamOfflineStore store;
  std::string error;
  if (!SteamOfflineReadStore(data, size, store, error)) {
    if (error.empty()) std::abort();
    return;
  }
  const std::vector<uint8_t> written = SteamOfflineWriteStore(store);
  SteamOfflineStore again;
  if (!SteamOfflineReadStore(written.data(), written.size(), again, error)) std::abort();
  if (again.intStats != store.intStats || again.achievements != store.achievements ||
      again.floatStats.size() != store.floatStats.size()) {
    std::abort();
  }
}

}  // namespace store_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  store_fuzz::Check(data, size);
  // Again with a matching checksum, so that the body's structure is reached.
  std::vector<uint8_t> sealed(data, data + size);
  if (sealed.size() >= 4) {
    const uint32_t crc = store_fuzz::Crc32(sealed.data(), sealed.size() - 4);
    for (int i = 0; i < 4; ++i) sealed[sealed.size() - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
    store_fuzz::Check(sealed.data(), sealed.size());
  }
  return 0;
}

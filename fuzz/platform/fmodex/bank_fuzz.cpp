// The sound bank reader on any bytes: it must refuse or hand out entries that
// lie inside the block, never read outside it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/fmodex/fmod.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<FmodBankEntry> entries;
  if (!FmodParseBank(data, size, entries)) return 0;
  for (const FmodBankEntry& entry : entries) {
    if (entry.name.empty() || entry.data < data || entry.data + entry.size > data + size) __builtin_trap();
    volatile uint8_t sum = 0;
    for (uint32_t i = 0; i < entry.size; ++i) sum = static_cast<uint8_t>(sum + entry.data[i]);
  }
  return 0;
}

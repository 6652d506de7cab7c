#include <cstdint>
#include <vector>

// One layout of each kind the target knows (kind, width, height, flags,
// palette entries, transparency entries), small and odd-sized.
std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint8_t kind = 0; kind < 15; ++kind) {
    seeds.push_back({kind, static_cast<uint8_t>(5 + kind), 0, 3, 0, static_cast<uint8_t>(kind % 4), 200, 3});
  }
  return seeds;
}

/*
 * Saves one tank after hits from zero, one and four attackers, each as a seed.
 */
#include <cstdint>
#include <vector>

#include "code_shared/base/memory_stream_out.h"
#include "rules/campaign/vehicle.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (int32_t attackers : {0, 1, 4}) {
    Logic::KS::CVehicle vehicle(1, Logic::KS::CVehicle::kTypeTank, 2, CMatVector3(), 0.0f, 300, 80, 500);
    // Four attackers deal 90, 100, 110 and 120.
    for (int32_t id = 0; id < attackers; ++id) vehicle.ApplyDamage(90 + 10 * id, id, false);
    CBaseMemoryStreamOut out;
    vehicle.Save(out);
    // The target takes the first byte as its swap flag; 0 means unswapped.
    std::vector<uint8_t> seed{0};
    seed.insert(seed.end(), out.GetBuffer(), out.GetBuffer() + out.GetPosition());
    seeds.push_back(seed);
  }
  return seeds;
}

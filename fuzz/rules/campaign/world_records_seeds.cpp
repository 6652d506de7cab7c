/*
 * Builds seven fuzz seeds, one for each choice from 0 to 6: the choice byte, then the bytes the
 * picked record saves after location 1 has changed owner to 2.
 */
#include <cstdint>
#include <vector>

#include "code_shared/base/memory_stream_out.h"
#include "fuzz/rules/campaign/world_records_parts.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint8_t choice = 0; choice < 7; ++choice) {
    WorldRecordsParts::CRecords records;
    records.locations.GetLocation(1)->ChangeOwner(2, Logic::KS::CGameTime(20), records.locations);
    CBaseMemoryStreamOut out;
    records.Pick(choice).Save(out);
    std::vector<uint8_t> seed{choice};
    seed.insert(seed.end(), out.GetBuffer(), out.GetBuffer() + out.GetPosition());
    seeds.push_back(seed);
  }
  return seeds;
}

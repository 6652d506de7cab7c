// Seeds of the money-record fuzz target: every record kind as the campaign
// writes it, in both byte orders of the header flag.
#include <cstdint>
#include <vector>

#include "fuzz/rules/campaign/money_records_parts.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  using namespace MoneyRecordsParts;
  std::vector<std::vector<uint8_t>> seeds;
  CEconomy economy;
  for (uint8_t record = 0; record < kRecordCount; ++record) {
    for (uint8_t swap : {0, 1}) {
      std::vector<uint8_t> seed = {record, swap};
      const std::vector<uint8_t> bytes = SaveBytes(economy.Pick(static_cast<ERecord>(record)));
      seed.insert(seed.end(), bytes.begin(), bytes.end());
      seeds.push_back(seed);
    }
  }
  return seeds;
}

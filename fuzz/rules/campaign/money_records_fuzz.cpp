// Loads hostile save records of the money side of the campaign (finances,
// message log, trader, transactions, shop order) into objects that already
// hold state. A refused record must leave the object writing exactly what it
// wrote before; an accepted one must write the same bytes again after a
// second round trip. Input: the record kind, a byte whose bit 0 sets the
// stream's swap flag, then the record.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "fuzz/rules/campaign/money_records_parts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace MoneyRecordsParts;
  if (size < 2) return 0;
  const auto record = static_cast<ERecord>(data[0] % kRecordCount);
  CEconomy economy;
  Logic::KS::CFileObject& target = economy.Pick(record);
  const std::vector<uint8_t> before = SaveBytes(target);

  CBaseMemoryStreamIn in(data + 2, static_cast<uint32_t>(size - 2), false, (data[1] & 1) != 0);
  if (!target.Load(in)) {
    if (SaveBytes(target) != before) std::abort();
    return 0;
  }
  const std::vector<uint8_t> first = SaveBytes(target);
  auto copy = economy.Fresh(record);
  CBaseMemoryStreamIn again(first.data(), static_cast<uint32_t>(first.size()), false, false);
  if (!copy->Load(again) || !again.IsEnd() || SaveBytes(*copy) != first) std::abort();
  return 0;
}

// Hostile strategic-map records: the first byte picks the record (a world
// object, a perception, a location, the locations of a small map, a squad,
// the troop manager or the strategic AI's pool) and its
// swap flag. A refused record leaves the object as it was; an accepted one
// saves bytes that load again and save to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "fuzz/rules/campaign/world_records_parts.h"

namespace world_records_fuzz {

std::vector<uint8_t> Save(Logic::KS::CFileObject& object) {
  CBaseMemoryStreamOut out;
  if (!object.Save(out)) std::abort();
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

}  // namespace world_records_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace world_records_fuzz;
  if (size < 1) return 0;
  const uint8_t choice = data[0];
  WorldRecordsParts::CRecords target;
  WorldRecordsParts::CRecords copy;
  Logic::KS::CFileObject& object = target.Pick(choice);
  const std::vector<uint8_t> before = Save(object);
  CBaseMemoryStreamIn in(data + 1, static_cast<uint32_t>(size - 1), false, (choice & 0x80) != 0);
  if (!object.Load(in)) {
    if (Save(object) != before) std::abort();
    return 0;
  }
  const std::vector<uint8_t> first = Save(object);
  CBaseMemoryStreamIn again(first.data(), static_cast<uint32_t>(first.size()), false, false);
  // A perception's load appends to the sightings it holds, a squad's to its
  // route.
  copy.perception.Clear();
  copy.squad.ClearRoute();
  Logic::KS::CFileObject& other = copy.Pick(choice);
  if (!other.Load(again) || Save(other) != first) std::abort();
  return 0;
}

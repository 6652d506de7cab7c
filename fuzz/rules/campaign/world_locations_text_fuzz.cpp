// Hostile "locations.txt" texts: every entry read must make a location that
// the lookups can answer for and whose record saves, loads into the same map
// read again and saves to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "rules/campaign/world_locations.h"
#include "rules/campaign/world_object_location.h"

namespace world_locations_text_fuzz {

std::vector<uint8_t> Save(Logic::KS::CFileObject& object) {
  CBaseMemoryStreamOut out;
  if (!object.Save(out)) std::abort();
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

}  // namespace world_locations_text_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace world_locations_text_fuzz;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<Logic::KS::CLocationFileIssue> issues;
  Logic::KS::CWorldLocations locations(text, nullptr, nullptr, &issues);
  for (const auto& [number, location] : locations.GetLocations()) {
    if (location == nullptr || location->GetId() != number) std::abort();
    if (locations.GetLocationsInSector(location->GetSectorNumber()).empty()) std::abort();
    locations.FindNearestLocation(location->GetPosition(), false);
    locations.GetLocationAt(location->GetPosition());
  }
  locations.CountLocations(0, Logic::KS::CWorldLocations::kAnyFunction);
  const std::vector<uint8_t> first = Save(locations);
  Logic::KS::CWorldLocations again(text, nullptr, nullptr, nullptr);
  CBaseMemoryStreamIn in(first.data(), static_cast<uint32_t>(first.size()), false, false);
  if (!again.Load(in) || Save(again) != first) std::abort();
  return 0;
}

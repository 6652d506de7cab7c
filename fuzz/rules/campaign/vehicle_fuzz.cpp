// Loads hostile 'cvhl' records into a damaged vehicle: a refused record must
// leave it as it was, an accepted one must write bytes that load again into
// the same bytes. The first input byte sets the stream's swap flag.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "rules/campaign/vehicle.h"

namespace vehicle_fuzz {

std::vector<uint8_t> SaveVehicle(Logic::KS::CVehicle& vehicle) {
  CBaseMemoryStreamOut out;
  if (!vehicle.Save(out)) std::abort();
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

Logic::KS::CVehicle MakeVehicle() {
  return Logic::KS::CVehicle(1, Logic::KS::CVehicle::kTypeTank, 2, CMatVector3(), 0.0f, 300, 80, 500);
}

}  // namespace vehicle_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Logic::KS::CVehicle vehicle = vehicle_fuzz::MakeVehicle();
  vehicle.ApplyDamage(120, 3, false);
  const std::vector<uint8_t> before = vehicle_fuzz::SaveVehicle(vehicle);

  CBaseMemoryStreamIn in(data + 1, static_cast<uint32_t>(size - 1), false, (data[0] & 1) != 0);
  if (!vehicle.Load(in)) {
    if (vehicle_fuzz::SaveVehicle(vehicle) != before) std::abort();
    return 0;
  }
  const std::vector<uint8_t> first = vehicle_fuzz::SaveVehicle(vehicle);
  Logic::KS::CVehicle copy = vehicle_fuzz::MakeVehicle();
  CBaseMemoryStreamIn again(first.data(), static_cast<uint32_t>(first.size()), false, false);
  if (!copy.Load(again) || vehicle_fuzz::SaveVehicle(copy) != first) std::abort();
  return 0;
}

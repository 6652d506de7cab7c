// Stored material records as a mesh-file reader meets them: ReadMaterial on
// the bytes, with the display's own kinds and no family callbacks.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/material.h"
#include "platform/d3d9/recorder/recorder.h"

namespace {

CDspMain* OpenMaterialDisplay() {
  static CDspMain* display = [] {
    SetDirect3DFactory(RecorderDirect3DCreate9);
    CDspMainDX9::ShowMessageBox = nullptr;
    if (!CreateDspMain(0, nullptr, nullptr, false)) return static_cast<CDspMain*>(nullptr);
    CDspDisplaySettings settings;
    settings.width = 16;
    settings.height = 16;
    if (!CDspMain::Instance->CreateDevice(settings)) return static_cast<CDspMain*>(nullptr);
    static_cast<RecorderDevice9*>(static_cast<CDspMainDX9*>(CDspMain::Instance)->GetDeviceObject())
        ->SetLogging(false);
    return CDspMain::Instance;
  }();
  return display;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (OpenMaterialDisplay() == nullptr || size > (1u << 20)) return 0;
  CBaseMemoryStreamIn stream(data, static_cast<uint32_t>(size), false, false);
  std::unique_ptr<CDspMaterial> material(ReadMaterial(stream));
  // The reader never passes the end it was given.
  if (stream.Tell() < 0 || static_cast<size_t>(stream.Tell()) > size) __builtin_trap();
  return 0;
}

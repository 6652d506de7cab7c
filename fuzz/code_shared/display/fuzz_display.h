#pragma once
// The display the display fuzz targets run against: the recording device,
// 16x16, log off, no message boxes. Opened once per process.

#include "code_shared/display/dx9/main_dx9.h"
#include "platform/d3d9/recorder/recorder.h"

inline CDspMain* OpenFuzzDisplay() {
  static CDspMain* display = [] {
    SetDirect3DFactory(RecorderDirect3DCreate9);
    CDspMainDX9::ShowMessageBox = nullptr;
    if (!CreateDspMain(0, nullptr, nullptr, false)) return static_cast<CDspMain*>(nullptr);
    CDspDisplaySettings settings;
    settings.width = 16;
    settings.height = 16;
    if (!CDspMain::Instance->CreateDevice(settings)) return static_cast<CDspMain*>(nullptr);
    static_cast<RecorderDevice9*>(static_cast<CDspMainDX9*>(CDspMain::Instance)->GetDeviceObject())->SetLogging(false);
    return CDspMain::Instance;
  }();
  return display;
}

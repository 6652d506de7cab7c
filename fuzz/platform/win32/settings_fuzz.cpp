// The settings file is edited by hand and shared with the launcher: any text
// must parse, and what is written back must parse to the same values.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/win32/settings_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Win32SettingsDocument document = Win32SettingsDocument::Parse(text);
  const Win32SettingsDocument::Value* before = document.Find("display", "resolution_w");
  const Win32SettingsDocument::Value kept = before != nullptr ? *before : Win32SettingsDocument::Value{};
  const bool had = before != nullptr;
  document.Set("gamesettings", "sound_volume", {4, {95, 0, 0, 0}});
  const Win32SettingsDocument again = Win32SettingsDocument::Parse(document.Serialize());
  const Win32SettingsDocument::Value* volume = again.Find("gamesettings", "sound_volume");
  if (volume == nullptr || volume->m_data.size() != 4 || volume->m_data[0] != 95) std::abort();
  const Win32SettingsDocument::Value* after = again.Find("display", "resolution_w");
  if (had != (after != nullptr)) std::abort();
  if (had && (after->m_type != kept.m_type || after->m_data != kept.m_data)) std::abort();
  return 0;
}

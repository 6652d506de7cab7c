/*
 * Builds settings texts as starting inputs: two serialized from documents, one usual and one odd,
 * and two written out by hand with negative, oversized and wrongly typed values.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/settings_document.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  // Stores the number under type tag 4, lowest byte first: 1920 (0x780) becomes 80 07 00 00.
  auto dword = [](uint32_t v) {
    return Win32SettingsDocument::Value{4,
                                        {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                                         static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)}};
  };
  // What the launcher writes, then values out of every range.
  Win32SettingsDocument usual;
  const struct {
    const char* name;
    uint32_t value;
  } display[] = {{"adapter", 0}, {"resolution_w", 1920}, {"resolution_h", 1080}, {"fullscreen", 1},
                 {"vsynch", 1},  {"anisotropy", 4},      {"multisampling", 2},   {"refreshrate", 60}};
  for (const auto& value : display) usual.Set("display", value.name, dword(value.value));
  usual.Set("gamesettings", "sound_volume", dword(40));
  usual.Set("gamesettings", "disable_intro", dword(1));
  Win32SettingsDocument odd;
  for (const auto& value : display) odd.Set("display", value.name, dword(0xFFFFFFFFu));
  odd.Set("display", "resolution_w", dword(99999));
  // Here the type is off, not just the range: letters under tag 1, and below it two bytes where
  // dword stores four.
  odd.Set("gamesettings", "shader_quality", {1, {'h', 'i', 'g', 'h'}});
  odd.Set("gamesettings", "music_volume", {3, {1, 2}});
  // The handwritten texts can also hold plain numbers such as -1, without the dword prefix.
  const std::vector<std::string> texts = {
      usual.Serialize(),
      odd.Serialize(),
      "[display]\nresolution_w=-1\nresolution_h=0\nadapter=dword:7fffffff\n[gamesettings]\ntexture_quality=hex:01\n",
      "[gamesettings]\nterrain_quality=dword:7fffffff\nshader_quality=dword:000003e8\nsound_volume=dword:ffffffff\n",
  };
  std::vector<std::vector<uint8_t>> seeds;
  for (const std::string& text : texts) seeds.emplace_back(text.begin(), text.end());
  return seeds;
}

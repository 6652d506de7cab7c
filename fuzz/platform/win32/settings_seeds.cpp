/*
 * Makes three settings texts, one serialized from a document and two written by hand, and returns
 * their bytes as seeds.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/settings_document.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  // Splits the number into four bytes, low byte first: 1920 is 0x780 and becomes 0x80, 0x07, 0, 0.
  auto dword = [](uint32_t v) {
    return Win32SettingsDocument::Value{4,
                                        {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                                         static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)}};
  };
  Win32SettingsDocument written;
  written.Set("display", "resolution_w", dword(1920));
  written.Set("display", "vsynch", dword(0));
  written.Set("launcher", "title", {1, {'a', '"', '\\', '\n'}});
  written.Set("launcher", "blob", {3, {1, 2, 255}});
  // Covers an empty section name together with an empty value name.
  written.Set("", "", dword(7));
  // The last text is malformed on purpose, with unclosed brackets and quotes.
  std::vector<std::string> texts = {
      written.Serialize(),
      "; hand-written\n[display]\nresolution_w=1280\nresolution_h = -1\nfullscreen=0x1\n",
      "[display\n=\n\"\"=\"\"\n@=hex:\n[]\n\"unterminated=1\n\r\n\x01\xff",
  };
  std::vector<std::vector<uint8_t>> seeds;
  for (const std::string& text : texts) seeds.emplace_back(text.begin(), text.end());
  return seeds;
}

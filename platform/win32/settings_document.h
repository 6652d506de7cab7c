#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One settings file: sections of named values, the on-disk form of a group of
// registry keys. The text looks like this:
//
//   [display]
//   "resolution_w"=dword:00000500
//   "title"="text with \" and \\ escaped"
//   "blob"=hex:01,ff
//
// Reading is tolerant: a name may be written without quotes, a 32-bit value
// also in decimal ("fullscreen=1") or as 0x..., and a line that makes no sense
// is kept as it stands and written back unchanged, so a hand-edited or newer
// file loses nothing when the program stores a value in it. Section and value
// names compare without regard to ASCII case, as registry names do. The
// section with the empty name is the lines before the first header.
class Win32SettingsDocument {
 public:
  struct Value {
    uint32_t m_type = 0;  // REG_DWORD, REG_SZ (bytes without the terminator) or REG_BINARY
    std::vector<uint8_t> m_data;
  };

  static Win32SettingsDocument Parse(std::string_view text);
  std::string Serialize() const;

  bool HasSection(std::string_view section) const;
  // Adds an empty section at the end when it does not exist yet.
  void AddSection(std::string_view section);
  const Value* Find(std::string_view section, std::string_view name) const;
  // Replaces the value of that name, or adds it at the end of its section
  // (the section is created when missing).
  void Set(std::string_view section, std::string_view name, const Value& value);
  bool Remove(std::string_view section, std::string_view name);

 private:
  struct Line {
    std::string m_raw;  // kept verbatim when m_isValue is false
    bool m_isValue = false;
    std::string m_name;
    Value m_value;
  };
  struct Section {
    std::string m_name;
    bool m_hasHeader = false;  // false only for the lines before the first header
    std::vector<Line> m_lines;
  };

  Section* FindSection(std::string_view section);
  const Section* FindSection(std::string_view section) const;

  std::vector<Section> m_sections;
};

// The text of one value as the file holds it ("dword:0000000a", "\"abc\"",
// "hex:01,02"), and back; nullopt for text that is no value.
std::string Win32FormatSettingsValue(const Win32SettingsDocument::Value& value);
std::optional<Win32SettingsDocument::Value> Win32ParseSettingsValue(std::string_view text);

/*
 * Reads and writes the text form of the settings and edits it in memory. Parse cuts the text into
 * sections of lines; a line that yields a name and a value is stored as a value, and other lines
 * are kept as raw text, so comments and lines it cannot read survive a rewrite. Find, Set and
 * Remove work on the value lines, and Serialize puts everything back in order. Values are a type
 * plus bytes, with Win32ParseSettingsValue and Win32FormatSettingsValue converting them from and
 * to text.
 */
#include "platform/win32/settings_document.h"

#include <cstdio>

#include "platform/win32/registry.h"

namespace settings_document {

// Folds only ASCII letters and does not depend on the locale; other bytes must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t' || text[begin] == '\r')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) --end;
  return text.substr(begin, end - begin);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// At most 8 digits are taken, so the shifts cannot push a digit out of the 32 bits. "1f" gives (1
// << 4) | 15 = 31.
std::optional<uint32_t> ParseHex32(std::string_view text) {
  if (text.empty() || text.size() > 8) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  return value;
}

// Decimal as people write it: an optional minus (stored as its 32-bit
// pattern) and up to 4294967295.
std::optional<uint32_t> ParseDecimal32(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // Ten digits are enough for 4294967295 and far too few to overflow the 64-bit sum, so the range
  // can be checked after the loop.
  if (text.empty() || text.size() > 10) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  // A negative number may go down to -2147483648. "-1" is stored as 0xFFFFFFFF.
  if (negative ? value > 0x80000000ull : value > 0xFFFFFFFFull) return std::nullopt;
  const uint32_t bits = static_cast<uint32_t>(value);
  return negative ? static_cast<uint32_t>(0u - bits) : bits;
}

// A quoted text with \" \\ \n \r escapes; `end` receives the index after the
// closing quote.
std::optional<std::string> ParseQuoted(std::string_view text, size_t& end) {
  if (text.empty() || text[0] != '"') return std::nullopt;
  std::string out;
  for (size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      end = i + 1;
      return out;
    }
    if (c == '\\') {
      // A backslash at the very end, like an unknown escape below, rejects the whole text instead
      // of guessing at it.
      if (++i >= text.size()) return std::nullopt;
      switch (text[i]) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        default: return std::nullopt;
      }
      continue;
    }
    out += c;
  }
  return std::nullopt;
}

// The counterpart of ParseQuoted. Line breaks must be escaped because Parse splits the file at
// each newline before it looks at quotes.
std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace settings_document

std::string Win32FormatSettingsValue(const Win32SettingsDocument::Value& value) {
  using namespace settings_document;
  // A REG_DWORD that does not have exactly 4 bytes falls through to the hex form below.
  if (value.m_type == REG_DWORD && value.m_data.size() == 4) {
    // The first byte is the lowest: 01 02 00 00 is written as dword:00000201.
    const uint32_t v = static_cast<uint32_t>(value.m_data[0]) | (static_cast<uint32_t>(value.m_data[1]) << 8) |
                       (static_cast<uint32_t>(value.m_data[2]) << 16) | (static_cast<uint32_t>(value.m_data[3]) << 24);
    char text[32];
    std::snprintf(text, sizeof(text), "dword:%08x", v);
    return text;
  }
  if (value.m_type == REG_SZ) {
    return Quote(std::string_view(reinterpret_cast<const char*>(value.m_data.data()), value.m_data.size()));
  }
  // Bytes are separated by commas, as in hex:01,ff; an empty value is just "hex:".
  std::string out = "hex:";
  // Room for a comma, two digits and the terminating zero.
  char byte[4];
  for (size_t i = 0; i < value.m_data.size(); ++i) {
    std::snprintf(byte, sizeof(byte), i == 0 ? "%02x" : ",%02x", value.m_data[i]);
    out += byte;
  }
  return out;
}

std::optional<Win32SettingsDocument::Value> Win32ParseSettingsValue(std::string_view text) {
  using namespace settings_document;
  text = Trim(text);
  Win32SettingsDocument::Value value;
  // Splits the number into bytes with the lowest first, matching the order in which
  // Win32FormatSettingsValue joins them.
  auto dword = [&value](uint32_t v) {
    value.m_type = REG_DWORD;
    value.m_data = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                    static_cast<uint8_t>(v >> 24)};
    return value;
  };
  // Digits after "dword:" are hexadecimal, while bare digits are decimal: "dword:10" is 16 and
  // "10" is ten. A bad number after the prefix ends the attempt; no other form is tried.
  if (text.size() > 6 && EqualNoCase(text.substr(0, 6), "dword:")) {
    if (const auto v = ParseHex32(Trim(text.substr(6)))) return dword(*v);
    return std::nullopt;
  }
  if (text.size() > 2 && EqualNoCase(text.substr(0, 2), "0x")) {
    if (const auto v = ParseHex32(text.substr(2))) return dword(*v);
    return std::nullopt;
  }
  if (const auto v = ParseDecimal32(text)) return dword(*v);
  if (!text.empty() && text[0] == '"') {
    size_t end = 0;
    auto quoted = ParseQuoted(text, end);
    // Only blanks may follow the closing quote; anything else makes the value unreadable.
    if (!quoted || !Trim(text.substr(end)).empty()) return std::nullopt;
    value.m_type = REG_SZ;
    value.m_data.assign(quoted->begin(), quoted->end());
    return value;
  }
  // The prefix alone is accepted and means an empty binary value, which is how such a value is
  // written.
  if (text.size() >= 4 && EqualNoCase(text.substr(0, 4), "hex:")) {
    value.m_type = REG_BINARY;
    std::string_view rest = Trim(text.substr(4));
    while (!rest.empty()) {
      const size_t comma = rest.find(',');
      const std::string_view item = Trim(rest.substr(0, comma));
      const auto byte = ParseHex32(item);
      // ParseHex32 would take up to 8 digits, but an item is one byte. An empty item, as in
      // "1,,2", is refused by ParseHex32 itself.
      if (!byte || item.size() > 2) return std::nullopt;
      value.m_data.push_back(static_cast<uint8_t>(*byte));
      if (comma == std::string_view::npos) break;
      rest = rest.substr(comma + 1);
    }
    return value;
  }
  return std::nullopt;
}

Win32SettingsDocument Win32SettingsDocument::Parse(std::string_view text) {
  using namespace settings_document;
  Win32SettingsDocument document;
  // Lines ahead of the first header belong to this section without a header. It is created even
  // for empty text, so back() below is valid from the first line on.
  document.m_sections.push_back(Section{});
  while (!text.empty()) {
    const size_t newline = text.find('\n');
    std::string_view raw = text.substr(0, newline);
    // A last line without a newline is still handled; the empty rest then ends the loop.
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    // The carriage return is dropped from the raw text too, so a file with CR LF line ends is
    // written back with plain newlines.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

    const std::string_view line = Trim(raw);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      Section section;
      section.m_name = std::string(Trim(line.substr(1, line.size() - 2)));
      section.m_hasHeader = true;
      document.m_sections.push_back(std::move(section));
      continue;
    }
    Line entry;
    // The untrimmed text is kept first. The entry becomes a value only if both name and value can
    // be read; otherwise this text is what Serialize writes.
    entry.m_raw = std::string(raw);
    if (!line.empty() && line[0] != ';' && line[0] != '#') {
      std::optional<std::string> name;
      size_t equals = std::string_view::npos;
      if (line[0] == '"') {
        size_t end = 0;
        // A quoted name may itself contain '=', so the search for the separator starts after the
        // closing quote.
        name = ParseQuoted(line, end);
        if (name) {
          const std::string_view after = Trim(line.substr(end));
          // The line is already trimmed, so the remainder reaches to its end and its length gives
          // the position: in "a=b" = 1, with the name in quotes, the line has 9 characters and the
          // remainder 3, so the separator is at 6.
          if (!after.empty() && after[0] == '=') equals = line.size() - after.size();
        }
      } else if (line[0] == '@' && Trim(line.substr(1)).starts_with('=')) {
        name = std::string();
        equals = line.find('=');
      } else {
        equals = line.find('=');
        if (equals != std::string_view::npos) name = std::string(Trim(line.substr(0, equals)));
      }
      // An empty name is accepted only when written as @ or as empty quotes; a line such as "=5"
      // stays raw text.
      if (name && equals != std::string_view::npos && (!name->empty() || line[0] == '@' || line[0] == '"')) {
        if (auto value = Win32ParseSettingsValue(line.substr(equals + 1))) {
          entry.m_isValue = true;
          entry.m_name = std::move(*name);
          entry.m_value = std::move(*value);
        }
      }
    }
    document.m_sections.back().m_lines.push_back(std::move(entry));
  }
  return document;
}

std::string Win32SettingsDocument::Serialize() const {
  using namespace settings_document;
  std::string out;
  for (const Section& section : m_sections) {
    if (section.m_hasHeader) out += "[" + section.m_name + "]\n";
    for (const Line& line : section.m_lines) {
      // Raw lines go out as they came in, but values are always written in the standard form:
      // Speed = 0x10 comes back as "Speed"=dword:00000010.
      if (!line.m_isValue) {
        out += line.m_raw;
      } else {
        out += line.m_name.empty() ? std::string("@") : Quote(line.m_name);
        out += '=';
        out += Win32FormatSettingsValue(line.m_value);
      }
      out += '\n';
    }
  }
  return out;
}

Win32SettingsDocument::Section* Win32SettingsDocument::FindSection(std::string_view section) {
  // The values of the product key itself are those before the first header.
  if (section.empty()) return !m_sections.empty() && !m_sections[0].m_hasHeader ? &m_sections[0] : nullptr;
  for (Section& candidate : m_sections) {
    // When two headers have the same name the first one is used; the later one is kept in the file
    // but not searched.
    if (candidate.m_hasHeader && settings_document::EqualNoCase(candidate.m_name, section)) return &candidate;
  }
  return nullptr;
}

const Win32SettingsDocument::Section* Win32SettingsDocument::FindSection(std::string_view section) const {
  // The cast only shares the lookup; the other overload changes nothing in the document.
  return const_cast<Win32SettingsDocument*>(this)->FindSection(section);
}

bool Win32SettingsDocument::HasSection(std::string_view section) const { return FindSection(section) != nullptr; }

void Win32SettingsDocument::AddSection(std::string_view section) {
  if (FindSection(section) != nullptr) return;
  if (section.empty()) {
    // The section without a header has to be first. Anywhere else its lines would be written below
    // another section's header and read back as part of that section.
    m_sections.insert(m_sections.begin(), Section{});
    return;
  }
  Section added;
  added.m_name = std::string(section);
  added.m_hasHeader = true;
  m_sections.push_back(std::move(added));
}

// The result points into the document, so it is valid only while the document lives and its lines
// are not changed. With duplicate names the first value counts.
const Win32SettingsDocument::Value* Win32SettingsDocument::Find(std::string_view section, std::string_view name) const {
  const Section* found = FindSection(section);
  if (found == nullptr) return nullptr;
  for (const Line& line : found->m_lines) {
    if (line.m_isValue && settings_document::EqualNoCase(line.m_name, name)) return &line.m_value;
  }
  return nullptr;
}

void Win32SettingsDocument::Set(std::string_view section, std::string_view name, const Value& value) {
  // After this call the section exists, so the lookup below cannot return null.
  AddSection(section);
  Section* target = FindSection(section);
  for (Line& line : target->m_lines) {
    if (line.m_isValue && settings_document::EqualNoCase(line.m_name, name)) {
      // Only the value is replaced; the line keeps its place and the spelling its name already
      // had.
      line.m_value = value;
      return;
    }
  }
  Line line;
  line.m_isValue = true;
  line.m_name = std::string(name);
  line.m_value = value;
  // New values go after the last value, ahead of trailing blank lines.
  auto position = target->m_lines.end();
  // Steps back over blank raw lines only. With a value and two blank lines the new line lands
  // right after the value; a comment stops the walk, and the new line goes below it.
  while (position != target->m_lines.begin() && !(position - 1)->m_isValue &&
         settings_document::Trim((position - 1)->m_raw).empty()) {
    --position;
  }
  target->m_lines.insert(position, std::move(line));
}

bool Win32SettingsDocument::Remove(std::string_view section, std::string_view name) {
  Section* target = FindSection(section);
  if (target == nullptr) return false;
  for (auto it = target->m_lines.begin(); it != target->m_lines.end(); ++it) {
    if (it->m_isValue && settings_document::EqualNoCase(it->m_name, name)) {
      // Erasing invalidates the iterator, so the loop must end here. Only the first match is
      // removed, and comments around it stay.
      target->m_lines.erase(it);
      return true;
    }
  }
  return false;
}

#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/stream_out.h"

// Writer of localised text tables, the format CBaseText reads. Header-only
// so that test programs and fuzz seeds can build tables with nothing but the
// base library.
namespace Kit {

struct TextTableRecord {
  uint32_t id = 0;
  std::u16string text;
};

struct TextTableLanguage {
  std::string code;  // lower-case letters, e.g. "eng"
  std::vector<TextTableRecord> records;
};

struct TextTable {
  uint32_t highestId = 0;
  std::vector<TextTableLanguage> languages;
};

// Gives every language one record for each id that any language uses, in
// id order (an empty text where a language lacks it; a later record of the
// same id wins), and sets highestId to the largest id (or keeps a larger one).
inline void CompleteTextTable(TextTable& table) {
  std::vector<uint32_t> ids;
  for (const auto& language : table.languages) {
    for (const auto& record : language.records) ids.push_back(record.id);
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  for (auto& language : table.languages) {
    std::vector<TextTableRecord> complete(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) complete[i].id = ids[i];
    for (auto& record : language.records) {
      const auto at = std::lower_bound(ids.begin(), ids.end(), record.id) - ids.begin();
      complete[static_cast<size_t>(at)].text = std::move(record.text);
    }
    language.records = std::move(complete);
  }
  if (!ids.empty() && ids.back() > table.highestId) table.highestId = ids.back();
}

// Writes the table. The format stores one record count for all languages, so
// every language must hold the same number of records (CompleteTextTable
// makes it so); otherwise nothing is written and the answer is false.
// Records are written as given, duplicates and ids above highestId included.
// A highest id of 4294967295 is refused: its count (H + 1) would wrap to 0
// and the table would read as empty.
inline bool WriteTextTable(const TextTable& table, CBaseStreamOut& out) {
  if (table.highestId == UINT32_MAX) return false;
  const size_t recordCount = table.languages.empty() ? 0 : table.languages.front().records.size();
  for (const auto& language : table.languages) {
    if (language.records.size() != recordCount) return false;
  }
  bool ok = true;
  auto writeU32 = [&](uint32_t value) { ok = ok && out.WriteValue(&value, 4); };
  writeU32(static_cast<uint32_t>(recordCount));
  writeU32(table.highestId);
  writeU32(static_cast<uint32_t>(table.languages.size()));
  uint64_t offset = 0;
  for (const auto& language : table.languages) {
    writeU32(static_cast<uint32_t>(language.code.size()));
    ok = ok && out.Write(language.code.data(), static_cast<uint32_t>(language.code.size()));
    writeU32(static_cast<uint32_t>(offset));
    for (const auto& record : language.records) offset += 8 + 2 * static_cast<uint64_t>(record.text.size());
  }
  if (offset > UINT32_MAX) return false;
  for (const auto& language : table.languages) {
    for (const auto& record : language.records) {
      writeU32(record.id);
      writeU32(static_cast<uint32_t>(record.text.size()));
      // The units are little-endian whatever the stream's swap flag says.
      for (const char16_t unit : record.text) {
        const uint8_t bytes[2] = {static_cast<uint8_t>(unit & 0xFF), static_cast<uint8_t>(unit >> 8)};
        ok = ok && out.Write(bytes, 2);
      }
    }
  }
  return ok;
}

// The table as bytes; `swap` writes the typed values big-endian. Empty when
// the table cannot be written.
inline std::vector<uint8_t> TextTableBytes(const TextTable& table, bool swap = false) {
  CBaseMemoryStreamOut stream;
  stream.SetSwap(swap);
  if (!WriteTextTable(table, stream)) return {};
  return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetPosition());
}

// Reads the kit's text source into `table` (completed, see CompleteTextTable):
//   # comment
//   [eng]                 starts a language (codes are lower-cased)
//   12 = Text of id 12    UTF-8; escapes \n \r \t \\ and \uXXXX
// Comments are those of every kit source (tools/kit_files/source_lines.h):
// a text shows a '#' after a blank as \u0023, and ends at its last non-blank
// character.
// False with a message naming the line on a malformed source.
bool ParseTextTableSource(const std::string& source, TextTable& table, std::string& error);

}  // namespace Kit

#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

class CBaseStreamInSeekable;

// A localised string table: the texts of one language, read from a table
// that holds several, addressed by numeric id. When the wanted language is
// absent the first language of the table is used.
//
// Stored table (typed values little-endian, reversed by the stream's swap
// flag): u32 N records per language, u32 H highest id, u32 L languages; L
// times {u32 code length, code bytes, u32 offset of its records counted from
// the end of this list}; then per language N times {u32 id, u32 units,
// UTF-16LE units (never swapped)}.
class CBaseText {
 public:
  CBaseText();
  // Reads the texts of `language` (compared lower-cased) from `stream`.
  CBaseText(CBaseStreamInSeekable& stream, const std::string& language);
  virtual ~CBaseText() = default;

  // Entry `index`; "<invalid text>" for an id outside the table. An id
  // without a record is empty in a complete table; in a truncated or
  // damaged one it also gives "<invalid text>", so that the fault shows.
  const std::u16string& GetString(uint32_t index) const;

  // H + 1 after reading (0 for an empty table).
  uint32_t GetCount() const { return m_count; }
  // False when the table ended early or pointed outside itself; the texts
  // read before that point are kept.
  bool IsComplete() const { return m_complete; }

 private:
  void Read(CBaseStreamInSeekable& stream, const std::string& language);

  std::u16string m_invalidText;
  uint32_t m_count = 0;
  // Keyed by id rather than a dense array: H comes from the file and must
  // not size an allocation on its own.
  std::unordered_map<uint32_t, std::u16string> m_entries;
  bool m_complete = true;
};

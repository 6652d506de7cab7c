#pragma once
// The chunk file of a scene resource: a tree of named byte ranges whose
// names are kept only as CRC-32 hashes. Entry 0 is the root and doubles as
// "no entry" in every answer; the children of an entry are consecutive and
// sorted by hash.
//
// The directory is checked when read: every entry's data must lie inside the
// file, every child range inside the table and after its parent, so that
// lookups and walks always end. A directory that fails the checks has no
// entries and GetError tells why.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CBaseStreamInSeekable;

struct CScnChunkEntry {
  uint32_t hash = 0;
  uint32_t reserved = 0;
  uint32_t offset = 0;
  uint32_t size = 0;
  uint32_t parent = 0;
  uint32_t firstChild = 0;
  uint32_t childCount = 0;
  uint32_t flags = 0;

  uint32_t GetLevel() const { return flags & 7u; }
};

class CScnChunkDirectory {
 public:
  static constexpr uint32_t kMagic = 0x636E6B66u;  // "fknc"
  static constexpr uint32_t kVersion = 1;

  // Reads the header and the entries from a stream positioned at the magic.
  explicit CScnChunkDirectory(CBaseStreamInSeekable& stream);

  uint32_t GetEntryCount() const { return static_cast<uint32_t>(m_entries.size()); }
  const CScnChunkEntry& GetEntry(uint32_t index) const { return m_entries[index]; }
  CBaseStreamInSeekable& GetStream() const { return *m_stream; }
  uint32_t GetBase() const { return m_base; }
  const std::string& GetError() const { return m_error; }

 private:
  bool Check(uint64_t fileSize);

  CBaseStreamInSeekable* m_stream;
  uint32_t m_base = 0;
  uint32_t m_version = 0;
  uint32_t m_directoryOffset = 0;
  uint32_t m_reserved = 0;
  std::vector<CScnChunkEntry> m_entries;
  std::string m_error;
};

class CScnChunkIterator {
 public:
  static constexpr uint32_t kDescend = 1;
  static constexpr uint32_t kSiblingsAtTop = 2;
  static constexpr uint32_t kSameName = 4;

  CScnChunkIterator(const CScnChunkDirectory& directory, std::string_view path, uint32_t flags);

  // The entry a "/"-separated path of names leads to; 0 when none.
  uint32_t Find(std::string_view path) const;
  // Moves to the next entry of the walk; false (current 0) at the end.
  bool Next();

  uint32_t GetCurrent() const { return m_current; }
  const CScnChunkEntry& GetEntry() const { return m_directory->GetEntry(m_current); }

 private:
  const CScnChunkDirectory* m_directory;
  uint32_t m_flags;
  uint32_t m_current = 0;
  std::vector<uint32_t> m_stack;
};

// The CRC-32 of a chunk name (no terminator, running value 0).
uint32_t ScnChunkHash(std::string_view name);

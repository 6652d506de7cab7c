#pragma once

#include <cstdint>

#include "code_shared/fs/pak.h"

// Reads one package entry. Holds a reference to the entry for its lifetime.
// Readers of entries of one package may run on different threads: each read
// takes the package's read lock from positioning to the end of the read.
class CFsPakEntryReader {
 public:
  explicit CFsPakEntryReader(CFsPak::CFile* entry);
  ~CFsPakEntryReader();

  CFsPakEntryReader(const CFsPakEntryReader&) = delete;
  CFsPakEntryReader& operator=(const CFsPakEntryReader&) = delete;

  // Limited to the entry size.
  void Seek(uint64_t position);
  uint64_t GetPosition() const { return m_position; }
  CFsPak::CFile* GetEntry() const { return m_entry; }

  // Bytes read (never past the entry's end; 0 there), or CFsPak::kFailed when
  // the package could not be positioned or read.
  uint64_t Read(void* destination, uint64_t n);

 private:
  CFsPak::CFile* m_entry;
  uint64_t m_position = 0;
};

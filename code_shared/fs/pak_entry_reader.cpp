#include "code_shared/fs/pak_entry_reader.h"

CFsPakEntryReader::CFsPakEntryReader(CFsPak::CFile* entry) : m_entry(entry) { m_entry->AddReference(); }

CFsPakEntryReader::~CFsPakEntryReader() { m_entry->Release(); }

void CFsPakEntryReader::Seek(uint64_t position) {
  m_position = position < m_entry->GetSize() ? position : m_entry->GetSize();
}

uint64_t CFsPakEntryReader::Read(void* destination, uint64_t n) {
  // Limited to the entry: a request past its end must not return the bytes
  // of whatever lies behind it in the package.
  uint64_t left = m_entry->GetSize() - m_position;
  if (n > left) n = left;
  if (n == 0) return 0;
  CFsPak* package = m_entry->GetPackage();
  CBaseCriticalSectionLock lock(package->GetReadLock());
  uint64_t at = m_entry->GetOffset() + m_position;
  if (package->SetPosition(at) != at) return CFsPak::kFailed;
  uint64_t got = package->ReadRaw(destination, n);
  if (got != CFsPak::kFailed) m_position += got;
  return got;
}

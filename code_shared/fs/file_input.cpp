/*
 * Streams a window of bytes out of either a package entry or a disk file. The constructors choose
 * the source once: with m_reader set, positions and reads go to it, otherwise to the CFsFile base.
 * Callers see positions counted from m_start, which Tell and Seek translate to and from places in
 * the source. Read, Skip and Remaining build on Tell, whose -1 marks a closed input.
 */
#include "code_shared/fs/file_input.h"

#include <cstring>

#include "code_shared/fs/file_system.h"
#include "code_shared/fs/pak_entry_reader.h"

CFsFileInput::CFsFileInput(std::string_view name, int32_t severity) : m_name(name), m_severity(severity) {
  if (CFsPak::CFile* entry = CFsFileSystem::Instance()->FindPackageEntry(name)) {
    m_reader = std::make_unique<CFsPakEntryReader>(entry);
    // A larger entry is clamped, so one of 5 GiB shows 4294967295 bytes.
    m_size = entry->GetSize() > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(entry->GetSize());
    m_flags |= kFlagOpen;
    return;
  }
  if (Open(name, kModeRead, false)) {
    m_size = CFsFile::GetSize();
    m_flags |= kFlagOpen;
    return;
  }
  CFsFileSystem::Instance()->ReportError(kFsErrorNotFound, m_severity, m_name);
}

CFsFileInput::CFsFileInput(const CFsFileInput& parent, uint32_t offset, uint32_t size)
    : CBaseStreamInSeekable(false), m_name(parent.m_name), m_severity(0), m_start(offset), m_size(size) {
  uint64_t total = 0;
  if (parent.m_reader) {
    m_reader = std::make_unique<CFsPakEntryReader>(parent.m_reader->GetEntry());
    total = m_reader->GetEntry()->GetSize();
    m_reader->Seek(offset);
  } else if (Reopen(parent)) {
    total = CFsFile::GetSize();
    CFsFile::Seek(offset);
  } else {
    CFsFileSystem::Instance()->ReportError(kFsErrorNotFound, m_severity, m_name);
    return;
  }
  // The sum is formed in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32 bits
  // and pass.
  if (static_cast<uint64_t>(offset) + size > total) {
    CFsFileSystem::Instance()->ReportError(kFsErrorRead, m_severity, m_name);
    return;
  }
  m_flags |= kFlagOpen;
}

CFsFileInput::~CFsFileInput() = default;

void CFsFileInput::Fail() {
  // Closing comes before the report, so a callback already finds the input closed, and later reads
  // return false without reporting again.
  m_flags &= static_cast<uint8_t>(~(kFlagOpen | kFlagPastEnd));
  CFsFileSystem::Instance()->ReportError(kFsErrorRead, m_severity, m_name);
}

bool CFsFileInput::RefusePastEnd() {
  // Not moving keeps the position meaningful, but a caller that goes on
  // reading must not get the bytes of the old place as if they were those
  // it asked for.
  m_flags |= kFlagPastEnd;
  SetFailed();
  return false;
}

bool CFsFileInput::Read(void* destination, uint32_t count) {
  if (!IsOpen()) return false;
  int32_t at = Tell();
  if (at < 0 || (m_flags & kFlagPastEnd) != 0 || static_cast<uint64_t>(at) + count > m_size) {
    Fail();
    return false;
  }
  if (count == 0) return true;
  bool ok = m_reader ? m_reader->Read(destination, count) == count : CFsFile::Read(destination, count);
  if (!ok) Fail();
  return ok;
}

// On a closed input Tell's -1 becomes 0xFFFFFFFF, which is not below any m_size, so the answer is
// true.
bool CFsFileInput::IsEnd() { return (m_flags & kFlagPastEnd) != 0 || static_cast<uint32_t>(Tell()) >= m_size; }

uint64_t CFsFileInput::Remaining() {
  int32_t at = Tell();
  if (at < 0 || (m_flags & kFlagPastEnd) != 0 || static_cast<uint32_t>(at) >= m_size) return 0;
  return m_size - static_cast<uint32_t>(at);
}

int32_t CFsFileInput::Tell() {
  if (!IsOpen()) return -1;
  int64_t at = m_reader ? static_cast<int64_t>(m_reader->GetPosition()) : CFsFile::Tell();
  if (at < 0) return -1;
  // With m_start 100, source position 130 is given as 30.
  return static_cast<int32_t>(at - m_start);
}

bool CFsFileInput::Seek(uint32_t position) {
  if (!IsOpen()) return false;
  // A position equal to m_size is the end and allowed: with 10 bytes, Seek(10) works and Seek(11)
  // is refused.
  if (position > m_size) return RefusePastEnd();
  m_flags &= static_cast<uint8_t>(~kFlagPastEnd);
  uint64_t at = static_cast<uint64_t>(m_start) + position;
  if (m_reader) {
    m_reader->Seek(at);
  } else {
    CFsFile::Seek(static_cast<uint32_t>(at));
  }
  return true;
}

bool CFsFileInput::Skip(uint32_t count) {
  int32_t at = Tell();
  if (at < 0) return false;
  // After a refused move Tell still gives the old place, so a step counted from it would land
  // wrong; even Skip(0) is refused until a Seek succeeds.
  if ((m_flags & kFlagPastEnd) != 0 || static_cast<uint64_t>(at) + count > m_size) return RefusePastEnd();
  return Seek(static_cast<uint32_t>(at) + count);
}

std::unique_ptr<CBaseStreamInSeekable> CFsFileInput::CreateSubStream(uint32_t offset, uint32_t size) {
  if (!IsOpen()) return nullptr;
  uint64_t total = m_reader ? m_reader->GetEntry()->GetSize() : CFsFile::GetSize();
  if (static_cast<uint64_t>(offset) + size > total) return nullptr;
  auto sub = std::make_unique<CFsFileInput>(*this, offset, size);
  if (!sub->IsOpen()) return nullptr;
  return sub;
}

std::string ReadFileToString(std::string_view name) {
  CFsFileInput input(name, kFsSeverityFatal);
  // The extra byte guarantees a terminator for strlen, so text without a zero byte is kept whole.
  std::string text(static_cast<size_t>(input.GetSize()) + 1, '\0');
  if (!input.Read(text.data(), input.GetSize())) return {};
  text.resize(std::strlen(text.c_str()));
  return text;
}

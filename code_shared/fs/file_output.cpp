/*
 * Forwards writes and positions to the CFsFile base and can turn the byte order of single values
 * on the way.
 */
#include "code_shared/fs/file_output.h"

#include <algorithm>
#include <cstring>

CFsFileOutput::CFsFileOutput(std::string_view name, bool append) {
  Open(name, append ? kModeAppend : kModeWrite, false);
}

bool CFsFileOutput::Write(const void* source, uint32_t count) { return CFsFile::Write(source, count); }

bool CFsFileOutput::WriteValue(const void* source, uint32_t count) {
  if (m_swap && count <= 8) {
    uint8_t scratch[8];
    // The bytes are turned in a copy, so the caller's value stays as it was: 04 03 02 01 is
    // written as 01 02 03 04, while 3 bytes go out unchanged.
    std::memcpy(scratch, source, count);
    if (count == 2 || count == 4 || count == 8) std::reverse(scratch, scratch + count);
    return CFsFile::Write(scratch, count);
  }
  return CFsFile::Write(source, count);
}

void CFsFileOutput::Skip(uint32_t count) { CFsFile::Seek(Tell() + count); }

void CFsFileOutput::Seek(uint32_t position) { CFsFile::Seek(position); }

uint32_t CFsFileOutput::Tell() { return static_cast<uint32_t>(CFsFile::Tell()); }

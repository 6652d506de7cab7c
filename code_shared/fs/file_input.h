#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "code_shared/base/stream_in.h"
#include "code_shared/fs/file.h"

class CFsPakEntryReader;

// The seekable input stream over a named file: the entry of a mounted package
// when there is one, the disk file otherwise. Every failure is reported to the
// file system's error callback with the severity its opener chose (0 is
// fatal); afterwards the input is closed (IsEnd true, Tell -1).
class CFsFileInput : public CBaseStreamInSeekable, public CFsFile {
 public:
  static constexpr uint8_t kFlagOpen = 0x01;
  // A Seek or Skip asked for a place past the end: the input stays where it
  // was, but the next read fails as a read at that place would.
  static constexpr uint8_t kFlagPastEnd = 0x02;

  // A name found neither in a package nor on disk is reported (code 0).
  CFsFileInput(std::string_view name, int32_t severity);
  // The range [offset, offset + size) of the parent's file or entry (offset
  // counted from its start, not from the parent's range); severity 0.
  CFsFileInput(const CFsFileInput& parent, uint32_t offset, uint32_t size);
  ~CFsFileInput() override;

  // A read past the visible size or a failed read is reported (code 2) and
  // closes the input; nothing is delivered then. So is the first read after
  // a Seek or Skip past the end.
  bool Read(void* destination, uint32_t count) override;
  bool IsEnd() override;
  uint64_t Remaining() override;

  // Null when this input is not open.
  std::unique_ptr<CBaseStreamInSeekable> CreateSubStream(uint32_t offset, uint32_t size) override;
  // A place past the end answers false and marks the stream failed; the
  // input is then at its end until a Seek to a place inside it.
  bool Skip(uint32_t count) override;
  bool Seek(uint32_t position) override;
  int32_t Tell() override;

  bool IsOpen() const { return (m_flags & kFlagOpen) != 0; }
  const std::string& GetName() const { return m_name; }
  int32_t GetSeverity() const { return m_severity; }
  uint32_t GetSize() const { return m_size; }
  bool IsFromPackage() const { return m_reader != nullptr; }

 private:
  void Fail();
  bool RefusePastEnd();

  uint8_t m_flags = 0;
  std::string m_name;
  int32_t m_severity = 0;
  uint32_t m_start = 0;
  uint32_t m_size = 0;
  std::unique_ptr<CFsPakEntryReader> m_reader;
};

// The whole visible content of a named file (input with severity 0, so a
// missing or unreadable file ends the program), up to its first zero byte.
std::string ReadFileToString(std::string_view name);

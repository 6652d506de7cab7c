#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// A buffered standard file stream with the file's path, size and open mode:
// the common part of the file input and output streams.
class CFsFile {
 public:
  enum EMode : int32_t { kModeRead = 0, kModeWrite = 1, kModeAppend = 2, kModeClosed = 3 };

  CFsFile() = default;
  virtual ~CFsFile();

  CFsFile(const CFsFile&) = delete;
  CFsFile& operator=(const CFsFile&) = delete;

  // Closes an open file first. Reading, writing with truncation or
  // appending; binary unless text. The path keeps the name with backslashes;
  // on disk the name is found without regard to case. On failure the path is
  // empty and the result false.
  bool Open(std::string_view name, int32_t mode, bool text);
  // Opens the other file's path again with its mode and text flag.
  bool Reopen(const CFsFile& other);
  void Close();

  // True unless the stream has failed (or is not open).
  bool Read(void* destination, size_t n);
  bool Write(const void* source, size_t n);
  // Absolute position.
  void Seek(uint32_t position);
  // The file position, -1 when the stream has failed or is not open.
  int32_t Tell() const;

  const std::string& GetPath() const { return m_path; }
  uint32_t GetSize() const { return m_size; }
  int32_t GetMode() const { return m_mode; }
  bool IsText() const { return m_text; }
  bool IsOpen() const { return m_stream != nullptr; }

 private:
  std::FILE* m_stream = nullptr;
  std::string m_path;
  uint32_t m_size = 0;
  int32_t m_mode = kModeClosed;
  bool m_text = false;
};

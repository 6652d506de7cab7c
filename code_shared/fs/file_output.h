#pragma once

#include <cstdint>
#include <string_view>

#include "code_shared/base/stream_out.h"
#include "code_shared/fs/file.h"

// The seekable output stream over a disk file, truncated or appended to. A
// failed open is not reported: writes then fail and Tell answers -1
// (0xFFFFFFFF).
class CFsFileOutput : public CBaseStreamOutSeekable, public CFsFile {
 public:
  CFsFileOutput(std::string_view name, bool append);

  bool Write(const void* source, uint32_t count) override;
  // Values of 2, 4 or 8 bytes are reversed when the swap flag is set.
  bool WriteValue(const void* source, uint32_t count) override;
  void Skip(uint32_t count) override;
  void Seek(uint32_t position) override;
  uint32_t Tell() override;

  bool GetSwap() const { return m_swap; }
  void SetSwap(bool swap) { m_swap = swap; }

 private:
  bool m_swap = false;
};

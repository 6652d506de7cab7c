#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Input byte streams. Every binary format of the engine is read through
// these: typed values are little-endian in the data, and a stream whose swap
// flag is set reverses the bytes of every typed value of 2, 4 or 8 bytes.
//
// Failure: `Read` answers whether all requested bytes were delivered; when it
// answers false nothing has been delivered where the stream can arrange that
// (memory streams always do). The typed operators below never change the
// value on failure and mark the stream failed; the mark stays until
// `ClearFailed`, so a loader can read a whole record and test once.
//
// Streams are not synchronised: one thread at a time per stream.
class CBaseStreamIn {
 public:
  // Answer of `Remaining` when the stream cannot tell how much it holds.
  static constexpr uint64_t kUnknownRemaining = UINT64_MAX;

  explicit CBaseStreamIn(bool swap = false) : m_swap(swap) {}
  virtual ~CBaseStreamIn() = default;

  CBaseStreamIn(const CBaseStreamIn&) = delete;
  CBaseStreamIn& operator=(const CBaseStreamIn&) = delete;

  // Copies `count` bytes to `destination`; false when they are not all there.
  virtual bool Read(void* destination, uint32_t count) = 0;
  virtual bool IsEnd() = 0;

  // Bytes still readable, or kUnknownRemaining. Readers of stored lengths
  // and counts check against it before allocating; streams that know their
  // size should answer it.
  virtual uint64_t Remaining() { return kUnknownRemaining; }

  bool GetSwap() const { return m_swap; }
  void SetSwap(bool swap) { m_swap = swap; }

  bool HasFailed() const { return m_failed; }
  void SetFailed() { m_failed = true; }
  void ClearFailed() { m_failed = false; }

 protected:
  bool m_swap = false;

 private:
  bool m_failed = false;
};

// An input stream with positioning and sub-streams. Positions count from the
// stream's own start.
class CBaseStreamInSeekable : public CBaseStreamIn {
 public:
  explicit CBaseStreamInSeekable(bool swap = false) : CBaseStreamIn(swap) {}

  // A stream over [offset, offset + size) of this one, owned by the caller;
  // null when the range does not lie inside this stream.
  virtual std::unique_ptr<CBaseStreamInSeekable> CreateSubStream(uint32_t offset, uint32_t size) = 0;
  // Moves forward by `count`; false (and no move) when that passes the end.
  virtual bool Skip(uint32_t count) = 0;
  // Moves to `position`; false (and no move) when it lies past the end.
  virtual bool Seek(uint32_t position) = 0;
  virtual int32_t Tell() = 0;
};

// Typed reads. On failure the value is left as it was and the stream is
// marked failed. Signed and floating-point values read the same bytes as the
// unsigned ones of their width.
CBaseStreamIn& StreamReadU8(CBaseStreamIn& stream, uint8_t& value);
CBaseStreamIn& StreamReadU16(CBaseStreamIn& stream, uint16_t& value);
CBaseStreamIn& StreamReadU32(CBaseStreamIn& stream, uint32_t& value);
CBaseStreamIn& StreamReadU64(CBaseStreamIn& stream, uint64_t& value);
CBaseStreamIn& StreamReadI8(CBaseStreamIn& stream, int8_t& value);
CBaseStreamIn& StreamReadI16(CBaseStreamIn& stream, int16_t& value);
CBaseStreamIn& StreamReadI32(CBaseStreamIn& stream, int32_t& value);
CBaseStreamIn& StreamReadI64(CBaseStreamIn& stream, int64_t& value);
CBaseStreamIn& StreamReadF32(CBaseStreamIn& stream, float& value);
CBaseStreamIn& StreamReadF64(CBaseStreamIn& stream, double& value);
CBaseStreamIn& StreamReadBool(CBaseStreamIn& stream, bool& value);  // one byte, non-zero is true

namespace BaseStreamDetail {

// Reads a stored 32-bit unit count and checks that count × unitSize bytes may
// still follow. On failure marks the stream failed and answers false.
bool ReadStoredCount(CBaseStreamIn& stream, uint32_t unitSize, uint32_t& count);

// Bytes read per step when the stream cannot tell its size, so that a corrupt
// count costs at most this much memory beyond what the stream really holds.
inline constexpr uint32_t kStringChunk = 64 * 1024;

template <class Str>
bool ReadUnits(CBaseStreamIn& stream, uint32_t count, Str& out) {
  using Unit = typename Str::value_type;
  uint32_t done = 0;
  while (done < count) {
    const uint32_t step = count - done < kStringChunk ? count - done : kStringChunk;
    out.resize(static_cast<size_t>(done) + step);
    if (!stream.Read(out.data() + done, step * static_cast<uint32_t>(sizeof(Unit)))) {
      stream.SetFailed();
      return false;
    }
    done += step;
  }
  return true;
}

}  // namespace BaseStreamDetail

// A 32-bit length (swapped by the flag), then that many bytes. A length that
// the stream cannot hold fails the read and leaves the string as it was.
template <class Traits, class Alloc>
CBaseStreamIn& StreamReadString(CBaseStreamIn& stream, std::basic_string<char, Traits, Alloc>& value) {
  uint32_t count = 0;
  if (!BaseStreamDetail::ReadStoredCount(stream, 1, count)) return stream;
  std::basic_string<char, Traits, Alloc> text(value.get_allocator());
  if (BaseStreamDetail::ReadUnits(stream, count, text)) value = std::move(text);
  return stream;
}

// A 32-bit count of UTF-16 units (swapped by the flag), then count × 2 bytes
// of little-endian units, which the swap flag does not reverse.
template <class Traits, class Alloc>
CBaseStreamIn& StreamReadWideString(CBaseStreamIn& stream, std::basic_string<char16_t, Traits, Alloc>& value) {
  static_assert(sizeof(char16_t) == 2);
  uint32_t count = 0;
  if (!BaseStreamDetail::ReadStoredCount(stream, 2, count)) return stream;
  std::basic_string<char16_t, Traits, Alloc> text(value.get_allocator());
  if (BaseStreamDetail::ReadUnits(stream, count, text)) value = std::move(text);
  return stream;
}

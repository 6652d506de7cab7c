/*
 * Reads pass through Take, which alone checks the remaining bytes and advances the cursor. After
 * one failure each later read yields zero or null, so a caller can parse a whole header and test
 * Ok once. The Put functions append in the same byte order.
 */
#pragma once
// Bounds-checked little-endian cursor over file bytes with a sticky failure
// flag, and the matching appender, for the image readers and writers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace d3dx9 {

class ByteReader {
 public:
  // Null data counts as empty, so reads fail without touching the pointer.
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}

  bool Ok() const { return ok_; }
  size_t Position() const { return pos_; }
  // Cannot wrap, because Take and Seek keep pos_ at or below size_.
  size_t Remaining() const { return size_ - pos_; }

  uint8_t U8() { return static_cast<uint8_t>(Read(1)); }
  uint16_t U16() { return static_cast<uint16_t>(Read(2)); }
  uint32_t U32() { return static_cast<uint32_t>(Read(4)); }
  // Pointer to `count` bytes, or null (and failed) when fewer remain.
  const uint8_t* Take(size_t count) {
    if (!ok_ || count > Remaining()) {
      ok_ = false;
      return nullptr;
    }
    const uint8_t* p = data_ + pos_;
    pos_ += count;
    return p;
  }
  // A zero count succeeds even after a failure or on null data.
  bool Skip(size_t count) { return Take(count) != nullptr || count == 0; }
  bool Seek(size_t position) {
    // Seeking exactly to the end is allowed; the next non-empty read then fails.
    if (!ok_ || position > size_) return ok_ = false;
    pos_ = position;
    return true;
  }

 private:
  uint64_t Read(size_t bytes) {
    const uint8_t* p = Take(bytes);
    uint64_t v = 0;
    if (p) {
      // Lowest byte first: 34 12 reads as 0x1234.
      for (size_t i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    }
    return v;
  }

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

inline void PutU8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
inline void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutBytes(std::vector<uint8_t>& out, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  out.insert(out.end(), p, p + size);
}

}  // namespace d3dx9

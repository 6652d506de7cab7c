/*
 * Decodes fixed-width values, bools and stored counts from a byte stream. The typed readers all go
 * through one template, which fetches the raw bytes, reverses them if the stream's swap flag is
 * set and only then touches the caller's value. ReadStoredCount serves the string readers in the
 * header, rejecting a count the remaining data cannot hold before memory is sized from it.
 */
#include "code_shared/base/stream_in.h"

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "typed stream values assume a little-endian host");

namespace stream_in_cpp {

// Reads `Size` bytes as one little-endian value, reversed when the stream's
// swap flag is set. Leaves `value` alone when the bytes are not there.
template <class T>
CBaseStreamIn& ReadTyped(CBaseStreamIn& stream, T& value) {
  // Reading into a local buffer keeps a partly delivered read away from the caller's value.
  unsigned char bytes[sizeof(T)];
  if (!stream.Read(bytes, sizeof(T))) {
    stream.SetFailed();
    return stream;
  }
  if (sizeof(T) > 1 && stream.GetSwap()) {
    // Swapping pairs up to the middle: for four bytes, 01 02 03 04 becomes 04 03 02 01 after two
    // rounds.
    for (size_t i = 0; i < sizeof(T) / 2; ++i) {
      const unsigned char t = bytes[i];
      bytes[i] = bytes[sizeof(T) - 1 - i];
      bytes[sizeof(T) - 1 - i] = t;
    }
  }
  std::memcpy(&value, bytes, sizeof(T));
  return stream;
}

}  // namespace stream_in_cpp

CBaseStreamIn& StreamReadU8(CBaseStreamIn& stream, uint8_t& value) { return stream_in_cpp::ReadTyped(stream, value); }
CBaseStreamIn& StreamReadU16(CBaseStreamIn& stream, uint16_t& value) { return stream_in_cpp::ReadTyped(stream, value); }
CBaseStreamIn& StreamReadU32(CBaseStreamIn& stream, uint32_t& value) { return stream_in_cpp::ReadTyped(stream, value); }
CBaseStreamIn& StreamReadU64(CBaseStreamIn& stream, uint64_t& value) { return stream_in_cpp::ReadTyped(stream, value); }
CBaseStreamIn& StreamReadI8(CBaseStreamIn& stream, int8_t& value) { return stream_in_cpp::ReadTyped(stream, value); }
CBaseStreamIn& StreamReadI16(CBaseStreamIn& stream, int16_t& value) { return stream_in_cpp::ReadTyped(stream, value); }
CBaseStreamIn& StreamReadI32(CBaseStreamIn& stream, int32_t& value) { return stream_in_cpp::ReadTyped(stream, value); }
CBaseStreamIn& StreamReadI64(CBaseStreamIn& stream, int64_t& value) { return stream_in_cpp::ReadTyped(stream, value); }
CBaseStreamIn& StreamReadF32(CBaseStreamIn& stream, float& value) { return stream_in_cpp::ReadTyped(stream, value); }
CBaseStreamIn& StreamReadF64(CBaseStreamIn& stream, double& value) { return stream_in_cpp::ReadTyped(stream, value); }

CBaseStreamIn& StreamReadBool(CBaseStreamIn& stream, bool& value) {
  uint8_t byte = 0;
  if (stream.Read(&byte, 1)) {
    // Comparing with zero, instead of copying the byte into the bool, gives a valid bool for any
    // stored byte; 2 reads as true.
    value = byte != 0;
  } else {
    stream.SetFailed();
  }
  return stream;
}

namespace BaseStreamDetail {

bool ReadStoredCount(CBaseStreamIn& stream, uint32_t unitSize, uint32_t& count) {
  uint32_t stored = 0;
  if (!stream.Read(&stored, 4)) {
    stream.SetFailed();
    return false;
  }
  if (stream.GetSwap()) stored = __builtin_bswap32(stored);
  // Asked after the count itself was consumed, so it covers only what follows.
  const uint64_t remaining = stream.Remaining();
  // The product is formed in 64 bits: 0x80000000 units of 2 bytes would wrap to 0 in 32 bits and
  // pass. Streams of unknown size skip this test and rely on the chunked reading in ReadUnits.
  if (remaining != CBaseStreamIn::kUnknownRemaining && static_cast<uint64_t>(stored) * unitSize > remaining) {
    stream.SetFailed();
    return false;
  }
  count = stored;
  return true;
}

}  // namespace BaseStreamDetail

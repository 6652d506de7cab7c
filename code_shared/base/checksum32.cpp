#include "code_shared/base/checksum32.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace checksum32_cpp {

constexpr uint32_t kPolynomial = 0xEDB88320u;

// Table 0 is the standard byte table; table k advances a byte through k more
// zero bytes, so that eight bytes are folded in per step.
using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables MakeTables() {
  Tables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ kPolynomial : c >> 1;
    t[0][i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i) {
    for (size_t k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFFu];
  }
  return t;
}

constexpr Tables kTables = MakeTables();

uint32_t UpdateTables(uint32_t c, const uint8_t* p, size_t count) {
  while (count >= 8) {
    uint32_t lo = 0;
    uint32_t hi = 0;
    std::memcpy(&lo, p, 4);  // little-endian host: byte 0 is the low byte
    std::memcpy(&hi, p + 4, 4);
    lo ^= c;
    c = kTables[7][lo & 0xFFu] ^ kTables[6][(lo >> 8) & 0xFFu] ^ kTables[5][(lo >> 16) & 0xFFu] ^ kTables[4][lo >> 24] ^
        kTables[3][hi & 0xFFu] ^ kTables[2][(hi >> 8) & 0xFFu] ^ kTables[1][(hi >> 16) & 0xFFu] ^ kTables[0][hi >> 24];
    p += 8;
    count -= 8;
  }
  while (count-- != 0) c = kTables[0][(c ^ *p++) & 0xFFu] ^ (c >> 8);
  return c;
}

#if defined(__x86_64__)

// Folding with carry-less multiplication. A 128-bit block that stands d bits
// before the block it is folded onto is replaced by hi·(x^(d+32) mod P) +
// lo·(x^(d-32) mod P), where hi is its first 64 message bits and lo the next
// 64; the 32 comes from the bit-reflected product landing one 32-bit step
// off. The folded block then holds the same remainder as the bytes it
// replaces, so it is finished by the table method from a zero register.

// x^n mod P (normal bit order, P = 0x104C11DB7), bit-reflected into 33 bits.
constexpr uint64_t FoldConstant(int n) {
  uint64_t r = 1;
  for (int i = 0; i < n; ++i) {
    r <<= 1;
    if ((r >> 32) & 1u) r ^= 0x104C11DB7ull;
  }
  uint64_t c = 0;
  for (int d = 0; d < 32; ++d) {
    if ((r >> d) & 1u) c |= 1ull << (32 - d);
  }
  return c;
}

constexpr uint64_t kFold512Hi = FoldConstant(512 + 32);
constexpr uint64_t kFold512Lo = FoldConstant(512 - 32);
constexpr uint64_t kFold128Hi = FoldConstant(128 + 32);
constexpr uint64_t kFold128Lo = FoldConstant(128 - 32);

__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i block, __m128i constants, __m128i onto) {
  const __m128i hi = _mm_clmulepi64_si128(block, constants, 0x00);
  const __m128i lo = _mm_clmulepi64_si128(block, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(hi, lo), onto);
}

// Needs count >= 64. Folds whole 16-byte blocks and answers the register
// after them; `*consumed` tells how many bytes that was.
__attribute__((target("pclmul,sse4.1"))) uint32_t UpdateFolding(uint32_t c, const uint8_t* p, size_t count,
                                                                size_t* consumed) {
  const uint8_t* const begin = p;
  __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  __m128i x3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
  __m128i x4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
  x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(c)));
  p += 64;
  count -= 64;

  const __m128i k512 = _mm_set_epi64x(static_cast<long long>(kFold512Lo), static_cast<long long>(kFold512Hi));
  while (count >= 64) {
    x1 = Fold(x1, k512, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    x2 = Fold(x2, k512, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
    x3 = Fold(x3, k512, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)));
    x4 = Fold(x4, k512, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)));
    p += 64;
    count -= 64;
  }

  const __m128i k128 = _mm_set_epi64x(static_cast<long long>(kFold128Lo), static_cast<long long>(kFold128Hi));
  x1 = Fold(x1, k128, x2);
  x1 = Fold(x1, k128, x3);
  x1 = Fold(x1, k128, x4);
  while (count >= 16) {
    x1 = Fold(x1, k128, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    p += 16;
    count -= 16;
  }

  uint8_t last[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(last), x1);
  *consumed = static_cast<size_t>(p - begin);
  return UpdateTables(0, last, sizeof(last));
}

bool HasFolding() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return has;
}

#endif

}  // namespace checksum32_cpp

CBaseChecksum32::CBaseChecksum32(const void* data, uint32_t length, uint32_t start) : m_value(start) {
  Write(data, length);
}

bool CBaseChecksum32::Write(const void* data, uint32_t count) {
  if (data != nullptr) m_value = Update(m_value, data, count);
  return true;
}

uint32_t CBaseChecksum32::Update(uint32_t start, const void* data, uint32_t count) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t c = start;
#if defined(__x86_64__)
  // Below a few blocks the set-up of the folding costs more than it saves.
  if (count >= 128 && checksum32_cpp::HasFolding()) {
    size_t consumed = 0;
    c = checksum32_cpp::UpdateFolding(c, p, count, &consumed);
    p += consumed;
    count -= static_cast<uint32_t>(consumed);
  }
#endif
  return checksum32_cpp::UpdateTables(c, p, count);
}

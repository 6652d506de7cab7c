// The packed DXT encoders: the plain encoder's steps with 128-bit integer
// operations. Divisions by 3, 7 and 14 are multiplications by 21846, 9363
// and 4682 with a 16-bit shift, exact over the ranges that occur. Distances
// are summed over all four bytes of a pixel against end points whose alpha
// byte is 0: the pixel's alpha adds the same to all four and changes no
// comparison. The SSE2 variant compares eight pixels per step in 16-bit
// lanes, the MMX-width variant four pixels per step in 32-bit lanes.

#include <emmintrin.h>

#include <cstring>

#include "code_shared/display/create_dxt.h"
#include "code_shared/display/create_dxt_detail.h"

namespace {

inline uint32_t DivideBy(uint32_t x, uint32_t multiplier) { return (x * multiplier) >> 16; }

// Per-pixel sums of the absolute byte differences of four pixels to `c`.
inline __m128i Distances4(__m128i pixels, __m128i c) {
  const __m128i diff = _mm_or_si128(_mm_subs_epu8(pixels, c), _mm_subs_epu8(c, pixels));
  const __m128i lo = _mm_and_si128(diff, _mm_set1_epi16(0x00FF));
  const __m128i hi = _mm_srli_epi16(diff, 8);
  return _mm_madd_epi16(_mm_add_epi16(lo, hi), _mm_set1_epi16(1));
}

// The low byte of every lane, one index per pixel.
template <class Lane>
inline void StoreLanes(__m128i v, uint8_t* out) {
  constexpr int kLanes = 16 / sizeof(Lane);
  alignas(16) Lane lanes[kLanes];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
  for (int k = 0; k < kLanes; ++k) out[k] = uint8_t(lanes[k]);
}

struct Lanes16 {  // eight pixels per step
  static constexpr int kRows = 2;
  static __m128i Distances(const __m128i* rows, __m128i c) {
    return _mm_packs_epi32(Distances4(rows[0], c), Distances4(rows[1], c));
  }
  static __m128i Alphas(const __m128i* rows) {
    return _mm_packs_epi32(_mm_srli_epi32(rows[0], 24), _mm_srli_epi32(rows[1], 24));
  }
  static __m128i Greater(__m128i a, __m128i b) { return _mm_cmpgt_epi16(a, b); }
  static __m128i Add(__m128i a, __m128i b) { return _mm_add_epi16(a, b); }
  static __m128i Splat(uint32_t v) { return _mm_set1_epi16(int16_t(v)); }
  static void Store(__m128i v, uint8_t* out) { StoreLanes<int16_t>(v, out); }
};

struct Lanes32 {  // four pixels per step
  static constexpr int kRows = 1;
  static __m128i Distances(const __m128i* rows, __m128i c) { return Distances4(rows[0], c); }
  static __m128i Alphas(const __m128i* rows) { return _mm_srli_epi32(rows[0], 24); }
  static __m128i Greater(__m128i a, __m128i b) { return _mm_cmpgt_epi32(a, b); }
  static __m128i Add(__m128i a, __m128i b) { return _mm_add_epi32(a, b); }
  static __m128i Splat(uint32_t v) { return _mm_set1_epi32(int32_t(v)); }
  static void Store(__m128i v, uint8_t* out) { StoreLanes<int32_t>(v, out); }
};

// Blue and red (v & 0xF8) | (v >> 5), green (v & 0xFC) | (v >> 6), in the
// first three 16-bit lanes.
inline __m128i Expand565(__m128i v) {
  const __m128i keep = _mm_setr_epi16(0xF8, 0xFC, 0xF8, 0, 0, 0, 0, 0);
  const __m128i blueRed = _mm_setr_epi16(0xFF, 0, 0xFF, 0, 0, 0, 0, 0);
  const __m128i green = _mm_setr_epi16(0, 0xFF, 0, 0, 0, 0, 0, 0);
  return _mm_or_si128(_mm_and_si128(v, keep), _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 5), blueRed),
                                                           _mm_and_si128(_mm_srli_epi16(v, 6), green)));
}

template <class L>
void EncodeBlockPacked(const uint8_t* pixels, uint32_t rowBytes, bool alpha, uint8_t* out) {
  using namespace DxtDetail;
  constexpr int kPixelsPerStep = 4 * L::kRows;
  // Step 1: blue and red to 5 bits, green to 6, alpha unchanged.
  const __m128i mask = _mm_set1_epi32(int32_t(0xFFF8FCF8u));
  __m128i rows[4];
  for (int row = 0; row < 4; ++row) {
    rows[row] = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + row * rowBytes)), mask);
  }
  // Step 2: bounding box, reduced across the four pixels of a register.
  __m128i mn = _mm_min_epu8(_mm_min_epu8(rows[0], rows[1]), _mm_min_epu8(rows[2], rows[3]));
  __m128i mx = _mm_max_epu8(_mm_max_epu8(rows[0], rows[1]), _mm_max_epu8(rows[2], rows[3]));
  mn = _mm_min_epu8(mn, _mm_shuffle_epi32(mn, 0x4E));
  mx = _mm_max_epu8(mx, _mm_shuffle_epi32(mx, 0x4E));
  mn = _mm_min_epu8(mn, _mm_shuffle_epi32(mn, 0xB1));
  mx = _mm_max_epu8(mx, _mm_shuffle_epi32(mx, 0xB1));
  const __m128i zero = _mm_setzero_si128();
  __m128i mn16 = _mm_unpacklo_epi8(mn, zero);
  __m128i mx16 = _mm_unpacklo_epi8(mx, zero);
  const __m128i inset = _mm_srli_epi16(_mm_sub_epi16(mx16, mn16), 5);
  mn16 = _mm_add_epi16(mn16, inset);
  mx16 = _mm_sub_epi16(mx16, inset);
  uint8_t minColor[4];
  uint8_t maxColor[4];
  const int32_t minWord = _mm_cvtsi128_si32(_mm_packus_epi16(mn16, mn16));
  const int32_t maxWord = _mm_cvtsi128_si32(_mm_packus_epi16(mx16, mx16));
  std::memcpy(minColor, &minWord, 4);
  std::memcpy(maxColor, &maxWord, 4);

  uint8_t index[16];
  if (alpha) {
    out[0] = maxColor[3];
    out[1] = minColor[3];
    const uint32_t a = minColor[3];
    const uint32_t b = maxColor[3];
    const uint32_t mid = DivideBy(b - a, 4682);
    const uint32_t t[7] = {a + mid,
                           DivideBy(6 * b + a, 9363) + mid,
                           DivideBy(5 * b + 2 * a, 9363) + mid,
                           DivideBy(4 * b + 3 * a, 9363) + mid,
                           DivideBy(3 * b + 4 * a, 9363) + mid,
                           DivideBy(2 * b + 5 * a, 9363) + mid,
                           DivideBy(b + 6 * a, 9363) + mid};
    for (int step = 0; step < 16 / kPixelsPerStep; ++step) {
      const __m128i x = L::Alphas(rows + step * L::kRows);
      // n = 8 - (thresholds below x), modulo 8; then 0 and 1 swap.
      __m128i n = L::Splat(8);
      for (uint32_t threshold : t) n = L::Add(n, L::Greater(x, L::Splat(threshold)));
      n = _mm_and_si128(n, L::Splat(7));
      n = _mm_xor_si128(n, _mm_and_si128(L::Greater(L::Splat(2), n), L::Splat(1)));
      L::Store(n, index + step * kPixelsPerStep);
    }
    WriteAlphaIndices(out + 2, index);
    out += 8;
  }
  WriteEndPoints(out, maxColor, minColor);

  // Step 6: expanded end points and the two thirds between them.
  mx16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(maxWord), zero);
  mn16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(minWord), zero);
  const __m128i e0 = Expand565(mx16);
  const __m128i e1 = Expand565(mn16);
  const __m128i third = _mm_set1_epi16(21846);
  const __m128i e2 = _mm_mulhi_epu16(_mm_add_epi16(_mm_add_epi16(e0, e0), e1), third);
  const __m128i e3 = _mm_mulhi_epu16(_mm_add_epi16(_mm_add_epi16(e1, e1), e0), third);
  const __m128i pal0 = _mm_shuffle_epi32(_mm_packus_epi16(e0, e0), 0);
  const __m128i pal1 = _mm_shuffle_epi32(_mm_packus_epi16(e1, e1), 0);
  const __m128i pal2 = _mm_shuffle_epi32(_mm_packus_epi16(e2, e2), 0);
  const __m128i pal3 = _mm_shuffle_epi32(_mm_packus_epi16(e3, e3), 0);
  for (int step = 0; step < 16 / kPixelsPerStep; ++step) {
    const __m128i* r = rows + step * L::kRows;
    const __m128i d0 = L::Distances(r, pal0);
    const __m128i d1 = L::Distances(r, pal1);
    const __m128i d2 = L::Distances(r, pal2);
    const __m128i d3 = L::Distances(r, pal3);
    const __m128i d3ltd0 = L::Greater(d0, d3);
    const __m128i bit1 =
        _mm_or_si128(_mm_and_si128(L::Greater(d1, d2), L::Greater(d0, d2)), _mm_and_si128(d3ltd0, L::Greater(d1, d3)));
    const __m128i bit0 = _mm_and_si128(d3ltd0, L::Greater(d2, d3));
    const __m128i idx = _mm_or_si128(_mm_and_si128(bit1, L::Splat(2)), _mm_and_si128(bit0, L::Splat(1)));
    L::Store(idx, index + step * kPixelsPerStep);
  }
  WriteColorIndices(out + 4, index);
}

}  // namespace

uint32_t CICmCreateDXTSS2::Compress(const uint8_t* pixels, uint8_t* out, uint32_t width, uint32_t height, bool alpha) {
  m_out = out;
  return DxtDetail::CompressBlocks(pixels, m_out, width, height, alpha, EncodeBlockPacked<Lanes16>);
}

uint32_t CICmCreateDXTMMX::Compress(const uint8_t* pixels, uint8_t* out, uint32_t width, uint32_t height, bool alpha) {
  m_out = out;
  return DxtDetail::CompressBlocks(pixels, m_out, width, height, alpha, EncodeBlockPacked<Lanes32>);
}

// The three small formats with text headers: binary PPM, PFM and Radiance HDR.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/d3dx9/byte_io.h"
#include "platform/d3dx9/image_codecs.h"

namespace d3dx9 {

namespace text_image_codecs {

bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Next whitespace-separated token of a netpbm header; '#' starts a comment.
bool NextToken(const uint8_t* data, size_t size, size_t& pos, std::string& token) {
  token.clear();
  while (pos < size) {
    if (data[pos] == '#') {
      while (pos < size && data[pos] != '\n') ++pos;
    } else if (IsSpace(data[pos])) {
      ++pos;
    } else {
      break;
    }
  }
  while (pos < size && !IsSpace(data[pos]) && token.size() < 32) token.push_back(static_cast<char>(data[pos++]));
  // A token that reaches 32 characters is refused. On success pos stands on the whitespace that
  // ended the token, or at the end of the data, and the decoders check that byte themselves.
  return !token.empty() && token.size() < 32;
}

bool ParseUnsigned(const std::string& token, uint32_t& value) {
  // Nine digits give at most 999999999, which fits 32 bits, so the loop needs no overflow test.
  // Signs are refused as non-digits.
  if (token.empty() || token.size() > 9) return false;
  value = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return true;
}

bool ParseFloat(const std::string& token, float& value) {
  char* end = nullptr;
  value = std::strtof(token.c_str(), &end);
  // The whole token must be a number. Zero is refused because DecodePfm takes the byte order from
  // the sign; infinities and NaN are refused as well.
  return end && *end == '\0' && std::isfinite(value) && value != 0.0f;
}

void AppendText(std::vector<uint8_t>& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// Radiance shared-exponent pixels.
void ToRgbe(const float* rgb, uint8_t* out) {
  const float v = std::max({rgb[0], rgb[1], rgb[2]});
  // Written as a negation so that a NaN in v also ends up as black. Four zero bytes are what
  // FromRgbe reads back as black.
  if (!(v > 1e-32f)) {
    std::memset(out, 0, 4);
    return;
  }
  int e;
  // frexp splits v into a fraction in [0.5, 1) and a power of two, so m is 2^(8 - e) and the
  // largest component lands in [128, 256). For (1, 0.5, 0.25), e is 1 and m is 128, giving the
  // bytes 128, 64, 32 and the exponent byte 129.
  const float m = std::frexp(v, &e) * 256.0f / v;
  for (int k = 0; k < 3; ++k) out[k] = static_cast<uint8_t>(std::clamp(rgb[k] * m, 0.0f, 255.0f));
  // With v above 1e-32, e is at least -106, so the byte is at least 22 and never takes the value 0
  // that marks black. The upper clamp matters at e = 128, which would give 256.
  out[3] = static_cast<uint8_t>(std::clamp(e + 128, 0, 255));
}

void FromRgbe(const uint8_t* in, float* rgb) {
  if (in[3] == 0) {
    rgb[0] = rgb[1] = rgb[2] = 0.0f;
    return;
  }
  // Undoes both the bias of 128 and the factor 256 of ToRgbe. Exponent byte 129 gives 2^-7, so a
  // component byte of 128 returns to 1.0.
  const float f = std::ldexp(1.0f, static_cast<int>(in[3]) - (128 + 8));
  for (int k = 0; k < 3; ++k) rgb[k] = in[k] * f;
}

}  // namespace text_image_codecs

Result DecodePpm(const uint8_t* data, size_t size, Image* image, ImageInfo& info) {
  using namespace text_image_codecs;
  if (!data || size < 2 || data[0] != 'P' || (data[1] != '6' && data[1] != '5')) return kInvalidData;
  const bool gray = data[1] == '5';
  size_t pos = 2;
  std::string token;
  uint32_t w, h, maxValue;
  if (!NextToken(data, size, pos, token) || !ParseUnsigned(token, w)) return kInvalidData;
  if (!NextToken(data, size, pos, token) || !ParseUnsigned(token, h)) return kInvalidData;
  if (!NextToken(data, size, pos, token) || !ParseUnsigned(token, maxValue)) return kInvalidData;
  // Above 255 the format uses two bytes per sample, which the loop below does not read.
  if (maxValue == 0 || maxValue > 255 || pos >= size || !IsSpace(data[pos])) return kInvalidData;
  // Exactly one byte is skipped, since a first sample of 10 or 32 would itself look like
  // whitespace.
  ++pos;  // the single whitespace before the samples
  const Format format = gray ? fmt::kL8 : fmt::kX8R8G8B8;
  info = ImageInfo{w, h, 1, 1, format, ResourceType::kTexture, FileFormat::kPpm};
  const uint32_t channels = gray ? 1 : 3;
  // info is already filled here, so callers may use it only when the result is kOk. The product
  // cannot overflow: both sides have at most nine digits.
  if (!DecodedSizeAcceptable(w, h, uint64_t{w} * h * (gray ? 1 : 4), size, false)) return kInvalidData;
  if (size - pos < uint64_t{w} * h * channels) return kInvalidData;
  if (!image) return kOk;
  Image result;
  const Result r = result.Create(ResourceType::kTexture, format, w, h, 1, 1);
  if (r != kOk) return r;
  const uint8_t* src = data + pos;
  uint8_t* dst = result.Bytes().data();
  const auto scale = [maxValue](uint8_t v) {
    // Stretches 0..maxValue to 0..255, rounding down. With maxValue 15, a sample of 7 becomes 7 *
    // 255 / 15 = 119, and a stray 20 is first cut to 15 and becomes 255.
    return static_cast<uint8_t>(std::min<uint32_t>(v, maxValue) * 255u / maxValue);
  };
  for (size_t i = 0; i < size_t{w} * h; ++i) {
    if (gray) {
      dst[i] = scale(src[i]);
    } else {
      // The file stores R, G, B and the image B, G, R, X, so the colour order is reversed.
      dst[i * 4 + 0] = scale(src[i * 3 + 2]);
      dst[i * 4 + 1] = scale(src[i * 3 + 1]);
      dst[i * 4 + 2] = scale(src[i * 3 + 0]);
      dst[i * 4 + 3] = 255;
    }
  }
  *image = std::move(result);
  return kOk;
}

Result EncodePpm(const Image& image, std::vector<uint8_t>& out) {
  using namespace text_image_codecs;
  if (image.Empty() || (image.GetFormat() != fmt::kA8R8G8B8 && image.GetFormat() != fmt::kX8R8G8B8))
    return kInvalidCall;
  out.clear();
  AppendText(out, "P6\n" + std::to_string(image.Width()) + " " + std::to_string(image.Height()) + "\n255\n");
  const LevelView level = image.Level(0, 0);
  for (uint32_t y = 0; y < level.height; ++y) {
    const uint8_t* row = level.data + size_t{y} * level.rowPitch;
    for (uint32_t x = 0; x < level.width; ++x) {
      // The fourth byte has no place in a PPM, so the alpha of a kA8R8G8B8 image is dropped.
      out.push_back(row[x * 4 + 2]);
      out.push_back(row[x * 4 + 1]);
      out.push_back(row[x * 4 + 0]);
    }
  }
  return kOk;
}

Result DecodePfm(const uint8_t* data, size_t size, Image* image, ImageInfo& info) {
  using namespace text_image_codecs;
  if (!data || size < 2 || data[0] != 'P' || (data[1] != 'F' && data[1] != 'f')) return kInvalidData;
  const bool gray = data[1] == 'f';
  size_t pos = 2;
  std::string token;
  uint32_t w, h;
  float scale;
  if (!NextToken(data, size, pos, token) || !ParseUnsigned(token, w)) return kInvalidData;
  if (!NextToken(data, size, pos, token) || !ParseUnsigned(token, h)) return kInvalidData;
  if (!NextToken(data, size, pos, token) || !ParseFloat(token, scale)) return kInvalidData;
  if (pos >= size || !IsSpace(data[pos])) return kInvalidData;
  ++pos;
  // Only the sign of the scale is used: negative means little-endian samples. Its size does not
  // change the pixel values.
  const bool little = scale < 0;
  const Format format = gray ? fmt::kR32F : fmt::kA32B32G32R32F;
  const uint32_t channels = gray ? 1 : 3;
  info = ImageInfo{w, h, 1, 1, format, ResourceType::kTexture, FileFormat::kPfm};
  // Nine-digit sides and 16 bytes per pixel stay below 1.6e19, which still fits an unsigned 64-bit
  // value.
  if (!DecodedSizeAcceptable(w, h, uint64_t{w} * h * BytesPerBlockOrPixel(format), size, false)) return kInvalidData;
  if (size - pos < uint64_t{w} * h * channels * 4) return kInvalidData;
  if (!image) return kOk;
  Image result;
  const Result r = result.Create(ResourceType::kTexture, format, w, h, 1, 1);
  if (r != kOk) return r;
  const LevelView level = result.Level(0, 0);
  for (uint32_t y = 0; y < h; ++y) {
    // With h = 3, image row 0 comes from file row 2 and image row 2 from file row 0.
    const uint8_t* src = data + pos + size_t{h - 1 - y} * w * channels * 4;  // bottom row first
    auto* dst = reinterpret_cast<float*>(level.data + size_t{y} * level.rowPitch);
    for (uint32_t x = 0; x < w; ++x) {
      for (uint32_t c = 0; c < channels; ++c) {
        const uint8_t* p = src + (size_t{x} * channels + c) * 4;
        // Building the value from single bytes makes the result independent of the machine's byte
        // order and of the alignment of the file data.
        const uint32_t bits = little ? (p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24))
                                     : (p[3] | (p[2] << 8) | (p[1] << 16) | (uint32_t{p[0]} << 24));
        float v;
        std::memcpy(&v, &bits, 4);
        dst[x * (gray ? 1 : 4) + c] = v;
      }
      if (!gray) dst[x * 4 + 3] = 1.0f;
    }
  }
  *image = std::move(result);
  return kOk;
}

Result EncodePfm(const Image& image, std::vector<uint8_t>& out) {
  using namespace text_image_codecs;
  if (image.Empty() || image.GetFormat() != fmt::kA32B32G32R32F) return kInvalidCall;
  out.clear();
  // The negative scale declares little-endian samples. The loop below writes the floats as they
  // lie in memory, so this header holds only on a little-endian machine.
  AppendText(out, "PF\n" + std::to_string(image.Width()) + " " + std::to_string(image.Height()) + "\n-1.000000\n");
  const LevelView level = image.Level(0, 0);
  // Testing before the decrement lets an unsigned counter run down through row 0 and stop there.
  // Rows go out bottom first, as DecodePfm expects.
  for (uint32_t y = level.height; y-- > 0;) {
    const auto* row = reinterpret_cast<const float*>(level.data + size_t{y} * level.rowPitch);
    // 12 bytes are the first three floats of the pixel; alpha is not stored.
    for (uint32_t x = 0; x < level.width; ++x) PutBytes(out, row + x * 4, 12);
  }
  return kOk;
}

Result DecodeHdr(const uint8_t* data, size_t size, Image* image, ImageInfo& info) {
  using namespace text_image_codecs;
  const auto startsWith = [&](const char* text) {
    const size_t n = std::strlen(text);
    return data && size >= n && std::memcmp(data, text, n) == 0;
  };
  if (!startsWith("#?RADIANCE") && !startsWith("#?RGBE")) return kInvalidData;
  // Header lines up to an empty line, then the resolution line.
  size_t pos = 0;
  bool formatOk = true;
  // The signature line passes through this loop like any other line. Data that ends before the
  // empty line is refused.
  for (;;) {
    const size_t lineStart = pos;
    while (pos < size && data[pos] != '\n') ++pos;
    if (pos >= size) return kInvalidData;
    const std::string line(reinterpret_cast<const char*>(data + lineStart), pos - lineStart);
    ++pos;
    if (line.empty()) break;
    // Only a FORMAT line with another value rejects the file; a header without one is accepted.
    if (line.rfind("FORMAT=", 0) == 0 && line != "FORMAT=32-bit_rle_rgbe") formatOk = false;
  }
  if (!formatOk) return kInvalidData;
  std::string token;
  uint32_t w, h;
  // Only the order "-Y height +X width" is accepted, meaning rows from top to bottom and pixels
  // from left to right. The height is therefore read first.
  if (!NextToken(data, size, pos, token) || token != "-Y") return kInvalidData;
  if (!NextToken(data, size, pos, token) || !ParseUnsigned(token, h)) return kInvalidData;
  if (!NextToken(data, size, pos, token) || token != "+X") return kInvalidData;
  if (!NextToken(data, size, pos, token) || !ParseUnsigned(token, w)) return kInvalidData;
  // Pixel data starts right after this newline, so no other whitespace may stand in its place.
  if (pos >= size || data[pos] != '\n') return kInvalidData;
  ++pos;
  info = ImageInfo{w, h, 1, 1, fmt::kA32B32G32R32F, ResourceType::kTexture, FileFormat::kHdr};
  if (!DecodedSizeAcceptable(w, h, uint64_t{w} * h * 16, size, true)) return kInvalidData;
  if (!image) return kOk;
  Image result;
  const Result r = result.Create(ResourceType::kTexture, fmt::kA32B32G32R32F, w, h, 1, 1);
  if (r != kOk) return r;
  ByteReader in(data + pos, size - pos);
  // One row of RGBE pixels, reused for each row. Both branches below fill all w pixels before it
  // is converted, so nothing of the previous row shows through.
  std::vector<uint8_t> scan(size_t{w} * 4);
  const LevelView level = result.Level(0, 0);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* head = in.Take(4);
    if (!head) return kInvalidData;
    // A run-length row starts with 2, 2 and its width in two bytes, high byte first: width 300
    // gives 2, 2, 1, 44. Otherwise these four bytes are already the first pixel of a flat row.
    if (w >= 8 && w < 32768 && head[0] == 2 && head[1] == 2 && ((head[2] << 8) | head[3]) == static_cast<int>(w)) {
      // Run-length scan line: each of the four components separately.
      for (uint32_t c = 0; c < 4; ++c) {
        uint32_t x = 0;
        while (x < w) {
          const uint8_t count = in.U8();
          if (!in.Ok()) return kInvalidData;
          if (count > 128) {
            // A count of 131 repeats the next byte 3 times, while 128 or less announces that many
            // literal bytes. Neither may go past the end of the row, which would write outside
            // scan.
            const uint32_t run = count - 128u;
            const uint8_t value = in.U8();
            if (!in.Ok() || run > w - x) return kInvalidData;
            for (uint32_t i = 0; i < run; ++i) scan[(x + i) * 4 + c] = value;
            x += run;
          } else {
            // A count of 0 would not advance x, so the loop could run on without filling the row.
            if (count == 0 || count > w - x) return kInvalidData;
            const uint8_t* values = in.Take(count);
            if (!values) return kInvalidData;
            for (uint32_t i = 0; i < count; ++i) scan[(x + i) * 4 + c] = values[i];
            x += count;
          }
        }
      }
    } else {
      std::memcpy(scan.data(), head, 4);
      if (w > 1) {
        const uint8_t* rest = in.Take(size_t{w - 1} * 4);
        if (!rest) return kInvalidData;
        std::memcpy(scan.data() + 4, rest, size_t{w - 1} * 4);
      }
    }
    auto* dst = reinterpret_cast<float*>(level.data + size_t{y} * level.rowPitch);
    for (uint32_t x = 0; x < w; ++x) {
      FromRgbe(&scan[x * 4], dst + x * 4);
      dst[x * 4 + 3] = 1.0f;
    }
  }
  *image = std::move(result);
  return kOk;
}

Result EncodeHdr(const Image& image, std::vector<uint8_t>& out) {
  using namespace text_image_codecs;
  if (image.Empty() || image.GetFormat() != fmt::kA32B32G32R32F) return kInvalidCall;
  out.clear();
  AppendText(out, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(image.Height()) + " +X " +
                      std::to_string(image.Width()) + "\n");
  const LevelView level = image.Level(0, 0);
  uint8_t rgbe[4];
  for (uint32_t y = 0; y < level.height; ++y) {
    const auto* row = reinterpret_cast<const float*>(level.data + size_t{y} * level.rowPitch);
    for (uint32_t x = 0; x < level.width; ++x) {
      // Rows are written flat, without run-length coding. For finite colours DecodeHdr cannot
      // mistake them for coded rows: if the first two bytes are both 2, the third is the largest
      // component and at least 128, which would mean a width of 32768 or more.
      ToRgbe(row + x * 4, rgbe);
      PutBytes(out, rgbe, 4);
    }
  }
  return kOk;
}

}  // namespace d3dx9

/*
 * Turns a layout description into a complete PNG file in memory. Write fills packed rows with a
 * fixed pattern, then lets libpng encode them, and AppendBytes gathers the output in a vector. Any
 * libpng error ends in an empty result, so callers should check for that before decoding.
 */
#pragma once
// Writes PNG files of any colour type, bit depth and interlace through libpng,
// for decoder tests and fuzz seeds (our own writer only makes 8-bit RGB(A)).
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <vector>

namespace png_fixture_writer {

// A palette layout needs at least one palette entry, since samples are reduced modulo the palette
// size.
struct PngLayout {
  uint32_t width = 4;
  uint32_t height = 3;
  int colorType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<png_color> palette;     // for PNG_COLOR_TYPE_PALETTE
  std::vector<uint8_t> transparency;  // tRNS: alpha per palette entry
  bool grayTransparent = false;       // tRNS for grey: value 0 is transparent
};

// libpng calls this many times for one file, handing over pieces in order. The vector is the
// pointer registered in Write.
inline void AppendBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

// A real function is needed even though memory has nothing to flush: given null, libpng falls back
// to flushing a stdio file.
inline void NoFlush(png_structp) {}

// Sample (x, y, c) is (x * 40 + y * 70 + c * 30) masked to the bit depth
// (taken modulo the palette size for palette images).
inline std::vector<uint8_t> Write(const PngLayout& layout) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  const int channels = layout.colorType == PNG_COLOR_TYPE_GRAY         ? 1
                       : layout.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                       : layout.colorType == PNG_COLOR_TYPE_RGB        ? 3
                       : layout.colorType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                                                                       : 1;
  // Rounds up to whole bytes: 5 pixels of 4 bits are 20 bits, so 3 bytes.
  const size_t rowBytes = (size_t{layout.width} * channels * layout.bitDepth + 7) / 8;
  std::vector<std::vector<uint8_t>> rows(layout.height, std::vector<uint8_t>(rowBytes, 0));
  const uint32_t maxValue = (1u << layout.bitDepth) - 1;
  for (uint32_t y = 0; y < layout.height; ++y) {
    for (uint32_t x = 0; x < layout.width; ++x) {
      for (int c = 0; c < channels; ++c) {
        uint32_t v = (x * 40 + y * 70 + static_cast<uint32_t>(c) * 30) & maxValue;
        if (layout.colorType == PNG_COLOR_TYPE_PALETTE) v %= static_cast<uint32_t>(layout.palette.size());
        const size_t bit = (size_t{x} * channels + static_cast<size_t>(c)) * layout.bitDepth;
        // PNG stores 16-bit samples with the high byte first.
        if (layout.bitDepth == 16) {
          rows[y][bit / 8] = static_cast<uint8_t>(v >> 8);
          rows[y][bit / 8 + 1] = static_cast<uint8_t>(v & 0xFF);
        } else {
          // Small samples fill a byte from the top. At 4 bits, x = 0 shifts by 4 and x = 1 by 0.
          // The OR relies on rows that start out as zeros.
          rows[y][bit / 8] |= static_cast<uint8_t>(v << (8 - layout.bitDepth - bit % 8));
        }
      }
    }
  }
  // No error handler was given, so libpng's default jumps back here with a nonzero value and the
  // else branch drops the partial file.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, layout.colorType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!layout.palette.empty())
      png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
    if (!layout.transparency.empty())
      png_set_tRNS(png, info, layout.transparency.data(), static_cast<int>(layout.transparency.size()), nullptr);
    png_color_16 grayKey{};
    if (layout.grayTransparent) png_set_tRNS(png, info, nullptr, 0, &grayKey);
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    // Takes the full rows and makes the Adam7 passes itself when interlacing is on.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
  } else {
    out.clear();
  }
  // Reached on success and on failure alike, so both structs are freed either way.
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace png_fixture_writer

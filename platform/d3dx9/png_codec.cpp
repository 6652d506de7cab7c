/*
 * Converts between PNG bytes and single-level 2D images by driving libpng with in-memory
 * callbacks. Decoding checks the signature, reads the header, picks a pixel format from the colour
 * type and depth, then has libpng expand the rows into a plain vector that is copied into a new
 * image. Encoding goes the other way for kA8R8G8B8 and kX8R8G8B8 and appends to the caller's
 * vector. A libpng error inside a guarded block jumps back to the setjmp of the running Decode or
 * Encode, which then frees the libpng structs and returns its preset failure code.
 */
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "platform/d3dx9/image_codecs.h"

namespace d3dx9 {

namespace png_codec {

// Read cursor over memory that the caller owns. ReadCallback keeps pos at or below size, and its
// own subtraction depends on that.
struct Source {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

void ReadCallback(png_structp png, png_bytep out, png_size_t count) {
  auto* src = static_cast<Source*>(png_get_io_ptr(png));
  // Comparing with the bytes left cannot wrap, as pos + count could. png_error does not return, so
  // the copy runs only when count bytes remain.
  if (count > src->size - src->pos) png_error(png, "truncated");
  std::memcpy(out, src->data + src->pos, count);
  src->pos += count;
}

void WriteCallback(png_structp png, png_bytep data, png_size_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + count);
}

void FlushCallback(png_structp) {}

// libpng reports errors by longjmp; keep its messages off stderr.
void ErrorCallback(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void WarningCallback(png_structp, png_const_charp) {}

// Reads into `image` (or only the header when null). Kept apart from the
// caller so that no object with a destructor lives across setjmp.
Result Decode(Source& src, Image* image, ImageInfo& info, std::vector<uint8_t>& rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorCallback, WarningCallback);
  if (!png) return kOutOfMemory;
  png_infop pinfo = png_create_info_struct(png);
  if (!pinfo) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return kOutOfMemory;
  }
  // Volatile because it changes after setjmp: a longjmp would leave an ordinary local with an
  // indeterminate value. The initial value is what a libpng error returns.
  volatile Result result = kInvalidData;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_read_fn(png, &src, ReadCallback);
    // The limits must be set before png_read_info parses the header and the chunks ahead of the
    // pixels. The chunk limit is 8 << 20 = 8388608 bytes.
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_set_chunk_malloc_max(png, 8u << 20);
    png_read_info(png, pinfo);
    const png_uint_32 w = png_get_image_width(png, pinfo), h = png_get_image_height(png, pinfo);
    const int colorType = png_get_color_type(png, pinfo);
    const int depth = png_get_bit_depth(png, pinfo);
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, pinfo, PNG_INFO_tRNS);
    Format format;
    // Examples: 4-bit gray becomes kL8, 1-bit gray with a tRNS chunk kA8L8, 16-bit gray with alpha
    // kA16B16G16R16, and a palette image with tRNS kA8R8G8B8.
    if (colorType == PNG_COLOR_TYPE_GRAY && !hasAlpha) {
      format = depth == 16 ? fmt::kL16 : fmt::kL8;
    } else if ((colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) && depth <= 8) {
      format = fmt::kA8L8;
    } else if (depth == 16) {
      format = fmt::kA16B16G16R16;
    } else {
      format = hasAlpha ? fmt::kA8R8G8B8 : fmt::kX8R8G8B8;
    }
    if (format == fmt::kA8L8 && colorType == PNG_COLOR_TYPE_GRAY_ALPHA && depth == 16) format = fmt::kA16B16G16R16;
    info = ImageInfo{w, h, 1, 1, format, ResourceType::kTexture, FileFormat::kPng};
    const uint32_t bpp = BytesPerBlockOrPixel(format);
    // Judged in 64 bits and before rows is allocated. A header-only call passes the same check, so
    // it rejects the same sizes as a full decode.
    if (!DecodedSizeAcceptable(w, h, uint64_t{w} * h * bpp, src.size, true)) {
      result = kInvalidData;
    } else if (!image) {
      result = kOk;
    } else {
      // Ask libpng for exactly the layout of the chosen format.
      if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
      // Covers palettes too, where tRNS holds alpha per entry, so such an image arrives with the
      // four channels kA8R8G8B8 needs.
      if (png_get_valid(png, pinfo, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
      if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
      if (format == fmt::kA16B16G16R16) {
        if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
        png_set_swap(png);  // little-endian 16-bit
        if (!(colorType & PNG_COLOR_MASK_ALPHA)) png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
      } else if (format == fmt::kL16) {
        png_set_swap(png);
      } else if (format == fmt::kA8R8G8B8 || format == fmt::kX8R8G8B8) {
        if (depth == 16) png_set_strip_16(png);
        if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
        // On a little-endian machine these formats lie in memory as B, G, R, then alpha or X,
        // while PNG stores R first.
        png_set_bgr(png);
        if (!hasAlpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
      } else if (format == fmt::kA8L8) {
        if (!(colorType & PNG_COLOR_MASK_ALPHA)) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
      }
      // Must come before png_read_update_info, which fixes the output row size. It returns 7 for
      // an interlaced file and 1 otherwise.
      const int passes = png_set_interlace_handling(png);
      png_read_update_info(png, pinfo);
      // png_read_row writes this many bytes per row, so a mismatch would break the row spacing
      // used below. Width 5 in kA8R8G8B8 must give 20.
      if (png_get_rowbytes(png, pinfo) != size_t{w} * bpp) {
        result = kFail;
      } else {
        rows.assign(size_t{w} * h * bpp, 0);
        // Each pass goes over the same rows, because later passes add pixels between those already
        // there. The buffer therefore has to keep its contents from pass to pass.
        for (int pass = 0; pass < passes; ++pass) {
          for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, rows.data() + size_t{y} * w * bpp, nullptr);
        }
        result = kOk;
      }
    }
  }
  png_destroy_read_struct(&png, &pinfo, nullptr);
  return result;
}

Result Encode(const Image& image, std::vector<uint8_t>& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorCallback, WarningCallback);
  if (!png) return kOutOfMemory;
  png_infop pinfo = png_create_info_struct(png);
  if (!pinfo) {
    png_destroy_write_struct(&png, nullptr);
    return kOutOfMemory;
  }
  volatile Result result = kFail;
  if (setjmp(png_jmpbuf(png)) == 0) {
    const bool alpha = image.GetFormat() == fmt::kA8R8G8B8;
    png_set_write_fn(png, &out, WriteCallback, FlushCallback);
    png_set_IHDR(png, pinfo, image.Width(), image.Height(), 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, pinfo);
    // Set after png_write_info, so the header describes plain RGB or RGBA while the rows handed
    // over hold B, G, R and a fourth byte.
    png_set_bgr(png);
    if (!alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);  // drops the X byte
    const LevelView level = image.Level(0, 0);
    for (uint32_t y = 0; y < level.height; ++y) png_write_row(png, level.data + size_t{y} * level.rowPitch);
    png_write_end(png, nullptr);
    result = kOk;
  }
  png_destroy_write_struct(&png, &pinfo);
  return result;
}

}  // namespace png_codec

Result DecodePng(const uint8_t* data, size_t size, Image* image, ImageInfo& info) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!data || size < 8 || std::memcmp(data, kSignature, 8) != 0) return kInvalidData;
  png_codec::Source src{data, size, 0};
  std::vector<uint8_t> pixels;
  ImageInfo header;
  // Works on locals, so a failed decode leaves both info and *image as they were.
  const Result r = png_codec::Decode(src, image, header, pixels);
  if (r != kOk) return r;
  info = header;
  if (!image) return kOk;
  Image result;
  const Result c = result.Create(ResourceType::kTexture, header.format, header.width, header.height, 1, 1);
  if (c != kOk) return c;
  // One block copy is enough only because both sides hold a single level with rows of exactly
  // width times pixel size.
  std::memcpy(result.Bytes().data(), pixels.data(), pixels.size());
  *image = std::move(result);
  return kOk;
}

Result EncodePng(const Image& image, std::vector<uint8_t>& out) {
  if (image.Empty() || (image.GetFormat() != fmt::kA8R8G8B8 && image.GetFormat() != fmt::kX8R8G8B8))
    return kInvalidCall;
  out.clear();
  return png_codec::Encode(image, out);
}

}  // namespace d3dx9

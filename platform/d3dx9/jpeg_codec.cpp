/*
 * Reads and writes JPEG through libjpeg, with errors turned into result codes. libjpeg reports a
 * fatal error through a callback that must not return, so ErrorExit jumps back to the setjmp in
 * Decode or Encode, which destroys the libjpeg state and returns a failure. Decode reads from
 * memory through its own source callbacks and collects rows in a vector; DecodeJpeg then copies
 * them into an image. EncodeJpeg checks the pixel format before it hands the image to Encode.
 */
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "platform/d3dx9/image_codecs.h"

namespace d3dx9 {

namespace jpeg_codec {

// base must stay the first member: libjpeg only knows a pointer to it, and ErrorExit casts that
// pointer back to the whole struct.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

void ErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }
void OutputMessage(j_common_ptr) {}
// Corrupt data warnings end the decode: a damaged file is refused, not padded.
void EmitMessage(j_common_ptr info, int level) {
  // libjpeg passes -1 for warnings about corrupt data and 0 or more for trace messages, which are
  // ignored.
  if (level < 0) ErrorExit(info);
}

// Source over memory that fails at the end of the data instead of inventing
// an end marker, so that a truncated file is an error.
void InitSource(j_decompress_ptr) {}
// The whole file is in the buffer from the start, so a request for more means that it has ended.
// The return only satisfies the signature, as ErrorExit does not come back.
boolean FillInput(j_decompress_ptr info) {
  ErrorExit(reinterpret_cast<j_common_ptr>(info));
  return FALSE;
}
void SkipInput(j_decompress_ptr info, long count) {
  jpeg_source_mgr* src = info->src;
  if (count <= 0) return;
  // Checked before the subtraction, which would otherwise wrap the unsigned count and let reads
  // run past the data.
  if (static_cast<size_t>(count) > src->bytes_in_buffer) ErrorExit(reinterpret_cast<j_common_ptr>(info));
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<size_t>(count);
}
void TermSource(j_decompress_ptr) {}

// With a null image it stops after the header. The pixel vector belongs to the caller because
// longjmp skips destructors; keep objects that need one out of this function.
Result Decode(const uint8_t* data, size_t size, Image* image, ImageInfo& info, std::vector<uint8_t>& pixels) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  jpeg_source_mgr source;
  // The error handler has to be in place before jpeg_create_decompress, which can already report
  // errors.
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = ErrorExit;
  err.base.output_message = OutputMessage;
  err.base.emit_message = EmitMessage;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return kInvalidData;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = static_cast<long>(kMaxImageBytes);
  source.next_input_byte = data;
  source.bytes_in_buffer = size;
  source.init_source = InitSource;
  source.fill_input_buffer = FillInput;
  source.skip_input_data = SkipInput;
  source.resync_to_restart = jpeg_resync_to_restart;
  source.term_source = TermSource;
  cinfo.src = &source;
  jpeg_read_header(&cinfo, TRUE);
  const uint32_t w = cinfo.image_width, h = cinfo.image_height;
  const bool gray = cinfo.jpeg_color_space == JCS_GRAYSCALE;
  const Format format = gray ? fmt::kL8 : fmt::kX8R8G8B8;
  info = ImageInfo{w, h, 1, 1, format, ResourceType::kTexture, FileFormat::kJpg};
  const uint32_t bpp = gray ? 1 : 4;
  // Runs on the header alone, before jpeg_start_decompress allocates its working buffers for that
  // size.
  if (!DecodedSizeAcceptable(w, h, uint64_t{w} * h * bpp, size, true)) {
    jpeg_destroy_decompress(&cinfo);
    return kInvalidData;
  }
  if (!image) {
    jpeg_destroy_decompress(&cinfo);
    return kOk;
  }
  // BGRX is the byte order of X8R8G8B8 in memory, so rows need no swizzling. Gray files stay at
  // one byte per pixel, as L8.
  cinfo.out_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_BGRX;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_width != w || cinfo.output_height != h || static_cast<uint32_t>(cinfo.output_components) != bpp) {
    jpeg_destroy_decompress(&cinfo);
    return kFail;
  }
  // Grown row by row so that a file that lies about its size costs no more
  // memory than the rows it really holds.
  pixels.clear();
  while (cinfo.output_scanline < h) {
    const size_t at = pixels.size();
    pixels.resize(at + size_t{w} * bpp);
    // Taken after the resize, which may have moved the storage.
    JSAMPROW row = pixels.data() + at;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return kOk;
}

Result Encode(const Image& image, int quality, std::vector<uint8_t>& out) {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  unsigned char* buffer = nullptr;
  unsigned long bufferSize = 0;
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = ErrorExit;
  err.base.output_message = OutputMessage;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return kFail;
  }
  jpeg_create_compress(&cinfo);
  // With a null buffer libjpeg allocates the output with malloc and enlarges it as needed, so it
  // is released with free.
  jpeg_mem_dest(&cinfo, &buffer, &bufferSize);
  cinfo.image_width = image.Width();
  cinfo.image_height = image.Height();
  // The fourth byte of each pixel is skipped, so A8R8G8B8 input works too and loses its alpha.
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_BGRX;
  // Needs in_color_space to be set already, and resets the quality, so jpeg_set_quality must
  // follow it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const LevelView level = image.Level(0, 0);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = level.data + size_t{cinfo.next_scanline} * level.rowPitch;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  // Writes the end of the file and stores the final pointer and size in buffer and bufferSize, so
  // it must precede the copy.
  jpeg_finish_compress(&cinfo);
  out.assign(buffer, buffer + bufferSize);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return kOk;
}

}  // namespace jpeg_codec

// info is written only once decoding has succeeded, and *image is replaced only at the very end,
// so a failure leaves the caller's image as it was.
Result DecodeJpeg(const uint8_t* data, size_t size, Image* image, ImageInfo& info) {
  if (!data || size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) return kInvalidData;
  std::vector<uint8_t> pixels;
  ImageInfo header;
  const Result r = jpeg_codec::Decode(data, size, image, header, pixels);
  if (r != kOk) return r;
  info = header;
  if (!image) return kOk;
  Image result;
  const Result c = result.Create(ResourceType::kTexture, header.format, header.width, header.height, 1, 1);
  if (c != kOk) return c;
  // Rows are tightly packed on both sides, so equal totals (width * height * bytes per pixel)
  // allow a single copy.
  if (pixels.size() != result.Bytes().size()) return kFail;
  std::memcpy(result.Bytes().data(), pixels.data(), pixels.size());
  *image = std::move(result);
  return kOk;
}

Result EncodeJpeg(const Image& image, int quality, std::vector<uint8_t>& out) {
  if (image.Empty() || (image.GetFormat() != fmt::kA8R8G8B8 && image.GetFormat() != fmt::kX8R8G8B8))
    return kInvalidCall;
  out.clear();
  return jpeg_codec::Encode(image, quality, out);
}

}  // namespace d3dx9

#include "engine/visual/light_map_codec.h"

#include <PGFimage.h>
#include <PGFstream.h>

#include <cstring>
#include <new>

namespace {

// The library's writing stream starts this large and grows as needed.
constexpr size_t kEncodeStreamCapacity = 204800;

// Runs a call into the library, which reports its errors by throwing; an
// empty text means success.
template <class Work>
std::string CatchPgfErrors(const Work& work, const char* otherwise) {
  try {
    return work();
  } catch (const IOException& e) {
    return "the image is damaged (PGF error " + std::to_string(e.error) + ")";
  } catch (const std::bad_alloc&) {
    return "the image does not fit in memory";
  } catch (...) {
    return otherwise;
  }
}

}  // namespace

CLightMapImage::~CLightMapImage() { delete[] m_buffer; }

bool CLightMapImage::Fail(const std::string& reason) {
  m_error = reason;
  m_size = 0;
  return false;
}

void CLightMapImage::Reserve(uint32_t n) {
  if (m_buffer != nullptr && m_capacity >= n) return;
  delete[] m_buffer;
  m_buffer = nullptr;
  m_capacity = 0;
  m_buffer = new uint8_t[n == 0 ? 1 : n];
  m_capacity = n;
}

bool CLightMapImage::Decode(const uint8_t* data, uint32_t size) {
  m_error.clear();
  m_size = 0;
  if (data == nullptr || size == 0) return Fail("the image is empty");
  const std::string error = CatchPgfErrors([&]() -> std::string {
    // The reading stream only reads, whatever its pointer type says.
    CPGFMemoryStream stream(const_cast<UINT8*>(data), size);
    CPGFImage image;
    image.Open(&stream);
    const PGFHeader& header = *image.GetHeader();
    const uint32_t channels = header.channels;
    if (header.width == 0 || header.height == 0 || header.width > kMaxSide || header.height > kMaxSide)
      return "the image is " + std::to_string(header.width) + " x " + std::to_string(header.height) + " pixels";
    if ((channels != 3 && channels != 4) || header.bpp != channels * 8)
      return "the image has " + std::to_string(channels) + " channels of " + std::to_string(header.bpp) +
             " bits in all, not 3 or 4 channels of 8 bits";
    image.Read(0);
    const uint32_t pitch = channels * header.width;
    Reserve(pitch * header.height);
    image.GetBitmap(static_cast<int>(pitch), m_buffer, header.bpp);
    m_width = header.width;
    m_height = header.height;
    m_channels = channels;
    m_quality = header.quality;
    m_size = pitch * header.height;
    return std::string();
  }, "the image is damaged");
  return error.empty() || Fail(error);
}

bool CLightMapImage::Encode(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels,
                            uint32_t quality) {
  m_error.clear();
  m_size = 0;
  if (pixels == nullptr || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
      (channels != 3 && channels != 4) || quality > MaxQuality)
    return Fail("the pixels cannot be encoded");
  const std::string error = CatchPgfErrors([&]() -> std::string {
    CPGFImage image;
    CPGFMemoryStream stream(kEncodeStreamCapacity);
    PGFHeader header;  // its codec version field keeps the library's default
    header.width = width;
    header.height = height;
    header.nLevels = 0;  // the library chooses from the size
    header.quality = static_cast<UINT8>(quality);
    header.bpp = channels == 3 ? 24 : 32;
    header.channels = static_cast<UINT8>(channels);
    header.mode = channels == 3 ? ImageModeRGBColor : ImageModeRGBA;
    header.usedBitsPerChannel = 0;
    image.SetHeader(header, 0, nullptr, 0);
    m_width = width;
    m_height = height;
    m_channels = channels;
    m_quality = quality;
    // Importing does not change the pixels.
    image.ImportBitmap(static_cast<int>(width * channels), const_cast<UINT8*>(pixels), header.bpp);
    UINT32 written = 0;  // the library adds to it
    image.Write(&stream, &written);
    Reserve(written);
    std::memcpy(m_buffer, stream.GetBuffer(), written);
    m_size = written;
    return std::string();
  }, "the image cannot be encoded");
  return error.empty() || Fail(error);
}

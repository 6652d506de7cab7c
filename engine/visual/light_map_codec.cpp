#include "engine/visual/light_map_codec.h"

#include <PGFimage.h>
#include <PGFstream.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The library's writing stream starts at least this large. Its growth
// reallocates memory it allocated with new[], so it is made large enough
// never to grow: the encoded form of a light map takes at most about four
// bytes per channel value (images too small for a transform level are
// stored nearly raw) plus its headers.
constexpr size_t kEncodeStreamCapacity = 204800;
size_t EncodeStreamCapacity(uint32_t width, uint32_t height, uint32_t channels) {
  return std::max(kEncodeStreamCapacity, size_t{width} * height * channels * 5 + 65536);
}

// The library leaves the channel buffers of an image without transform
// levels (sides below 16 or so) to nobody; they are freed here, also when a
// call threw.
class CPgfImageHolder {
 public:
  CPgfImageHolder() = default;
  CPgfImageHolder(const CPgfImageHolder&) = delete;
  CPgfImageHolder& operator=(const CPgfImageHolder&) = delete;
  ~CPgfImageHolder() {
    if (image.Levels() != 0) return;
    const int channels = std::min<int>(image.GetHeader()->channels, MaxChannels);
    for (int c = 0; c < channels; ++c) {
      delete[] image.GetChannel(c);
      image.SetChannel(nullptr, c);
    }
  }

  CPGFImage image;
};

// Checks the stored header before the library sees it: the library sizes
// its buffers by the header and trusts its channel and level counts (too many
// of either overrun its tables). Empty when the header is one of a light map.
std::string CheckPgfHeader(const uint8_t* data, uint32_t size) {
  if (size < 4 || std::memcmp(data, PGFMagic, 3) != 0) return "the data is not a PGF image";
  // Light maps are written whole; the library's region-of-interest layout
  // is not one of them (and reading it as a whole image overruns).
  if ((data[3] & ~(Version2 | PGF32 | Version5 | Version6 | Version7)) != 0 || (data[3] & Version2) == 0)
    return "the PGF image has version flags " + std::to_string(data[3]) + ", not those of a light map";
  const uint32_t at = 4 + ((data[3] & Version6) != 0 ? 4 : 2);
  if (size < at + 16) return "the PGF header is cut short";
  const auto u32 = [&](uint32_t i) {
    return data[i] | data[i + 1] << 8 | data[i + 2] << 16 | static_cast<uint32_t>(data[i + 3]) << 24;
  };
  const uint32_t width = u32(at);
  const uint32_t height = u32(at + 4);
  const uint32_t levels = data[at + 8];
  const uint32_t quality = data[at + 9];
  const uint32_t bpp = data[at + 10];
  const uint32_t channels = data[at + 11];
  const uint32_t mode = data[at + 12];
  if (width == 0 || height == 0 || width > CLightMapImage::kMaxSide || height > CLightMapImage::kMaxSide)
    return "the image is " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
  if (!((channels == 3 && mode == ImageModeRGBColor) || (channels == 4 && mode == ImageModeRGBA)) ||
      bpp != channels * 8)
    return "the image has " + std::to_string(channels) + " channels of " + std::to_string(bpp) + " bits in all (mode " +
           std::to_string(mode) + "), not 3 or 4 channels of 8 bits";
  // The library's own images keep at least 4 pixels a side at the deepest
  // level; it mishandles deeper transforms of damaged data.
  // (Shifted in 64 bits: a level count near 30 would wrap a 32-bit shift to 0.)
  if (levels > MaxLevel || (uint64_t{4} << levels) > std::min(width, height) || quality > MaxQuality)
    return "the image header is damaged";
  return std::string();
}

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
  if (const std::string reason = CheckPgfHeader(data, size); !reason.empty()) return Fail(reason);
  const std::string error = CatchPgfErrors(
      [&]() -> std::string {
        // The reading stream only reads, whatever its pointer type says.
        CPGFMemoryStream stream(const_cast<UINT8*>(data), size);
        CPgfImageHolder holder;
        CPGFImage& image = holder.image;
        image.Open(&stream);
        const PGFHeader& header = *image.GetHeader();
        const uint32_t channels = header.channels;
        // What was checked before Open is what the library read.
        if (CheckPgfHeader(data, size) != "" || (channels != 3 && channels != 4) || header.width > kMaxSide ||
            header.height > kMaxSide)
          return "the image header is damaged";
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
      },
      "the image is damaged");
  return error.empty() || Fail(error);
}

bool CLightMapImage::Encode(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels,
                            uint32_t quality) {
  m_error.clear();
  m_size = 0;
  if (pixels == nullptr || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
      (channels != 3 && channels != 4) || quality > MaxQuality)
    return Fail("the pixels cannot be encoded");
  const std::string error = CatchPgfErrors(
      [&]() -> std::string {
        CPgfImageHolder holder;
        CPGFImage& image = holder.image;
        CPGFMemoryStream stream(EncodeStreamCapacity(width, height, channels));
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
      },
      "the image cannot be encoded");
  return error.empty() || Fail(error);
}

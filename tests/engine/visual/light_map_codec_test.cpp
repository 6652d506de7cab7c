// The light-map image codec over libpgf: round trips, the buffer that only
// grows, the header it writes, and damaged images that fail without a crash.

#include "engine/visual/light_map_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// The same sizes give the same bytes on each run. The i / 7 term shifts the steps of 37 now and
// then: index 6 gives 222, index 7 gives 259 + 1 = 260, stored as 4. Widening to size_t first
// keeps the product from wrapping in 32 bits.
std::vector<uint8_t> Pattern(uint32_t width, uint32_t height, uint32_t channels) {
  std::vector<uint8_t> pixels(size_t{width} * height * channels);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * 37 + i / 7) & 0xFF);
  return pixels;
}

// The header fields after the 8-byte pre-header: width, height, levels,
// quality, bits per pixel, channels, mode.
struct StoredHeader {
  uint32_t width, height;
  uint8_t levels, quality, bpp, channels, mode;
};

StoredHeader ReadStoredHeader(const uint8_t* bytes) {
  StoredHeader h{};
  // Low byte first. The top byte is cast before its shift because it would otherwise be promoted
  // to a signed int, where a value of 128 or more reaches the sign bit.
  h.width = bytes[8] | bytes[9] << 8 | bytes[10] << 16 | static_cast<uint32_t>(bytes[11]) << 24;
  h.height = bytes[12] | bytes[13] << 8 | bytes[14] << 16 | static_cast<uint32_t>(bytes[15]) << 24;
  h.levels = bytes[16];
  h.quality = bytes[17];
  h.bpp = bytes[18];
  h.channels = bytes[19];
  h.mode = bytes[20];
  return h;
}

TEST(LightMapCodec, LosslessImagesRoundTripWithTheirHeaderAndChannels) {
  struct Case {
    uint32_t channels, bpp, mode;
  };
  for (const Case c : {Case{3, 24, 3}, Case{4, 32, 17}}) {
    const std::vector<uint8_t> pixels = Pattern(64, 32, c.channels);
    CLightMapImage encoder;
    ASSERT_TRUE(encoder.Encode(pixels.data(), 64, 32, c.channels, 0)) << encoder.GetError();
    // Eight bytes of pre-header and thirteen of header end at index 20, so more than 21 bytes are
    // needed for the header reads below to stay in bounds and leave room for image data.
    ASSERT_GT(encoder.GetSize(), 21u);
    EXPECT_EQ(encoder.GetBuffer()[0], 'P');
    const StoredHeader stored = ReadStoredHeader(encoder.GetBuffer());
    EXPECT_EQ(stored.width, 64u);
    EXPECT_EQ(stored.bpp, c.bpp);
    EXPECT_EQ(stored.channels, c.channels);
    EXPECT_EQ(stored.mode, c.mode);
    const std::vector<uint8_t> encoded(encoder.GetBuffer(), encoder.GetBuffer() + encoder.GetSize());

    CLightMapImage decoder;
    ASSERT_TRUE(decoder.Decode(encoded.data(), static_cast<uint32_t>(encoded.size()))) << decoder.GetError();
    EXPECT_EQ(decoder.GetWidth(), 64u);
    EXPECT_EQ(decoder.GetHeight(), 32u);
    EXPECT_EQ(decoder.GetChannels(), c.channels);
    EXPECT_EQ(decoder.GetQuality(), 0u);
    ASSERT_EQ(decoder.GetSize(), 64u * 32u * c.channels);
    // Quality 0 loses nothing, so the pixels can be compared byte by byte instead of within a
    // tolerance.
    EXPECT_EQ(std::vector<uint8_t>(decoder.GetBuffer(), decoder.GetBuffer() + decoder.GetSize()), pixels);
  }
}

TEST(LightMapCodec, TheQualityTravelsAndTheBufferOnlyGrows) {
  CLightMapImage codec;
  const std::vector<uint8_t> big = Pattern(64, 32, 4);
  ASSERT_TRUE(codec.Encode(big.data(), 64, 32, 4, 3));
  // Copied out because the next Encode on the same object reuses its buffer.
  const std::vector<uint8_t> bigImage(codec.GetBuffer(), codec.GetBuffer() + codec.GetSize());
  const std::vector<uint8_t> small = Pattern(8, 4, 4);
  ASSERT_TRUE(codec.Encode(small.data(), 8, 4, 4, 1));
  const std::vector<uint8_t> smallImage(codec.GetBuffer(), codec.GetBuffer() + codec.GetSize());

  CLightMapImage decoder;
  ASSERT_TRUE(decoder.Decode(bigImage.data(), static_cast<uint32_t>(bigImage.size())));
  // 64 * 32 * 4 = 8192 bytes, the decoded size and not that of the compressed image.
  EXPECT_EQ(decoder.GetSize(), 8192u);
  EXPECT_EQ(decoder.GetQuality(), 3u);
  const uint32_t capacity = decoder.GetCapacity();
  ASSERT_TRUE(decoder.Decode(smallImage.data(), static_cast<uint32_t>(smallImage.size())));
  // The size follows the smaller image (128 bytes) while the capacity keeps what the larger one
  // needed, so decoding many images in turn does not allocate anew for the small ones.
  EXPECT_EQ(decoder.GetSize(), 8u * 4u * 4u);
  EXPECT_EQ(decoder.GetQuality(), 1u);
  EXPECT_EQ(decoder.GetCapacity(), capacity);

  // Asking for less than the present capacity changes nothing; asking for one byte more grows it
  // to exactly that, without rounding up.
  decoder.Reserve(10);
  EXPECT_EQ(decoder.GetCapacity(), capacity);
  decoder.Reserve(capacity + 1);
  EXPECT_EQ(decoder.GetCapacity(), capacity + 1);
}

TEST(LightMapCodec, DamagedImagesFailWithAReasonAndNoCrash) {
  CLightMapImage codec;
  const std::vector<uint8_t> pixels = Pattern(16, 16, 4);
  ASSERT_TRUE(codec.Encode(pixels.data(), 16, 16, 4, 0));
  const std::vector<uint8_t> good(codec.GetBuffer(), codec.GetBuffer() + codec.GetSize());

  std::vector<std::vector<uint8_t>> damaged;
  damaged.push_back({});
  damaged.push_back({'P', 'G', 'F'});
  // Thirty bytes go past the 21 of the headers, so the header can be read and the failure has to
  // come from the data behind it.
  damaged.push_back(std::vector<uint8_t>(good.begin(), good.begin() + 30));  // cut inside the data
  damaged.push_back(std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2));
  std::vector<uint8_t> wrongMagic = good;
  wrongMagic[0] = 'X';
  damaged.push_back(wrongMagic);
  std::vector<uint8_t> huge = good;
  // Index 11 is the top byte of the width, so 16 becomes 0x7F000010. That must be refused before a
  // buffer of such a size is requested.
  huge[11] = 0x7F;  // width beyond any light map
  damaged.push_back(huge);
  // Headers the library itself would mishandle: 16 bits per channel, more
  // channels than it has tables for, more transform levels than the image
  // has pixels (30 of them wrap a 32-bit shift), the region-of-interest
  // layout, and the oldest layout.
  for (const auto& [at, value] : std::vector<std::pair<size_t, uint8_t>>{
           {18, 64}, {19, 24}, {16, 26}, {16, 30}, {16, 3}, {3, static_cast<uint8_t>(good[3] | 8)}, {3, 0}}) {
    // The indexes match ReadStoredHeader: 18 is the bits per pixel, 19 the channels, 16 the
    // levels; index 3 lies in the pre-header, right after the letters. One byte is changed per
    // copy, so the rest of the image stays valid.
    std::vector<uint8_t> header = good;
    header[at] = value;
    damaged.push_back(header);
  }
  for (size_t i = 0; i < damaged.size(); ++i) {
    CLightMapImage decoder;
    EXPECT_FALSE(decoder.Decode(damaged[i].data(), static_cast<uint32_t>(damaged[i].size()))) << i;
    EXPECT_FALSE(decoder.GetError().empty()) << i;
    // A failed decode must report no pixels, so a caller that looks only at the size does not use
    // a half filled buffer.
    EXPECT_EQ(decoder.GetSize(), 0u) << i;
  }
  // The object stays usable after a failure.
  CLightMapImage decoder;
  EXPECT_FALSE(decoder.Decode(wrongMagic.data(), static_cast<uint32_t>(wrongMagic.size())));
  EXPECT_TRUE(decoder.Decode(good.data(), static_cast<uint32_t>(good.size()))) << decoder.GetError();

  // Two channels and a width of zero are refused on the encoding side as well.
  EXPECT_FALSE(codec.Encode(pixels.data(), 16, 16, 2, 0));
  EXPECT_FALSE(codec.Encode(pixels.data(), 0, 16, 4, 0));
}

}  // namespace

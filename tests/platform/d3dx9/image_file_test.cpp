/*
 * Drives the image codecs through memory buffers: patterned images are encoded, detected and
 * decoded again, and hand-built byte strings are fed straight to the decoder. The round trips
 * compare colours within a tolerance, or raw bytes for DDS, where nothing may change. The refusal
 * tests patch headers at fixed offsets or cut valid files short, then expect an error from the
 * decoder. The last tests spell out small files byte by byte, so that row order, palette lookup
 * and channel order are checked without help from the encoder.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image_fixtures.h"
#include "platform/d3dx9/byte_io.h"
#include "platform/d3dx9/image_codecs.h"
#include "platform/d3dx9/image_file.h"

namespace {

using namespace d3dx9;
using d3dx9_fixtures::PatternImage;

// Largest (or, with `mean`, average) difference of any channel between two
// images of equal size.
float Difference(const Image& a, const Image& b, bool alpha, bool mean) {
  std::vector<Color4> ca, cb;
  // EXPECT rather than ASSERT throughout, since ASSERT needs a function that returns void. A
  // failed read therefore carries on, and the loop below has to stop at the shorter of the two
  // lists.
  EXPECT_TRUE(ReadLevelColors(a.GetFormat(), a.Level(0, 0), ca));
  EXPECT_TRUE(ReadLevelColors(b.GetFormat(), b.Level(0, 0), cb));
  EXPECT_EQ(ca.size(), cb.size());
  float worst = 0, sum = 0;
  for (size_t i = 0; i < ca.size() && i < cb.size(); ++i) {
    const float d[4] = {std::fabs(ca[i].r - cb[i].r), std::fabs(ca[i].g - cb[i].g), std::fabs(ca[i].b - cb[i].b),
                        alpha ? std::fabs(ca[i].a - cb[i].a) : 0.0f};
    for (float v : d) {
      worst = std::max(worst, v);
      sum += v;
    }
  }
  // The mean is taken over four channels even when alpha is left out and adds 0, so a tolerance
  // for a lossy case has to be chosen against that divisor.
  return mean ? sum / static_cast<float>(ca.size() * 4) : worst;
}

// One round trip: the format written, the format expected back, and how far colours may drift. The
// two formats differ where the file stores less than the source, as with X8R8G8B8, which comes
// back from BMP as R8G8B8.
struct FileCase {
  FileFormat file;
  Format source;
  Format decoded;  // what the reader reports
  bool keepsAlpha;
  float tolerance;
  bool lossy = false;  // compare the mean difference, not the largest
};

TEST(ImageFiles, every_file_kind_round_trips_its_pixels) {
  const FileCase cases[] = {
      {FileFormat::kBmp, fmt::kX8R8G8B8, fmt::kR8G8B8, false, 0.0f},
      {FileFormat::kBmp, fmt::kA8R8G8B8, fmt::kA8R8G8B8, true, 0.0f},
      {FileFormat::kDib, fmt::kX8R8G8B8, fmt::kR8G8B8, false, 0.0f},
      {FileFormat::kDib, fmt::kA8R8G8B8, fmt::kA8R8G8B8, true, 0.0f},
      {FileFormat::kTga, fmt::kX8R8G8B8, fmt::kR8G8B8, false, 0.0f},
      {FileFormat::kTga, fmt::kA8R8G8B8, fmt::kA8R8G8B8, true, 0.0f},
      {FileFormat::kPng, fmt::kX8R8G8B8, fmt::kX8R8G8B8, false, 0.0f},
      {FileFormat::kPng, fmt::kA8R8G8B8, fmt::kA8R8G8B8, true, 0.0f},
      {FileFormat::kJpg, fmt::kX8R8G8B8, fmt::kX8R8G8B8, false, 0.08f, true},
      {FileFormat::kPpm, fmt::kX8R8G8B8, fmt::kX8R8G8B8, false, 0.0f},
      {FileFormat::kPfm, fmt::kA32B32G32R32F, fmt::kA32B32G32R32F, false, 0.0f},
      {FileFormat::kHdr, fmt::kA32B32G32R32F, fmt::kA32B32G32R32F, false, 0.01f},
      {FileFormat::kDds, fmt::kA8R8G8B8, fmt::kA8R8G8B8, true, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.file));
    // A 24-bit BMP row of 13 pixels is 39 bytes and is padded to 40, so a reader that forgets the
    // padding shifts each later row.
    const Image source = PatternImage(c.source, 13, 7);  // odd sizes test row padding
    std::vector<uint8_t> bytes;
    ASSERT_EQ(EncodeImage(c.file, source, bytes), kOk);
    FileFormat detected;
    // Only the bytes are passed in, with no file name or hint, so the kind has to be recognised
    // from the content.
    ASSERT_EQ(DetectFileFormat(bytes.data(), bytes.size(), detected), kOk);
    EXPECT_EQ(detected, c.file);
    Image decoded;
    ImageInfo info;
    ASSERT_EQ(DecodeImage(bytes.data(), bytes.size(), decoded, info), kOk);
    EXPECT_EQ(info.fileFormat, c.file);
    EXPECT_EQ(info.format, c.decoded);
    EXPECT_EQ(decoded.GetFormat(), c.decoded);
    ASSERT_EQ(decoded.Width(), 13u);
    ASSERT_EQ(decoded.Height(), 7u);
    EXPECT_LE(Difference(source, decoded, c.keepsAlpha, c.lossy), c.tolerance);
    ImageInfo header;
    // The information call gets no image to fill, and has to agree with what the full decode
    // reported.
    ASSERT_EQ(GetImageInfo(bytes.data(), bytes.size(), header), kOk);
    EXPECT_EQ(header.width, 13u);
    EXPECT_EQ(header.format, c.decoded);
  }
}

TEST(ImageFiles, dds_keeps_every_format_face_and_level) {
  const Format formats[] = {fmt::kA8R8G8B8, fmt::kX8R8G8B8, fmt::kR8G8B8,        fmt::kR5G6B5,      fmt::kX1R5G5B5,
                            fmt::kA1R5G5B5, fmt::kA4R4G4B4, fmt::kX4R4G4B4,      fmt::kA8,          fmt::kA8B8G8R8,
                            fmt::kX8B8G8R8, fmt::kG16R16,   fmt::kA2R10G10B10,   fmt::kA2B10G10R10, fmt::kA16B16G16R16,
                            fmt::kL8,       fmt::kA8L8,     fmt::kA4L4,          fmt::kL16,         fmt::kV8U8,
                            fmt::kQ8W8V8U8, fmt::kV16U16,   fmt::kR16F,          fmt::kG16R16F,     fmt::kA16B16G16R16F,
                            fmt::kR32F,     fmt::kG32R32F,  fmt::kA32B32G32R32F, fmt::kDXT1,        fmt::kDXT2,
                            fmt::kDXT3,     fmt::kDXT4,     fmt::kDXT5};
  for (const Format format : formats) {
    for (const auto type : {ResourceType::kTexture, ResourceType::kCubeTexture, ResourceType::kVolumeTexture}) {
      if (type == ResourceType::kVolumeTexture && IsBlockFormat(format)) continue;
      SCOPED_TRACE(testing::Message() << "format " << format << " type " << static_cast<int>(type));
      // Cube faces are square, so cubes use 16 x 16 while the other types use 16 x 8 to expose
      // swapped width and height.
      const uint32_t height = type == ResourceType::kCubeTexture ? 16 : 8;
      const uint32_t depth = type == ResourceType::kVolumeTexture ? 4 : 1;
      // Three levels are fewer than the full chain of five for a width of 16, so the reader must
      // take the count from the file. For a plain texture they are 16 x 8, 8 x 4 and 4 x 2, the
      // last being smaller than a whole 4 x 4 block.
      const Image source = PatternImage(format, 16, height, 3, type, depth);
      std::vector<uint8_t> bytes;
      ASSERT_EQ(EncodeImage(FileFormat::kDds, source, bytes), kOk);
      Image decoded;
      ImageInfo info;
      ASSERT_EQ(DecodeImage(bytes.data(), bytes.size(), decoded, info), kOk);
      EXPECT_EQ(info.format, format);
      EXPECT_EQ(info.resourceType, type);
      EXPECT_EQ(info.mipLevels, 3u);
      EXPECT_EQ(info.depth, depth);
      // Exact bytes are expected even for the DXT formats: the pattern was already compressed when
      // the source was built, and saving must not compress it again.
      EXPECT_EQ(decoded.Bytes(), source.Bytes());
    }
  }
}

// A DDS header with chosen fields, for hostile-file cases.
std::vector<uint8_t> DdsHeader(uint32_t width, uint32_t height, uint32_t mips, uint32_t flags, uint32_t caps2,
                               uint32_t depth = 0) {
  // Gives the 4-byte magic and 31 fields of 4 bytes, 128 bytes in all, with no pixel data behind
  // them. The format code is fields[20], so it lies at byte 4 + 20 x 4 = 84, the offset patched by
  // the DX10 case.
  std::vector<uint8_t> out;
  PutU32(out, MakeFourCC('D', 'D', 'S', ' '));
  const uint32_t fields[31] = {
      124, 0x1007 | flags, height, width, 0, depth, mips, 0,      0,     0, 0, 0, 0, 0, 0, 0, 0, 0, 32,
      0x4, fmt::kDXT1,     0,      0,     0, 0,     0,    0x1000, caps2, 0, 0, 0};
  for (uint32_t f : fields) PutU32(out, f);
  return out;
}

TEST(ImageFiles, hostile_headers_are_refused_before_allocating) {
  struct Hostile {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Hostile> cases;
  // That is 2^29 x 2^29 blocks of 8 bytes, or 2^61 bytes; a size reckoned in 32 bits would wrap to
  // 0 and look harmless.
  cases.push_back({"dds huge", DdsHeader(0x7FFFFFFF, 0x7FFFFFFF, 1, 0, 0)});
  cases.push_back({"dds zero width", DdsHeader(0, 4, 1, 0, 0)});
  // A 4 x 4 image has three levels (4, 2, 1), so nine can't exist.
  cases.push_back({"dds more levels than the chain", DdsHeader(4, 4, 9, 0x20000, 0)});
  cases.push_back({"dds partial cube", DdsHeader(4, 4, 1, 0, 0x200 | 0x400)});
  // 64 x 64 in DXT1 needs 16 x 16 blocks of 8 bytes, 2048 bytes, and none follow.
  cases.push_back({"dds truncated pixels", DdsHeader(64, 64, 1, 0, 0)});
  {
    auto dx10 = DdsHeader(4, 4, 1, 0, 0);
    std::memcpy(&dx10[84], "DX10", 4);
    cases.push_back({"dds unsupported four cc", dx10});
  }
  {
    // Bytes 12 to 15 hold width and height, here 65535 each; at 32 bits per pixel that is about 17
    // GB, from a file of 18 bytes.
    std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 32, 0};
    cases.push_back({"tga huge uncompressed", tga});
    // Type 10 is run-length coded, so the file may rightly be smaller than its pixels and a plain
    // size comparison won't do. The packet added here, 0xFF and one pixel, gives a run of 128
    // pixels from 5 bytes.
    tga[2] = 10;
    tga.insert(tga.end(), {0xFF, 1, 2, 3, 4});
    cases.push_back({"tga huge run-length", tga});
    std::vector<uint8_t> bad = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 13, 0};
    cases.push_back({"tga odd depth", bad});
  }
  {
    // Builds the 14-byte file header and the 40-byte info header, 54 bytes, which is also the
    // pixel offset given. Width lies at byte 18, height at 22 and compression at 30; the patches
    // below rely on these places.
    std::vector<uint8_t> bmp = {'B', 'M'};
    PutU32(bmp, 0);
    PutU32(bmp, 0);
    PutU32(bmp, 54);
    PutU32(bmp, 40);
    PutU32(bmp, 100000);
    PutU32(bmp, 100000);
    PutU16(bmp, 1);
    PutU16(bmp, 24);
    for (int i = 0; i < 6; ++i) PutU32(bmp, 0);
    cases.push_back({"bmp huge", bmp});
    // The huge size is taken away so that it can't account for the second refusal. All four bytes
    // of each field are rewritten, since 100000 is 0x000186A0 and would leave its upper bytes
    // behind.
    bmp[18] = 4;
    bmp[19] = bmp[20] = bmp[21] = 0;
    bmp[22] = 4;
    bmp[23] = bmp[24] = bmp[25] = 0;
    bmp[30] = 1;  // run-length compression
    cases.push_back({"bmp run-length", bmp});
  }
  {
    const std::string ppm = "P6\n100000 100000\n255\n";
    cases.push_back({"ppm huge", std::vector<uint8_t>(ppm.begin(), ppm.end())});
    const std::string hdr = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 16000 +X 16000\n";
    cases.push_back({"hdr huge", std::vector<uint8_t>(hdr.begin(), hdr.end())});
    // The sign of the PFM scale tells the byte order, and zero has no sign to go by.
    const std::string pfm = "PF\n4 4\n0\n";
    cases.push_back({"pfm zero scale", std::vector<uint8_t>(pfm.begin(), pfm.end())});
  }
  {
    // A PNG header claiming 16384 x 16384 with almost no data.
    Image small = PatternImage(fmt::kX8R8G8B8, 2, 2);
    std::vector<uint8_t> png;
    ASSERT_EQ(EncodeImage(FileFormat::kPng, small, png), kOk);
    // Width starts at byte 16, after the 8-byte signature, the chunk length and the chunk type;
    // height follows at 20. Both are big-endian, so 00 00 40 00 reads as 16384.
    png[16] = 0;
    png[17] = 0;
    png[18] = 0x40;
    png[19] = 0;
    png[20] = 0;
    png[21] = 0;
    png[22] = 0x40;
    png[23] = 0;
    cases.push_back({"png huge", png});
  }
  cases.push_back({"empty", {}});
  cases.push_back({"noise", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}});
  for (const auto& c : cases) {
    Image image;
    ImageInfo info;
    // EXPECT lets the remaining cases run, and the label tells which one failed. A refused file
    // must also leave the image empty, so that callers can't pick up half-filled pixels.
    EXPECT_NE(DecodeImage(c.bytes.data(), c.bytes.size(), image, info), kOk) << c.what;
    EXPECT_TRUE(image.Empty()) << c.what;
  }
}

TEST(ImageFiles, every_truncation_of_every_kind_is_refused) {
  for (const auto file : {FileFormat::kDds, FileFormat::kPng, FileFormat::kJpg, FileFormat::kTga, FileFormat::kBmp,
                          FileFormat::kDib, FileFormat::kPpm, FileFormat::kHdr, FileFormat::kPfm}) {
    const Image source = PatternImage(fmt::kA8R8G8B8, 9, 5);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(EncodeImage(file, source, bytes), kOk);
    // Starts at 0, the empty file, and stops one byte short of the whole.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      // Cutting only the end marker (JPEG) or end chunk (PNG) leaves every pixel.
      if (file == FileFormat::kJpg && cut + 2 >= bytes.size()) continue;
      // The end chunk is 12 bytes (length, type, checksum, no data), so cuts within the last 12
      // bytes are passed over.
      if (file == FileFormat::kPng && cut + 12 >= bytes.size()) continue;
      // The copy has exactly the cut length, so a read past the cut leaves the buffer instead of
      // finding the rest of the file.
      std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
      Image image;
      ImageInfo info;
      ASSERT_NE(DecodeImage(part.data(), part.size(), image, info), kOk)
          << "kind " << static_cast<int>(file) << " cut at " << cut << " of " << bytes.size();
    }
  }
}

TEST(ImageFiles, tga_run_length_and_origin_bits_place_pixels_right) {
  // 3 x 2, 24-bit, run-length, bottom row first (no 0x20 bit): bottom row is
  // a run of three blue pixels, top row three literal pixels.
  std::vector<uint8_t> tga = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0};
  // 0x82 is a run packet: the high bit is set and the low bits hold the count less one, so 2 + 1 =
  // 3 pixels. Pixels are stored blue, green, red.
  tga.insert(tga.end(), {0x82, 0xFF, 0, 0});
  // 0x02 has the high bit clear: three literal pixels follow, red, green and (1, 2, 3).
  tga.insert(tga.end(), {0x02, 0, 0, 0xFF, 0, 0xFF, 0, 1, 2, 3});
  Image image;
  ImageInfo info;
  ASSERT_EQ(DecodeImage(tga.data(), tga.size(), image, info), kOk);
  EXPECT_EQ(image.GetFormat(), fmt::kR8G8B8);
  const uint8_t* px = image.Bytes().data();
  // Decoded rows run from the top, so the literal row, stored second, comes first and the blue run
  // last. Rows are 9 bytes with no padding.
  const uint8_t expected[] = {0, 0, 0xFF, 0, 0xFF, 0, 1, 2, 3, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0};
  EXPECT_EQ(std::memcmp(px, expected, sizeof expected), 0);
}

TEST(ImageFiles, bmp_palette_images_expand_to_32_bit_pixels) {
  // 3 x 1, 4 bits per pixel, two palette entries, top-down (negative height).
  std::vector<uint8_t> bmp = {'B', 'M'};
  PutU32(bmp, 0);
  PutU32(bmp, 0);
  // Pixels start after both headers and two palette entries of 4 bytes: 62.
  PutU32(bmp, 14 + 40 + 8);
  PutU32(bmp, 40);
  PutU32(bmp, 3);
  PutU32(bmp, static_cast<uint32_t>(-1));
  PutU16(bmp, 1);
  PutU16(bmp, 4);
  PutU32(bmp, 0);
  PutU32(bmp, 0);
  PutU32(bmp, 0);
  PutU32(bmp, 0);
  PutU32(bmp, 2);
  PutU32(bmp, 0);
  bmp.insert(bmp.end(), {10, 20, 30, 0, 40, 50, 60, 0});
  // The high nibble is the left pixel: 0x10 gives entries 1 and 0, and the next byte gives entry 0
  // and an unused nibble. The two bytes are padded to a row of 4.
  bmp.insert(bmp.end(), {0x10, 0x00, 0, 0});
  Image image;
  ImageInfo info;
  ASSERT_EQ(DecodeImage(bmp.data(), bmp.size(), image, info), kOk);
  EXPECT_EQ(image.GetFormat(), fmt::kX8R8G8B8);
  // Alpha is 255 although the fourth byte of each palette entry is 0; that byte is reserved and
  // not an alpha.
  const uint8_t expected[] = {40, 50, 60, 255, 10, 20, 30, 255, 10, 20, 30, 255};
  EXPECT_EQ(std::memcmp(image.Bytes().data(), expected, sizeof expected), 0);
}

TEST(ImageFiles, grey_images_decode_to_luminance_formats) {
  const Image grey = PatternImage(fmt::kL8, 6, 6);
  Image rgb;
  ASSERT_EQ(ConvertImage(grey, fmt::kX8R8G8B8, rgb), kOk);
  std::vector<uint8_t> jpg;
  ASSERT_EQ(EncodeImage(FileFormat::kJpg, rgb, jpg), kOk);
  ImageInfo info;
  ASSERT_EQ(GetImageInfo(jpg.data(), jpg.size(), info), kOk);
  EXPECT_EQ(info.format, fmt::kX8R8G8B8);  // colour JPEG even when grey
  // A netpbm grey map decodes to L8.
  std::vector<uint8_t> pgm = {'P', '5', '\n', '2', ' ', '1', '\n', '2', '5', '5', '\n', 7, 200};
  Image image;
  ASSERT_EQ(DecodeImage(pgm.data(), pgm.size(), image, info), kOk);
  EXPECT_EQ(image.GetFormat(), fmt::kL8);
  EXPECT_EQ(image.Bytes(), (std::vector<uint8_t>{7, 200}));
}

}  // namespace

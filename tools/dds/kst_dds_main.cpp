// kst-dds: a DDS texture (A8R8G8B8, full mip chain unless --no-mips) from an
// image file (PNG, JPEG, TGA, BMP, and the other kinds the image layer reads).
//   kst-dds INPUT OUTPUT [--no-mips]

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3dx9/convert.h"
#include "platform/d3dx9/format.h"
#include "platform/d3dx9/image.h"
#include "platform/d3dx9/image_file.h"
#include "tools/dds/dds_writer.h"
#include "tools/kit_files/kit_files.h"

int main(int argc, char** argv) {
  // A fourth argument counts only if it is exactly this flag; anything else there leads to the
  // usage text.
  const bool noMips = argc == 4 && std::strcmp(argv[3], "--no-mips") == 0;
  if (argc != 3 && !noMips) {
    std::fprintf(stderr, "usage: kst-dds INPUT OUTPUT [--no-mips]\n");
    return 2;
  }
  std::string file;
  std::string error;
  if (!Kit::ReadInputFile(argv[1], file, error)) {
    std::fprintf(stderr, "kst-dds: %s\n", error.c_str());
    return 1;
  }
  d3dx9::Image image;
  d3dx9::ImageInfo info;
  // The empty file is caught first, so the decoder is not called with a length of zero.
  if (file.empty() ||
      d3dx9::DecodeImage(reinterpret_cast<const uint8_t*>(file.data()), file.size(), image, info) != d3dx9::kOk) {
    std::fprintf(stderr, "kst-dds: %s: not an image this kit reads\n", argv[1]);
    return 1;
  }
  d3dx9::Image argb;
  // One layout for all inputs: the mip averaging and the 32-bit DDS path both work on four bytes
  // per pixel.
  if (d3dx9::ConvertImage(image, d3dx9::fmt::kA8R8G8B8, argb) != d3dx9::kOk) {
    std::fprintf(stderr, "kst-dds: %s: cannot convert to 32-bit colour\n", argv[1]);
    return 1;
  }
  const d3dx9::LevelView top = argb.Level(0, 0);
  std::vector<uint8_t> pixels;
  // Copies row by row because rowPitch may exceed the pixel bytes, while WriteDds accepts only
  // tightly packed levels. At width 3 a row contributes 12 bytes, whatever the pitch.
  for (uint32_t y = 0; y < top.height; ++y)
    pixels.insert(pixels.end(), top.data + static_cast<size_t>(y) * top.rowPitch,
                  top.data + static_cast<size_t>(y) * top.rowPitch + top.width * 4u);
  // The format keeps its default, kA8R8G8B8, which matches the conversion above; cube stays false,
  // so exactly one face is expected.
  Kit::Dds::Texture texture;
  texture.width = top.width;
  texture.height = top.height;
  texture.levels.push_back(noMips ? std::vector<std::vector<uint8_t>>{pixels}
                                  : Kit::Dds::BuildMipChain(pixels, top.width, top.height));
  const std::vector<uint8_t> dds = Kit::Dds::WriteDds(texture);
  // An empty result is how WriteDds refuses a texture, for instance one with a side of 0.
  if (dds.empty()) {
    std::fprintf(stderr, "kst-dds: %s: the texture cannot be written as DDS\n", argv[1]);
    return 1;
  }
  if (!Kit::WriteOutputFile(argv[2], dds, error)) {
    std::fprintf(stderr, "kst-dds: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

/*
 * Gathers PNG seeds from two writers: three files from the image encoder, then eight small layouts
 * written through libpng. Together they cover grey, colour and palette files at several bit
 * depths.
 */
#include "fuzz/platform/d3dx9/image_seed_kit.h"
#include "tests/platform/d3dx9/png_fixture_writer.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  using namespace d3dx9;
  using image_seed_kit::File;
  using image_seed_kit::Pattern;
  // Our writer makes 8-bit RGB(A); the other colour types, depths, keys and
  // interlacing come from the libpng fixture writer.
  std::vector<std::vector<uint8_t>> seeds = {File(FileFormat::kPng, Pattern(fmt::kA8R8G8B8, 9, 7)),
                                             File(FileFormat::kPng, Pattern(fmt::kX8R8G8B8, 16, 2)),
                                             File(FileFormat::kPng, Pattern(fmt::kX8R8G8B8, 1, 1))};
  // Each pair is a colour type and a bit depth.
  const int kinds[][2] = {{PNG_COLOR_TYPE_GRAY, 1},       {PNG_COLOR_TYPE_GRAY, 8},        {PNG_COLOR_TYPE_GRAY, 16},
                          {PNG_COLOR_TYPE_GRAY_ALPHA, 8}, {PNG_COLOR_TYPE_GRAY_ALPHA, 16}, {PNG_COLOR_TYPE_RGB, 16},
                          {PNG_COLOR_TYPE_RGB_ALPHA, 16}, {PNG_COLOR_TYPE_PALETTE, 4}};
  for (const auto& kind : kinds) {
    png_fixture_writer::PngLayout layout;
    layout.width = 6;
    layout.height = 5;
    layout.colorType = kind[0];
    layout.bitDepth = kind[1];
    // Only the two 8-bit kinds, grey and grey with alpha, are interlaced.
    layout.interlaced = kind[1] == 8;
    if (kind[0] == PNG_COLOR_TYPE_PALETTE) {
      // Three entries, though a 4-bit index can reach 16.
      layout.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
      // One alpha for each palette entry: opaque, about half and fully transparent.
      layout.transparency = {255, 128, 0};
    }
    if (kind[0] == PNG_COLOR_TYPE_GRAY && kind[1] == 8) layout.grayTransparent = true;
    seeds.push_back(png_fixture_writer::Write(layout));
  }
  return seeds;
}

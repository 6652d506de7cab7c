/*
 * Runs arbitrary bytes through the PPM decoder, first header only, then in full.
 */
#include "fuzz/platform/d3dx9/image_seed_kit.h"
#include "platform/d3dx9/image_codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return image_seed_kit::Exercise(data, size, d3dx9::DecodePpm);
}

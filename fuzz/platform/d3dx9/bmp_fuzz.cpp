#include "fuzz/platform/d3dx9/image_seed_kit.h"
#include "platform/d3dx9/image_codecs.h"

// BMP with its file header and bare DIBs share the reader: the first input
// byte picks which.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool dib = data[0] != 'B';
  return image_seed_kit::Exercise(data, size,
                                  [dib](const uint8_t* d, size_t s, d3dx9::Image* image, d3dx9::ImageInfo& info) {
                                    return d3dx9::DecodeBmp(d, s, dib, image, info);
                                  });
}

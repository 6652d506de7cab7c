#pragma once
// Run-time DXT compression for images made while a level loads (light maps):
// a single-pass bounding-box encoder writing DXT5 blocks (colour plus
// interpolated alpha) or DXT1 blocks (colour only). The variants compute the
// same integer steps and give byte-identical output; the caller picks one by
// processor features. One object serves one thread at a time.

#include <cstdint>

class CICmCreateDXT {
 public:
  virtual ~CICmCreateDXT() = default;

  // Returns a new SSE2 variant when `useSse2` is set, else an MMX-width
  // variant when `useMmx` is set, else the plain one. The caller owns it.
  static CICmCreateDXT* Create(bool useSse2, bool useMmx);

  // `pixels`: width x height pixels of 4 bytes (blue, green, red, alpha), rows
  // without padding, top first; width and height multiples of 4. `out` must
  // hold the result: width x height bytes with alpha (DXT5), half that
  // without (DXT1). Returns the number of bytes written.
  virtual uint32_t Compress(const uint8_t* pixels, uint8_t* out, uint32_t width, uint32_t height, bool alpha) = 0;

  // Bytes of output for an image of this size.
  static uint32_t OutputSize(uint32_t width, uint32_t height, bool alpha) {
    return alpha ? width * height : width * height / 2;
  }

 protected:
  uint8_t* m_out = nullptr;  // next output byte
};

class CICmCreateDXTC : public CICmCreateDXT {
 public:
  uint32_t Compress(const uint8_t* pixels, uint8_t* out, uint32_t width, uint32_t height, bool alpha) override;
};

// Four pixels per step in 64-bit words, the width of the MMX registers; the
// registers themselves are not used on this processor family, where the
// 128-bit unit covers them.
class CICmCreateDXTMMX : public CICmCreateDXT {
 public:
  uint32_t Compress(const uint8_t* pixels, uint8_t* out, uint32_t width, uint32_t height, bool alpha) override;
};

// Eight pixels per step with 128-bit packed integer operations.
class CICmCreateDXTSS2 : public CICmCreateDXT {
 public:
  uint32_t Compress(const uint8_t* pixels, uint8_t* out, uint32_t width, uint32_t height, bool alpha) override;
};

#pragma once
// Light-map images as the level stores them (PGF, through libpgf) and as raw
// 8-bit pixels. One reusable buffer holds either the decoded pixels or the
// encoded bytes of the last call; it only grows. One object per thread.

#include <cstdint>
#include <string>

class CLightMapImage {
 public:
  // Larger sides are refused before any pixel memory is taken: light maps
  // are small, and a damaged header must not ask for gigabytes.
  static constexpr uint32_t kMaxSide = 2048;

  CLightMapImage() = default;
  ~CLightMapImage();
  CLightMapImage(const CLightMapImage&) = delete;
  CLightMapImage& operator=(const CLightMapImage&) = delete;

  // Decodes a PGF image of 3 or 4 channels of 8 bits into the buffer (rows
  // top first, channels x width bytes each, pixels B, G, R(, A)). False, with
  // the reason in GetError, for data the library cannot read or a header
  // outside those limits; size is then 0.
  bool Decode(const uint8_t* data, uint32_t size);
  // Encodes width x height pixels of 3 or 4 channels (bytes B, G, R(, A))
  // into a PGF image in the buffer. False, with the reason, when the library
  // refuses them; size is then 0.
  bool Encode(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t quality);
  // Makes the buffer at least n bytes; its contents are not kept when it grows.
  void Reserve(uint32_t n);

  const uint8_t* GetBuffer() const { return m_buffer; }
  uint32_t GetSize() const { return m_size; }
  uint32_t GetCapacity() const { return m_capacity; }
  uint32_t GetWidth() const { return m_width; }
  uint32_t GetHeight() const { return m_height; }
  uint32_t GetChannels() const { return m_channels; }
  uint32_t GetQuality() const { return m_quality; }
  const std::string& GetError() const { return m_error; }

 private:
  bool Fail(const std::string& reason);

  uint8_t* m_buffer = nullptr;
  uint32_t m_size = 0;
  uint32_t m_capacity = 0;
  uint32_t m_width = 0;
  uint32_t m_height = 0;
  uint32_t m_channels = 0;
  uint32_t m_quality = 0;
  std::string m_error;
};

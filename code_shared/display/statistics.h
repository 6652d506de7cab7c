#pragma once
// The display's counters: what was drawn this frame and what device memory
// is in use. One record exists while the back end lives.

#include <cstdint>

struct CDspStatistics {
  uint32_t PrimitiveCount = 0;
  uint32_t VertexCount = 0;
  uint32_t DrawCallCount = 0;
  uint32_t TextureCount = 0;
  uint32_t MaxTextureArea = 0;
  uint32_t TextureBytes = 0;
  uint32_t ShaderCount = 0;
  uint32_t DeclarationCount = 0;
  uint32_t VertexShaderSwitches = 0;
  uint32_t PixelShaderSwitches = 0;
  uint32_t VertexBufferCount = 0;
  uint32_t VertexBufferBytes = 0;
  uint32_t IndexBufferCount = 0;
  uint32_t IndexBufferBytes = 0;
  uint32_t LightCount = 0;

  // Clears the counters that count per frame.
  void ResetFrame() {
    PrimitiveCount = VertexCount = DrawCallCount = 0;
    VertexShaderSwitches = PixelShaderSwitches = 0;
    LightCount = 0;
  }

  // Null before the back end is made and after it is gone.
  static CDspStatistics* Instance;
};

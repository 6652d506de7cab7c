#pragma once
// A reference-counted block of bytes handed out by the save and mesh helpers.
#include <cstdint>

#include "platform/d3d9/d3d9_types.h"

class ID3DXBuffer {
 public:
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;
  virtual void* GetBufferPointer() = 0;
  virtual std::uint32_t GetBufferSize() = 0;

 protected:
  virtual ~ID3DXBuffer() = default;
};

// A zeroed buffer of `size` bytes with one reference.
HRESULT D3DXCreateBuffer(std::uint32_t size, ID3DXBuffer** buffer);

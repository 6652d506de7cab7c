/*
 * Hands out a reference-counted byte block through the ID3DXBuffer interface. The creator receives
 * the first reference, and the Release that drops the last one frees object and bytes together.
 */
#include "platform/d3dx9/d3dx9_buffer.h"

#include <atomic>
#include <new>
#include <vector>

namespace d3dx9_buffer {

class Buffer final : public ID3DXBuffer {
 public:
  explicit Buffer(std::uint32_t size) : bytes_(size) {}
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override {
    // Kept in a local because refs_ is gone after the delete.
    const std::uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  void* GetBufferPointer() override { return bytes_.data(); }
  std::uint32_t GetBufferSize() override { return static_cast<std::uint32_t>(bytes_.size()); }

 private:
  std::atomic<std::uint32_t> refs_{1};
  std::vector<std::uint8_t> bytes_;
};

}  // namespace d3dx9_buffer

HRESULT D3DXCreateBuffer(std::uint32_t size, ID3DXBuffer** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  // Covers the object and its byte vector, turning either allocation failure into a result code
  // with *buffer left null.
  try {
    *buffer = new d3dx9_buffer::Buffer(size);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return D3D_OK;
}

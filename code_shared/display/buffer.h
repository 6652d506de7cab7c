#pragma once
// The buffer manager: every vertex and index buffer of the program behind
// integer handles. Vertex and index arrays, meshes and effects create, lock,
// bind and release buffers only through this interface. A handle that
// creation did not return, or that was released, makes an operation answer
// false (or do nothing). Render thread only.

#include <cstdint>

class CDspBuffer {
 public:
  virtual bool CreateVertexBuffer(uint32_t size, uint32_t usage, uint32_t stride, uint32_t& handle) = 0;
  // Whole buffer, read-only.
  virtual bool LockVertexBufferForRead(uint32_t handle, void*& data) = 0;
  // Offset and size 0 lock the whole buffer; discard overrides the buffer's
  // default lock mode.
  virtual bool LockVertexBufferRange(uint32_t handle, void*& data, uint32_t offset, uint32_t size, bool discard) = 0;
  // A stride of 0 means the buffer's own stride.
  virtual bool SetVertexStream(uint32_t handle, uint32_t stream, uint32_t offset, uint32_t stride) = 0;
  virtual void ClearVertexStream(uint32_t stream) = 0;
  virtual void UnlockVertexBuffer(uint32_t handle) = 0;
  virtual void ReleaseVertexBuffer(uint32_t handle) = 0;
  virtual bool CreateIndexBuffer(uint32_t count, bool use32Bit, uint32_t usage, uint32_t& handle) = 0;
  // Whole buffer with the default lock mode.
  virtual bool LockIndexBuffer(uint32_t handle, void*& data) = 0;
  virtual bool LockIndexBufferRange(uint32_t handle, void*& data, uint32_t offset, uint32_t size, bool discard) = 0;
  virtual bool SetIndexBuffer(uint32_t handle) = 0;
  virtual void ClearIndexBuffer() = 0;
  virtual void UnlockIndexBuffer(uint32_t handle) = 0;
  virtual void ReleaseIndexBuffer(uint32_t handle) = 0;
  virtual ~CDspBuffer();

  static CDspBuffer* GetInstance() { return Instance; }
  static CDspBuffer* Instance;

 protected:
  CDspBuffer();
};

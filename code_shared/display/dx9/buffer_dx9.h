#pragma once
// The Direct3D 9 buffer manager. Handles are positions in two record arrays
// (vertex and index); a released record is reused by the next creation.
// Buffers in video or system memory are dropped on a device loss and made
// again, empty, after the reset: their owners refill them.

#include <cstdint>
#include <vector>

#include "code_shared/display/buffer.h"
#include "platform/d3d9/d3d9.h"

class CDspBufferDX9 final : public CDspBuffer {
 public:
  struct VertexRecord {
    IDirect3DVertexBuffer9* buffer = nullptr;
    uint32_t count = 0;
    uint32_t stride = 0;
    uint32_t lockMode = 0;
    uint32_t usage = 0;
    bool locked = false;
    bool inUse = false;
  };
  struct IndexRecord {
    IDirect3DIndexBuffer9* buffer = nullptr;
    uint32_t lockMode = 0;
    D3DFORMAT format = D3DFMT_INDEX16;
    uint32_t usage = 0;
    uint32_t size = 0;
    bool locked = false;
    bool inUse = false;
  };

  explicit CDspBufferDX9(IDirect3DDevice9* device);
  ~CDspBufferDX9() override;

  bool CreateVertexBuffer(uint32_t size, uint32_t usage, uint32_t stride, uint32_t& handle) override;
  bool LockVertexBufferForRead(uint32_t handle, void*& data) override;
  bool LockVertexBufferRange(uint32_t handle, void*& data, uint32_t offset, uint32_t size, bool discard) override;
  bool SetVertexStream(uint32_t handle, uint32_t stream, uint32_t offset, uint32_t stride) override;
  void ClearVertexStream(uint32_t stream) override;
  void UnlockVertexBuffer(uint32_t handle) override;
  void ReleaseVertexBuffer(uint32_t handle) override;
  bool CreateIndexBuffer(uint32_t count, bool use32Bit, uint32_t usage, uint32_t& handle) override;
  bool LockIndexBuffer(uint32_t handle, void*& data) override;
  bool LockIndexBufferRange(uint32_t handle, void*& data, uint32_t offset, uint32_t size, bool discard) override;
  bool SetIndexBuffer(uint32_t handle) override;
  void ClearIndexBuffer() override;
  void UnlockIndexBuffer(uint32_t handle) override;
  void ReleaseIndexBuffer(uint32_t handle) override;

  void OnDeviceLost();
  void OnDeviceReset(IDirect3DDevice9* device);

  const VertexRecord* GetVertexRecord(uint32_t handle) const;
  const IndexRecord* GetIndexRecord(uint32_t handle) const;
  IDirect3DVertexBuffer9* GetVertexBuffer(uint32_t handle) const;
  IDirect3DIndexBuffer9* GetIndexBuffer(uint32_t handle) const;

  // The stored usage: video memory implies write-only.
  static uint32_t StoredUsage(uint32_t usage);
  static uint32_t D3DUsage(uint32_t storedUsage);
  static D3DPOOL D3DPool(uint32_t usage);
  static uint32_t DefaultLockMode(uint32_t storedUsage);

 private:
  VertexRecord* Vertex(uint32_t handle);
  IndexRecord* Index(uint32_t handle);

  IDirect3DDevice9* m_device = nullptr;
  std::vector<VertexRecord> m_vertices;
  std::vector<IndexRecord> m_indices;
};

// The single instance; creation does nothing when one exists.
void CreateDspBuffer(IDirect3DDevice9* device);
void DestroyDspBuffer();

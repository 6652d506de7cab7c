/*
 * Keeps Direct3D 9 vertex and index buffers in two tables and hands out table positions as
 * handles. Creation turns the usage flags into a pool, device usage and default lock mode and
 * stores them in a record; locking, binding and releasing look the record up again by handle. The
 * records outlive a device loss: OnDeviceLost gives up the default-pool buffers, and OnDeviceReset
 * makes them anew from the stored sizes and flags, so handles stay valid while contents are lost.
 * Creation and release also keep the statistics, if there are any, in step.
 */
#include "code_shared/display/dx9/buffer_dx9.h"

#include <new>
#include <vector>

#include "code_shared/display/fatal_error.h"
#include "code_shared/display/statistics.h"
#include "code_shared/display/usage_flags.h"

namespace dsp_buffer_dx9 {

// Buffers that do not survive a device loss: those in the default pool.
// System-memory buffers keep their contents through a reset, so they are
// left alone rather than re-created empty.
bool LostWithDevice(uint32_t usage) { return CDspBufferDX9::D3DPool(usage) == D3DPOOL_DEFAULT; }

// The vertex and index records are handled alike below; only their creation
// and their statistics differ.

template <class Record>
Record* FindRecord(std::vector<Record>& records, uint32_t handle) {
  // A handle past the end, such as -1 turned into uint32_t, or one whose record is free gives
  // null, which the callers test for.
  return handle < records.size() && records[handle].inUse ? &records[handle] : nullptr;
}

// The first free record takes the new one, else it goes at the end; answers
// its handle.
template <class Record>
uint32_t StoreRecord(std::vector<Record>& records, const Record& record) {
  // Handles are positions, so records are not moved or erased: with 0 and 2 in use and 1 free, the
  // new record gets handle 1. An old handle 1 would then reach the new buffer. Growing past the
  // reserved size moves the table, so hold handles rather than record pointers.
  uint32_t index = 0;
  while (index < records.size() && records[index].inUse) ++index;
  if (index == records.size()) records.push_back(record);
  else records[index] = record;
  return index;
}

// Read-only wins, then discard, then the record's default lock mode.
template <class Record>
bool LockRecord(Record* r, void*& data, uint32_t offset, uint32_t size, bool discard, bool readOnly) {
  data = nullptr;
  if (r == nullptr) return false;
  const uint32_t flags = readOnly ? D3DLOCK_READONLY : discard ? D3DLOCK_DISCARD : r->lockMode;
  // The buffer is null between a device loss and its re-creation; the lock then fails like one the
  // device refuses, and data is null in both cases. A size of 0 with offset 0 locks the whole
  // buffer.
  r->locked = r->buffer != nullptr && D3DSucceeded(r->buffer->Lock(offset, size, &data, flags));
  if (!r->locked) data = nullptr;
  return r->locked;
}

template <class Record>
void UnlockRecord(Record* r) {
  // Without a lock on record this does nothing, so an owner may still call Unlock after a device
  // loss has cleared the flag.
  if (r == nullptr || !r->locked) return;
  if (r->buffer != nullptr) r->buffer->Unlock();
  r->locked = false;
}

template <class Record>
void ReleaseAll(std::vector<Record>& records) {
  // The records keep their released pointers, so this suits only the destructor, where the tables
  // go away next.
  for (Record& r : records)
    if (r.inUse && r.buffer != nullptr) r.buffer->Release();
}

// A buffer that survives the reset is unlocked on the device as well: with
// only the record's flag cleared, its owner's Unlock would no longer reach it
// and it would stay locked for good.
template <class Record>
void DropLostBuffers(std::vector<Record>& records) {
  for (Record& r : records) {
    if (!r.inUse) continue;
    if (r.locked && r.buffer != nullptr) r.buffer->Unlock();
    r.locked = false;
    // Only the buffer goes; size, usage and inUse stay in the record, since OnDeviceReset needs
    // them to fill the same handle again.
    if (LostWithDevice(r.usage) && r.buffer != nullptr) {
      r.buffer->Release();
      r.buffer = nullptr;
    }
  }
}

}  // namespace dsp_buffer_dx9

uint32_t CDspBufferDX9::StoredUsage(uint32_t usage) {
  // Video memory buffers become write-only. D3DPool does not test that flag, so creation may pass
  // it the raw usage and OnDeviceReset the stored one and get the same pool.
  return (usage & DspUsage::VideoMemory) != 0 ? usage | DspUsage::WriteOnly : usage;
}

uint32_t CDspBufferDX9::D3DUsage(uint32_t storedUsage) {
  uint32_t result = 0;
  if (storedUsage & DspUsage::Dynamic) result |= D3DUSAGE_DYNAMIC;
  if (storedUsage & DspUsage::WriteOnly) result |= D3DUSAGE_WRITEONLY;
  return result;
}

D3DPOOL CDspBufferDX9::D3DPool(uint32_t usage) {
  // System memory wins if both flags are set, and such a buffer then does not count as lost with
  // the device.
  if (usage & DspUsage::SystemMemory) return D3DPOOL_SYSTEMMEM;
  if (usage & DspUsage::VideoMemory) return D3DPOOL_DEFAULT;
  return D3DPOOL_MANAGED;
}

uint32_t CDspBufferDX9::DefaultLockMode(uint32_t storedUsage) {
  // Outside video memory a plain lock is used. Append promises not to overwrite data the device
  // may still be reading; without it the lock discards the old contents, so the caller has to
  // write again everything it needs.
  if ((storedUsage & DspUsage::VideoMemory) == 0) return 0;
  return (storedUsage & DspUsage::Append) != 0 ? D3DLOCK_NOOVERWRITE : D3DLOCK_DISCARD;
}

CDspBufferDX9::CDspBufferDX9(IDirect3DDevice9* device) : m_device(device) {
  if (m_device != nullptr) m_device->AddRef();
  // Reserved large so that creating handles during play does not reallocate.
  m_vertices.reserve(3000);
  m_indices.reserve(2000);
}

CDspBufferDX9::~CDspBufferDX9() {
  // The buffers go before the reference to the device that made them.
  dsp_buffer_dx9::ReleaseAll(m_vertices);
  dsp_buffer_dx9::ReleaseAll(m_indices);
  if (m_device != nullptr) m_device->Release();
}

CDspBufferDX9::VertexRecord* CDspBufferDX9::Vertex(uint32_t handle) {
  return dsp_buffer_dx9::FindRecord(m_vertices, handle);
}

CDspBufferDX9::IndexRecord* CDspBufferDX9::Index(uint32_t handle) {
  return dsp_buffer_dx9::FindRecord(m_indices, handle);
}

const CDspBufferDX9::VertexRecord* CDspBufferDX9::GetVertexRecord(uint32_t handle) const {
  return const_cast<CDspBufferDX9*>(this)->Vertex(handle);
}

const CDspBufferDX9::IndexRecord* CDspBufferDX9::GetIndexRecord(uint32_t handle) const {
  return const_cast<CDspBufferDX9*>(this)->Index(handle);
}

IDirect3DVertexBuffer9* CDspBufferDX9::GetVertexBuffer(uint32_t handle) const {
  const VertexRecord* r = GetVertexRecord(handle);
  return r != nullptr ? r->buffer : nullptr;
}

IDirect3DIndexBuffer9* CDspBufferDX9::GetIndexBuffer(uint32_t handle) const {
  const IndexRecord* r = GetIndexRecord(handle);
  return r != nullptr ? r->buffer : nullptr;
}

bool CDspBufferDX9::CreateVertexBuffer(uint32_t size, uint32_t usage, uint32_t stride, uint32_t& handle) {
  if (m_device == nullptr) return false;
  const uint32_t stored = StoredUsage(usage);
  IDirect3DVertexBuffer9* buffer = nullptr;
  const HRESULT hr = m_device->CreateVertexBuffer(size, D3DUsage(stored), 0, D3DPool(usage), &buffer, nullptr);
  if (D3DFailed(hr)) {
    DspReportFatalError(hr, "Failed to create vertex buffer");
    return false;
  }
  VertexRecord record;
  record.buffer = buffer;
  // Size should be a multiple of stride, as later steps use count * stride: 100 bytes at stride 32
  // count as 3 items, or 96 bytes, in the statistics and on re-creation. Stride 0 is not divided
  // by and gives count 0.
  record.count = stride != 0 ? size / stride : 0;
  record.stride = stride;
  record.lockMode = DefaultLockMode(stored);
  record.usage = stored;
  record.inUse = true;
  handle = dsp_buffer_dx9::StoreRecord(m_vertices, record);
  if (CDspStatistics* s = CDspStatistics::Instance) {
    ++s->VertexBufferCount;
    s->VertexBufferBytes += record.count * record.stride;
  }
  return true;
}

bool CDspBufferDX9::LockVertexBufferForRead(uint32_t handle, void*& data) {
  return dsp_buffer_dx9::LockRecord(Vertex(handle), data, 0, 0, false, true);
}

bool CDspBufferDX9::LockVertexBufferRange(uint32_t handle, void*& data, uint32_t offset, uint32_t size, bool discard) {
  return dsp_buffer_dx9::LockRecord(Vertex(handle), data, offset, size, discard, false);
}

bool CDspBufferDX9::SetVertexStream(uint32_t handle, uint32_t stream, uint32_t offset, uint32_t stride) {
  VertexRecord* r = Vertex(handle);
  if (r == nullptr || m_device == nullptr) return false;
  // Stride 0 means the stride given at creation.
  return D3DSucceeded(m_device->SetStreamSource(stream, r->buffer, offset, stride != 0 ? stride : r->stride));
}

void CDspBufferDX9::ClearVertexStream(uint32_t stream) {
  if (m_device != nullptr) m_device->SetStreamSource(stream, nullptr, 0, 0);
}

void CDspBufferDX9::UnlockVertexBuffer(uint32_t handle) { dsp_buffer_dx9::UnlockRecord(Vertex(handle)); }

void CDspBufferDX9::ReleaseVertexBuffer(uint32_t handle) {
  VertexRecord* r = Vertex(handle);
  if (r == nullptr) return;
  // The statistics come first, because they need the count and stride that resetting the record
  // wipes out.
  if (CDspStatistics* s = CDspStatistics::Instance) {
    --s->VertexBufferCount;
    s->VertexBufferBytes -= r->count * r->stride;
  }
  if (r->buffer != nullptr) r->buffer->Release();
  *r = VertexRecord{};
}

bool CDspBufferDX9::CreateIndexBuffer(uint32_t count, bool use32Bit, uint32_t usage, uint32_t& handle) {
  if (m_device == nullptr) return false;
  const uint32_t stored = StoredUsage(usage);
  const D3DFORMAT format = use32Bit ? D3DFMT_INDEX32 : D3DFMT_INDEX16;
  // 100 indices take 400 or 200 bytes. The product is 32 bits wide, so the count must stay below
  // 2^30 for 32-bit indices.
  const uint32_t size = count * (use32Bit ? 4u : 2u);
  IDirect3DIndexBuffer9* buffer = nullptr;
  const HRESULT hr = m_device->CreateIndexBuffer(size, D3DUsage(stored), format, D3DPool(usage), &buffer, nullptr);
  if (D3DFailed(hr)) {
    DspReportFatalError(hr, "Failed to create index buffer");
    return false;
  }
  IndexRecord record;
  record.buffer = buffer;
  record.lockMode = DefaultLockMode(stored);
  record.format = format;
  record.usage = stored;
  record.size = size;
  record.inUse = true;
  handle = dsp_buffer_dx9::StoreRecord(m_indices, record);
  if (CDspStatistics* s = CDspStatistics::Instance) {
    ++s->IndexBufferCount;
    s->IndexBufferBytes += size;
  }
  return true;
}

bool CDspBufferDX9::LockIndexBuffer(uint32_t handle, void*& data) {
  // Uses the record's default mode, unlike the read-only whole lock for vertices: on a video
  // memory buffer without Append it discards the contents.
  return dsp_buffer_dx9::LockRecord(Index(handle), data, 0, 0, false, false);
}

bool CDspBufferDX9::LockIndexBufferRange(uint32_t handle, void*& data, uint32_t offset, uint32_t size, bool discard) {
  return dsp_buffer_dx9::LockRecord(Index(handle), data, offset, size, discard, false);
}

bool CDspBufferDX9::SetIndexBuffer(uint32_t handle) {
  IndexRecord* r = Index(handle);
  if (r == nullptr || m_device == nullptr) return false;
  return D3DSucceeded(m_device->SetIndices(r->buffer));
}

void CDspBufferDX9::ClearIndexBuffer() {
  if (m_device != nullptr) m_device->SetIndices(nullptr);
}

void CDspBufferDX9::UnlockIndexBuffer(uint32_t handle) { dsp_buffer_dx9::UnlockRecord(Index(handle)); }

void CDspBufferDX9::ReleaseIndexBuffer(uint32_t handle) {
  IndexRecord* r = Index(handle);
  if (r == nullptr) return;
  if (CDspStatistics* s = CDspStatistics::Instance) {
    --s->IndexBufferCount;
    s->IndexBufferBytes -= r->size;
  }
  if (r->buffer != nullptr) r->buffer->Release();
  *r = IndexRecord{};
}

// Has to run before the device is reset, as Direct3D 9 refuses a reset while default-pool buffers
// exist.
void CDspBufferDX9::OnDeviceLost() {
  dsp_buffer_dx9::DropLostBuffers(m_vertices);
  dsp_buffer_dx9::DropLostBuffers(m_indices);
}

void CDspBufferDX9::OnDeviceReset(IDirect3DDevice9* device) {
  if (device != m_device) {
    // The new device is referenced before the old one is let go.
    if (device != nullptr) device->AddRef();
    if (m_device != nullptr) m_device->Release();
    m_device = device;
  }
  if (m_device == nullptr) return;
  for (VertexRecord& r : m_vertices) {
    // Skips free records, buffers that survive a loss and those that already exist, so a repeated
    // call makes nothing twice. The new buffers have no defined contents; their owners have to
    // fill them again.
    if (!r.inUse || !dsp_buffer_dx9::LostWithDevice(r.usage) || r.buffer != nullptr) continue;
    m_device->CreateVertexBuffer(r.count * r.stride, D3DUsage(r.usage), 0, D3DPool(r.usage), &r.buffer, nullptr);
  }
  for (IndexRecord& r : m_indices) {
    if (!r.inUse || !dsp_buffer_dx9::LostWithDevice(r.usage) || r.buffer != nullptr) continue;
    m_device->CreateIndexBuffer(r.size, D3DUsage(r.usage), r.format, D3DPool(r.usage), &r.buffer, nullptr);
  }
}

void CreateDspBuffer(IDirect3DDevice9* device) {
  // The result of new is not kept here and DestroyDspBuffer deletes through CDspBuffer::Instance,
  // so construction has to set that pointer. While an instance exists, a further call does nothing
  // and its device is ignored.
  if (CDspBuffer::Instance == nullptr) new (std::nothrow) CDspBufferDX9(device);
}

void DestroyDspBuffer() { delete CDspBuffer::Instance; }

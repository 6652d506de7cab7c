/*
 * Implements the objects a recording device works with: surfaces, textures, buffers, declarations,
 * shaders and queries, backed by ordinary memory. Each RecObject holds a shared pointer to one
 * Shared block, which supplies ids and keeps the live counts, the log and the device pointer. The
 * texture classes leave storage, lock flags and level surfaces to a TexCore; a level surface
 * borrows its texture's storage and reference count, while a standalone surface has its own.
 * Locking something already locked through the same object fails, so each successful lock needs
 * its unlock.
 */
#include "platform/d3d9/recorder/recorder_resources.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/d3d9/d3d9_format.h"
#include "platform/d3d9/device_rules.h"

namespace d3d9_rec {

void AddLog(Shared& shared, const char* format, ...) {
  // Leaves before formatting, so calls made while logging is off are missing from the log, not
  // postponed.
  if (!shared.logging) return;
  char buffer[512];
  va_list args;
  va_start(args, format);
  // Writes at most 511 characters and the terminator; longer entries are cut, not split.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  shared.log.emplace_back(buffer);
}

std::string ObjectName(IDirect3DUnknown9* object) {
  if (object == nullptr) return "null";
  // The cast tells the recorder's own objects from other implementations of the interface, so `id`
  // is read only where it exists.
  RecObject* rec = dynamic_cast<RecObject*>(object);
  if (rec == nullptr) return "foreign";
  return "#" + std::to_string(rec->id);
}

RecObject::RecObject(std::shared_ptr<Shared> s, bool counted, bool defaultPool)
    : shared(std::move(s)), counted_(counted), defaultPool_(defaultPool) {
  // Uncounted objects take an id as well, so a level surface requested between two textures leaves
  // a gap between their ids.
  id = shared->nextId++;
  if (counted_) {
    ++shared->live;
    if (defaultPool_) ++shared->liveDefault;
  }
}

// Mirrors the constructor using the stored flags. The shared pointer keeps the counters valid even
// if this object outlives the device.
RecObject::~RecObject() {
  if (counted_) {
    --shared->live;
    if (defaultPool_) --shared->liveDefault;
  }
}

HRESULT RecObject::DeviceOf(IDirect3DDevice9** device) {
  if (device == nullptr) return D3DERR_INVALIDCALL;
  *device = shared->device;
  if (*device == nullptr) return D3DERR_INVALIDCALL;
  (*device)->AddRef();
  return D3D_OK;
}

// --- surfaces ---------------------------------------------------------------

RecSurface::RecSurface(std::shared_ptr<Shared> s, SurfaceKind kind, const D3DSURFACE_DESC& desc, bool lockable,
                       bool counted)
    : RecObject(std::move(s), counted, desc.Pool == D3DPOOL_DEFAULT), kind_(kind), desc_(desc), lockable_(lockable) {}

// Passes false for both counting flags, so a texture counts as one resource however many level
// surfaces it has. The container is a plain pointer: a reference held here would keep the texture
// alive for good, since the texture owns this surface.
RecSurface::RecSurface(std::shared_ptr<Shared> s, IDirect3DBaseTexture9* container, D3D9LevelStorage* storage,
                       std::uint32_t face, std::uint32_t level, const D3DSURFACE_DESC& desc, bool lockable)
    : RecObject(std::move(s), false, false), kind_(SurfaceKind::Level), container_(container), storage_(storage),
      face_(face), level_(level), desc_(desc), lockable_(lockable) {}

HRESULT RecSurface::Init() {
  // A depth-stencil surface is allocated lazily through the last argument, and Data asks for its
  // bytes when they are first needed.
  const HRESULT hr =
      own_.Allocate(desc_.Format, desc_.Width, desc_.Height, 1, 1, 1, kind_ == SurfaceKind::DepthStencil);
  storage_ = &own_;
  return hr;
}

// A level surface counts on its texture: with the texture at 1, GetSurfaceLevel raises it to 2 and
// releasing the surface brings it back to 1, while the surface object itself remains.
std::uint32_t RecSurface::AddRef() { return container_ != nullptr ? container_->AddRef() : ++refs_; }

std::uint32_t RecSurface::Release() {
  if (container_ != nullptr) return container_->Release();
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT RecSurface::GetDesc(D3DSURFACE_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = desc_;
  return D3D_OK;
}

// Returns null when there is no storage or the bytes cannot be provided, so callers must test the
// result. EnsureBytes has to come first, as lazily allocated levels may have no bytes yet.
D3D9Level* RecSurface::Data() {
  if (storage_ == nullptr || !storage_->EnsureBytes(face_, level_)) return nullptr;
  return storage_->Level(face_, level_);
}

HRESULT RecSurface::LockRect(D3DLOCKED_RECT* out, const D3D9Rect* rect, std::uint32_t flags) {
  (void)flags;
  if (out == nullptr) return D3DERR_INVALIDCALL;
  // Cleared before the checks, so a failed lock leaves a null pointer rather than stale data.
  out->pBits = nullptr;
  out->Pitch = 0;
  if (!lockable_ || locked) return D3DERR_INVALIDCALL;
  if (storage_ == nullptr) return D3DERR_INVALIDCALL;
  std::uint8_t* bits = storage_->RectPointer(face_, level_, rect);
  if (bits == nullptr) return D3DERR_INVALIDCALL;
  out->pBits = bits;
  // The pitch is that of the whole level even when `rect` covers part of it, so stepping down one
  // row stays correct.
  out->Pitch = static_cast<std::int32_t>(storage_->Level(face_, level_)->rowPitch);
  locked = true;
  return D3D_OK;
}

HRESULT RecSurface::UnlockRect() {
  if (!locked) return D3DERR_INVALIDCALL;
  locked = false;
  return D3D_OK;
}

// --- textures ---------------------------------------------------------------

HRESULT TexCore::Init(std::uint32_t w, std::uint32_t h, std::uint32_t d, std::uint32_t requestedLevels,
                      std::uint32_t faceCount) {
  // Init also reads `usage` and `format`, which must be set before it is called.
  width = w;
  height = h;
  depth = d;
  faces = faceCount;
  const std::uint32_t full = D3D9FullChainLength(w, h, d);
  // Automatically generated chains show only their top level.
  if (usage & D3DUSAGE_AUTOGENMIPMAP) levels = 1;
  else levels = (requestedLevels == 0 || requestedLevels > full) ? full : requestedLevels;
  if (requestedLevels > full) return D3DERR_INVALIDCALL;
  // Render targets and depth textures put off their bytes, which many of them may not need.
  const bool lazy = (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0;
  const HRESULT hr = storage.Allocate(format, w, h, d, levels, faces, lazy);
  if (D3DFailed(hr)) return hr;
  try {
    // One slot per level and face: a cube with 9 levels has 54. Surfaces start null and are made
    // on first request.
    surfaces.assign(static_cast<std::size_t>(levels) * faces, nullptr);
    locked.assign(static_cast<std::size_t>(levels) * faces, false);
  } catch (const std::bad_alloc&) {
    // Turns the exception into a result code, since callers of this interface check an HRESULT.
    return E_OUTOFMEMORY;
  }
  return D3D_OK;
}

// Render targets and depth textures cannot be locked in any pool. Other textures can, except those
// in D3DPOOL_DEFAULT without D3DUSAGE_DYNAMIC.
bool TexCore::Lockable() const {
  if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) return false;
  return pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC) != 0;
}

HRESULT TexCore::Lock(std::uint32_t face, std::uint32_t level, const D3D9Rect* rect, std::uint32_t flags,
                      D3DLOCKED_RECT* out) {
  (void)flags;
  if (out == nullptr) return D3DERR_INVALIDCALL;
  out->pBits = nullptr;
  out->Pitch = 0;
  std::size_t slot = 0;
  // SlotOf validates face and level and supplies the index, so it must succeed before `locked` is
  // read.
  if (!SlotOf(face, level, &slot) || !Lockable()) return D3DERR_INVALIDCALL;
  if (locked[slot]) return D3DERR_INVALIDCALL;
  std::uint8_t* bits = storage.RectPointer(face, level, rect);
  if (bits == nullptr) return D3DERR_INVALIDCALL;
  out->pBits = bits;
  out->Pitch = static_cast<std::int32_t>(storage.Level(face, level)->rowPitch);
  // Set only after a valid pointer was obtained, so a refused rectangle leaves the level unlocked.
  locked[slot] = true;
  return D3D_OK;
}

HRESULT TexCore::Unlock(std::uint32_t face, std::uint32_t level) {
  std::size_t slot = 0;
  if (!SlotOf(face, level, &slot)) return D3DERR_INVALIDCALL;
  if (!locked[slot]) return D3DERR_INVALIDCALL;
  locked[slot] = false;
  return D3D_OK;
}

HRESULT TexCore::Surface(std::shared_ptr<Shared> shared, IDirect3DBaseTexture9* container, std::uint32_t face,
                         std::uint32_t level, IDirect3DSurface9** out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  std::size_t slot = 0;
  if (!SlotOf(face, level, &slot)) return D3DERR_INVALIDCALL;
  // The surface is cached, so repeated requests for one level return the same pointer, as callers
  // comparing surfaces expect.
  if (surfaces[slot] == nullptr) {
    D3DSURFACE_DESC desc;
    LevelDesc(level, &desc);
    surfaces[slot] =
        new (std::nothrow) RecSurface(std::move(shared), container, &storage, face, level, desc, Lockable());
    if (surfaces[slot] == nullptr) return E_OUTOFMEMORY;
  }
  // Goes to the container's count, so the texture stays alive while the caller holds the surface.
  surfaces[slot]->AddRef();
  *out = surfaces[slot];
  return D3D_OK;
}

void TexCore::DeleteSurfaces() {
  for (RecSurface*& surface : surfaces) {
    // Deletes directly because Release on a level surface would lower the texture's count instead
    // of freeing the surface.
    delete surface;
    surface = nullptr;
  }
}

RecTexture::RecTexture(std::shared_ptr<Shared> s, D3DPOOL pool)
    : RecObject(std::move(s), true, pool == D3DPOOL_DEFAULT) {
  core.pool = pool;
}

std::uint32_t RecTexture::Release() {
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT RecTexture::GetSurfaceLevel(std::uint32_t level, IDirect3DSurface9** surface) {
  // A plain texture has one face, so face 0 is fixed here and in LockRect.
  return core.Surface(shared, this, 0, level, surface);
}

HRESULT RecTexture::LockRect(std::uint32_t level, D3DLOCKED_RECT* locked, const D3D9Rect* rect, std::uint32_t flags) {
  return core.Lock(0, level, rect, flags, locked);
}

RecCubeTexture::RecCubeTexture(std::shared_ptr<Shared> s, D3DPOOL pool)
    : RecObject(std::move(s), true, pool == D3DPOOL_DEFAULT) {
  core.pool = pool;
}

std::uint32_t RecCubeTexture::Release() {
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT RecCubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, std::uint32_t level, IDirect3DSurface9** surface) {
  // The D3DCUBEMAP_FACES values run from 0 to 5 and serve directly as face indices.
  return core.Surface(shared, this, face, level, surface);
}

HRESULT RecCubeTexture::LockRect(D3DCUBEMAP_FACES face, std::uint32_t level, D3DLOCKED_RECT* locked,
                                 const D3D9Rect* rect, std::uint32_t flags) {
  return core.Lock(face, level, rect, flags, locked);
}

RecVolumeTexture::RecVolumeTexture(std::shared_ptr<Shared> s, D3DPOOL pool)
    : RecObject(std::move(s), true, pool == D3DPOOL_DEFAULT) {
  core.pool = pool;
}

std::uint32_t RecVolumeTexture::Release() {
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT RecVolumeTexture::GetLevelDesc(std::uint32_t level, D3DVOLUME_DESC* desc) {
  return core.VolumeDesc(level, desc);
}

HRESULT RecVolumeTexture::LockBox(std::uint32_t level, D3DLOCKED_BOX* out, const D3DBOX* box, std::uint32_t flags) {
  (void)flags;
  if (out == nullptr) return D3DERR_INVALIDCALL;
  out->pBits = nullptr;
  out->RowPitch = out->SlicePitch = 0;
  // The level is checked first because it indexes `locked` directly; this path works on face 0
  // only.
  if (level >= core.levels || !core.Lockable() || core.locked[level]) return D3DERR_INVALIDCALL;
  std::uint8_t* bits = core.storage.BoxPointer(level, box);
  if (bits == nullptr) return D3DERR_INVALIDCALL;
  const D3D9Level* data = core.storage.Level(0, level);
  out->pBits = bits;
  out->RowPitch = static_cast<std::int32_t>(data->rowPitch);
  // Byte distance between depth slices: texel row y of slice z starts at pBits + z * SlicePitch +
  // y * RowPitch.
  out->SlicePitch = static_cast<std::int32_t>(data->slicePitch);
  core.locked[level] = true;
  return D3D_OK;
}

// --- buffers ----------------------------------------------------------------

RecBuffer::RecBuffer(std::shared_ptr<Shared> s, bool isIndex, std::uint32_t length, std::uint32_t usageBits,
                     D3DFORMAT fmt, D3DPOOL poolKind)
    : RecObject(std::move(s), true, poolKind == D3DPOOL_DEFAULT), index(isIndex), usage(usageBits), format(fmt),
      pool(poolKind) {
  // Zero-filled, so reading a buffer before it is written gives defined contents.
  bytes.assign(length, 0);
}

std::uint32_t RecBuffer::Release() {
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT RecBuffer::Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) {
  (void)flags;
  if (data == nullptr) return D3DERR_INVALIDCALL;
  *data = nullptr;
  if (locked) return D3DERR_INVALIDCALL;
  // The range is judged against the buffer's byte length before the offset is added to the
  // pointer.
  if (!d3d9_rules::BufferLockRange(offset, size, static_cast<std::uint32_t>(bytes.size()))) return D3DERR_INVALIDCALL;
  *data = bytes.data() + offset;
  // One flag covers the whole buffer, so a second lock fails even for a range that does not
  // overlap the first.
  locked = true;
  return D3D_OK;
}

HRESULT RecBuffer::Unlock() {
  if (!locked) return D3DERR_INVALIDCALL;
  locked = false;
  return D3D_OK;
}

HRESULT RecBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  // One class serves vertex and index buffers; `index` makes each GetDesc overload refuse the
  // other kind.
  if (desc == nullptr || index) return D3DERR_INVALIDCALL;
  d3d9_rules::VertexBufferDesc(usage, pool, static_cast<std::uint32_t>(bytes.size()), desc);
  return D3D_OK;
}

HRESULT RecBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
  if (desc == nullptr || !index) return D3DERR_INVALIDCALL;
  d3d9_rules::IndexBufferDesc(format, usage, pool, static_cast<std::uint32_t>(bytes.size()), desc);
  return D3D_OK;
}

// --- declarations, shaders, queries -------------------------------------------

RecDeclaration::RecDeclaration(std::shared_ptr<Shared> s, std::vector<D3DVERTEXELEMENT9> e)
    : RecObject(std::move(s), true, false), elements(std::move(e)) {}

std::uint32_t RecDeclaration::Release() {
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT RecDeclaration::GetDeclaration(D3DVERTEXELEMENT9* out, std::uint32_t* count) {
  return d3d9_rules::CopyDeclaration(elements, out, count);
}

// The code is kept in a std::string, which can hold zero bytes. Shaders and declarations count as
// live but not as default-pool resources, so they do not hold up a Reset.
RecVertexShader::RecVertexShader(std::shared_ptr<Shared> s, std::string c)
    : RecObject(std::move(s), true, false), code(std::move(c)) {}

std::uint32_t RecVertexShader::Release() {
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

RecPixelShader::RecPixelShader(std::shared_ptr<Shared> s, std::string c)
    : RecObject(std::move(s), true, false), code(std::move(c)) {}

std::uint32_t RecPixelShader::Release() {
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

// Counted as a default-pool resource although it has no pool, so queries must be released before a
// Reset.
RecQuery::RecQuery(std::shared_ptr<Shared> s, D3DQUERYTYPE t) : RecObject(std::move(s), true, true), type(t) {}

std::uint32_t RecQuery::Release() {
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT RecQuery::Issue(std::uint32_t flags) {
  AddLog(*shared, "Query.Issue(%s, %u)", ObjectName(this).c_str(), flags);
  // Only the end flag completes a query; a begin is logged and has no other effect.
  if (flags & D3DISSUE_END) issued = true;
  return D3D_OK;
}

HRESULT RecQuery::GetData(void* data, std::uint32_t size, std::uint32_t flags) {
  AddLog(*shared, "Query.GetData(%s, %u, %u)", ObjectName(this).c_str(), size, flags);
  // S_FALSE is a success code meaning "not ready yet", so callers that poll must compare with it
  // rather than test for failure.
  if (!issued) return S_FALSE;
  // With a null pointer or fewer than 4 bytes nothing is written and the call still succeeds,
  // which allows polling for completion alone. Otherwise the result is the 32-bit value 1,
  // whatever the query type.
  if (data != nullptr && size >= 4) {
    const std::uint32_t done = 1;
    std::memcpy(data, &done, 4);
  }
  return D3D_OK;
}

}  // namespace d3d9_rec

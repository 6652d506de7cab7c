/*
 * Keeps Direct3D 9 textures in a table of reference-counted records and hands out integer handles
 * to them, with -1 for none. Textures come in empty through CreateTexture or from image data
 * through LoadTexture, LoadTextureFromStream and LoadFromMemory. Both routes end in AddRecord, and
 * ReleaseTexture undoes its accounting when the last reference goes. Named files are shared by
 * key, and a name that finds no file gets a checkerboard placeholder. Records outlive a lost
 * device, so handles stay valid while objects are released and made again. The rest of the program
 * reaches the registry through the hooks installed at the end.
 */
#include "code_shared/display/dx9/texture_registry_dx9.h"

#include <cstring>
#include <new>

#include "code_shared/base/stream_in.h"
#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/fatal_error.h"
#include "code_shared/display/statistics.h"
#include "code_shared/display/texture.h"
#include "code_shared/display/texture_hooks.h"
#include "code_shared/display/usage_flags.h"
#include "code_shared/fs/file_input.h"
#include "code_shared/fs/file_system.h"
#include "platform/d3dx9/d3dx9_tex.h"

namespace dsp_texture_registry_dx9 {

// Files are opened as optional: a damaged file is a failed load, not the end
// of the program.
constexpr int32_t kOptionalSeverity = 1;

// Must mirror the subtraction in ReleaseTexture: the count covers each record, but the bytes leave
// out system memory textures.
void AddToStatistics(const CDspTextureRecord& record) {
  if (CDspStatistics::Instance == nullptr) return;
  ++CDspStatistics::Instance->TextureCount;
  if ((record.flags & DspUsage::SystemMemory) == 0) CDspStatistics::Instance->TextureBytes += record.byteSize;
}

uint32_t Area(const CDspTextureRecord& record) { return record.width * record.height; }

}  // namespace dsp_texture_registry_dx9

CDspTexturesDX9::CDspTexturesDX9(IDirect3DDevice9* device, int32_t capacity) : m_device(device), m_records(capacity) {}

// The placeholder is itself a texture with a handle in this table, so it goes first, while the
// records still exist. The loop then releases whatever objects are left, whatever their reference
// counts.
CDspTexturesDX9::~CDspTexturesDX9() {
  m_placeholder.reset();
  for (int32_t i = m_records.First(); i >= 0; i = m_records.Next()) m_records.Get(i)->ReleaseObject();
}

uint32_t CDspTexturesDX9::GetReferenceCount(int32_t handle) const {
  const CDspTextureRecord* record = m_records.Get(handle);
  return record != nullptr ? record->references : 0;
}

// Unlike GetTextureInfo this takes a reference, so each successful call needs a matching
// ReleaseTexture.
bool CDspTexturesDX9::AcquireTextureInfo(int32_t handle, CDspTextureInfo& info) {
  CDspTextureRecord* record = m_records.Get(handle);
  if (record == nullptr) return false;
  ++record->references;
  info = record->Info();
  return true;
}

bool CDspTexturesDX9::GetTextureInfo(int32_t handle, CDspTextureInfo& info) {
  const CDspTextureRecord* record = m_records.Get(handle);
  if (record == nullptr) return false;
  info = record->Info();
  return true;
}

bool CDspTexturesDX9::GetTextureName(int32_t handle, std::string& name) {
  const CDspTextureRecord* record = m_records.Get(handle);
  if (record == nullptr) return false;
  name = record->name;
  return true;
}

uint32_t CDspTexturesDX9::GetTextureCount() { return static_cast<uint32_t>(m_records.GetUsedCount()); }

// Appends to the list without clearing it. The walk's position is kept inside m_records, since
// Next takes no argument, so the loop body must not start another walk.
void CDspTexturesDX9::EnumerateTextures(std::vector<CDspTextureListing>& list) {
  for (int32_t i = m_records.First(); i >= 0; i = m_records.Next()) {
    const CDspTextureRecord* record = m_records.Get(i);
    list.push_back(CDspTextureListing{record->name, record->Info()});
  }
}

// The test against -1 matters when the placeholder itself has no handle: without it, every failed
// handle would count as the missing texture.
bool CDspTexturesDX9::IsMissingTexture(int32_t handle) {
  return m_placeholder != nullptr && handle != -1 && m_placeholder->GetHandle() == handle;
}

// Takes over the record's Direct3D object even on failure: when the table gives no handle the
// object is released here, so callers only pass the error on.
int32_t CDspTexturesDX9::AddRecord(CDspTextureRecord&& record) {
  const int32_t handle = m_records.Add(record);
  if (handle < 0) {
    record.ReleaseObject();
    return -1;
  }
  dsp_texture_registry_dx9::AddToStatistics(record);
  return handle;
}

// Finds the maximum again by a full walk, giving 0 for an empty table. Only a removal needs this,
// because CreateTexture can raise the maximum by a single comparison.
void CDspTexturesDX9::UpdateMaxArea() {
  if (CDspStatistics::Instance == nullptr) return;
  uint32_t largest = 0;
  for (int32_t i = m_records.First(); i >= 0; i = m_records.Next())
    largest = std::max(largest, dsp_texture_registry_dx9::Area(*m_records.Get(i)));
  CDspStatistics::Instance->MaxTextureArea = largest;
}

// Drops one reference, and takes the texture apart only when the last one goes. An unknown handle
// is ignored.
void CDspTexturesDX9::ReleaseTexture(int32_t handle) {
  CDspTextureRecord* record = m_records.Get(handle);
  if (record == nullptr) return;
  if (record->references > 1) {
    --record->references;
    return;
  }
  // The shared name goes too, or LoadTexture would find a handle that is dead or already reused.
  // Textures that were not loaded by name have an empty one.
  if (!record->name.empty()) m_names.erase(record->name);
  if (CDspStatistics::Instance != nullptr) {
    --CDspStatistics::Instance->TextureCount;
    if ((record->flags & DspUsage::SystemMemory) == 0) CDspStatistics::Instance->TextureBytes -= record->byteSize;
  }
  const uint32_t area = dsp_texture_registry_dx9::Area(*record);
  // The copy keeps the object pointers, because the record must not be read once its slot is
  // removed.
  CDspTextureRecord removed = *record;
  m_records.Remove(handle);
  removed.ReleaseObject();
  m_opaque.erase(handle);
  // Only a texture as large as the maximum can lower it. This runs after the removal so that the
  // walk no longer sees the texture.
  if (CDspStatistics::Instance != nullptr && area == CDspStatistics::Instance->MaxTextureArea) UpdateMaxArea();
}

// Makes a texture without an image. The handle is -1 unless the call succeeds. A depth texture
// gets the device's default depth format, whatever format was asked for.
bool CDspTexturesDX9::CreateTexture(CDspTextureFormat format, uint32_t width, uint32_t height, uint32_t flags,
                                    int32_t& handle, int32_t type, uint32_t depth) {
  handle = -1;
  if (type == DspTextureType::Depth) format = CDspMainDX9::DefaultDepthFormat;
  CDspTextureRecord record;
  record.width = width;
  record.height = height;
  record.depth = depth;
  // Size of the top level only, in 64 bits because the bit count overflows early: 8192 by 16384 at
  // 32 bits is 2^32 bits, which would wrap to 0 but gives 536870912 bytes here.
  record.byteSize =
      static_cast<uint32_t>(static_cast<uint64_t>(DspTextureFormatBits(format)) * depth * height * width / 8);
  record.levelCount = (flags & DspTextureFlag::ZeroLevels) ? 0 : -1;
  record.format = format;
  record.type = type;
  record.d3dFormat = DspTextureFormatToD3D(format);
  // The bit puts these textures among those that OnDeviceLost releases and OnDeviceReset makes
  // again. Direct3D 9 refuses a reset while default pool resources are still alive. LockTexture
  // still admits the dynamic ones.
  if ((flags & DspUsage::RenderTarget) || type == DspTextureType::Depth || (flags & DspUsage::Dynamic))
    flags |= DspUsage::VideoMemory;
  record.flags = flags;

  const HRESULT hr = record.CreateEmpty(m_device);
  if (D3DFailed(hr)) {
    record.ReleaseObject();
    // QuietMemory silences only the lack of video memory. Other failures are still reported, and
    // the caller gets false either way.
    if (!(hr == D3DERR_OUTOFVIDEOMEMORY && QuietMemory)) DspReportFatalError(hr, "Create texture");
    return false;
  }
  const int32_t added = AddRecord(std::move(record));
  if (added < 0) return false;
  handle = added;
  if (CDspStatistics::Instance != nullptr && width * height > CDspStatistics::Instance->MaxTextureArea)
    CDspStatistics::Instance->MaxTextureArea = width * height;
  return true;
}

// Builds the record from the image header, creates the object, then corrects the record from what
// was really made. The handle is written only on success.
HRESULT CDspTexturesDX9::LoadFromMemory(const uint8_t* data, uint32_t size, uint32_t flags, int32_t& handle,
                                        int32_t levelSkip, int32_t type, CDspTextureFormat format) {
  D3DXIMAGE_INFO image;
  const bool known = D3DSucceeded(D3DXGetImageInfoFromFileInMemory(data, size, &image));
  // The sign of levelSkip is ignored here, and widening to 64 bits keeps the negation from
  // overflowing at the lowest value. The remainder keeps the shifts below 32, as larger ones are
  // undefined. With a skip of 2, a 512 by 256 image gives 128 by 64.
  const uint32_t skip = static_cast<uint32_t>(levelSkip < 0 ? -static_cast<int64_t>(levelSkip) : levelSkip) % 32u;

  CDspTextureRecord record;
  record.width = known ? image.Width >> skip : 0xFFFFFFFFu;
  record.height = known ? image.Height >> skip : 0xFFFFFFFFu;
  record.depth = known ? image.Depth >> skip : 0xFFFFFFFFu;
  // The image decides the type only when the caller left it open; an explicit type is kept even if
  // the image is of another kind.
  if (type == DspTextureType::FromFile && known) {
    if (image.ResourceType == D3DRTYPE_TEXTURE) type = DspTextureType::Texture2D;
    else if (image.ResourceType == D3DRTYPE_VOLUMETEXTURE) type = DspTextureType::Volume;
    else if (image.ResourceType == D3DRTYPE_CUBETEXTURE) type = DspTextureType::Cube;
  }
  record.type = type;
  record.flags = flags;
  record.d3dFormat = known ? image.Format : D3DFMT_UNKNOWN;
  record.format = format == kDspTextureFormatNone ? DspTextureFormatFromD3D(record.d3dFormat) : format;
  // A provisional count: once the object exists, the switch below replaces it with the real number
  // of levels.
  record.levelCount = (flags & DspUsage::AutoMipMaps) ? int16_t{-1} : static_cast<int16_t>(known ? image.MipLevels : 1);
  // A fixed code is what the texture is made in and what the reader copies into.
  if (format != kDspTextureFormatNone) record.d3dFormat = DspTextureFormatToD3D(format);
  // Stops before anything is created if the caller named no format and the image's own has no
  // counterpart among the registry's codes.
  if (record.format == kDspTextureFormatNone) return E_FAIL;

  HRESULT hr = record.CreateFromMemory(m_device, data, size, levelSkip);
  // A success code without an object also counts as failure, since the code below uses the object
  // without testing it.
  if (D3DFailed(hr) || !record.HasObject()) {
    record.ReleaseObject();
    return D3DFailed(hr) ? hr : E_FAIL;
  }

  D3DSURFACE_DESC desc;
  HRESULT described = E_FAIL;
  // Direct3D may have chosen another size or format than requested, so the record is described
  // again from the object. A type outside these cases leaves the result at E_FAIL and the load
  // fails.
  switch (record.type) {
    case DspTextureType::Texture2D:
    case DspTextureType::Depth: {
      IDirect3DTexture9* texture = record.type == DspTextureType::Texture2D ? record.texture : record.depthTexture;
      described = texture->GetLevelDesc(0, &desc);
      record.levelCount = static_cast<int16_t>(texture->GetLevelCount());
      break;
    }
    case DspTextureType::Cube:
      described = record.cubeTexture->GetLevelDesc(0, &desc);
      record.levelCount = static_cast<int16_t>(record.cubeTexture->GetLevelCount());
      break;
    case DspTextureType::Volume: {
      D3DVOLUME_DESC volume;
      described = record.volumeTexture->GetLevelDesc(0, &volume);
      // Volumes have their own description struct, so the shared fields are copied over for the
      // common code below.
      desc.Format = volume.Format;
      desc.Width = volume.Width;
      desc.Height = volume.Height;
      record.depth = volume.Depth;
      record.levelCount = static_cast<int16_t>(record.volumeTexture->GetLevelCount());
      break;
    }
    case DspTextureType::Surface:
      described = record.surface->GetDesc(&desc);
      record.levelCount = 1;
      break;
    default: break;
  }
  if (D3DFailed(described)) {
    record.ReleaseObject();
    return described;
  }
  record.d3dFormat = desc.Format;
  record.width = desc.Width;
  record.height = desc.Height;
  record.format = DspTextureFormatFromD3D(desc.Format);
  record.byteSize = static_cast<uint32_t>(static_cast<uint64_t>(DspTextureFormatBits(record.format)) * record.height *
                                          record.width / 8);
  const int32_t added = AddRecord(std::move(record));
  if (added < 0) return E_FAIL;
  handle = added;
  // Creation's own result is passed on, and it may be a success code other than zero. Test it with
  // D3DFailed, not by comparing with zero.
  return hr;
}

bool CDspTexturesDX9::LoadTextureFromStream(CBaseStreamIn& stream, uint32_t byteCount, uint32_t flags, int32_t& handle,
                                            int32_t levelSkip, int32_t type, CDspTextureFormat format) {
  handle = -1;
  // A count the stream cannot hold is refused before anything is allocated.
  const uint64_t remaining = stream.Remaining();
  // When the stream does not know its remaining length, this check cannot help, and a short stream
  // is caught by the failing Read instead.
  if (byteCount == 0 || (remaining != CBaseStreamIn::kUnknownRemaining && byteCount > remaining)) return false;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[byteCount]);
  if (buffer == nullptr || !stream.Read(buffer.get(), byteCount)) return false;
  return !D3DFailed(LoadFromMemory(buffer.get(), byteCount, flags, handle, levelSkip, type, format));
}

// Makes the placeholder on first use and then returns the same handle, or -1 if there is none.
int32_t CDspTexturesDX9::MissingTexture() {
  if (m_placeholder == nullptr) {
    m_placeholder.reset(new (std::nothrow) CDspStdTexture(kPlaceholderSize, kPlaceholderSize, 1, 0));
    if (m_placeholder == nullptr) return -1;
    CDspTextureLock lock;
    if (m_placeholder->Lock(lock, false)) {
      for (uint32_t r = 0; r < kPlaceholderSize; ++r) {
        // Rows are stepped by the pitch, which may be larger than the bytes of one row.
        auto* row = static_cast<uint8_t*>(lock.data) + static_cast<size_t>(r) * lock.pitch;
        for (uint32_t c = 0; c < kPlaceholderSize; ++c) {
          // Squares of 4 by 4 texels: row 5, column 2 gives 1 + 0, which is odd and so magenta,
          // while row 5, column 6 gives 1 + 1 and is green. Both colours have equal first and
          // third bytes, so they look the same in RGBA and BGRA order.
          const bool magenta = ((r / 4 + c / 4) & 1) != 0;
          const uint8_t pixel[4] = {static_cast<uint8_t>(magenta ? 255 : 0), static_cast<uint8_t>(magenta ? 0 : 255),
                                    static_cast<uint8_t>(magenta ? 255 : 0), 255};
          std::memcpy(row + c * 4, pixel, 4);
        }
      }
      m_placeholder->Unlock();
    }
  }
  const int32_t handle = m_placeholder->GetHandle();
  // Each caller gets a reference of its own, so it can release the handle like any other without
  // taking the placeholder from the rest.
  if (CDspTextureRecord* record = m_records.Get(handle)) ++record->references;
  return handle;
}

// Looks for a loaded texture with the same key, then for a file, and falls back to the placeholder
// only if neither is found. A file that exists but fails to load gives false and -1, not the
// placeholder.
bool CDspTexturesDX9::LoadTexture(const std::string& name, uint32_t flags, int32_t& handle, int32_t levelSkip,
                                  int32_t type, float* /*uvRect*/, CDspTextureFormat format) {
  const std::string key = SharingKey(name);
  const auto shared = m_names.find(key);
  if (shared != m_names.end()) {
    if (CDspTextureRecord* record = m_records.Get(shared->second)) {
      // A shared texture is returned as first loaded; the flags, type, format and level skip of
      // this call have no effect on it.
      ++record->references;
      handle = shared->second;
      return true;
    }
  }
  if (!key.empty()) {
    std::string path;
    CFsFileSystem* fs = CFsFileSystem::Instance();
    // The name as given is tried first, and only then the key through ResolveFileName.
    if (fs->FileExists(name)) path = name;
    if (!path.empty() || ResolveFileName(key, path)) {
      CFsFileInput file(path, dsp_texture_registry_dx9::kOptionalSeverity);
      handle = -1;
      if (!file.IsOpen()) return false;
      if (!LoadTextureFromStream(file, file.GetSize(), flags, handle, levelSkip, type, format)) return false;
      // The record's name and the map entry must be set together with the same key, because
      // ReleaseTexture uses the name to erase the entry.
      m_records.Get(handle)->name = key;
      m_names[key] = handle;
      return true;
    }
  }
  handle = MissingTexture();
  return handle != -1;
}

bool CDspTexturesDX9::LockTexture(int32_t handle, CDspTextureLock& lock, bool readOnly, int32_t /*unused*/) {
  CDspTextureRecord* record = m_records.Get(handle);
  if (record == nullptr) return false;
  // Static video memory cannot be locked.
  if ((record->flags & DspUsage::VideoMemory) && !(record->flags & DspUsage::Dynamic)) return false;
  if (D3DFailed(record->Lock(lock, readOnly ? D3DLOCK_READONLY : 0))) return false;
  lock.format = record->format;
  lock.width = record->width;
  lock.height = record->height;
  // A writable lock may change the pixels, so what m_opaque holds for this handle no longer
  // counts.
  if (!readOnly) m_opaque.erase(handle);
  return true;
}

void CDspTexturesDX9::UnlockTexture(int32_t handle) {
  if (CDspTextureRecord* record = m_records.Get(handle)) record->Unlock();
}

// Leaves the stage as it was if the handle is unknown or the record is a plain surface. HookBind
// clears the stage in those cases.
void CDspTexturesDX9::BindTexture(uint32_t stage, int32_t handle) {
  const CDspTextureRecord* record = m_records.Get(handle);
  if (record == nullptr || m_device == nullptr) return;
  IDirect3DBaseTexture9* texture = record->BaseTexture();
  if (texture != nullptr) m_device->SetTexture(stage, texture);
}

IDirect3DSurface9* CDspTexturesDX9::GetSurface(int32_t handle, uint32_t level, uint32_t face) {
  const CDspTextureRecord* record = m_records.Get(handle);
  return record != nullptr ? record->GetSurface(level, face) : nullptr;
}

// A handle without a surface leaves the current target in place.
void CDspTexturesDX9::SetRenderTarget(int32_t handle, uint32_t index) {
  IDirect3DSurface9* surface = GetSurface(handle, 0, 0);
  if (surface == nullptr || m_device == nullptr) {
    if (surface != nullptr) surface->Release();
    return;
  }
  m_device->SetRenderTarget(index, surface);
  // GetSurface added a reference and the device holds its own while the target is set, so this one
  // is given back at once.
  surface->Release();
}

// Only the objects go. The records keep their handles, reference counts and sizes, from which
// OnDeviceReset builds them again.
void CDspTexturesDX9::OnDeviceLost() {
  for (int32_t i = m_records.First(); i >= 0; i = m_records.Next()) {
    CDspTextureRecord* record = m_records.Get(i);
    if (record->flags & DspUsage::VideoMemory) record->ReleaseObject();
  }
}

// Brings back the storage but not the pixels, so the contents must be drawn or written again. A
// texture that cannot be made stays as a record without an object, and its handle remains valid.
void CDspTexturesDX9::OnDeviceReset(IDirect3DDevice9* device) {
  m_device = device;
  for (int32_t i = m_records.First(); i >= 0; i = m_records.Next()) {
    CDspTextureRecord* record = m_records.Get(i);
    if ((record->flags & DspUsage::VideoMemory) == 0) continue;
    // Covers a reset that comes without OnDeviceLost before it: creating over a live object would
    // lose the only pointer to it.
    record->ReleaseObject();
    if (D3DFailed(record->CreateEmpty(device))) record->ReleaseObject();
  }
}

// ---------------------------------------------------------------------------
// The single instance and the hooks the device and the state cache use.

namespace dsp_texture_registry_dx9 {

// The cast is unchecked and relies on the instance being of this class. It gives null before
// creation, which the hooks test for.
CDspTexturesDX9* Registry() { return static_cast<CDspTexturesDX9*>(CDspTextures::Instance); }

void HookCreate(IDirect3DDevice9* device, uint32_t capacity) {
  CreateDspTextures(device, static_cast<int32_t>(capacity));
}

void HookLost() {
  if (Registry() != nullptr) Registry()->OnDeviceLost();
}

void HookReset(IDirect3DDevice9* device) {
  if (Registry() != nullptr) Registry()->OnDeviceReset(device);
}

void HookBind(uint32_t stage, const CDspTexture* texture) {
  CDspTexturesDX9* registry = Registry();
  if (registry == nullptr) return;
  const int32_t handle = texture != nullptr ? texture->GetBindHandle() : -1;
  const CDspTextureRecord* record = registry->GetRecord(handle);
  if (record != nullptr && record->BaseTexture() != nullptr) {
    registry->BindTexture(stage, handle);
  } else if (CDspMainDX9::Self != nullptr && CDspMainDX9::Self->GetDeviceObject() != nullptr) {
    // Nothing bindable (no texture, a failed one, a surface): the stage is
    // cleared so that it does not keep the previous texture while the state
    // cache believes this one is bound.
    CDspMainDX9::Self->GetDeviceObject()->SetTexture(stage, nullptr);
  }
}

// The surface carries an extra reference that the caller must release. For a cube this is face 0.
IDirect3DSurface9* HookSurface(const CDspTexture* texture, uint32_t level) {
  if (Registry() == nullptr || texture == nullptr) return nullptr;
  return Registry()->GetSurface(texture->GetHandle(), level, 0);
}

}  // namespace dsp_texture_registry_dx9

// Does nothing if a registry exists. If memory runs out no error is raised, so users must be ready
// for a null instance.
void CreateDspTextures(IDirect3DDevice9* device, int32_t capacity) {
  if (CDspTextures::Instance != nullptr) return;
  new (std::nothrow) CDspTexturesDX9(device, capacity);
}

void DestroyDspTextures() { delete CDspTextures::Instance; }

// The create hook doubles as the mark that the hooks are installed, so a second call changes
// nothing. This must run before the hooks are first used.
void DspInstallTextureHooks() {
  CDspTextureHooks& hooks = CDspTextureHooks::Instance;
  if (hooks.create != nullptr) return;
  hooks.create = dsp_texture_registry_dx9::HookCreate;
  hooks.destroy = DestroyDspTextures;
  hooks.onDeviceLost = dsp_texture_registry_dx9::HookLost;
  hooks.onDeviceReset = dsp_texture_registry_dx9::HookReset;
  hooks.bind = dsp_texture_registry_dx9::HookBind;
  hooks.getSurface = dsp_texture_registry_dx9::HookSurface;
}

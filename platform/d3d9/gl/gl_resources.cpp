/*
 * Implements the resources a GL device hands out: textures, surfaces, buffers, vertex
 * declarations, shader programs and queries. Data from the caller goes into a CPU copy during a
 * lock, and the unlock sends it to the GL object unless the lock was read-only or no GL object
 * exists. The three texture classes pass their work to a common core, and level surfaces borrow
 * that core instead of owning storage. Objects reach the device through a shared record whose
 * device pointer can become null, so they may outlive the device. GL work needs the device's
 * context to be activated first, and GL names are deleted only while the device lives.
 */
#include "platform/d3d9/gl/gl_resources.h"

#include <atomic>
#include <cstring>
#include <new>

#include "platform/d3d9/d3d9_format.h"
#include "platform/d3d9/device_rules.h"
#include "platform/d3d9/gl/gl_device.h"
#include "platform/d3d9/shader_interface.h"

namespace d3d9_gl {

namespace gl_resources {
// Serials start at 1, so 0 is not handed out. The counter is atomic and shared by all devices in
// the process, which keeps serials distinct even between objects of different devices.
std::atomic<std::uint64_t> g_nextSerial{1};

// The depth flag is tested because depth formats are marked renderable too; a null format counts
// as not renderable.
bool ColorRenderable(const GlFormat* gl) { return gl != nullptr && gl->renderable && !gl->depth; }
}  // namespace gl_resources

// Copying the shared record, and not the owner pointer, is what lets the object outlive its
// device. The counted flag is kept so that the destructor undoes exactly what was added here.
GlObject::GlObject(GlDevice* owner, bool countedDefault)
    : shared(owner->shared), serial(gl_resources::g_nextSerial++), countedDefault_(countedDefault) {
  if (countedDefault_) ++shared->liveDefault;
}

GlObject::~GlObject() {
  if (countedDefault_) --shared->liveDefault;
}

// A null device means it is already gone; nothing is activated then, and the caller must still
// check before making GL calls.
void GlObject::Activate() const {
  if (shared->device != nullptr) shared->device->Activate();
}

namespace gl_resources {
// The same step for GlTexCore, which holds the shared record as a field; a null record is accepted
// here as well.
void ActivateShared(const std::shared_ptr<GlShared>& shared) {
  if (shared != nullptr && shared->device != nullptr) shared->device->Activate();
}
}  // namespace gl_resources

// The caller receives a new reference on the device and must release it. Once the device is gone
// the call fails and leaves the output untouched.
HRESULT GlObject::DeviceOf(IDirect3DDevice9** out) {
  if (out == nullptr || shared->device == nullptr) return D3DERR_INVALIDCALL;
  shared->device->AddRef();
  *out = shared->device;
  return D3D_OK;
}

// ===========================================================================
// Textures

HRESULT GlTexCore::Create(std::uint32_t w, std::uint32_t h, std::uint32_t d, std::uint32_t requestedLevels,
                          std::uint32_t faceCount, GLenum glTarget) {
  // The format, usage, pool and shared fields are read below, so they must be set before Create is
  // called. The GL format pointer is kept for later uploads and read-backs.
  gl = GetGlFormat(format);
  if (gl == nullptr || w == 0 || h == 0 || d == 0) return D3DERR_INVALIDCALL;
  // Both directions are refused: a depth format without depth usage, and depth usage with a colour
  // format.
  if (gl->depth != ((usage & D3DUSAGE_DEPTHSTENCIL) != 0)) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_RENDERTARGET) && !gl_resources::ColorRenderable(gl)) return D3DERR_INVALIDCALL;
  // Targets and dynamic textures live in the default pool only; the managed and system memory
  // pools are refused for them.
  if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC)) && pool != D3DPOOL_DEFAULT)
    return D3DERR_INVALIDCALL;
  if (pool == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  if (w > 16384 || h > 16384 || d > 2048) return D3DERR_INVALIDCALL;
  width = w;
  height = h;
  depth = d;
  faces = faceCount;
  target = glTarget;
  // With a full chain of 9 levels, a request for 0 gives 9, a request for 3 gives 3, and a request
  // for 10 is refused.
  const std::uint32_t full = D3D9FullChainLength(w, h, d);
  if (requestedLevels > full) return D3DERR_INVALIDCALL;
  if (usage & D3DUSAGE_AUTOGENMIPMAP) {
    // Automatic chains show only their top level to the caller.
    levels = 1;
    // The two counts differ only for automatic chains. Unlock and UploadFromCpu compare them to
    // decide whether the lower levels must be generated again.
    glLevels = full;
  } else {
    levels = requestedLevels == 0 ? full : requestedLevels;
    glLevels = levels;
  }
  // Default-pool textures have no CPU copy unless they are dynamic, and without one they cannot be
  // locked.
  hasCpu = pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC) != 0;
  if (hasCpu) {
    const HRESULT hr = cpu.Allocate(format, w, h, d, levels, faces, true);
    if (D3DFailed(hr)) return hr;
  }
  try {
    // One slot per face and level: a cube with 9 levels has 54. Surfaces start null and are made
    // on demand; a lock flag of 0 means unlocked.
    surfaces.assign(static_cast<std::size_t>(levels) * faces, nullptr);
    lockFlags.assign(static_cast<std::size_t>(levels) * faces, 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // The name stays 0 for these textures, which later turns uploads, read-backs and mipmap
  // generation into no-ops.
  if (pool == D3DPOOL_SYSTEMMEM) return D3D_OK;  // no GL object: system memory only
  gl_resources::ActivateShared(shared);

  // Clears errors left by earlier calls, so that the check after the storage calls reports only
  // this creation.
  while (glGetError() != GL_NO_ERROR) {}
  glCreateTextures(target, 1, &name);
  if (target == GL_TEXTURE_3D)
    glTextureStorage3D(name, static_cast<GLsizei>(glLevels), gl->internalFormat, static_cast<GLsizei>(w),
                       static_cast<GLsizei>(h), static_cast<GLsizei>(d));
  else
    glTextureStorage2D(name, static_cast<GLsizei>(glLevels), gl->internalFormat, static_cast<GLsizei>(w),
                       static_cast<GLsizei>(h));
  // The swizzle changes only what shaders sample; uploads and read-backs still move the stored
  // channels. Depth textures keep the GL default.
  if (!gl->depth) glTextureParameteriv(name, GL_TEXTURE_SWIZZLE_RGBA, gl->swizzle);
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) {
    // The name is deleted and reset to 0, so that Destroy does not delete it a second time.
    glDeleteTextures(1, &name);
    name = 0;
    return error == GL_OUT_OF_MEMORY ? D3DERR_OUTOFVIDEOMEMORY : D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

// Level surfaces are owned by this core and not by their own counts, so they are deleted directly.
// Resetting the pointers and the name makes a second call harmless.
void GlTexCore::Destroy() {
  gl_resources::ActivateShared(shared);
  for (GlSurface*& surface : surfaces) {
    delete surface;
    surface = nullptr;
  }
  // When the device is gone its context is too, so there is no name left to delete.
  if (name != 0 && shared->device != nullptr) glDeleteTextures(1, &name);
  name = 0;
}

// Targets and depth textures refuse locks whatever their pool; the others need the CPU copy, since
// Lock hands out pointers into it.
bool GlTexCore::Lockable() const {
  if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) return false;
  return hasCpu;
}

// Hands out a pointer into the CPU copy and makes no GL call; the data reaches GL in Unlock.
// Volumes use the box and ignore the rectangle, other textures the reverse. The three output
// pointers must not be null, and only the bits are cleared on failure.
HRESULT GlTexCore::Lock(std::uint32_t face, std::uint32_t level, const D3D9Rect* rect, const D3DBOX* box,
                        std::uint32_t flags, void** bits, std::uint32_t* rowPitch, std::uint32_t* slicePitch) {
  *bits = nullptr;
  std::size_t slot = 0;
  if (!SlotOf(face, level, &slot) || !Lockable()) return D3DERR_INVALIDCALL;
  // One lock at a time for each face and level. Level surfaces lock through here too, so a texture
  // lock and a surface lock on the same level exclude each other.
  if (lockFlags[slot] != 0) return D3DERR_INVALIDCALL;
  std::uint8_t* pointer = target == GL_TEXTURE_3D ? cpu.BoxPointer(level, box) : cpu.RectPointer(face, level, rect);
  // A rejected rectangle or box returns before the slot is marked, so the level stays unlocked.
  if (pointer == nullptr) return D3DERR_INVALIDCALL;
  const D3D9Level* data = cpu.Level(face, level);
  *bits = pointer;
  *rowPitch = data->rowPitch;
  *slicePitch = data->slicePitch;
  // The top bit marks the slot as locked even when the caller passes no flags: flags of 0 are
  // stored as 0x80000000, which Unlock can tell from an unlocked 0.
  lockFlags[slot] = flags | 0x80000000u;
  return D3D_OK;
}

HRESULT GlTexCore::Unlock(std::uint32_t face, std::uint32_t level) {
  std::size_t slot = 0;
  if (!SlotOf(face, level, &slot)) return D3DERR_INVALIDCALL;
  const std::uint32_t flags = lockFlags[slot];
  if (flags == 0) return D3DERR_INVALIDCALL;
  lockFlags[slot] = 0;
  // Read-only locks and system memory textures have nothing to send. Otherwise the whole level is
  // uploaded, even if only a small rectangle was locked.
  if (!(flags & D3DLOCK_READONLY) && name != 0) {
    Upload(face, level, *cpu.Level(face, level));
    // True just for automatic chains, where the caller sees one level but GL holds more; the
    // hidden levels are rebuilt from the new top level.
    if (glLevels > levels && level == 0) GenerateMips();
  }
  return D3D_OK;
}

// Sends one complete level of one face. No pixel-store state is set here, so the row pitch of the
// data must match the unpack alignment the context has at this point.
void GlTexCore::Upload(std::uint32_t face, std::uint32_t level, const D3D9Level& data) {
  gl_resources::ActivateShared(shared);
  if (name == 0 || data.bytes.empty()) return;
  const GLsizei w = static_cast<GLsizei>(data.width), h = static_cast<GLsizei>(data.height);
  const GLsizei d = static_cast<GLsizei>(data.depth);
  const GLint l = static_cast<GLint>(level);
  if (gl->compressed) {
    // GL wants the exact byte size of the compressed image. The slice pitch is the size of one
    // two-dimensional image, which is what a single face holds.
    const GLsizei size = static_cast<GLsizei>(data.slicePitch);
    if (target == GL_TEXTURE_CUBE_MAP)
      glCompressedTextureSubImage3D(name, l, 0, 0, static_cast<GLint>(face), w, h, 1, gl->internalFormat, size,
                                    data.bytes.data());
    else glCompressedTextureSubImage2D(name, l, 0, 0, w, h, gl->internalFormat, size, data.bytes.data());
    return;
  }
  // The direct state access calls treat a cube map as six layers, so the face number becomes the z
  // offset with a depth of 1.
  if (target == GL_TEXTURE_CUBE_MAP)
    glTextureSubImage3D(name, l, 0, 0, static_cast<GLint>(face), w, h, 1, gl->format, gl->type, data.bytes.data());
  else if (target == GL_TEXTURE_3D)
    glTextureSubImage3D(name, l, 0, 0, 0, w, h, d, gl->format, gl->type, data.bytes.data());
  else glTextureSubImage2D(name, l, 0, 0, w, h, gl->format, gl->type, data.bytes.data());
}

// The caller must size the output first: its width, height, depth and byte count describe the
// request. An empty buffer or a texture without a GL name gives false. The byte count also goes to
// GL as the upper limit of what it may write.
bool GlTexCore::Download(std::uint32_t face, std::uint32_t level, D3D9Level& out) const {
  gl_resources::ActivateShared(shared);
  if (name == 0 || out.bytes.empty()) return false;
  const GLint z = target == GL_TEXTURE_CUBE_MAP ? static_cast<GLint>(face) : 0;
  const GLsizei d = target == GL_TEXTURE_3D ? static_cast<GLsizei>(out.depth) : 1;
  const GLsizei size = static_cast<GLsizei>(out.bytes.size());
  if (gl->compressed)
    glGetCompressedTextureSubImage(name, static_cast<GLint>(level), 0, 0, z, static_cast<GLsizei>(out.width),
                                   static_cast<GLsizei>(out.height), d, size, out.bytes.data());
  else
    glGetTextureSubImage(name, static_cast<GLint>(level), 0, 0, z, static_cast<GLsizei>(out.width),
                         static_cast<GLsizei>(out.height), d, gl->format, gl->type, size, out.bytes.data());
  return true;
}

// Makes the surface on first request and keeps it, so repeated calls for the same face and level
// return the same pointer. Volume textures have no surfaces and are refused.
HRESULT GlTexCore::Surface(IDirect3DBaseTexture9* container, std::uint32_t face, std::uint32_t level,
                           IDirect3DSurface9** out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  std::size_t slot = 0;
  if (!SlotOf(face, level, &slot) || target == GL_TEXTURE_3D) return D3DERR_INVALIDCALL;
  if (surfaces[slot] == nullptr) {
    if (shared->device == nullptr) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc;
    LevelDesc(level, &desc);
    surfaces[slot] = new (std::nothrow) GlSurface(shared->device, container, this, face, level, desc);
    if (surfaces[slot] == nullptr) return E_OUTOFMEMORY;
  }
  // The surface forwards this to its container, so the reference taken is one on the texture, and
  // holding the surface keeps the texture alive.
  surfaces[slot]->AddRef();
  *out = surfaces[slot];
  return D3D_OK;
}

// Does nothing for a texture without a GL name, with a single level or with a compressed format.
void GlTexCore::GenerateMips() {
  gl_resources::ActivateShared(shared);
  if (name != 0 && glLevels > 1 && !gl->compressed) glGenerateTextureMipmap(name);
}

// Only default-pool textures add to the live count. The core gets its own copy of the shared
// record because its methods activate the context without going through the texture.
GlTexture::GlTexture(GlDevice* owner, D3DPOOL pool) : GlObject(owner, pool == D3DPOOL_DEFAULT) {
  core.shared = shared;
  core.pool = pool;
}

// The count is copied before the delete, since refs_ must not be read once the object is gone.
std::uint32_t GlTexture::Release() {
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT GlTexture::GetSurfaceLevel(std::uint32_t level, IDirect3DSurface9** surface) {
  return core.Surface(this, 0, level, surface);
}

// The slice pitch has no place in D3DLOCKED_RECT and is dropped. After a failed lock the pitch is
// 0 and the bits are null.
HRESULT GlTexture::LockRect(std::uint32_t level, D3DLOCKED_RECT* locked, const D3D9Rect* rect, std::uint32_t flags) {
  if (locked == nullptr) return D3DERR_INVALIDCALL;
  std::uint32_t pitch = 0, slice = 0;
  const HRESULT hr = core.Lock(0, level, rect, nullptr, flags, &locked->pBits, &pitch, &slice);
  locked->Pitch = static_cast<std::int32_t>(pitch);
  return hr;
}

GlCubeTexture::GlCubeTexture(GlDevice* owner, D3DPOOL pool) : GlObject(owner, pool == D3DPOOL_DEFAULT) {
  core.shared = shared;
  core.pool = pool;
}

std::uint32_t GlCubeTexture::Release() {
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

// The face value is used as the slot and layer index directly, so its order must match the order
// of GL's cube layers.
HRESULT GlCubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, std::uint32_t level, IDirect3DSurface9** surface) {
  return core.Surface(this, face, level, surface);
}

HRESULT GlCubeTexture::LockRect(D3DCUBEMAP_FACES face, std::uint32_t level, D3DLOCKED_RECT* locked,
                                const D3D9Rect* rect, std::uint32_t flags) {
  if (locked == nullptr) return D3DERR_INVALIDCALL;
  std::uint32_t pitch = 0, slice = 0;
  const HRESULT hr = core.Lock(face, level, rect, nullptr, flags, &locked->pBits, &pitch, &slice);
  locked->Pitch = static_cast<std::int32_t>(pitch);
  return hr;
}

GlVolumeTexture::GlVolumeTexture(GlDevice* owner, D3DPOOL pool) : GlObject(owner, pool == D3DPOOL_DEFAULT) {
  core.shared = shared;
  core.pool = pool;
}

std::uint32_t GlVolumeTexture::Release() {
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT GlVolumeTexture::GetLevelDesc(std::uint32_t level, D3DVOLUME_DESC* desc) {
  return core.VolumeDesc(level, desc);
}

// Passes a box instead of a rectangle and reports both pitches, because a caller needs the slice
// pitch to step from one depth slice to the next.
HRESULT GlVolumeTexture::LockBox(std::uint32_t level, D3DLOCKED_BOX* locked, const D3DBOX* box, std::uint32_t flags) {
  if (locked == nullptr) return D3DERR_INVALIDCALL;
  std::uint32_t pitch = 0, slice = 0;
  const HRESULT hr = core.Lock(0, level, nullptr, box, flags, &locked->pBits, &pitch, &slice);
  locked->RowPitch = static_cast<std::int32_t>(pitch);
  locked->SlicePitch = static_cast<std::int32_t>(slice);
  return hr;
}

// ===========================================================================
// Surfaces

GlSurface::GlSurface(GlDevice* owner, GlSurfaceKind kind, const D3DSURFACE_DESC& desc, bool lockable, bool deviceOwned)
    : GlObject(owner, !deviceOwned && desc.Pool == D3DPOOL_DEFAULT), kind_(kind), desc_(desc), lockable_(lockable) {
  // This may be null for an unknown format, so Init must succeed before the other methods use it.
  gl_ = GetGlFormat(desc.Format);
}

// Borrows the core's format and storage. It is not counted as a default-pool object, since the
// texture already is, and it takes no reference on the container, which would keep the texture
// alive for good.
GlSurface::GlSurface(GlDevice* owner, IDirect3DBaseTexture9* container, GlTexCore* core, std::uint32_t face,
                     std::uint32_t level, const D3DSURFACE_DESC& desc)
    : GlObject(owner, false), kind_(GlSurfaceKind::Level), container_(container), core_(core), face_(face),
      level_(level), desc_(desc), gl_(core->gl), lockable_(core->Lockable()) {}

GlSurface::~GlSurface() {
  if (!Alive()) return;
  Activate();
  if (texture_ != 0) glDeleteTextures(1, &texture_);
  if (renderbuffer_ != 0) glDeleteRenderbuffers(1, &renderbuffer_);
}

// Creates the storage for a standalone surface, by kind. Names made before a failure are left for
// the destructor to delete.
HRESULT GlSurface::Init() {
  Activate();
  if (gl_ == nullptr || desc_.Width == 0 || desc_.Height == 0 || desc_.Width > 16384 || desc_.Height > 16384)
    return D3DERR_INVALIDCALL;
  const bool multisampled = desc_.MultiSampleType != D3DMULTISAMPLE_NONE;
  // The enumeration values equal their sample counts, so D3DMULTISAMPLE_4_SAMPLES gives 4. The
  // non-maskable type carries no count of its own and is given 4.
  const GLsizei samples =
      desc_.MultiSampleType == D3DMULTISAMPLE_NONMASKABLE ? 4 : static_cast<GLsizei>(desc_.MultiSampleType);
  const GLsizei w = static_cast<GLsizei>(desc_.Width), h = static_cast<GLsizei>(desc_.Height);
  while (glGetError() != GL_NO_ERROR) {}
  switch (kind_) {
    case GlSurfaceKind::RenderTarget:
    case GlSurfaceKind::BackBuffer:
      if (!gl_resources::ColorRenderable(gl_)) return D3DERR_INVALIDCALL;
      // A multisampled target becomes a renderbuffer and leaves the texture name 0, so LockRect
      // has no image to read and refuses it. A single-sampled one is a texture and can be read
      // back.
      if (multisampled) {
        glCreateRenderbuffers(1, &renderbuffer_);
        glNamedRenderbufferStorageMultisample(renderbuffer_, samples, gl_->internalFormat, w, h);
      } else {
        glCreateTextures(GL_TEXTURE_2D, 1, &texture_);
        glTextureStorage2D(texture_, 1, gl_->internalFormat, w, h);
        glTextureParameteriv(texture_, GL_TEXTURE_SWIZZLE_RGBA, gl_->swizzle);
      }
      break;
    case GlSurfaceKind::DepthStencil:
      if (!gl_->depth) return D3DERR_INVALIDCALL;
      glCreateRenderbuffers(1, &renderbuffer_);
      if (multisampled) glNamedRenderbufferStorageMultisample(renderbuffer_, samples, gl_->internalFormat, w, h);
      else glNamedRenderbufferStorage(renderbuffer_, gl_->internalFormat, w, h);
      break;
    case GlSurfaceKind::Plain:
      if (gl_->depth || multisampled) return D3DERR_INVALIDCALL;
      // System memory surfaces return here with CPU storage alone, so they never get a GL name.
      if (desc_.Pool == D3DPOOL_SYSTEMMEM) {
        hasCpu_ = true;
        return cpu_.Allocate(desc_.Format, desc_.Width, desc_.Height, 1, 1, 1);
      }
      glCreateTextures(GL_TEXTURE_2D, 1, &texture_);
      glTextureStorage2D(texture_, 1, gl_->internalFormat, w, h);
      break;
    // The texture core has already created the storage for a level surface.
    case GlSurfaceKind::Level: return D3D_OK;
  }
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) return error == GL_OUT_OF_MEMORY ? D3DERR_OUTOFVIDEOMEMORY : D3DERR_INVALIDCALL;
  return D3D_OK;
}

// A level surface has no life of its own: its references are counted on the texture, which owns
// it.
std::uint32_t GlSurface::AddRef() { return container_ != nullptr ? container_->AddRef() : ++refs_; }

// Releasing the container may delete the texture and this surface with it, so no member may be
// touched after that call.
std::uint32_t GlSurface::Release() {
  if (container_ != nullptr) return container_->Release();
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT GlSurface::GetDesc(D3DSURFACE_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = desc_;
  return D3D_OK;
}

// For a level surface the name is the whole texture's, so callers need the level and layer as
// well. A surface held in a renderbuffer or in system memory has no texture name.
GLuint GlSurface::Texture() const { return core_ != nullptr ? core_->name : texture_; }

// The value -1 means the texture is not layered, which cannot be confused with face 0 of a cube.
GLint GlSurface::Layer() const {
  return core_ != nullptr && core_->target == GL_TEXTURE_CUBE_MAP ? static_cast<GLint>(face_) : -1;
}

// Null means there is no lasting CPU copy. The read-back copy LockRect makes is not offered here,
// because it goes stale as soon as the GPU draws to the surface.
D3D9Level* GlSurface::CpuData() {
  if (core_ != nullptr) {
    if (!core_->hasCpu || !core_->cpu.EnsureBytes(face_, level_)) return nullptr;
    return core_->cpu.Level(face_, level_);
  }
  if (!hasCpu_) return nullptr;
  return cpu_.Level(0, 0);
}

// Pushes a level changed through CpuData to GL, with the same mipmap rule as GlTexCore::Unlock.
// Standalone surfaces are left alone.
void GlSurface::UploadFromCpu() {
  if (core_ != nullptr && core_->hasCpu) {
    core_->Upload(face_, level_, *core_->cpu.Level(face_, level_));
    if (core_->glLevels > core_->levels && level_ == 0) core_->GenerateMips();
  }
}

// Takes one of three paths: a texture level locks through its core, a system memory surface gives
// its own bytes, and a GL texture is read back into a CPU copy first.
HRESULT GlSurface::LockRect(D3DLOCKED_RECT* locked, const D3D9Rect* rect, std::uint32_t flags) {
  Activate();
  if (locked == nullptr) return D3DERR_INVALIDCALL;
  locked->pBits = nullptr;
  locked->Pitch = 0;
  if (!lockable_ || locked_) return D3DERR_INVALIDCALL;
  if (core_ != nullptr) {
    std::uint32_t pitch = 0, slice = 0;
    const HRESULT hr = core_->Lock(face_, level_, rect, nullptr, flags, &locked->pBits, &pitch, &slice);
    locked->Pitch = static_cast<std::int32_t>(pitch);
    if (D3DSucceeded(hr)) {
      // Recorded on the surface as well as in the core's slot, so UnlockRect refuses a level that
      // was locked through the texture and not through this surface.
      locked_ = true;
      lockFlags_ = flags;
    }
    return hr;
  }
  if (!hasCpu_) {
    // A lockable target or default-pool plain surface: lock a read-back copy.
    if (texture_ == 0) return D3DERR_INVALIDCALL;
    // The copy is allocated at the first lock and reused by later ones.
    if (cpu_.LevelCount() == 0) {
      const HRESULT hr = cpu_.Allocate(desc_.Format, desc_.Width, desc_.Height, 1, 1, 1);
      if (D3DFailed(hr)) return hr;
    }
    D3D9Level* level = cpu_.Level(0, 0);
    // The whole image is read at each lock, even for a small rectangle, because UnlockRect writes
    // the whole image back and must not bring old pixels with it. The call waits until the GPU has
    // finished drawing to the texture.
    glGetTextureImage(texture_, 0, gl_->format, gl_->type, static_cast<GLsizei>(level->bytes.size()),
                      level->bytes.data());
  }
  std::uint8_t* bits = cpu_.RectPointer(0, 0, rect);
  if (bits == nullptr) return D3DERR_INVALIDCALL;
  locked->pBits = bits;
  locked->Pitch = static_cast<std::int32_t>(cpu_.Level(0, 0)->rowPitch);
  locked_ = true;
  lockFlags_ = flags;
  return D3D_OK;
}

HRESULT GlSurface::UnlockRect() {
  Activate();
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  if (core_ != nullptr) return core_->Unlock(face_, level_);
  // Only the read-back copy has to return to GL. System memory surfaces were edited in place, and
  // a read-only lock has changed nothing.
  if (!hasCpu_ && !(lockFlags_ & D3DLOCK_READONLY) && texture_ != 0) {
    const D3D9Level* level = cpu_.Level(0, 0);
    glTextureSubImage2D(texture_, 0, 0, 0, static_cast<GLsizei>(level->width), static_cast<GLsizei>(level->height),
                        gl_->format, gl_->type, level->bytes.data());
  }
  return D3D_OK;
}

// ===========================================================================
// Buffers

GlBuffer::GlBuffer(GlDevice* owner, bool isIndex, std::uint32_t size, std::uint32_t usageBits, D3DFORMAT fmt,
                   D3DPOOL poolKind)
    : GlObject(owner, poolKind == D3DPOOL_DEFAULT), index(isIndex), length(size), usage(usageBits), format(fmt),
      pool(poolKind) {}

// The name is deleted only while the device lives; otherwise it went with the context.
GlBuffer::~GlBuffer() {
  Activate();
  if (name != 0 && Alive()) glDeleteBuffers(1, &name);
}

// The CPU copy is kept for every pool, and locks point into it, so a lock never has to read from
// the GPU. It starts as zeros, and so does the GL buffer.
HRESULT GlBuffer::Init() {
  Activate();
  try {
    cpu.assign(length, 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  while (glGetError() != GL_NO_ERROR) {}
  glCreateBuffers(1, &name);
  // The dynamic usage only changes the hint to the driver; the storage can be replaced later in
  // either case.
  glNamedBufferData(name, length, cpu.data(), (usage & D3DUSAGE_DYNAMIC) ? GL_STREAM_DRAW : GL_STATIC_DRAW);
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) return error == GL_OUT_OF_MEMORY ? D3DERR_OUTOFVIDEOMEMORY : D3DERR_INVALIDCALL;
  return D3D_OK;
}

// Returns a pointer into the CPU copy without any GL call. The range and flags are remembered,
// because DoUnlock decides from them what to send and how.
HRESULT GlBuffer::DoLock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) {
  if (data == nullptr) return D3DERR_INVALIDCALL;
  *data = nullptr;
  if (locked) return D3DERR_INVALIDCALL;
  // Must pass before the offset is added to the data pointer below, as nothing later checks the
  // range again.
  if (!d3d9_rules::BufferLockRange(offset, size, length)) return D3DERR_INVALIDCALL;
  lockOffset = offset;
  lockSize = size;
  lockFlags = flags;
  locked = true;
  *data = cpu.data() + offset;
  return D3D_OK;
}

// Sends the locked range to GL in the way the lock flags ask for. Discard is tested before
// no-overwrite, so it wins when both are set.
HRESULT GlBuffer::DoUnlock() {
  Activate();
  if (!locked) return D3DERR_INVALIDCALL;
  locked = false;
  if ((lockFlags & D3DLOCK_READONLY) || lockSize == 0) return D3D_OK;
  // The whole buffer is sent, not just the locked range: after locking bytes 0 to 63 of 1024, the
  // other 960 keep their values from the CPU copy instead of becoming undefined.
  if (lockFlags & D3DLOCK_DISCARD) {
    // New storage: the GPU may still read the old contents without a wait.
    glNamedBufferData(name, length, cpu.data(), GL_STREAM_DRAW);
  } else if (lockFlags & D3DLOCK_NOOVERWRITE) {
    // The caller promises not to touch data in flight: write without a wait.
    void* target = glMapNamedBufferRange(name, lockOffset, lockSize,
                                         GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    // Mapping can fail; the ordinary update then writes the same bytes, at the possible cost of a
    // wait.
    if (target != nullptr) {
      std::memcpy(target, cpu.data() + lockOffset, lockSize);
      glUnmapNamedBuffer(name);
    } else {
      glNamedBufferSubData(name, lockOffset, lockSize, cpu.data() + lockOffset);
    }
  } else {
    // GL keeps this update in order with earlier draws, so they still see the old contents.
    glNamedBufferSubData(name, lockOffset, lockSize, cpu.data() + lockOffset);
  }
  return D3D_OK;
}

std::uint32_t GlVertexBuffer::Release() {
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT GlVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  d3d9_rules::VertexBufferDesc(usage, pool, length, desc);
  return D3D_OK;
}

std::uint32_t GlIndexBuffer::Release() {
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT GlIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  d3d9_rules::IndexBufferDesc(format, usage, pool, length, desc);
  return D3D_OK;
}

// ===========================================================================
// Declarations

GlDeclaration::GlDeclaration(GlDevice* owner, std::vector<D3DVERTEXELEMENT9> list)
    : GlObject(owner, false), elements(std::move(list)) {}

// Also frees the vertex array of a declaration whose Init stopped halfway.
GlDeclaration::~GlDeclaration() {
  Activate();
  if (vao != 0 && Alive()) glDeleteVertexArrays(1, &vao);
}

std::uint32_t GlDeclaration::Release() {
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT GlDeclaration::GetDeclaration(D3DVERTEXELEMENT9* out, std::uint32_t* count) {
  return d3d9_rules::CopyDeclaration(elements, out, count);
}

// Records the attribute layout in a vertex array object without binding buffers. Each stream
// number is used as the binding index, so a buffer attached to that index later feeds all
// attributes of the stream.
HRESULT GlDeclaration::Init() {
  Activate();
  glCreateVertexArrays(1, &vao);
  for (const D3DVERTEXELEMENT9& e : elements) {
    // Stream 0xFF is the end marker of a Direct3D declaration and not a real element.
    if (e.Stream == 0xFF) break;
    const std::int32_t location = D3D9AttributeLocation(e.Usage, e.UsageIndex);
    // An element with no attribute location cannot be read by a shader, so it is skipped and does
    // not fail the declaration.
    if (location < 0) continue;
    // The defaults describe four unnormalized floats; the cases below change only what differs.
    GLint size = 4;
    GLenum type = GL_FLOAT;
    GLboolean normalized = GL_FALSE;
    switch (e.Type) {
      case D3DDECLTYPE_FLOAT1: size = 1; break;
      case D3DDECLTYPE_FLOAT2: size = 2; break;
      case D3DDECLTYPE_FLOAT3: size = 3; break;
      case D3DDECLTYPE_FLOAT4: size = 4; break;
      // Bytes B, G, R, A read as (R, G, B, A), as Direct3D does.
      case D3DDECLTYPE_D3DCOLOR:
        // GL accepts GL_BGRA in place of a component count only for normalized data, so the type
        // and the flag belong with it.
        size = GL_BGRA;
        type = GL_UNSIGNED_BYTE;
        normalized = GL_TRUE;
        break;
      // Unnormalized: the byte 255 reaches the shader as 255.0, while UBYTE4N below turns it into
      // 1.0.
      case D3DDECLTYPE_UBYTE4: type = GL_UNSIGNED_BYTE; break;
      case D3DDECLTYPE_UBYTE4N:
        type = GL_UNSIGNED_BYTE;
        normalized = GL_TRUE;
        break;
      case D3DDECLTYPE_SHORT2:
        size = 2;
        type = GL_SHORT;
        break;
      case D3DDECLTYPE_SHORT4: type = GL_SHORT; break;
      // Signed and normalized: 32767 reads as 1.0 and -32767 as -1.0, unlike SHORT2, which gives
      // the integers as floats.
      case D3DDECLTYPE_SHORT2N:
        size = 2;
        type = GL_SHORT;
        normalized = GL_TRUE;
        break;
      case D3DDECLTYPE_SHORT4N:
        type = GL_SHORT;
        normalized = GL_TRUE;
        break;
      case D3DDECLTYPE_USHORT2N:
        size = 2;
        type = GL_UNSIGNED_SHORT;
        normalized = GL_TRUE;
        break;
      case D3DDECLTYPE_USHORT4N:
        type = GL_UNSIGNED_SHORT;
        normalized = GL_TRUE;
        break;
      case D3DDECLTYPE_UDEC3: type = GL_UNSIGNED_INT_2_10_10_10_REV; break;
      case D3DDECLTYPE_DEC3N:
        type = GL_INT_2_10_10_10_REV;
        normalized = GL_TRUE;
        break;
      case D3DDECLTYPE_FLOAT16_2:
        size = 2;
        type = GL_HALF_FLOAT;
        break;
      case D3DDECLTYPE_FLOAT16_4: type = GL_HALF_FLOAT; break;
      default: return D3DERR_INVALIDCALL;
    }
    const GLuint loc = static_cast<GLuint>(location);
    glEnableVertexArrayAttrib(vao, loc);
    glVertexArrayAttribFormat(vao, loc, size, type, normalized, e.Offset);
    glVertexArrayAttribBinding(vao, loc, e.Stream);
    // One bit per stream in use: elements on streams 0 and 2 give 1 | 4 = 5.
    streamMask |= 1u << e.Stream;
  }
  return D3D_OK;
}

// ===========================================================================
// Shader programs

namespace gl_resources {

// The constants take locations 0 to 255, so the two extra uniforms start at 256. Renaming main
// lets the epilogue supply the real one and call the shader's, and the line directive makes
// compile errors count lines from the caller's text.
extern const char* const kVertexPrelude =
    "#version 450 core\n"
    "layout(location = 0) uniform vec4 c[256];\n"
    "layout(location = 256) uniform vec4 kst_clipPlane;\n"
    "layout(location = 257) uniform vec4 kst_pixelOffset;\n"
    "out gl_PerVertex { vec4 gl_Position; float gl_PointSize; float gl_ClipDistance[1]; };\n"
    "#define main kst_shader_main\n"
    "#line 1\n";

// The clip plane works on the clip-space position; the pixel offset then
// moves pixel centres to integer coordinates, as Direct3D 9 has them.
extern const char* const kVertexEpilogue =
    "\n#undef main\n"
    "void main() {\n"
    "  kst_shader_main();\n"
    "  gl_ClipDistance[0] = dot(gl_Position, kst_clipPlane);\n"
    "  gl_Position.xy += kst_pixelOffset.xy * gl_Position.w;\n"
    "}\n";

// The pixel constants take locations 0 to 223, which puts the alpha test uniform at 224. The
// shader writes oC0 to oC3 as its colour outputs, and the epilogue reads oC0 after the shader has
// run.
extern const char* const kPixelPrelude =
    "#version 450 core\n"
    "layout(location = 0) uniform vec4 c[224];\n"
    "layout(location = 224) uniform vec4 kst_alphaTest;\n"
    "layout(location = 0) out vec4 oC0;\n"
    "layout(location = 1) out vec4 oC1;\n"
    "layout(location = 2) out vec4 oC2;\n"
    "layout(location = 3) out vec4 oC3;\n"
    "#define main kst_shader_main\n"
    "#line 1\n";

// Alpha test: x = reference (0..255), y = enabled, z = Direct3D compare code;
// the alpha is compared at the 8-bit precision Direct3D 9 compares it.
extern const char* const kPixelEpilogue =
    "\n#undef main\n"
    "void main() {\n"
    "  kst_shader_main();\n"
    "  if (kst_alphaTest.y > 0.5) {\n"
    "    float a = floor(clamp(oC0.a, 0.0, 1.0) * 255.0 + 0.5);\n"
    "    float r = kst_alphaTest.x;\n"
    "    int f = int(kst_alphaTest.z);\n"
    "    bool pass = f == 8 || (f == 2 && a < r) || (f == 3 && a == r) || (f == 4 && a <= r) ||\n"
    "                (f == 5 && a > r) || (f == 6 && a != r) || (f == 7 && a >= r);\n"
    "    if (!pass) discard;\n"
    "  }\n"
    "}\n";

}  // namespace gl_resources

// Not counted as a default-pool object, so live shaders do not add to liveDefault.
GlProgram::GlProgram(GlDevice* owner, bool isPixel) : GlObject(owner, false), pixel(isPixel) {}

GlProgram::~GlProgram() {
  Activate();
  if (program != 0 && Alive()) glDeleteProgram(program);
}

// Wraps the text in prelude and epilogue, links it as a program of one stage and looks up the
// uniforms. On failure the program stays 0 and the message goes to log, which must not be null; on
// success log is left as it was.
HRESULT GlProgram::Compile(const char* code, std::uint32_t size, std::string* log) {
  Activate();
  using namespace gl_resources;
  std::string body(code, size);
  // Text ends at the first zero byte (sizes may count the terminator).
  const std::size_t zero = body.find('\0');
  // A zero byte left inside would end the combined source early, since GL receives it as a
  // terminated string, and the epilogue with the real main would be lost.
  if (zero != std::string::npos) body.resize(zero);
  // The device supplies #version; drop one the text brings.
  const std::size_t start = body.find_first_not_of(" \t\r\n");
  // GLSL allows the directive only before other code, so one in the body would fail after the
  // prelude.
  if (start != std::string::npos && body.compare(start, 8, "#version") == 0) {
    const std::size_t end = body.find('\n', start);
    // The newline after the directive is kept, so line numbers in error messages still match the
    // caller's text.
    body.replace(start, end == std::string::npos ? std::string::npos : end - start, "");
  }
  const std::string source =
      std::string(pixel ? kPixelPrelude : kVertexPrelude) + body + (pixel ? kPixelEpilogue : kVertexEpilogue);
  const char* text = source.c_str();
  // Makes a separable program, so vertex and pixel shaders are linked apart and can be combined
  // freely in a pipeline. Compile errors also show up as a failed link, with their text in the
  // program log.
  program = glCreateShaderProgramv(pixel ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER, 1, &text);
  GLint linked = 0;
  if (program != 0) glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    if (program != 0) {
      GLint length = 0;
      glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
      // At least one byte is kept, so the string has room for the terminator when GL reports no
      // log.
      std::string message(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
      glGetProgramInfoLog(program, length, nullptr, message.data());
      *log = message.c_str();
      glDeleteProgram(program);
      program = 0;
    } else {
      *log = "cannot create a program";
    }
    return D3DERR_INVALIDCALL;
  }
  constantsLocation = glGetUniformLocation(program, "c");
  if (constantsLocation >= 0) {
    const GLuint index = glGetProgramResourceIndex(program, GL_UNIFORM, "c[0]");
    const GLenum property = GL_ARRAY_SIZE;
    GLint count = 0;
    // The active size can be below the declared one, as GL may trim the array after the highest
    // element in use. The count stays 0 if the array resource is not found.
    if (index != GL_INVALID_INDEX) glGetProgramResourceiv(program, GL_UNIFORM, index, 1, &property, 1, nullptr, &count);
    constantsCount = count;
  }
  clipPlaneLocation = glGetUniformLocation(program, "kst_clipPlane");
  pixelOffsetLocation = glGetUniformLocation(program, "kst_pixelOffset");
  // A uniform the shader lacks gives -1, as this one does in a vertex program. In a pixel program
  // alpha 0.5 becomes floor(127.5 + 0.5) = 128; against reference 128, compare code 7 keeps the
  // pixel and code 5 discards it.
  alphaTestLocation = glGetUniformLocation(program, "kst_alphaTest");
  // Samplers sN read the texture of stage N.
  for (int stage = 0; stage < static_cast<int>(D3D9_MAX_SAMPLERS); ++stage) {
    const std::string samplerName = "s" + std::to_string(stage);
    const GLint location = glGetUniformLocation(program, samplerName.c_str());
    // Set directly on the program, so the current program binding is not disturbed. Samplers the
    // shader does not use have no location and are passed over.
    if (location >= 0) glProgramUniform1i(program, location, stage);
  }
  return D3D_OK;
}

std::uint32_t GlVertexShader::Release() {
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

std::uint32_t GlPixelShader::Release() {
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

// ===========================================================================
// Queries

GlQuery::GlQuery(GlDevice* owner, D3DQUERYTYPE type) : GlObject(owner, true), type_(type) {
  Activate();
  // Only occlusion queries need a GL query object; event queries get a fence each time they are
  // issued.
  if (type_ == D3DQUERYTYPE_OCCLUSION) glCreateQueries(GL_SAMPLES_PASSED, 1, &query_);
}

GlQuery::~GlQuery() {
  if (!Alive()) return;
  Activate();
  if (fence_ != nullptr) glDeleteSync(fence_);
  if (query_ != 0) glDeleteQueries(1, &query_);
}

std::uint32_t GlQuery::Release() {
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

// An event query reacts to the end flag alone. An occlusion query counts the samples passed
// between begin and end.
HRESULT GlQuery::Issue(std::uint32_t flags) {
  Activate();
  if (type_ == D3DQUERYTYPE_EVENT) {
    if (flags & D3DISSUE_END) {
      // An earlier fence is dropped, so GetData reports on the latest issue only.
      if (fence_ != nullptr) glDeleteSync(fence_);
      fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
      issued_ = true;
    }
    return D3D_OK;
  }
  if (flags & D3DISSUE_BEGIN) glBeginQuery(GL_SAMPLES_PASSED, query_);
  if (flags & D3DISSUE_END) {
    glEndQuery(GL_SAMPLES_PASSED);
    issued_ = true;
  }
  return D3D_OK;
}

// Polls and does not wait: S_FALSE means not issued yet or not finished, and the caller is
// expected to ask again.
HRESULT GlQuery::GetData(void* data, std::uint32_t size, std::uint32_t flags) {
  Activate();
  if (!issued_) return S_FALSE;
  if (type_ == D3DQUERYTYPE_EVENT) {
    if (fence_ == nullptr) return S_FALSE;
    // The timeout of 0 makes this a pure test. The flush bit pushes the fence to the GPU; without
    // a flush somewhere, repeated polling might never see it signalled.
    const GLenum state = glClientWaitSync(fence_, (flags & D3DGETDATA_FLUSH) ? GL_SYNC_FLUSH_COMMANDS_BIT : 0, 0);
    if (state != GL_ALREADY_SIGNALED && state != GL_CONDITION_SATISFIED) return S_FALSE;
    if (data != nullptr && size >= 4) {
      const std::uint32_t done = 1;
      std::memcpy(data, &done, 4);
    }
    return D3D_OK;
  }
  if (flags & D3DGETDATA_FLUSH) glFlush();
  GLuint available = 0;
  // Availability is asked first because fetching the result of an unfinished query would block.
  glGetQueryObjectuiv(query_, GL_QUERY_RESULT_AVAILABLE, &available);
  if (!available) return S_FALSE;
  GLuint samples = 0;
  glGetQueryObjectuiv(query_, GL_QUERY_RESULT, &samples);
  // A null or too small buffer is not written, yet the call still succeeds, so it can be used just
  // to test for completion.
  if (data != nullptr && size >= 4) std::memcpy(data, &samples, 4);
  return D3D_OK;
}

}  // namespace d3d9_gl

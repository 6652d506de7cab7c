#pragma once
// Resource classes of the GL device (internal).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/gl/gl_api.h"
#include "platform/d3d9/gl/gl_formats.h"
#include "platform/d3d9/level_storage.h"
#include "platform/d3d9/texture_shape.h"

namespace d3d9_gl {

class GlDevice;

// What a device shares with its resources, which may outlive it: once the
// device is gone (device null) its context and GL objects are gone too.
struct GlShared {
  GlDevice* device = nullptr;
  std::uint32_t liveDefault = 0;  // default-pool resources alive
};

// Base of every GL object: device link and default-pool counting.
class GlObject {
 public:
  GlObject(GlDevice* device, bool countedDefault);
  virtual ~GlObject();
  GlObject(const GlObject&) = delete;
  GlObject& operator=(const GlObject&) = delete;

  // GL names may be deleted only while the device (and its context) lives.
  bool Alive() const { return shared->device != nullptr; }
  // Makes the device's context current (while the device lives).
  void Activate() const;

  std::shared_ptr<GlShared> shared;
  std::uint64_t serial;  // unique for the life of the process

 protected:
  HRESULT DeviceOf(IDirect3DDevice9** out);

 private:
  bool countedDefault_;
};

class GlSurface;

// What 2D, cube and volume textures share.
struct GlTexCore : D3D9TextureShape {
  GlTexCore() { levels = 1; }
  std::shared_ptr<GlShared> shared;
  const GlFormat* gl = nullptr;
  std::uint32_t glLevels = 1;  // levels of the GL texture (full chain for automatic mip maps)
  GLenum target = GL_TEXTURE_2D;
  GLuint name = 0;       // 0 for system-memory textures
  D3D9LevelStorage cpu;  // lockable data (managed, system memory, dynamic)
  bool hasCpu = false;
  std::vector<GlSurface*> surfaces;      // owned, face-major
  std::vector<std::uint32_t> lockFlags;  // per face and level; 0 when unlocked, flags | 0x80000000 when locked

  HRESULT Create(std::uint32_t w, std::uint32_t h, std::uint32_t d, std::uint32_t requestedLevels,
                 std::uint32_t faceCount, GLenum glTarget);
  void Destroy();
  bool Lockable() const;
  HRESULT Lock(std::uint32_t face, std::uint32_t level, const D3D9Rect* rect, const D3DBOX* box, std::uint32_t flags,
               void** bits, std::uint32_t* rowPitch, std::uint32_t* slicePitch);
  HRESULT Unlock(std::uint32_t face, std::uint32_t level);
  // Sends one level of CPU data to the GL texture.
  void Upload(std::uint32_t face, std::uint32_t level, const D3D9Level& data);
  // Reads one level of the GL texture into `out` (sized by the caller).
  bool Download(std::uint32_t face, std::uint32_t level, D3D9Level& out) const;
  HRESULT Surface(IDirect3DBaseTexture9* container, std::uint32_t face, std::uint32_t level, IDirect3DSurface9** out);
  void GenerateMips();
};

enum class GlSurfaceKind { Level, RenderTarget, DepthStencil, Plain, BackBuffer };

class GlSurface final : public IDirect3DSurface9, public GlObject {
 public:
  // A standalone surface (counted when in the default pool unless `owned`
  // by the device).
  GlSurface(GlDevice* device, GlSurfaceKind kind, const D3DSURFACE_DESC& desc, bool lockable, bool deviceOwned);
  // A level of a texture; shares the container's count.
  GlSurface(GlDevice* device, IDirect3DBaseTexture9* container, GlTexCore* core, std::uint32_t face,
            std::uint32_t level, const D3DSURFACE_DESC& desc);
  HRESULT Init();

  std::uint32_t AddRef() override;
  std::uint32_t Release() override;
  HRESULT GetDevice(IDirect3DDevice9** out) override { return DeviceOf(out); }
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const D3D9Rect* rect, std::uint32_t flags) override;
  HRESULT UnlockRect() override;

  const D3DSURFACE_DESC& Desc() const { return desc_; }
  GlSurfaceKind Kind() const { return kind_; }
  const GlFormat* Gl() const { return gl_; }
  // GL identity for attaching and copying: a texture level (layer = cube
  // face or -1) or a renderbuffer.
  GLuint Texture() const;
  GLuint Renderbuffer() const { return renderbuffer_; }
  GLint Level() const { return static_cast<GLint>(level_); }
  GLint Layer() const;
  GlTexCore* Core() const { return core_; }
  // CPU data of a system-memory surface (or a level of a system-memory
  // texture); null when the surface lives in GL only.
  D3D9Level* CpuData();
  // Writes CPU data into the GL side (after a copy into a surface that has both).
  void UploadFromCpu();

 private:
  friend struct GlTexCore;
  ~GlSurface() override;
  std::uint32_t refs_ = 1;
  GlSurfaceKind kind_;
  IDirect3DBaseTexture9* container_ = nullptr;
  GlTexCore* core_ = nullptr;
  std::uint32_t face_ = 0;
  std::uint32_t level_ = 0;
  D3DSURFACE_DESC desc_;
  const GlFormat* gl_ = nullptr;
  bool lockable_ = false;
  GLuint texture_ = 0;       // standalone colour surfaces without multisampling
  GLuint renderbuffer_ = 0;  // depth-stencil and multisampled surfaces
  D3D9LevelStorage cpu_;     // system-memory plain surfaces; lock copies otherwise
  bool hasCpu_ = false;
  bool locked_ = false;
  std::uint32_t lockFlags_ = 0;
};

class GlTexture final : public IDirect3DTexture9, public GlObject {
 public:
  GlTexture(GlDevice* device, D3DPOOL pool);
  GlTexCore core;
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override;
  HRESULT GetDevice(IDirect3DDevice9** out) override { return DeviceOf(out); }
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  std::uint32_t GetLevelCount() override { return core.levels; }
  void GenerateMipSubLevels() override { core.GenerateMips(); }
  HRESULT GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc) override { return core.LevelDesc(level, desc); }
  HRESULT GetSurfaceLevel(std::uint32_t level, IDirect3DSurface9** surface) override;
  HRESULT LockRect(std::uint32_t level, D3DLOCKED_RECT* locked, const D3D9Rect* rect, std::uint32_t flags) override;
  HRESULT UnlockRect(std::uint32_t level) override { return core.Unlock(0, level); }

 private:
  ~GlTexture() override { core.Destroy(); }
  std::uint32_t refs_ = 1;
};

class GlCubeTexture final : public IDirect3DCubeTexture9, public GlObject {
 public:
  GlCubeTexture(GlDevice* device, D3DPOOL pool);
  GlTexCore core;
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override;
  HRESULT GetDevice(IDirect3DDevice9** out) override { return DeviceOf(out); }
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
  std::uint32_t GetLevelCount() override { return core.levels; }
  void GenerateMipSubLevels() override { core.GenerateMips(); }
  HRESULT GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc) override { return core.LevelDesc(level, desc); }
  HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, std::uint32_t level, IDirect3DSurface9** surface) override;
  HRESULT LockRect(D3DCUBEMAP_FACES face, std::uint32_t level, D3DLOCKED_RECT* locked, const D3D9Rect* rect,
                   std::uint32_t flags) override;
  HRESULT UnlockRect(D3DCUBEMAP_FACES face, std::uint32_t level) override { return core.Unlock(face, level); }

 private:
  ~GlCubeTexture() override { core.Destroy(); }
  std::uint32_t refs_ = 1;
};

class GlVolumeTexture final : public IDirect3DVolumeTexture9, public GlObject {
 public:
  GlVolumeTexture(GlDevice* device, D3DPOOL pool);
  GlTexCore core;
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override;
  HRESULT GetDevice(IDirect3DDevice9** out) override { return DeviceOf(out); }
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VOLUMETEXTURE; }
  std::uint32_t GetLevelCount() override { return core.levels; }
  void GenerateMipSubLevels() override { core.GenerateMips(); }
  HRESULT GetLevelDesc(std::uint32_t level, D3DVOLUME_DESC* desc) override;
  HRESULT LockBox(std::uint32_t level, D3DLOCKED_BOX* locked, const D3DBOX* box, std::uint32_t flags) override;
  HRESULT UnlockBox(std::uint32_t level) override { return core.Unlock(0, level); }

 private:
  ~GlVolumeTexture() override { core.Destroy(); }
  std::uint32_t refs_ = 1;
};

// Vertex and index buffers: a GL buffer plus a CPU copy that locks write
// into; Unlock sends the locked range.
class GlBuffer : public GlObject {
 public:
  GlBuffer(GlDevice* device, bool index, std::uint32_t length, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool);
  ~GlBuffer() override;
  HRESULT Init();
  HRESULT DoLock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags);
  HRESULT DoUnlock();

  bool index;
  std::uint32_t length;
  std::uint32_t usage;
  D3DFORMAT format;
  D3DPOOL pool;
  GLuint name = 0;
  std::vector<std::uint8_t> cpu;
  bool locked = false;
  std::uint32_t lockOffset = 0, lockSize = 0, lockFlags = 0;
};

class GlVertexBuffer final : public IDirect3DVertexBuffer9, public GlBuffer {
 public:
  GlVertexBuffer(GlDevice* device, std::uint32_t length, std::uint32_t usage, D3DPOOL pool)
      : GlBuffer(device, false, length, usage, D3DFMT_VERTEXDATA, pool) {}
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override;
  HRESULT GetDevice(IDirect3DDevice9** out) override { return DeviceOf(out); }
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) override {
    return DoLock(offset, size, data, flags);
  }
  HRESULT Unlock() override { return DoUnlock(); }
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

 private:
  std::uint32_t refs_ = 1;
};

class GlIndexBuffer final : public IDirect3DIndexBuffer9, public GlBuffer {
 public:
  GlIndexBuffer(GlDevice* device, std::uint32_t length, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool)
      : GlBuffer(device, true, length, usage, format, pool) {}
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override;
  HRESULT GetDevice(IDirect3DDevice9** out) override { return DeviceOf(out); }
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) override {
    return DoLock(offset, size, data, flags);
  }
  HRESULT Unlock() override { return DoUnlock(); }
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

 private:
  std::uint32_t refs_ = 1;
};

// A declaration is a vertex array object whose attribute formats are set
// once; the streams are bound to it at draw time.
class GlDeclaration final : public IDirect3DVertexDeclaration9, public GlObject {
 public:
  GlDeclaration(GlDevice* device, std::vector<D3DVERTEXELEMENT9> elements);
  HRESULT Init();
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override;
  HRESULT GetDeclaration(D3DVERTEXELEMENT9* out, std::uint32_t* count) override;

  std::vector<D3DVERTEXELEMENT9> elements;  // with the end marker
  GLuint vao = 0;
  std::uint32_t streamMask = 0;  // streams the declaration reads

 private:
  ~GlDeclaration() override;
  std::uint32_t refs_ = 1;
};

namespace gl_resources {
// The text the device puts before and after every shader (see
// shader_interface.h).
extern const char* const kVertexPrelude;
extern const char* const kVertexEpilogue;
extern const char* const kPixelPrelude;
extern const char* const kPixelEpilogue;
}  // namespace gl_resources

// One stage program (separable). Constants are default-block uniform
// arrays at explicit locations (register i at location i), brought up to
// date from the device's register file at draw time.
class GlProgram : public GlObject {
 public:
  GlProgram(GlDevice* device, bool pixel);
  ~GlProgram() override;
  HRESULT Compile(const char* code, std::uint32_t size, std::string* log);

  bool pixel;
  GLuint program = 0;
  GLint constantsLocation = -1;
  GLint constantsCount = 0;  // active registers
  GLint clipPlaneLocation = -1;
  GLint pixelOffsetLocation = -1;
  GLint alphaTestLocation = -1;
  std::uint64_t constantsSynced = 0;  // device register serial last sent
  std::uint64_t fixedSynced = 0;      // device fixed-state serial last sent
};

class GlVertexShader final : public IDirect3DVertexShader9, public GlProgram {
 public:
  explicit GlVertexShader(GlDevice* device) : GlProgram(device, false) {}
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override;

 private:
  std::uint32_t refs_ = 1;
};

class GlPixelShader final : public IDirect3DPixelShader9, public GlProgram {
 public:
  explicit GlPixelShader(GlDevice* device) : GlProgram(device, true) {}
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override;

 private:
  std::uint32_t refs_ = 1;
};

class GlQuery final : public IDirect3DQuery9, public GlObject {
 public:
  GlQuery(GlDevice* device, D3DQUERYTYPE type);
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override;
  D3DQUERYTYPE GetType() override { return type_; }
  HRESULT Issue(std::uint32_t flags) override;
  HRESULT GetData(void* data, std::uint32_t size, std::uint32_t flags) override;

 private:
  ~GlQuery() override;
  std::uint32_t refs_ = 1;
  D3DQUERYTYPE type_;
  GLsync fence_ = nullptr;
  GLuint query_ = 0;
  bool issued_ = false;
};

}  // namespace d3d9_gl

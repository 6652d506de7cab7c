/*
 * Implements the Direct3D 9 surfaces, textures, buffers, declarations, shaders and queries as
 * reference-counted objects whose contents live in ordinary memory. Each concrete class pairs one
 * or two Direct3D interfaces with RecObject, which ties it to the Shared block that the device
 * uses too. The texture classes delegate shape, pixels and locking to a TexCore member, and a
 * level surface is a view into that same storage, so writes through either route reach the same
 * bytes. Reference counts start at 1 for the creator, and private destructors leave the end of an
 * object's life to its own class.
 */
#pragma once
// Resource classes of the recording device (internal to the recorder).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/level_storage.h"
#include "platform/d3d9/texture_shape.h"

namespace d3d9_rec {

// What the device and its resources share: the log and the live counters.
struct Shared {
  std::vector<std::string> log;
  bool logging = true;
  std::uint32_t nextId = 1;
  std::uint32_t live = 0;
  std::uint32_t liveDefault = 0;
  IDirect3DDevice9* device = nullptr;  // cleared when the device goes
};

// Base of the recorded resources, beside their Direct3D interface. Copying is deleted because a
// copy would duplicate an identity that belongs to one object and upset the live counters.
class RecObject {
 public:
  RecObject(std::shared_ptr<Shared> shared, bool counted, bool defaultPool);
  virtual ~RecObject();
  RecObject(const RecObject&) = delete;
  RecObject& operator=(const RecObject&) = delete;

  std::uint32_t id = 0;
  // Shared ownership keeps the log and counters valid for a resource that outlives the device;
  // that is why the raw device pointer inside is cleared instead.
  std::shared_ptr<Shared> shared;

 protected:
  // Common body behind the GetDevice overrides, so the case of a device that has already gone is
  // handled in one place.
  HRESULT DeviceOf(IDirect3DDevice9** device);

 private:
  // Both flags are kept from the constructor because the destructor takes no arguments and could
  // not otherwise know how this object was registered.
  bool counted_ = false;
  bool defaultPool_ = false;
};

enum class SurfaceKind { Level, RenderTarget, DepthStencil, Plain, BackBuffer };

// One class plays two roles, chosen by the constructor. A standalone surface owns its pixels and
// its count, while a level surface borrows both from its texture.
class RecSurface final : public IDirect3DSurface9, public RecObject {
 public:
  // A standalone surface with its own storage.
  RecSurface(std::shared_ptr<Shared> shared, SurfaceKind kind, const D3DSURFACE_DESC& desc, bool lockable,
             bool counted);
  // A level (or cube face level) of a texture; shares the container's count.
  RecSurface(std::shared_ptr<Shared> shared, IDirect3DBaseTexture9* container, D3D9LevelStorage* storage,
             std::uint32_t face, std::uint32_t level, const D3DSURFACE_DESC& desc, bool lockable);

  // Must be called once after constructing a standalone surface, since a constructor cannot return
  // an HRESULT. BuildSwapChain shows the pattern: construct, check for null, then Init and test
  // its result.
  HRESULT Init();  // allocates standalone storage
  // Not a plain increment as in the textures, because a level surface has to count on its
  // container and not in refs_.
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;
  HRESULT GetDevice(IDirect3DDevice9** device) override { return DeviceOf(device); }
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const D3D9Rect* rect, std::uint32_t flags) override;
  HRESULT UnlockRect() override;

  // The level that holds this surface's pixels. The copy and fill methods of the device test the
  // result for null before they touch its bytes.
  D3D9Level* Data();
  const D3DSURFACE_DESC& Desc() const { return desc_; }
  SurfaceKind Kind() const { return kind_; }
  IDirect3DBaseTexture9* Container() const { return container_; }
  bool locked = false;

 private:
  // Private, so outside code cannot delete a surface or place one on the stack. TexCore is a
  // friend because it owns the level surfaces and has to destroy them itself.
  ~RecSurface() override = default;
  friend struct TexCore;
  std::uint32_t refs_ = 1;
  SurfaceKind kind_;
  // A plain pointer without a reference of its own: the texture owns its level surfaces, so a
  // counted pointer back would keep both alive for ever.
  IDirect3DBaseTexture9* container_ = nullptr;
  D3D9LevelStorage own_;
  // The storage in use: a level surface is given its texture's storage, while a standalone one
  // relies on own_. face_ and level_ select the entry within it.
  D3D9LevelStorage* storage_ = nullptr;
  std::uint32_t face_ = 0;
  std::uint32_t level_ = 0;
  D3DSURFACE_DESC desc_;
  bool lockable_ = false;
};

// What the three texture kinds have in common.
struct TexCore : D3D9TextureShape {
  D3D9LevelStorage storage;
  // Face-major means that the levels of one face lie side by side: with 3 levels, face 2 level 1
  // is at 2 * 3 + 1 = 7.
  std::vector<RecSurface*> surfaces;  // owned, face-major
  std::vector<bool> locked;

  HRESULT Init(std::uint32_t w, std::uint32_t h, std::uint32_t d, std::uint32_t requestedLevels,
               std::uint32_t faceCount);
  bool Lockable() const;
  HRESULT Lock(std::uint32_t face, std::uint32_t level, const D3D9Rect* rect, std::uint32_t flags, D3DLOCKED_RECT* out);
  HRESULT Unlock(std::uint32_t face, std::uint32_t level);
  // The shared block and container are passed in because TexCore is neither a RecObject nor a
  // texture interface, yet a level surface needs both.
  HRESULT Surface(std::shared_ptr<Shared> shared, IDirect3DBaseTexture9* container, std::uint32_t face,
                  std::uint32_t level, IDirect3DSurface9** out);
  // Called from the destructors of the 2D and cube textures. Level surfaces have no count of their
  // own that could end their life, so the owner must do it.
  void DeleteSurfaces();
};

// A 2D texture is a TexCore with a single face, so its calls go to the core with face 0.
class RecTexture final : public IDirect3DTexture9, public RecObject {
 public:
  RecTexture(std::shared_ptr<Shared> shared, D3DPOOL pool);
  TexCore core;
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override;
  HRESULT GetDevice(IDirect3DDevice9** device) override { return DeviceOf(device); }
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  std::uint32_t GetLevelCount() override { return core.levels; }
  // Does nothing, so the lower levels keep the contents they had.
  void GenerateMipSubLevels() override {}
  HRESULT GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc) override { return core.LevelDesc(level, desc); }
  HRESULT GetSurfaceLevel(std::uint32_t level, IDirect3DSurface9** surface) override;
  HRESULT LockRect(std::uint32_t level, D3DLOCKED_RECT* locked, const D3D9Rect* rect, std::uint32_t flags) override;
  HRESULT UnlockRect(std::uint32_t level) override { return core.Unlock(0, level); }

 private:
  ~RecTexture() override { core.DeleteSurfaces(); }
  std::uint32_t refs_ = 1;
};

// Differs from the 2D texture in that the face chosen by the caller is passed on; the
// D3DCUBEMAP_FACES value itself serves as the face index.
class RecCubeTexture final : public IDirect3DCubeTexture9, public RecObject {
 public:
  RecCubeTexture(std::shared_ptr<Shared> shared, D3DPOOL pool);
  TexCore core;
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override;
  HRESULT GetDevice(IDirect3DDevice9** device) override { return DeviceOf(device); }
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
  std::uint32_t GetLevelCount() override { return core.levels; }
  void GenerateMipSubLevels() override {}
  HRESULT GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc) override { return core.LevelDesc(level, desc); }
  HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, std::uint32_t level, IDirect3DSurface9** surface) override;
  HRESULT LockRect(D3DCUBEMAP_FACES face, std::uint32_t level, D3DLOCKED_RECT* locked, const D3D9Rect* rect,
                   std::uint32_t flags) override;
  HRESULT UnlockRect(D3DCUBEMAP_FACES face, std::uint32_t level) override { return core.Unlock(face, level); }

 private:
  ~RecCubeTexture() override { core.DeleteSurfaces(); }
  std::uint32_t refs_ = 1;
};

class RecVolumeTexture final : public IDirect3DVolumeTexture9, public RecObject {
 public:
  RecVolumeTexture(std::shared_ptr<Shared> shared, D3DPOOL pool);
  TexCore core;
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override;
  HRESULT GetDevice(IDirect3DDevice9** device) override { return DeviceOf(device); }
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VOLUMETEXTURE; }
  std::uint32_t GetLevelCount() override { return core.levels; }
  void GenerateMipSubLevels() override {}
  // Has its own body, unlike the other textures, because it fills a D3DVOLUME_DESC, which also
  // carries a depth.
  HRESULT GetLevelDesc(std::uint32_t level, D3DVOLUME_DESC* desc) override;
  HRESULT LockBox(std::uint32_t level, D3DLOCKED_BOX* locked, const D3DBOX* box, std::uint32_t flags) override;
  HRESULT UnlockBox(std::uint32_t level) override { return core.Unlock(0, level); }

 private:
  // Nothing to delete here: a volume texture has no method that hands out level surfaces.
  ~RecVolumeTexture() override = default;
  std::uint32_t refs_ = 1;
};

// Serves as vertex or index buffer, with `index` telling which. A dynamic_cast from either
// interface reaches the same object, which the draw checks rely on.
class RecBuffer final : public IDirect3DVertexBuffer9, public IDirect3DIndexBuffer9, public RecObject {
 public:
  RecBuffer(std::shared_ptr<Shared> shared, bool index, std::uint32_t length, std::uint32_t usage, D3DFORMAT format,
            D3DPOOL pool);
  bool index;
  std::uint32_t usage;
  D3DFORMAT format;
  D3DPOOL pool;
  // Its size is the limit that the draw calls check vertex and index ranges against.
  std::vector<std::uint8_t> bytes;
  // While this is set, draws that read from the buffer fail with D3DERR_INVALIDCALL.
  bool locked = false;

  // This one function overrides AddRef of both interfaces, so references taken through either add
  // to the same count.
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override;
  HRESULT GetDevice(IDirect3DDevice9** device) override { return DeviceOf(device); }
  D3DRESOURCETYPE GetType() override { return index ? D3DRTYPE_INDEXBUFFER : D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

 private:
  ~RecBuffer() override = default;
  std::uint32_t refs_ = 1;
};

class RecDeclaration final : public IDirect3DVertexDeclaration9, public RecObject {
 public:
  RecDeclaration(std::shared_ptr<Shared> shared, std::vector<D3DVERTEXELEMENT9> elements);
  std::vector<D3DVERTEXELEMENT9> elements;  // with the end marker
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override;
  HRESULT GetDeclaration(D3DVERTEXELEMENT9* out, std::uint32_t* count) override;

 private:
  ~RecDeclaration() override = default;
  std::uint32_t refs_ = 1;
};

class RecVertexShader final : public IDirect3DVertexShader9, public RecObject {
 public:
  RecVertexShader(std::shared_ptr<Shared> shared, std::string code);
  std::string code;
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override;

 private:
  ~RecVertexShader() override = default;
  std::uint32_t refs_ = 1;
};

class RecPixelShader final : public IDirect3DPixelShader9, public RecObject {
 public:
  RecPixelShader(std::shared_ptr<Shared> shared, std::string code);
  std::string code;
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override;

 private:
  ~RecPixelShader() override = default;
  std::uint32_t refs_ = 1;
};

class RecQuery final : public IDirect3DQuery9, public RecObject {
 public:
  RecQuery(std::shared_ptr<Shared> shared, D3DQUERYTYPE type);
  D3DQUERYTYPE type;
  bool issued = false;
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override;
  D3DQUERYTYPE GetType() override { return type; }
  HRESULT Issue(std::uint32_t flags) override;
  HRESULT GetData(void* data, std::uint32_t size, std::uint32_t flags) override;

 private:
  ~RecQuery() override = default;
  std::uint32_t refs_ = 1;
};

// The attribute makes the compiler check the arguments against the format: parameter 2 is the
// format and the values start at 3. Strings must be passed as c_str().
void AddLog(Shared& shared, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Callers also pass null, for example when they unbind a texture. The string is returned by value,
// so its c_str() stays valid until the end of the logging statement.
std::string ObjectName(IDirect3DUnknown9* object);

}  // namespace d3d9_rec

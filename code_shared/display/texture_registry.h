#pragma once
// The texture registry: every texture of the program lives here and is known
// elsewhere only by its integer handle (-1 = none). Files are loaded by name
// and shared by name; textures are created empty, counted, locked, bound,
// copied and saved through it. The Direct3D 9 back end is the only
// implementation (dx9/texture_registry_dx9.h). Render thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "code_shared/display/texture_format.h"

class CBaseStreamIn;
class CBaseStreamOut;

struct CDspTextureInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 0;  // volume textures only
  uint32_t byteSize = 0;
  int16_t levelCount = -1;  // -1 when not determined
  CDspTextureFormat format = kDspTextureFormatNone;
  int32_t type = DspTextureType::Texture2D;
};

struct CDspTextureLock {
  CDspTextureFormat format = kDspTextureFormatNone;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t pitch = 0;
  uint32_t depth = 0;       // volume textures only
  uint32_t slicePitch = 0;  // volume textures only
  void* data = nullptr;
};

struct CDspTextureListing {
  std::string name;
  CDspTextureInfo info;
};

class CDspTextures {
 public:
  static constexpr int32_t kSearchPathCount = 16;

  CDspTextures();
  virtual ~CDspTextures();
  CDspTextures(const CDspTextures&) = delete;
  CDspTextures& operator=(const CDspTextures&) = delete;

  // A false answer also covers a handle out of range or not in use.
  virtual bool AcquireTextureInfo(int32_t handle, CDspTextureInfo& info) = 0;
  virtual bool IsMissingTexture(int32_t handle) = 0;
  virtual bool IsOpaque(int32_t /*handle*/) { return false; }
  virtual void ReleaseTexture(int32_t handle) = 0;
  virtual bool LockTexture(int32_t handle, CDspTextureLock& lock, bool readOnly, int32_t unused) = 0;
  virtual void UnlockTexture(int32_t handle) = 0;
  virtual bool CopyTexture(int32_t source, int32_t destination, int32_t x, int32_t y, uint32_t sourceLevel) = 0;
  virtual bool CopySurface(int32_t source, int32_t destination) = 0;
  virtual void NoOperation(int32_t /*first*/, int32_t /*second*/) {}
  virtual void SetRenderTarget(int32_t handle, uint32_t index) = 0;
  // Nothing to resolve on this back end; callers pair it with SetRenderTarget.
  virtual void ResolveRenderTarget(int32_t /*handle*/, uint32_t /*index*/) {}
  virtual void BindTexture(uint32_t stage, int32_t handle) = 0;
  // True when the whole image went to the stream; nothing is written for a
  // texture that is not 2D or that cannot be encoded.
  virtual bool SaveTexture(int32_t handle, CDspImageFileFormat fileFormat, CBaseStreamOut& stream, bool sizePrefix,
                           CDspTextureFormat format, bool wholeTexture, uint32_t level) = 0;
  virtual bool GetTextureInfo(int32_t handle, CDspTextureInfo& info) = 0;
  virtual bool GetTextureName(int32_t handle, std::string& name) = 0;
  virtual uint32_t GetTextureCount() = 0;
  virtual void EnumerateTextures(std::vector<CDspTextureListing>& list) = 0;
  // uvRect (scale u, scale v, offset u, offset v) is not written.
  virtual bool LoadTexture(const std::string& name, uint32_t flags, int32_t& handle, int32_t levelSkip, int32_t type,
                           float* uvRect, CDspTextureFormat format) = 0;
  virtual bool LoadTextureFromStream(CBaseStreamIn& stream, uint32_t byteCount, uint32_t flags, int32_t& handle,
                                     int32_t levelSkip, int32_t type, CDspTextureFormat format) = 0;
  virtual bool CreateTexture(CDspTextureFormat format, uint32_t width, uint32_t height, uint32_t flags, int32_t& handle,
                             int32_t type, uint32_t depth) = 0;

  // Index 0-15; a '\' is appended when missing (an empty path stays empty).
  void SetSearchPath(std::string_view path, int32_t index);
  const std::string& GetSearchPath(int32_t index) const;
  // The first existing file for a name: with an extension the name, then
  // each search directory plus the name; without one, per extension of
  // ".dds", ".jpg", ".tga", ".bmp" the same walk.
  bool ResolveFileName(std::string_view name, std::string& path) const;

  // The forwarders texture objects use: the level-skip bias is added (a
  // negative sum becomes 0).
  bool LoadTextureBiased(const std::string& name, uint32_t flags, int32_t& handle, int32_t levelSkip, int32_t type,
                         float* uvRect, CDspTextureFormat format);
  bool LoadTextureFromStreamBiased(CBaseStreamIn& stream, uint32_t byteCount, uint32_t flags, int32_t& handle,
                                   int32_t levelSkip, int32_t type, CDspTextureFormat format);
  bool CreateTextureForward(CDspTextureFormat format, uint32_t width, uint32_t height, uint32_t flags, int32_t& handle,
                            int32_t type, uint32_t depth);

  // The sharing key of a file name: the bare file name without directory
  // and extension, in lower case.
  static std::string SharingKey(std::string_view name);

  // Added to the level skip of every load through the forwarders.
  int32_t LevelSkipBias = 0;
  // Keeps CreateTexture quiet about running out of video memory (probes).
  bool QuietMemory = false;

  static CDspTextures* Instance;

 protected:
  std::string m_searchPaths[kSearchPathCount];
};

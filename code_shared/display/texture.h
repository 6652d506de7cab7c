#pragma once
// Texture objects: the owning handle the rest of the program holds for one
// texture of the registry. Each object owns one reference for its life;
// construction never fails loudly: a failure leaves handle -1 and the
// load-failed flag. The subclasses only choose the creation parameters.

#include <cstdint>
#include <string>

#include "code_shared/display/texture_format.h"
#include "code_shared/display/texture_registry.h"

class CBaseStreamIn;

class CDspTexture {
 public:
  // By file name.
  CDspTexture(const std::string& fileName, uint32_t flags, int32_t levelSkip, int32_t type, CDspTextureFormat format);
  // From a stream; a size-prefixed stream carries its own 32-bit byte count,
  // which replaces the one given.
  CDspTexture(CBaseStreamIn& stream, uint32_t flags, int32_t levelSkip, int32_t type, CDspTextureFormat format,
              bool sizePrefixed, uint32_t byteCount);
  // Empty.
  CDspTexture(CDspTextureFormat format, uint32_t width, uint32_t height, uint32_t flags, int32_t type, uint32_t depth);
  virtual ~CDspTexture();
  CDspTexture(const CDspTexture&) = delete;
  CDspTexture& operator=(const CDspTexture&) = delete;

  virtual bool CopyTo(CDspTexture* destination, int32_t x, int32_t y, uint32_t sourceLevel);

  bool Lock(CDspTextureLock& lock, bool readOnly, int32_t extra = 0);
  void Unlock();
  void SetAsRenderTarget();
  void ResolveRenderTarget();
  // True when the image was written to the file whole. The image is encoded
  // first: a texture that cannot be saved leaves an existing file untouched.
  bool SaveToFile(const std::string& fileName, CDspImageFileFormat fileFormat, bool sizePrefix,
                  CDspTextureFormat format, bool wholeTexture, uint32_t level);

  int32_t GetBindHandle() const { return m_bindHandle; }
  int32_t GetHandle() const { return m_handle; }
  const CDspTextureInfo& GetInfo() const { return m_info; }
  uint32_t GetFlags() const { return m_flags; }
  bool HasLoadFailed() const { return m_loadFailed; }
  const float* GetUvRect() const { return m_uv; }

 private:
  void Finish(int32_t handle, int32_t type);

  int32_t m_bindHandle = -1;
  int32_t m_handle = -1;
  CDspTextureInfo m_info;
  // Scale u, scale v, offset u, offset v.
  float m_uv[4] = {1.0f, 1.0f, 0.0f, 0.0f};
  uint32_t m_flags = 0;
  bool m_loadFailed = false;
};

class CDspStdTexture : public CDspTexture {
 public:
  CDspStdTexture(const std::string& fileName, int32_t levelSkip, uint32_t flags, CDspTextureFormat format);
  CDspStdTexture(CBaseStreamIn& stream, int32_t levelSkip, uint32_t flags, CDspTextureFormat format, bool sizePrefixed,
                 uint32_t byteCount);
  CDspStdTexture(uint32_t width, uint32_t height, CDspTextureFormat format, uint32_t flags);
};

class CDspDynamicTexture : public CDspTexture {
 public:
  CDspDynamicTexture(uint32_t width, uint32_t height, CDspTextureFormat format, bool dynamic, bool systemMemory,
                     bool mipMaps);
};

class CDspRendertargetTexture : public CDspTexture {
 public:
  // Multisampled targets are surfaces: their contents reach a texture only
  // through a copy.
  CDspRendertargetTexture(uint32_t width, uint32_t height, CDspTextureFormat format, bool mipMaps, bool multisampled);
};

class CDspDepthTexture : public CDspTexture {
 public:
  CDspDepthTexture(uint32_t width, uint32_t height);
};

class CDspVolumeTexture : public CDspTexture {
 public:
  CDspVolumeTexture(CDspTextureFormat format, uint32_t width, uint32_t height, uint32_t depth);
};

class CDspStdCubeTexture : public CDspTexture {
 public:
  CDspStdCubeTexture(const std::string& fileName, int32_t levelSkip);
};

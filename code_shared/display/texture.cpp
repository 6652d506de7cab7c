/*
 * Wraps one registry handle in an object that acquires it at construction and releases it at
 * destruction. The constructors load by name, load from a stream or create empty, and then pass
 * the resulting handle to Finish, which fills the cached info and the failure flag. Later
 * operations forward the handle to CDspTextures, testing its Instance first, so without a registry
 * they do nothing or return false. The subclasses translate their arguments into flags and a type
 * for one of the three base constructors.
 */
#include "code_shared/display/texture.h"

#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/stream_in.h"
#include "code_shared/display/render_state_cache.h"
#include "code_shared/display/usage_flags.h"
#include "code_shared/fs/file_output.h"

CDspTexture::CDspTexture(const std::string& fileName, uint32_t flags, int32_t levelSkip, int32_t type,
                         CDspTextureFormat format)
    : m_flags(flags) {
  // The registry's return value is not used: the handle alone carries the outcome, so it must
  // start at -1 to read as a failure when no registry exists.
  int32_t handle = -1;
  // m_uv already holds scale 1, 1 and offset 0, 0 from its member initializer when it is handed
  // over.
  if (CDspTextures::Instance != nullptr)
    CDspTextures::Instance->LoadTextureBiased(fileName, flags, handle, levelSkip, type, m_uv, format);
  Finish(handle, type);
}

CDspTexture::CDspTexture(CBaseStreamIn& stream, uint32_t flags, int32_t levelSkip, int32_t type,
                         CDspTextureFormat format, bool sizePrefixed, uint32_t byteCount)
    : m_flags(flags) {
  int32_t handle = -1;
  bool countRead = true;
  if (sizePrefixed) {
    // The stream's failure mark tells whether this read worked; an earlier
    // mark of the caller's is kept.
    const bool failedBefore = stream.HasFailed();
    // Without clearing, a mark left by an earlier read would look like a failure of this one, and
    // a good byte count would be rejected.
    stream.ClearFailed();
    StreamReadU32(stream, byteCount);
    countRead = !stream.HasFailed();
    // Restores the caller's earlier mark after the test; a failure of the count read itself stays
    // marked as well.
    if (failedBefore) stream.SetFailed();
  }
  // A count that could not be read skips the load, since byteCount would not describe the image;
  // the handle then stays -1.
  if (countRead && CDspTextures::Instance != nullptr)
    CDspTextures::Instance->LoadTextureFromStreamBiased(stream, byteCount, flags, handle, levelSkip, type, format);
  Finish(handle, type);
}

CDspTexture::CDspTexture(CDspTextureFormat format, uint32_t width, uint32_t height, uint32_t flags, int32_t type,
                         uint32_t depth)
    : m_flags(flags) {
  int32_t handle = -1;
  if (CDspTextures::Instance != nullptr)
    CDspTextures::Instance->CreateTextureForward(format, width, height, flags, handle, type, depth);
  Finish(handle, type);
}

// Common end of the three constructors. The bind handle and the owned handle start out equal, and
// the info is queried only for a real handle, so a failed texture keeps zero sizes and format 26.
void CDspTexture::Finish(int32_t handle, int32_t type) {
  m_handle = handle;
  m_bindHandle = handle;
  m_info.format = kDspTextureFormatNone;
  if (handle != -1 && CDspTextures::Instance != nullptr) CDspTextures::Instance->GetTextureInfo(handle, m_info);
  // Set after the query, so the type asked for replaces the one the registry reported.
  m_info.type = type;
  m_loadFailed = handle == -1;
}

// The render-state cache is told first, while the object and its handle are still intact. If the
// registry is already gone, the handle is dropped without a release call.
CDspTexture::~CDspTexture() {
  if (CDspRenderStateCache::Instance != nullptr) CDspRenderStateCache::Instance->ForgetTexture(this);
  if (m_handle != -1 && CDspTextures::Instance != nullptr) CDspTextures::Instance->ReleaseTexture(m_handle);
  m_handle = -1;
  m_bindHandle = -1;
}

// Only a null destination or a missing registry is rejected here; both handles go to the registry
// as they are, even when one is -1.
bool CDspTexture::CopyTo(CDspTexture* destination, int32_t x, int32_t y, uint32_t sourceLevel) {
  if (destination == nullptr || CDspTextures::Instance == nullptr) return false;
  return CDspTextures::Instance->CopyTexture(m_handle, destination->m_handle, x, y, sourceLevel);
}

// Without a registry the answer is false and the lock structure is left untouched, so its data
// pointer may be used only after true. Pair a successful lock with Unlock.
bool CDspTexture::Lock(CDspTextureLock& lock, bool readOnly, int32_t extra) {
  return CDspTextures::Instance != nullptr && CDspTextures::Instance->LockTexture(m_handle, lock, readOnly, extra);
}

void CDspTexture::Unlock() {
  if (CDspTextures::Instance != nullptr) CDspTextures::Instance->UnlockTexture(m_handle);
}

// Uses render target index 0, as does ResolveRenderTarget, which callers run once drawing to the
// texture is done.
void CDspTexture::SetAsRenderTarget() {
  if (CDspTextures::Instance != nullptr) CDspTextures::Instance->SetRenderTarget(m_handle, 0);
}

void CDspTexture::ResolveRenderTarget() {
  if (CDspTextures::Instance != nullptr) CDspTextures::Instance->ResolveRenderTarget(m_handle, 0);
}

bool CDspTexture::SaveToFile(const std::string& fileName, CDspImageFileFormat fileFormat, bool sizePrefix,
                             CDspTextureFormat format, bool wholeTexture, uint32_t level) {
  if (CDspTextures::Instance == nullptr) return false;
  // The encoded image is held in memory whole, so its size adds to memory use during the save; the
  // stream's position afterwards serves as the byte count to write.
  CBaseMemoryStreamOut image;
  if (!CDspTextures::Instance->SaveTexture(m_handle, fileFormat, image, sizePrefix, format, wholeTexture, level)) {
    return false;
  }
  CFsFileOutput file(fileName, false);
  return file.IsOpen() && file.Write(image.GetBuffer(), image.GetPosition());
}

CDspStdTexture::CDspStdTexture(const std::string& fileName, int32_t levelSkip, uint32_t flags, CDspTextureFormat format)
    : CDspTexture(fileName, flags, levelSkip, DspTextureType::Texture2D, format) {}

CDspStdTexture::CDspStdTexture(CBaseStreamIn& stream, int32_t levelSkip, uint32_t flags, CDspTextureFormat format,
                               bool sizePrefixed, uint32_t byteCount)
    : CDspTexture(stream, flags, levelSkip, DspTextureType::Texture2D, format, sizePrefixed, byteCount) {}

CDspStdTexture::CDspStdTexture(uint32_t width, uint32_t height, CDspTextureFormat format, uint32_t flags)
    : CDspTexture(format, width, height, flags, DspTextureType::Texture2D, 1) {}

namespace dsp_texture {

// Builds the usage word from independent switches. For example, dynamic with mipMaps gives 0x01 |
// 0x08 | 0x40 = 0x49, systemMemory alone gives 0x04, and all switches off give 0.
uint32_t DynamicFlags(bool dynamic, bool systemMemory, bool mipMaps) {
  uint32_t flags = 0;
  if (dynamic) flags |= DspUsage::Dynamic | DspUsage::VideoMemory;
  if (systemMemory) flags |= DspUsage::SystemMemory;
  if (mipMaps) flags |= DspUsage::AutoMipMaps;
  return flags;
}

}  // namespace dsp_texture

CDspDynamicTexture::CDspDynamicTexture(uint32_t width, uint32_t height, CDspTextureFormat format, bool dynamic,
                                       bool systemMemory, bool mipMaps)
    : CDspTexture(format, width, height, dsp_texture::DynamicFlags(dynamic, systemMemory, mipMaps),
                  DspTextureType::Texture2D, 1) {}

// Multisampling changes both the flags and the type: a plain target with mip maps gets 0x20 | 0x08
// | 0x40 = 0x68 as Texture2D, while a multisampled one without them gets 0x20 | 0x08 | 0x200 =
// 0x228 as Surface.
CDspRendertargetTexture::CDspRendertargetTexture(uint32_t width, uint32_t height, CDspTextureFormat format,
                                                 bool mipMaps, bool multisampled)
    : CDspTexture(format, width, height,
                  DspUsage::RenderTarget | DspUsage::VideoMemory | (mipMaps ? DspUsage::AutoMipMaps : 0u) |
                      (multisampled ? DspTextureFlag::Multisampled : 0u),
                  multisampled ? DspTextureType::Surface : DspTextureType::Texture2D, 1) {}

// Passes format code 26, so the choice of depth format is left to the registry.
CDspDepthTexture::CDspDepthTexture(uint32_t width, uint32_t height)
    : CDspTexture(kDspTextureFormatNone, width, height, 0, DspTextureType::Depth, 1) {}

// The one subclass here that forwards a depth of its own; the other empty textures pass 1.
CDspVolumeTexture::CDspVolumeTexture(CDspTextureFormat format, uint32_t width, uint32_t height, uint32_t depth)
    : CDspTexture(format, width, height, 0, DspTextureType::Volume, depth) {}

CDspStdCubeTexture::CDspStdCubeTexture(const std::string& fileName, int32_t levelSkip)
    : CDspTexture(fileName, 0, levelSkip, DspTextureType::Cube, kDspTextureFormatNone) {}

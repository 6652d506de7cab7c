/*
 * Creates, fills, locks and releases the Direct3D object behind a texture record, whose type
 * decides which of the five object pointers is used. CreateEmpty makes a blank object from the
 * record's size, format and flags. CreateFromMemory loads an image file: D3DX decodes it, except
 * that ReadDds copies the blocks of certain DDS files already in the record's format. Creation
 * overwrites the pointer without releasing what it held, so a record that already has an object
 * needs ReleaseObject first.
 */
#include "code_shared/display/dx9/texture_record_dx9.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/display/dx9/main_dx9.h"
#include "code_shared/display/usage_flags.h"
#include "platform/d3d9/d3d9_format.h"
#include "platform/d3dx9/d3dx9_tex.h"

namespace dsp_texture_record_dx9 {

// These formats store 4x4 pixel blocks, so their rows and sizes count in blocks instead of pixels.
bool IsDxt(D3DFORMAT format) {
  return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
         format == D3DFMT_DXT5;
}

// Rounds up and gives at least one: with an edge of 4, a size of 5 needs 2 blocks and a size of 1
// still needs 1. With an edge of 1 the result is the pixel count.
uint32_t BlocksAcross(uint32_t size, uint32_t edge) { return std::max<uint32_t>(1, (size + edge - 1) / edge); }

bool StartsWithDdsMagic(const uint8_t* data, uint32_t size) { return size >= 4 && std::memcmp(data, "DDS ", 4) == 0; }

// The sign-extended level count: -1 asks D3DX for its default.
uint32_t D3DXLevels(int16_t levels) { return static_cast<uint32_t>(static_cast<int32_t>(levels)); }

// Copies n bytes into a locked level only where they fit; files whose sizes
// disagree with the level lose the excess instead of overrunning it.
void CopyBounded(uint8_t* destination, uint64_t destinationSize, uint64_t offset, const uint8_t* source,
                 uint64_t count) {
  // Must come before the subtraction below, which is unsigned and would wrap for an offset past
  // the end.
  if (offset >= destinationSize) return;
  std::memcpy(destination + offset, source, static_cast<size_t>(std::min(count, destinationSize - offset)));
}

// One level of one face: its place in the file and its layout there.
struct SourceLevel {
  // Counted from the start of the face, not of the file; ReadDds adds the start of the face
  // itself.
  uint64_t offset = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t rowPitch = 0;
  uint32_t blocksAcross = 0;
  uint32_t blocksDown = 0;
};

}  // namespace dsp_texture_record_dx9

// The list follows the order of the fields in the file, so it must not be rearranged. Failure is
// asked for once, after the last field.
bool ReadDdsPixelFormat(CBaseStreamIn& stream, CDspDdsPixelFormat& format) {
  for (uint32_t* field : {&format.size, &format.flags, &format.fourCC, &format.rgbBitCount, &format.redMask,
                          &format.greenMask, &format.blueMask, &format.alphaMask})
    StreamReadU32(stream, *field);
  return !stream.HasFailed();
}

// Reads the 124 bytes that follow the magic: 31 fields of four bytes, the eight of the pixel
// format among them.
bool ReadDdsHeader(CBaseStreamIn& stream, CDspDdsHeader& header) {
  for (uint32_t* field : {&header.size, &header.flags, &header.height, &header.width, &header.pitchOrLinearSize,
                          &header.depth, &header.mipMapCount})
    StreamReadU32(stream, *field);
  for (uint32_t& field : header.reserved1) StreamReadU32(stream, field);
  // The result can be ignored because the same stream is asked for failure at the end.
  ReadDdsPixelFormat(stream, header.pixelFormat);
  for (uint32_t* field : {&header.caps, &header.caps2, &header.caps3, &header.caps4, &header.reserved2})
    StreamReadU32(stream, *field);
  return !stream.HasFailed();
}

// Flags about memory placement add nothing here; DspTextureD3DPool turns those into a pool.
uint32_t DspTextureD3DUsage(uint32_t flags) {
  uint32_t usage = 0;
  if (flags & DspUsage::Dynamic) usage |= D3DUSAGE_DYNAMIC;
  if (flags & DspUsage::WriteOnly) usage |= D3DUSAGE_WRITEONLY;
  if (flags & DspUsage::RenderTarget) usage |= D3DUSAGE_RENDERTARGET;
  if (flags & DspUsage::AutoMipMaps) usage |= D3DUSAGE_AUTOGENMIPMAP;
  return usage;
}

// System memory wins when both memory flags are set. With neither, the managed pool is used, whose
// contents Direct3D restores after a device loss; default-pool objects have to be released before
// the device is reset.
D3DPOOL DspTextureD3DPool(uint32_t flags) {
  if (flags & DspUsage::SystemMemory) return D3DPOOL_SYSTEMMEM;
  if (flags & DspUsage::VideoMemory) return D3DPOOL_DEFAULT;
  return D3DPOOL_MANAGED;
}

bool CDspTextureRecord::HasObject() const {
  return texture != nullptr || depthTexture != nullptr || cubeTexture != nullptr || volumeTexture != nullptr ||
         surface != nullptr;
}

void CDspTextureRecord::ReleaseObject() {
  if (texture != nullptr) texture->Release();
  if (depthTexture != nullptr) depthTexture->Release();
  if (cubeTexture != nullptr) cubeTexture->Release();
  if (volumeTexture != nullptr) volumeTexture->Release();
  if (surface != nullptr) surface->Release();
  // Cleared so that a second call does nothing and HasObject answers false.
  texture = nullptr;
  depthTexture = nullptr;
  cubeTexture = nullptr;
  volumeTexture = nullptr;
  surface = nullptr;
}

// The pointer is borrowed: no reference is added, so the caller must not release it. A plain
// surface gives null because it cannot be bound as a texture.
IDirect3DBaseTexture9* CDspTextureRecord::BaseTexture() const {
  switch (type) {
    case DspTextureType::Texture2D: return texture;
    case DspTextureType::Depth: return depthTexture;
    case DspTextureType::Volume: return volumeTexture;
    case DspTextureType::Cube: return cubeTexture;
    default: return nullptr;
  }
}

// The caller owns the returned reference and must release it. Null comes back for a missing
// object, a level or face that does not exist, and types without surfaces here, such as volumes.
IDirect3DSurface9* CDspTextureRecord::GetSurface(uint32_t level, uint32_t face) const {
  IDirect3DSurface9* result = nullptr;
  switch (type) {
    case DspTextureType::Texture2D:
      if (texture != nullptr && D3DFailed(texture->GetSurfaceLevel(level, &result))) result = nullptr;
      break;
    case DspTextureType::Depth:
      if (depthTexture != nullptr && D3DFailed(depthTexture->GetSurfaceLevel(level, &result))) result = nullptr;
      break;
    case DspTextureType::Cube:
      if (cubeTexture != nullptr && face < 6 &&
          D3DFailed(cubeTexture->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), level, &result)))
        result = nullptr;
      break;
    case DspTextureType::Surface:
      if (surface != nullptr) {
        // The GetSurfaceLevel calls above add a reference themselves; this one is added by hand so
        // that callers can release the result whatever the type. Level and face are ignored.
        surface->AddRef();
        result = surface;
      }
      break;
    default: break;
  }
  return result;
}

CDspTextureInfo CDspTextureRecord::Info() const {
  CDspTextureInfo info;
  info.width = width;
  info.height = height;
  info.depth = depth;
  info.byteSize = byteSize;
  info.levelCount = levelCount;
  info.format = format;
  info.type = type;
  return info;
}

HRESULT CDspTextureRecord::CreateEmpty(IDirect3DDevice9* device) {
  if (device == nullptr) return E_FAIL;
  const D3DFORMAT f = DspTextureFormatToD3D(format);
  const uint32_t usage = DspTextureD3DUsage(flags);
  const D3DPOOL pool = DspTextureD3DPool(flags);
  switch (type) {
    case DspTextureType::Texture2D:
      // A level count of 0 asks Direct3D for the full chain, which automatic mip maps need;
      // without them there is one level.
      return device->CreateTexture(width, height, (flags & DspUsage::AutoMipMaps) ? 0 : 1, usage, f, pool, &texture,
                                   nullptr);
    case DspTextureType::Depth:
      // Usage and pool from the flags are passed over, because Direct3D keeps depth-stencil
      // textures in the default pool.
      return device->CreateTexture(width, height, 1, D3DUSAGE_DEPTHSTENCIL, f, D3DPOOL_DEFAULT, &depthTexture, nullptr);
    case DspTextureType::Volume:
      return D3DXCreateVolumeTexture(device, width, height, depth, 1, usage, f, pool, &volumeTexture);
    // Cube faces are square, so only the width is used.
    case DspTextureType::Cube: return D3DXCreateCubeTexture(device, width, 1, usage, f, pool, &cubeTexture);
    case DspTextureType::Surface:
      if (flags & DspUsage::RenderTarget) {
        D3DMULTISAMPLE_TYPE multiSample = D3DMULTISAMPLE_NONE;
        uint32_t quality = 0;
        // Direct3D needs a colour target and the depth surface used with it to have the same
        // multisampling, so the settings come from the device's own presentation parameters.
        if ((flags & DspTextureFlag::Multisampled) && CDspMainDX9::Self != nullptr) {
          multiSample = CDspMainDX9::Self->GetPresentParameters().MultiSampleType;
          quality = CDspMainDX9::Self->GetPresentParameters().MultiSampleQuality;
        }
        // The false makes the target not lockable, so Lock fails on it; its pixels have to be
        // copied out to be read.
        return device->CreateRenderTarget(width, height, f, multiSample, quality, false, &surface, nullptr);
      }
      return device->CreateOffscreenPlainSurface(width, height, f, pool, &surface, nullptr);
    default: return E_FAIL;
  }
}

HRESULT CDspTextureRecord::CreateFromMemory(IDirect3DDevice9* device, const uint8_t* data, uint32_t size,
                                            int32_t levelSkip) {
  using namespace dsp_texture_record_dx9;
  if (device == nullptr || data == nullptr) return E_FAIL;
  const D3DFORMAT f = DspTextureFormatToD3D(format);
  uint32_t usage = DspTextureD3DUsage(flags);
  if (levelSkip == 0) usage &= ~D3DUSAGE_AUTOGENMIPMAP;
  const D3DPOOL pool = DspTextureD3DPool(flags);
  // The filter argument has five bits for the skipped levels, so the count is reduced to 0 to 31;
  // 34 would become 2.
  const uint32_t skip = static_cast<uint32_t>(levelSkip) % 32u;
  const uint32_t mipFilter =
      D3DX_SKIP_DDS_MIP_LEVELS(skip, (flags & DspTextureFlag::PointMipFilter) ? D3DX_FILTER_POINT : D3DX_FILTER_LINEAR);

  auto isOwnDds = [&]() {
    // The cheap magic test comes first, so D3DX looks at the header only for files that start like
    // a DDS.
    if (!StartsWithDdsMagic(data, size)) return false;
    D3DXIMAGE_INFO info;
    return D3DSucceeded(D3DXGetImageInfoFromFileInMemory(data, size, &info)) &&
           DspTextureFormatFromD3D(info.Format) == format;
  };

  switch (type) {
    case DspTextureType::Texture2D:
      // ReadDds expects the bytes after the magic. The magic test has already proved that size is
      // at least 4, so the subtraction cannot wrap.
      if (levelSkip == 0 && isOwnDds()) return ReadDds(device, data + 4, size - 4);
      return D3DXCreateTextureFromFileInMemoryEx(device, data, size, width, height, D3DXLevels(levelCount), usage, f,
                                                 pool, D3DX_DEFAULT, mipFilter, 0, nullptr, nullptr, &texture);
    case DspTextureType::Volume:
      return D3DXCreateVolumeTextureFromFileInMemoryEx(device, data, size, width, height, depth, D3DXLevels(levelCount),
                                                       usage, f, pool, D3DX_DEFAULT, mipFilter, 0, nullptr, nullptr,
                                                       &volumeTexture);
    case DspTextureType::Cube:
      // Unlike the 2D case, a level skip does not rule this out: ReadDds starts at the file level
      // whose size matches the record.
      if (isOwnDds()) return ReadDds(device, data + 4, size - 4);
      return D3DXCreateCubeTextureFromFileInMemoryEx(device, data, size, width, D3DXLevels(levelCount), usage, f, pool,
                                                     D3DX_DEFAULT, mipFilter, 0, nullptr, nullptr, &cubeTexture);
    case DspTextureType::Surface: {
      // D3DX loads into an existing surface, so it is made first. If the load then fails, the
      // surface stays in the record until ReleaseObject.
      const HRESULT hr = CreateEmpty(device);
      if (D3DFailed(hr)) return hr;
      return D3DXLoadSurfaceFromFileInMemory(surface, nullptr, nullptr, data, size, nullptr, D3DX_DEFAULT, 0, nullptr);
    }
    default: return D3DERR_WRONGTEXTUREFORMAT;
  }
}

// Copies a DDS file's blocks without decoding them. It first works out where each file level lies,
// then picks the level to start from and checks the total size, and only then creates the texture
// and fills it row by row. Success is 0 for a full mip chain and 1 for a shorter one.
HRESULT CDspTextureRecord::ReadDds(IDirect3DDevice9* device, const uint8_t* data, uint32_t size) {
  using namespace dsp_texture_record_dx9;
  CDspDdsHeader header;
  CBaseMemoryStreamIn headerStream(data, size, false, false);
  // This check has to stay ahead of the subtraction below: a complete header means that at least
  // 124 bytes are there.
  if (!ReadDdsHeader(headerStream, header)) return D3DXERR_INVALIDDATA;
  const uint8_t* pixels = data + 124;
  const uint64_t pixelBytes = size - 124u;
  if (header.width == 0 || header.height == 0) return D3DXERR_INVALIDDATA;

  const uint32_t chain = D3D9FullChainLength(header.width, header.height);
  const bool hasMips = (header.flags & CDspDdsHeader::kFlagMipMapCount) != 0;
  int32_t levels = levelCount;
  if (levels == -1) levels = 1;  // no caller loads files with automatic mip maps; one level is what they can use
  if (levels < 1) return D3DXERR_INVALIDDATA;

  const D3DFORMAT f = d3dFormat;
  const bool dxt = IsDxt(f);
  const uint32_t b = dxt ? 4 : 1;
  uint32_t sbits = header.pixelFormat.rgbBitCount;
  // For block formats the header's bit count is replaced by the format's own: 4 bits a pixel for
  // DXT1, 8 for the others.
  if (f == D3DFMT_DXT1) sbits = 4;
  else if (dxt) sbits = 8;
  // Refuses a missing bit count, which would make the block size 0 and a divisor further down, and
  // uncompressed pixels that are not whole bytes.
  if (sbits == 0 || (sbits % 8 != 0 && !dxt)) return D3DXERR_INVALIDDATA;
  // Bytes per block, where an uncompressed pixel is a block of edge 1: DXT1 gives 4 * 4 * 4 / 8 =
  // 8, DXT5 gives 16 and a 32-bit pixel gives 4.
  const uint32_t sb = b * b * sbits / 8;

  // The levels as the file lays them out for one face.
  const uint32_t fileLevels = hasMips ? std::max<uint32_t>(1, std::min(header.mipMapCount, chain)) : 1;
  std::vector<SourceLevel> source(fileLevels);
  uint64_t faceBytes = 0;
  for (uint32_t l = 0; l < fileLevels; ++l) {
    SourceLevel& level = source[l];
    level.width = D3D9LevelSize(header.width, l);
    level.height = D3D9LevelSize(header.height, l);
    level.blocksAcross = BlocksAcross(level.width, b);
    level.blocksDown = BlocksAcross(level.height, b);
    level.offset = faceBytes;
    uint64_t levelBytes = 0;
    if (l == 0) {
      uint32_t field = header.pitchOrLinearSize;
      const bool pitch = (header.flags & CDspDdsHeader::kFlagPitch) != 0;
      // Some files leave the field at 0; the tightly packed value is used then.
      if (field == 0) field = pitch ? sb * level.blocksAcross : sb * level.blocksAcross * level.blocksDown;
      // Without the pitch flag the field is the size of the whole level. A 256x256 DXT1 level has
      // 32768 bytes in 64 block rows, so each row is 512 bytes.
      level.rowPitch = pitch ? field : field / level.blocksDown;
      levelBytes = static_cast<uint64_t>(level.rowPitch) * level.blocksDown;
    } else {
      // Mip rows are packed tightly, as the level sizes say.
      level.rowPitch = level.blocksAcross * sb;
      levelBytes = static_cast<uint64_t>(level.rowPitch) * level.blocksDown;
    }
    faceBytes += levelBytes;
  }

  // A record smaller than the file (a level skip) starts at the file's
  // level of that size.
  uint32_t first = 0;
  // Width and height must both match: a 256x256 record finds a 1024x1024 file's level 2. If no
  // level matches, the file is refused.
  while (first < fileLevels &&
         (source[first].width != D3D9LevelSize(width, 0) || source[first].height != D3D9LevelSize(height, 0)))
    ++first;
  if (first == fileLevels) return D3DXERR_INVALIDDATA;
  const uint32_t available = hasMips ? fileLevels - first : 1;
  // The texture gets no more levels than the file still holds from the starting level on.
  const uint32_t copyLevels = std::min<uint32_t>(static_cast<uint32_t>(levels), available);
  levels = static_cast<int32_t>(copyLevels);

  const uint32_t faces = type == DspTextureType::Cube ? 6 : 1;
  // Cube files store the faces one after another, each with all its levels. A 64x64 DXT1 cube with
  // one level needs 6 * 2048 = 12288 bytes, and a shorter file is refused before anything is
  // created.
  if (faceBytes * faces > pixelBytes) return D3DXERR_INVALIDDATA;

  const uint32_t usage = DspTextureD3DUsage(flags);
  const D3DPOOL pool = DspTextureD3DPool(flags);
  HRESULT hr = type == DspTextureType::Cube
                   ? D3DXCreateCubeTexture(device, width, copyLevels, usage, f, pool, &cubeTexture)
                   : D3DXCreateTexture(device, width, height, copyLevels, usage, f, pool, &texture);
  if (D3DFailed(hr)) return hr;
  D3DSURFACE_DESC desc;
  hr = type == DspTextureType::Cube ? cubeTexture->GetLevelDesc(0, &desc) : texture->GetLevelDesc(0, &desc);
  // From here on a failure leaves the new texture in the record, and ReleaseObject has to free it.
  if (D3DFailed(hr)) return hr;
  const D3DFORMAT actual = desc.Format;
  uint32_t dbits = sbits;
  if (actual != f) {
    // D3DX may pick another format when the device lacks the one asked for; only these two 32-bit
    // formats are accepted in its place.
    if (actual != D3DFMT_A8R8G8B8 && actual != D3DFMT_X8R8G8B8) return E_FAIL;
    dbits = 32;
  }
  // When 24-bit pixels land in a 32-bit texture, sb is 3 and db is 4: the loop below copies three
  // bytes and steps four, leaving the fourth unwritten.
  const uint32_t db = b * b * dbits / 8;

  for (uint32_t face = 0; face < faces; ++face) {
    for (uint32_t l = 0; l < copyLevels; ++l) {
      const SourceLevel& level = source[first + l];
      const uint8_t* from = pixels + faceBytes * face + level.offset;
      // The level as made: a cube's faces are square whatever the record's
      // height says.
      D3DSURFACE_DESC levelDesc;
      hr = type == DspTextureType::Cube ? cubeTexture->GetLevelDesc(l, &levelDesc)
                                        : texture->GetLevelDesc(l, &levelDesc);
      if (D3DFailed(hr)) return hr;
      D3DLOCKED_RECT locked;
      hr = type == DspTextureType::Cube
               ? cubeTexture->LockRect(static_cast<D3DCUBEMAP_FACES>(face), l, &locked, nullptr, 0)
               : texture->LockRect(l, &locked, nullptr, 0);
      if (D3DFailed(hr)) return hr;
      // A negative pitch becomes 0, which makes the destination size 0, and CopyBounded then
      // writes nothing.
      const uint32_t pitch = static_cast<uint32_t>(std::max(locked.Pitch, 0));
      const uint64_t destinationSize = static_cast<uint64_t>(pitch) * D3D9RowCount(actual, levelDesc.Height);
      auto* to = static_cast<uint8_t*>(locked.pBits);
      for (uint32_t r = 0; r < level.blocksDown; ++r) {
        const uint8_t* row = from + static_cast<uint64_t>(r) * level.rowPitch;
        if (dbits == sbits) {
          // With equal pixel sizes a row moves in one piece. The shorter of the two pitches limits
          // it, since either side may pad its rows.
          CopyBounded(to, destinationSize, static_cast<uint64_t>(r) * pitch, row, std::min(level.rowPitch, pitch));
        } else {
          // A row pitch in the file shorter than the row holds fewer blocks.
          const uint32_t blocks = std::min(level.blocksAcross, level.rowPitch / sb);
          for (uint32_t c = 0; c < blocks; ++c)
            CopyBounded(to, destinationSize, static_cast<uint64_t>(r) * pitch + static_cast<uint64_t>(c) * db,
                        row + static_cast<uint64_t>(c) * sb, std::min(sb, db));
        }
      }
      if (type == DspTextureType::Cube) cubeTexture->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), l);
      else texture->UnlockRect(l);
    }
  }
  // Both values pass D3DSucceeded, but only 0 equals D3D_OK. The comparison uses the file's full
  // chain, so a texture that starts at a lower file level returns 1.
  return static_cast<uint32_t>(levels) == chain ? 0 : 1;
}

// Locks level 0 in full, and for a cube only the positive X face. Depth and slice pitch are
// written for volumes alone; fields not set here keep what the caller put in them.
HRESULT CDspTextureRecord::Lock(CDspTextureLock& lock, uint32_t lockFlags) {
  // Starts as a failure, so a record whose object is missing reports one without a separate test.
  HRESULT hr = E_FAIL;
  D3DLOCKED_RECT rect;
  switch (type) {
    case DspTextureType::Texture2D:
      if (texture != nullptr) hr = texture->LockRect(0, &rect, nullptr, lockFlags);
      break;
    case DspTextureType::Cube:
      if (cubeTexture != nullptr) hr = cubeTexture->LockRect(D3DCUBEMAP_FACE_POSITIVE_X, 0, &rect, nullptr, lockFlags);
      break;
    case DspTextureType::Surface:
      if (surface != nullptr) hr = surface->LockRect(&rect, nullptr, lockFlags);
      break;
    case DspTextureType::Volume: {
      D3DLOCKED_BOX box;
      // Volumes lock through a box with a second pitch, so this case fills the result and returns
      // on its own.
      if (volumeTexture == nullptr) return E_FAIL;
      hr = volumeTexture->LockBox(0, &box, nullptr, lockFlags);
      if (D3DFailed(hr)) return hr;
      lock.pitch = static_cast<uint32_t>(box.RowPitch);
      lock.slicePitch = static_cast<uint32_t>(box.SlicePitch);
      lock.depth = depth;
      lock.data = box.pBits;
      return hr;
    }
    default: return E_FAIL;
  }
  if (D3DFailed(hr)) return hr;
  lock.pitch = static_cast<uint32_t>(rect.Pitch);
  lock.data = rect.pBits;
  return hr;
}

// Must name the same level and face as Lock. Types that Lock refuses do nothing here.
void CDspTextureRecord::Unlock() {
  switch (type) {
    case DspTextureType::Texture2D:
      if (texture != nullptr) texture->UnlockRect(0);
      break;
    case DspTextureType::Cube:
      if (cubeTexture != nullptr) cubeTexture->UnlockRect(D3DCUBEMAP_FACE_POSITIVE_X, 0);
      break;
    case DspTextureType::Surface:
      if (surface != nullptr) surface->UnlockRect();
      break;
    case DspTextureType::Volume:
      if (volumeTexture != nullptr) volumeTexture->UnlockBox(0);
      break;
    default: break;
  }
}

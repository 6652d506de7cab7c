/*
 * Turns image files held in memory into textures and surfaces, and textures and surfaces back into
 * image files. Loading decodes the file to an Image, creates the texture, asks it which format it
 * really got, builds all levels in that format and uploads them. Saving copies the pixels into an
 * Image and encodes that into a buffer. Pixels cross between Image and Direct3D through LevelView
 * rows, and resources that refuse a lock go through a system-memory surface or texture. The device
 * may answer with another format than the one requested, so code here describes a texture before
 * writing to it.
 */
#include "platform/d3dx9/d3dx9_tex.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/d3dx9/convert.h"
#include "platform/d3dx9/image.h"
#include "platform/d3dx9/image_file.h"
#include "platform/d3dx9/texture_image.h"

namespace d3dx9_tex {

using d3dx9::Image;
using d3dx9::ImageInfo;
using d3dx9::LevelView;
using d3dx9::PixelRect;

// The casts rely on the file-side enumerations using the same numbers as the Direct3D ones.
D3DXIMAGE_INFO ToInfo(const ImageInfo& info) {
  D3DXIMAGE_INFO out;
  out.Width = info.width;
  out.Height = info.height;
  out.Depth = info.depth;
  out.MipLevels = info.mipLevels;
  out.Format = static_cast<D3DFORMAT>(info.format);
  out.ResourceType = static_cast<D3DRESOURCETYPE>(info.resourceType);
  out.ImageFileFormat = static_cast<D3DXIMAGE_FILEFORMAT>(info.fileFormat);
  return out;
}

// Says whether a size argument means "use the size from the file". D3DX_DEFAULT and
// D3DX_DEFAULT_NONPOW2 are treated alike, so neither causes rounding to a power of two here.
bool TakesFileSize(std::uint32_t value) {
  return value == 0 || value == D3DX_DEFAULT || value == D3DX_DEFAULT_NONPOW2 || value == D3DX_FROM_FILE;
}

bool OutOfMemory(HRESULT hr) { return hr == E_OUTOFMEMORY || hr == D3DERR_OUTOFVIDEOMEMORY; }

// The stand-in the device is asked for when it refuses a colour format.
D3DFORMAT Substitute(D3DFORMAT format) { return d3dx9::FormatHasAlpha(format) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8; }

// Decides whether a refused create call is worth a second try. Lack of memory would not be cured
// by another format, the two substitutes themselves would only repeat or swap the failed request,
// and a format that cannot be converted could not be filled after the switch.
bool MaySubstitute(D3DFORMAT format, HRESULT hr) {
  return !OutOfMemory(hr) && format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8 && d3dx9::IsConvertible(format);
}

// Direct3D reads a level count of 0 as a request for the full mip chain down to 1x1.
std::uint32_t ChainLevels(std::uint32_t levels) { return levels == D3DX_DEFAULT ? 0u : levels; }

// Describes locked memory in the terms CopyRows works with. The row count comes from the format,
// because block-compressed data has one row per line of blocks rather than per line of pixels. A
// single slice gets a computed slice pitch, so 2D callers may pass 0: a pitch of 256 with 64 rows
// gives 16384.
LevelView ViewOfLock(D3DFORMAT format, std::uint32_t width, std::uint32_t height, std::uint32_t depth, void* bits,
                     std::uint32_t rowPitch, std::uint32_t slicePitch) {
  LevelView view;
  view.data = static_cast<std::uint8_t*>(bits);
  view.width = width;
  view.height = height;
  view.depth = depth;
  view.rowPitch = rowPitch;
  view.rowCount = d3dx9::RowCount(format, height);
  view.slicePitch = depth > 1 ? slicePitch : rowPitch * view.rowCount;
  return view;
}

// Copies the rows of one level between two views of equal size and format.
void CopyRows(const LevelView& from, const LevelView& to) {
  // Locked rows may carry padding that the image rows lack, or the reverse. Taking the smaller
  // pitch stays inside both: 40-byte rows copied into a 64-byte pitch move 40 bytes each. The
  // slice and row counts come from the source, so the target must have at least as many.
  const std::uint32_t bytes = std::min(from.rowPitch, to.rowPitch);
  for (std::uint32_t z = 0; z < from.depth; ++z)
    for (std::uint32_t r = 0; r < from.rowCount; ++r)
      std::memcpy(to.data + std::size_t{z} * to.slicePitch + std::size_t{r} * to.rowPitch,
                  from.data + std::size_t{z} * from.slicePitch + std::size_t{r} * from.rowPitch, bytes);
}

// One texture of any of the three kinds, locked level by level.
struct TextureRef {
  // One pointer is set at a time, and it decides the kind. The struct does no reference counting,
  // so copying it is cheap and whoever created the texture must release it.
  IDirect3DTexture9* flat = nullptr;
  IDirect3DCubeTexture9* cube = nullptr;
  IDirect3DVolumeTexture9* volume = nullptr;

  IDirect3DBaseTexture9* Base() const {
    if (flat) return flat;
    if (cube) return cube;
    return volume;
  }
  std::uint32_t Faces() const { return cube ? 6u : 1u; }

  // Reports the size and format of one level, with depth 1 for flat and cube textures. The outputs
  // mean something only when the result is a success, so callers test it before using them.
  HRESULT Describe(std::uint32_t level, D3DFORMAT& format, std::uint32_t& w, std::uint32_t& h, std::uint32_t& d) {
    d = 1;
    if (volume) {
      D3DVOLUME_DESC desc;
      const HRESULT hr = volume->GetLevelDesc(level, &desc);
      format = desc.Format;
      w = desc.Width;
      h = desc.Height;
      d = desc.Depth;
      return hr;
    }
    D3DSURFACE_DESC desc;
    const HRESULT hr = flat ? flat->GetLevelDesc(level, &desc) : cube->GetLevelDesc(level, &desc);
    format = desc.Format;
    w = desc.Width;
    h = desc.Height;
    return hr;
  }

  // Locks a whole level and describes it as a view. The face matters only for cube textures. A
  // success must be matched by Unlock with the same face and level; after a failure there is
  // nothing to unlock.
  HRESULT Lock(std::uint32_t face, std::uint32_t level, std::uint32_t flags, LevelView& view) {
    D3DFORMAT format;
    std::uint32_t w, h, d;
    HRESULT hr = Describe(level, format, w, h, d);
    if (D3DFailed(hr)) return hr;
    if (volume) {
      D3DLOCKED_BOX box;
      hr = volume->LockBox(level, &box, nullptr, flags);
      if (D3DFailed(hr)) return hr;
      view = ViewOfLock(format, w, h, d, box.pBits, static_cast<std::uint32_t>(box.RowPitch),
                        static_cast<std::uint32_t>(box.SlicePitch));
      return hr;
    }
    D3DLOCKED_RECT rect;
    hr = flat ? flat->LockRect(level, &rect, nullptr, flags)
              : cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), level, &rect, nullptr, flags);
    if (D3DFailed(hr)) return hr;
    // The slice pitch of 0 is not used, since ViewOfLock works it out itself for a depth of 1.
    view = ViewOfLock(format, w, h, 1, rect.pBits, static_cast<std::uint32_t>(rect.Pitch), 0);
    return hr;
  }

  void Unlock(std::uint32_t face, std::uint32_t level) {
    if (volume) {
      volume->UnlockBox(level);
    } else if (flat) {
      flat->UnlockRect(level);
    } else {
      cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), level);
    }
  }
};

// Writes every level the texture and the image share through locks.
HRESULT WriteByLocks(TextureRef texture, const Image& image) {
  // The shorter chain sets the limit, so neither side is asked for a level it lacks. Rows are
  // copied without conversion, which requires the image to be in the texture's own format already.
  const std::uint32_t levels = std::min(image.Levels(), texture.Base()->GetLevelCount());
  for (std::uint32_t face = 0; face < texture.Faces(); ++face) {
    for (std::uint32_t level = 0; level < levels; ++level) {
      LevelView view;
      const HRESULT hr = texture.Lock(face, level, 0, view);
      if (D3DFailed(hr)) return hr;
      CopyRows(image.Level(face, level), view);
      texture.Unlock(face, level);
    }
  }
  return D3D_OK;
}

// Goes through the D3DXCreate calls, so the format may be substituted on the way. A cube takes its
// edge from w and ignores h and d. Only the member of out that fits the type is written.
HRESULT CreateTextureOfKind(IDirect3DDevice9* device, d3dx9::ResourceType type, std::uint32_t w, std::uint32_t h,
                            std::uint32_t d, std::uint32_t levels, std::uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                            TextureRef& out) {
  switch (type) {
    case d3dx9::ResourceType::kCubeTexture:
      return D3DXCreateCubeTexture(device, w, levels, usage, format, pool, &out.cube);
    case d3dx9::ResourceType::kVolumeTexture:
      return D3DXCreateVolumeTexture(device, w, h, d, levels, usage, format, pool, &out.volume);
    default: return D3DXCreateTexture(device, w, h, levels, usage, format, pool, &out.flat);
  }
}

// Fills the texture; a texture that cannot be locked (video memory) is filled
// through a system-memory copy and UpdateTexture.
HRESULT Upload(IDirect3DDevice9* device, TextureRef texture, d3dx9::ResourceType type, const Image& image, D3DPOOL pool,
               std::uint32_t usage) {
  // Textures in the default pool cannot be locked unless they are dynamic. A lock that fails in
  // spite of this test also falls through to the staging route below.
  const bool lockable = pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC);
  if (lockable) {
    const HRESULT hr = WriteByLocks(texture, image);
    if (D3DSucceeded(hr)) return hr;
  }
  TextureRef staging;
  // UpdateTexture pairs the levels of both textures, so the staging copy gets as many as the
  // destination. With automatic mipmaps only the top level is supplied.
  const std::uint32_t levels = (usage & D3DUSAGE_AUTOGENMIPMAP) ? 1u : texture.Base()->GetLevelCount();
  HRESULT hr = CreateTextureOfKind(device, type, image.Width(), image.Height(), image.Depth(), levels, 0,
                                   static_cast<D3DFORMAT>(image.GetFormat()), D3DPOOL_SYSTEMMEM, staging);
  if (D3DFailed(hr)) return hr;
  hr = WriteByLocks(staging, image);
  if (D3DSucceeded(hr)) hr = device->UpdateTexture(staging.Base(), texture.Base());
  // The staging texture is needed only for the transfer and is released whether or not that
  // worked.
  staging.Base()->Release();
  return hr;
}

// Shared path of the three texture loaders. It settles size, levels and format from the arguments
// and the file, creates the texture, then builds and uploads the pixels. On success the caller
// owns the one reference in out; on failure out holds no texture.
HRESULT CreateFromFile(IDirect3DDevice9* device, d3dx9::ResourceType type, const void* data, std::uint32_t size,
                       std::uint32_t width, std::uint32_t height, std::uint32_t depth, std::uint32_t levels,
                       std::uint32_t usage, D3DFORMAT format, D3DPOOL pool, std::uint32_t filter,
                       std::uint32_t mipFilter, D3DXIMAGE_INFO* sourceInfo, TextureRef& out) {
  if (!device || !data || size == 0) return D3DERR_INVALIDCALL;
  Image file;
  ImageInfo info;
  HRESULT hr = d3dx9::DecodeImage(static_cast<const std::uint8_t*>(data), size, file, info);
  if (D3DFailed(hr)) return hr;
  // Filled right after decoding, so it describes the file itself, before level skipping or
  // resizing, and stays filled if a later step fails.
  if (sourceInfo) *sourceInfo = ToInfo(info);

  // The number of file levels to skip is packed into the upper bits of the mip filter.
  // D3DX_DEFAULT has all bits set and would read as a large skip, so it is handled apart.
  const std::uint32_t skipField =
      mipFilter == D3DX_DEFAULT ? 0u : (mipFilter >> D3DX_SKIP_DDS_MIP_LEVELS_SHIFT) & D3DX_SKIP_DDS_MIP_LEVELS_MASK;
  // At least one file level must remain: a skip of 6 on a file with 4 levels becomes 3.
  const std::uint32_t skip = std::min(skipField, file.Levels() - 1);
  // The skip bits are taken out, so that only filter flags reach the image builder.
  const std::uint32_t mipOnly = mipFilter == D3DX_DEFAULT
                                    ? D3DX_FILTER_BOX
                                    : mipFilter & ~(D3DX_SKIP_DDS_MIP_LEVELS_MASK << D3DX_SKIP_DDS_MIP_LEVELS_SHIFT);
  // Defaulted sizes come from the first level kept after the skip, not from the top of the file.
  const std::uint32_t fileWidth = d3dx9::LevelSize(file.Width(), skip);
  const std::uint32_t fileHeight = d3dx9::LevelSize(file.Height(), skip);
  const std::uint32_t fileDepth = d3dx9::LevelSize(file.Depth(), skip);

  d3dx9::TextureRequest request;
  request.type = type;
  request.width = TakesFileSize(width) ? fileWidth : width;
  // Cube faces are square, so the height follows the width whatever was passed in.
  request.height = type == d3dx9::ResourceType::kCubeTexture ? request.width
                   : TakesFileSize(height)                   ? fileHeight
                                                             : height;
  request.depth = type != d3dx9::ResourceType::kVolumeTexture ? 1u : (TakesFileSize(depth) ? fileDepth : depth);
  // Checked before the chain length is computed and before the device is asked for anything.
  if (request.width > d3dx9::kMaxImageSide || request.height > d3dx9::kMaxImageSide ||
      request.depth > d3dx9::kMaxImageSide)
    return D3DERR_INVALIDCALL;
  const std::uint32_t chain = d3dx9::FullChainLength(request.width, request.height, request.depth);
  std::uint32_t wantLevels;
  if (levels == 0 || levels == D3DX_DEFAULT) {
    wantLevels = 0;  // full chain
  } else if (levels == D3DX_FROM_FILE) {
    // A file with 10 levels and a skip of 2 offers 8, cut to 5 if the requested size has a chain
    // of only 5. Levels beyond the chain cannot exist in the texture.
    wantLevels = std::min(file.Levels() - skip, chain);
  } else {
    wantLevels = std::min(levels, chain);
  }
  const D3DFORMAT wantFormat =
      (format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE) ? static_cast<D3DFORMAT>(file.GetFormat()) : format;

  hr = CreateTextureOfKind(device, type, request.width, request.height, request.depth, wantLevels, usage, wantFormat,
                           pool, out);
  if (D3DFailed(hr)) return hr;
  std::uint32_t w, h, d;
  D3DFORMAT actual;
  // The device may have substituted the format, so the real one is read back and the pixels are
  // built for it. Building for wantFormat instead would upload rows in the wrong layout.
  hr = out.Describe(0, actual, w, h, d);
  if (D3DSucceeded(hr)) {
    request.format = actual;
    request.levels = std::min(out.Base()->GetLevelCount(), chain);
    // The remaining levels are generated by Direct3D, so only the top one is built.
    if (usage & D3DUSAGE_AUTOGENMIPMAP) request.levels = 1;
    request.filter = filter;
    request.mipFilter = mipOnly;
    request.skipLevels = skip;
    Image built;
    hr = d3dx9::BuildTextureImage(file, request, built);
    if (D3DSucceeded(hr)) hr = Upload(device, out, type, built, pool, usage);
  }
  if (D3DFailed(hr)) {
    // A texture without its pixels is not handed out. Clearing out makes the public wrappers,
    // which copy its pointer, answer null.
    out.Base()->Release();
    out = TextureRef{};
  }
  return hr;
}

// A lockable view of a surface: the surface itself, or a system-memory copy
// that Finish sends back with UpdateSurface.
class SurfaceAccess {
 public:
  // Takes no reference, so the surface must outlive this object.
  explicit SurfaceAccess(IDirect3DSurface9* surface) : surface_(surface) {}
  // Leaving early, on any error path, unlocks and releases everything but does not send a staging
  // copy back.
  ~SurfaceAccess() { Close(false); }

  // Tries a direct lock first and falls back to a staging surface. It is meant to be called once
  // per object. If a step fails halfway, the members already set are released by the destructor,
  // and locked_ stays null so nothing is unlocked by mistake.
  HRESULT Open(bool readOnly, bool keepContents) {
    HRESULT hr = surface_->GetDesc(&desc_);
    if (D3DFailed(hr)) return hr;
    readOnly_ = readOnly;
    D3DLOCKED_RECT locked;
    hr = surface_->LockRect(&locked, nullptr, readOnly ? D3DLOCK_READONLY : 0);
    if (D3DSucceeded(hr)) {
      locked_ = surface_;
    } else {
      // Not lockable: go through system memory.
      hr = surface_->GetDevice(&device_);
      if (D3DFailed(hr)) return hr;
      // The staging surface has the same size and format as the original, which both
      // GetRenderTargetData and UpdateSurface need.
      hr = device_->CreateOffscreenPlainSurface(desc_.Width, desc_.Height, desc_.Format, D3DPOOL_SYSTEMMEM, &staging_,
                                                nullptr);
      if (D3DFailed(hr)) return hr;
      // The read-back is skipped only when the caller will overwrite every pixel. Otherwise Close
      // would send undefined pixels back around the part that was written.
      if (readOnly || keepContents) {
        hr = device_->GetRenderTargetData(surface_, staging_);
        if (D3DFailed(hr)) return hr;
      }
      hr = staging_->LockRect(&locked, nullptr, 0);
      if (D3DFailed(hr)) return hr;
      locked_ = staging_;
    }
    view_ = ViewOfLock(desc_.Format, desc_.Width, desc_.Height, 1, locked.pBits,
                       static_cast<std::uint32_t>(locked.Pitch), 0);
    return D3D_OK;
  }

  // Unlocks and, when `commit` is set for a written system-memory copy,
  // updates the surface from it (a failed copy leaves the surface alone).
  HRESULT Close(bool commit) {
    // After a direct lock the pixels are already in the surface, so commit changes nothing there
    // and a failed write is not undone.
    HRESULT hr = D3D_OK;
    if (locked_) {
      // Unlocking comes first because Direct3D does not accept a locked surface as the source of
      // UpdateSurface.
      locked_->UnlockRect();
      if (commit && locked_ == staging_ && !readOnly_)
        hr = device_->UpdateSurface(staging_, nullptr, surface_, nullptr);
      locked_ = nullptr;
    }
    if (staging_) staging_->Release();
    if (device_) device_->Release();
    // Clearing the pointers makes a second call harmless, which matters because the destructor
    // calls Close again after an explicit one.
    staging_ = nullptr;
    device_ = nullptr;
    return hr;
  }

  const D3DSURFACE_DESC& Desc() const { return desc_; }
  const LevelView& View() const { return view_; }

 private:
  IDirect3DSurface9* surface_;
  // Points at either surface_ or staging_ and owns nothing. staging_ and device_ hold references
  // that Close gives back.
  IDirect3DSurface9* locked_ = nullptr;
  IDirect3DSurface9* staging_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
  D3DSURFACE_DESC desc_;
  LevelView view_;
  bool readOnly_ = true;
};

// Turns an optional rectangle into unsigned bounds, with null meaning the whole area. Negative,
// empty or inverted rectangles are refused before the casts, which would turn negative values into
// huge ones. On a 64x64 surface, (8,8)-(72,40) fails because 72 > 64. When the answer is false,
// out must not be used.
bool ToPixelRect(const D3D9Rect* rect, std::uint32_t width, std::uint32_t height, PixelRect& out) {
  if (!rect) {
    out = PixelRect{0, 0, width, height};
    return true;
  }
  if (rect->left < 0 || rect->top < 0 || rect->right <= rect->left || rect->bottom <= rect->top) return false;
  out = PixelRect{static_cast<std::uint32_t>(rect->left), static_cast<std::uint32_t>(rect->top),
                  static_cast<std::uint32_t>(rect->right), static_cast<std::uint32_t>(rect->bottom)};
  return out.right <= width && out.bottom <= height;
}

// Copies a surface into an image that owns its pixels, so the surface is unlocked again by the
// time the caller works with them.
HRESULT ReadSurface(IDirect3DSurface9* surface, Image& image) {
  SurfaceAccess access(surface);
  HRESULT hr = access.Open(true, true);
  if (D3DFailed(hr)) return hr;
  const D3DSURFACE_DESC& desc = access.Desc();
  hr = image.Create(d3dx9::ResourceType::kTexture, desc.Format, desc.Width, desc.Height, 1, 1);
  if (D3DFailed(hr)) return hr;
  CopyRows(access.View(), image.Level(0, 0));
  return D3D_OK;
}

// One level of a 2D or cube texture read through its surface (which falls
// back to a render-target read-back); volumes have no surfaces.
HRESULT ReadTextureSurface(TextureRef texture, std::uint32_t face, std::uint32_t level, const LevelView& to) {
  IDirect3DSurface9* surface = nullptr;
  // This starting value is what a volume texture gets back, since neither branch below applies to
  // it.
  HRESULT hr = D3DERR_INVALIDCALL;
  if (texture.flat) hr = texture.flat->GetSurfaceLevel(level, &surface);
  if (texture.cube) hr = texture.cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), level, &surface);
  if (D3DFailed(hr)) return hr;
  Image image;
  hr = ReadSurface(surface, image);
  // Getting the surface from the texture added a reference, which is dropped before the read
  // result is even looked at, so no path leaks it.
  surface->Release();
  if (D3DFailed(hr)) return hr;
  const LevelView from = image.Level(0, 0);
  // CopyRows follows the counts of its source, so a level of another size or pitch is refused
  // instead of overrunning the target.
  if (from.width != to.width || from.height != to.height || from.rowPitch != to.rowPitch) return D3DERR_INVALIDCALL;
  CopyRows(from, to);
  return D3D_OK;
}

// Moves encoded bytes into a new buffer whose single reference goes to the caller. out is written
// only on success, and an empty vector skips the copy.
HRESULT ToBuffer(const std::vector<std::uint8_t>& bytes, ID3DXBuffer** out) {
  ID3DXBuffer* buffer = nullptr;
  const HRESULT hr = D3DXCreateBuffer(static_cast<std::uint32_t>(bytes.size()), &buffer);
  if (D3DFailed(hr)) return hr;
  if (!bytes.empty()) std::memcpy(buffer->GetBufferPointer(), bytes.data(), bytes.size());
  *out = buffer;
  return D3D_OK;
}

// The unsigned cast turns a negative value into a large one, so a single comparison covers both
// ends of the range.
bool ValidFileFormat(D3DXIMAGE_FILEFORMAT format) { return static_cast<std::uint32_t>(format) <= D3DXIFF_PFM; }

}  // namespace d3dx9_tex

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, std::uint32_t size, D3DXIMAGE_INFO* info) {
  if (!data || size == 0) return D3DERR_INVALIDCALL;
  d3dx9::ImageInfo header;
  const HRESULT hr = d3dx9::GetImageInfo(static_cast<const std::uint8_t*>(data), size, header);
  if (D3DFailed(hr)) return hr;
  // info is optional; without it the call merely tells whether the image header can be read. On
  // failure it is left untouched.
  if (info) *info = d3dx9_tex::ToInfo(header);
  return D3D_OK;
}

// Asks for the exact format first and retries once with a 32-bit colour format, with alpha if the
// refused one had it. Callers that write pixels must therefore read the format back from the
// texture.
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                          std::uint32_t usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture) {
  using namespace d3dx9_tex;
  if (!device || !texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  HRESULT hr = device->CreateTexture(width, height, ChainLevels(levels), usage, format, pool, texture, nullptr);
  if (D3DFailed(hr) && MaySubstitute(format, hr))
    hr = device->CreateTexture(width, height, ChainLevels(levels), usage, Substitute(format), pool, texture, nullptr);
  return hr;
}

HRESULT D3DXCreateCubeTexture(IDirect3DDevice9* device, std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                              D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture9** texture) {
  using namespace d3dx9_tex;
  if (!device || !texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  // Follows the same two-step request as D3DXCreateTexture, with a single edge length for all
  // faces.
  HRESULT hr = device->CreateCubeTexture(edge, ChainLevels(levels), usage, format, pool, texture, nullptr);
  if (D3DFailed(hr) && MaySubstitute(format, hr))
    hr = device->CreateCubeTexture(edge, ChainLevels(levels), usage, Substitute(format), pool, texture, nullptr);
  return hr;
}

HRESULT D3DXCreateVolumeTexture(IDirect3DDevice9* device, std::uint32_t width, std::uint32_t height,
                                std::uint32_t depth, std::uint32_t levels, std::uint32_t usage, D3DFORMAT format,
                                D3DPOOL pool, IDirect3DVolumeTexture9** texture) {
  using namespace d3dx9_tex;
  if (!device || !texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  // Volumes get the same single retry; size, usage and pool stay as they were and only the format
  // changes.
  HRESULT hr =
      device->CreateVolumeTexture(width, height, depth, ChainLevels(levels), usage, format, pool, texture, nullptr);
  if (D3DFailed(hr) && MaySubstitute(format, hr))
    hr = device->CreateVolumeTexture(width, height, depth, ChainLevels(levels), usage, Substitute(format), pool,
                                     texture, nullptr);
  return hr;
}

// The colour key and palette arguments have no names and no effect. texture is null after any
// failure, because CreateFromFile leaves ref empty then.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, std::uint32_t size,
                                            std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                            std::uint32_t usage, D3DFORMAT format, D3DPOOL pool, std::uint32_t filter,
                                            std::uint32_t mipFilter, D3DCOLOR, D3DXIMAGE_INFO* sourceInfo, void*,
                                            IDirect3DTexture9** texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  d3dx9_tex::TextureRef ref;
  const HRESULT hr = d3dx9_tex::CreateFromFile(device, d3dx9::ResourceType::kTexture, data, size, width, height, 1,
                                               levels, usage, format, pool, filter, mipFilter, sourceInfo, ref);
  *texture = ref.flat;
  return hr;
}

HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, std::uint32_t size,
                                                std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                                                D3DFORMAT format, D3DPOOL pool, std::uint32_t filter,
                                                std::uint32_t mipFilter, D3DCOLOR, D3DXIMAGE_INFO* sourceInfo, void*,
                                                IDirect3DCubeTexture9** texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  d3dx9_tex::TextureRef ref;
  // The edge is passed as both width and height, and the depth is fixed at 1.
  const HRESULT hr = d3dx9_tex::CreateFromFile(device, d3dx9::ResourceType::kCubeTexture, data, size, edge, edge, 1,
                                               levels, usage, format, pool, filter, mipFilter, sourceInfo, ref);
  *texture = ref.cube;
  return hr;
}

HRESULT D3DXCreateVolumeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, std::uint32_t size,
                                                  std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                                                  std::uint32_t levels, std::uint32_t usage, D3DFORMAT format,
                                                  D3DPOOL pool, std::uint32_t filter, std::uint32_t mipFilter, D3DCOLOR,
                                                  D3DXIMAGE_INFO* sourceInfo, void*,
                                                  IDirect3DVolumeTexture9** texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  d3dx9_tex::TextureRef ref;
  // Only this loader passes a real depth; CreateFromFile forces it to 1 for the other kinds.
  const HRESULT hr = d3dx9_tex::CreateFromFile(device, d3dx9::ResourceType::kVolumeTexture, data, size, width, height,
                                               depth, levels, usage, format, pool, filter, mipFilter, sourceInfo, ref);
  *texture = ref.volume;
  return hr;
}

// Decodes the file and converts or scales one rectangle of its top level into a rectangle of the
// surface. The palette and colour key arguments are ignored.
HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* dest, const void*, const D3D9Rect* destRect,
                                        const void* data, std::uint32_t size, const D3D9Rect* sourceRect,
                                        std::uint32_t filter, D3DCOLOR, D3DXIMAGE_INFO* sourceInfo) {
  using namespace d3dx9_tex;
  if (!dest || !data || size == 0) return D3DERR_INVALIDCALL;
  Image file;
  ImageInfo info;
  HRESULT hr = d3dx9::DecodeImage(static_cast<const std::uint8_t*>(data), size, file, info);
  if (D3DFailed(hr)) return hr;
  if (sourceInfo) *sourceInfo = ToInfo(info);
  PixelRect from, to;
  if (!ToPixelRect(sourceRect, file.Width(), file.Height(), from)) return D3DERR_INVALIDCALL;
  SurfaceAccess access(dest);
  // Old pixels are needed only when a rectangle is given, because the rest of the surface must
  // then survive. Without one the whole surface is overwritten and the read-back is saved.
  hr = access.Open(false, destRect != nullptr);
  if (D3DFailed(hr)) return hr;
  // The surface size is known only after Open. Returning here is fine for a staging copy, as the
  // destructor discards it.
  if (!ToPixelRect(destRect, access.Desc().Width, access.Desc().Height, to)) return D3DERR_INVALIDCALL;
  hr = d3dx9::CopyLevelRect(file.GetFormat(), file.Level(0, 0), from, access.Desc().Format, access.View(), to,
                            filter == D3DX_DEFAULT ? D3DX_FILTER_TRIANGLE : filter);
  // Closed explicitly rather than by the destructor, because sending the staging copy back can
  // fail and that result has to reach the caller. An error from the copy itself takes precedence.
  const HRESULT closed = access.Close(D3DSucceeded(hr));
  return D3DFailed(hr) ? hr : closed;
}

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* dest, const void*, const D3D9Rect* destRect,
                                   IDirect3DSurface9* source, const void*, const D3D9Rect* sourceRect,
                                   std::uint32_t filter, D3DCOLOR) {
  using namespace d3dx9_tex;
  if (!dest || !source) return D3DERR_INVALIDCALL;
  // The source is copied out first, so that a surface may be copied onto itself.
  Image copy;
  HRESULT hr = ReadSurface(source, copy);
  if (D3DFailed(hr)) return hr;
  PixelRect from, to;
  if (!ToPixelRect(sourceRect, copy.Width(), copy.Height(), from)) return D3DERR_INVALIDCALL;
  SurfaceAccess access(dest);
  // Unlike the file loader, this asks for the old contents even when the whole surface is the
  // target.
  hr = access.Open(false, true);
  if (D3DFailed(hr)) return hr;
  if (!ToPixelRect(destRect, access.Desc().Width, access.Desc().Height, to)) return D3DERR_INVALIDCALL;
  // Handles differing formats and sizes in one step, with the triangle filter as the default
  // choice.
  hr = d3dx9::CopyLevelRect(copy.GetFormat(), copy.Level(0, 0), from, access.Desc().Format, access.View(), to,
                            filter == D3DX_DEFAULT ? D3DX_FILTER_TRIANGLE : filter);
  const HRESULT closed = access.Close(D3DSucceeded(hr));
  return D3DFailed(hr) ? hr : closed;
}

HRESULT D3DXSaveSurfaceToFileInMemory(ID3DXBuffer** out, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                                      const void*, const D3D9Rect* sourceRect) {
  using namespace d3dx9_tex;
  if (!out || !surface || !ValidFileFormat(format)) return D3DERR_INVALIDCALL;
  *out = nullptr;
  Image image;
  HRESULT hr = ReadSurface(surface, image);
  if (D3DFailed(hr)) return hr;
  // The encoder takes a whole image, so a requested part is first cut out into an image of its
  // own. Source and target have equal size and format, so no filter is needed.
  if (sourceRect) {
    PixelRect rect;
    if (!ToPixelRect(sourceRect, image.Width(), image.Height(), rect)) return D3DERR_INVALIDCALL;
    Image part;
    hr = part.Create(d3dx9::ResourceType::kTexture, image.GetFormat(), rect.Width(), rect.Height(), 1, 1);
    if (D3DFailed(hr)) return hr;
    hr = d3dx9::CopyLevelRect(image.GetFormat(), image.Level(0, 0), rect, part.GetFormat(), part.Level(0, 0),
                              PixelRect{0, 0, rect.Width(), rect.Height()}, D3DX_FILTER_NONE);
    if (D3DFailed(hr)) return hr;
    image = std::move(part);
  }
  std::vector<std::uint8_t> bytes;
  // The cast relies on both file format enumerations sharing their numbers.
  hr = d3dx9::EncodeImage(static_cast<d3dx9::FileFormat>(format), image, bytes);
  if (D3DFailed(hr)) return hr;
  return ToBuffer(bytes, out);
}

HRESULT D3DXSaveTextureToFileInMemory(ID3DXBuffer** out, D3DXIMAGE_FILEFORMAT format, IDirect3DBaseTexture9* texture,
                                      const void*) {
  using namespace d3dx9_tex;
  if (!out || !texture || !ValidFileFormat(format)) return D3DERR_INVALIDCALL;
  *out = nullptr;
  TextureRef ref;
  d3dx9::ResourceType type;
  // The reported type decides which downcast is valid. The pointer is only borrowed, so no
  // reference is added or released.
  switch (texture->GetType()) {
    case D3DRTYPE_TEXTURE:
      ref.flat = static_cast<IDirect3DTexture9*>(texture);
      type = d3dx9::ResourceType::kTexture;
      break;
    case D3DRTYPE_CUBETEXTURE:
      ref.cube = static_cast<IDirect3DCubeTexture9*>(texture);
      type = d3dx9::ResourceType::kCubeTexture;
      break;
    case D3DRTYPE_VOLUMETEXTURE:
      ref.volume = static_cast<IDirect3DVolumeTexture9*>(texture);
      type = d3dx9::ResourceType::kVolumeTexture;
      break;
    default: return D3DERR_INVALIDCALL;
  }
  D3DFORMAT fmt;
  std::uint32_t w, h, d;
  HRESULT hr = ref.Describe(0, fmt, w, h, d);
  if (D3DFailed(hr)) return hr;
  // Other file kinds hold one picture: only the top of the first face is read.
  const std::uint32_t levels = format == D3DXIFF_DDS ? texture->GetLevelCount() : 1u;
  Image image;
  // Only DDS keeps cube faces, volume slices and mip levels. For other formats the image is a
  // plain 2D one, so the face loop below runs once even for a cube texture.
  hr = image.Create(format == D3DXIFF_DDS ? type : d3dx9::ResourceType::kTexture, fmt, w, h,
                    format == D3DXIFF_DDS ? d : 1u, levels);
  if (D3DFailed(hr)) return hr;
  for (std::uint32_t face = 0; face < image.Faces(); ++face) {
    for (std::uint32_t level = 0; level < levels; ++level) {
      LevelView view;
      const LevelView to = image.Level(face, level);
      hr = ref.Lock(face, level, D3DLOCK_READONLY, view);
      // Volumes have no surface to fall back on, so a volume that cannot be locked fails the whole
      // save.
      if (D3DFailed(hr)) {
        // Video-memory levels are read back through their surface.
        hr = ReadTextureSurface(ref, face, level, to);
        if (D3DFailed(hr)) return hr;
        // The lock did not succeed, so Unlock must be skipped for this level.
        continue;
      }
      // CopyRows goes by the depth of its source. Without this, saving a volume 8 slices deep as a
      // flat picture would write 8 slices into an image that has room for one.
      if (format != D3DXIFF_DDS) view.depth = 1;
      CopyRows(view, to);
      ref.Unlock(face, level);
    }
  }
  std::vector<std::uint8_t> bytes;
  hr = d3dx9::EncodeImage(static_cast<d3dx9::FileFormat>(format), image, bytes);
  if (D3DFailed(hr)) return hr;
  return ToBuffer(bytes, out);
}

// The registry's pixel moves: texture and surface copies, the opacity test
// and saving to image files.
#include <algorithm>
#include <cstdint>

#include "code_shared/base/stream_out.h"
#include "code_shared/display/dx9/texture_registry_dx9.h"
#include "code_shared/display/fatal_error.h"
#include "code_shared/display/usage_flags.h"
#include "platform/d3dx9/d3dx9_tex.h"

namespace dsp_texture_copy_dx9 {

// Image file format codes to the helper library's kinds, by name.
D3DXIMAGE_FILEFORMAT FileFormat(CDspImageFileFormat code) {
  // Codes outside 1 to 8 save as BMP instead of failing.
  switch (code) {
    case 1: return D3DXIFF_JPG;
    case 2: return D3DXIFF_TGA;
    case 3: return D3DXIFF_PNG;
    case 4: return D3DXIFF_PPM;
    case 5: return D3DXIFF_DDS;
    case 6: return D3DXIFF_DIB;
    case 7: return D3DXIFF_HDR;
    case 8: return D3DXIFF_PFM;
    default: return D3DXIFF_BMP;
  }
}

bool WriteBuffer(CBaseStreamOut& stream, ID3DXBuffer* buffer, bool sizePrefix) {
  const uint32_t size = buffer->GetBufferSize();
  // The prefix is the byte count as four raw bytes in memory order, so a reader knows how much
  // image data follows.
  if (sizePrefix && !stream.WriteValue(&size, 4)) return false;
  return stream.Write(buffer->GetBufferPointer(), size);
}

}  // namespace dsp_texture_copy_dx9

// Chooses the transfer by where the two textures live: system to video memory, video to video,
// render target back to system memory, and a D3DX copy for the remaining pairs. The tests run in
// that order and the first match decides, with no second attempt if its call fails.
bool CDspTexturesDX9::CopyTexture(int32_t source, int32_t destination, int32_t x, int32_t y, uint32_t sourceLevel) {
  const CDspTextureRecord* from = m_records.Get(source);
  const CDspTextureRecord* to = m_records.Get(destination);
  if (from == nullptr || to == nullptr || m_device == nullptr) return false;
  if (from->type != DspTextureType::Texture2D && !(from->flags & DspUsage::RenderTarget)) return false;

  IDirect3DSurface9* sourceSurface = nullptr;
  // sourceLevel counts only for 2D textures; a plain surface has a single level. Types without a
  // branch here leave the pointer null and end in the failure below.
  if (from->type == DspTextureType::Texture2D) sourceSurface = from->GetSurface(sourceLevel, 0);
  else if (from->type == DspTextureType::Surface) sourceSurface = from->GetSurface(0, 0);
  IDirect3DSurface9* destinationSurface = nullptr;
  if (to->type == DspTextureType::Texture2D || to->type == DspTextureType::Surface)
    destinationSurface = to->GetSurface(0, 0);
  if (sourceSurface == nullptr || destinationSurface == nullptr) {
    // GetSurface hands over a reference, so the one that was found must be given back even when
    // its partner is missing.
    if (sourceSurface != nullptr) sourceSurface->Release();
    if (destinationSurface != nullptr) destinationSurface->Release();
    return false;
  }

  HRESULT hr = E_FAIL;
  const bool sameFormat = from->d3dFormat == to->d3dFormat;
  // UpdateSurface takes a system-memory source, a default-pool destination and equal formats. A
  // pair with different formats falls through to the D3DX copy, which can convert.
  if (sameFormat && (from->flags & DspUsage::SystemMemory) && !(from->flags & DspUsage::RenderTarget) &&
      (to->flags & DspUsage::VideoMemory)) {
    const D3D9Point point{x, y};
    hr = m_device->UpdateSurface(sourceSurface, nullptr, destinationSurface, &point);
  } else if (source != destination && (from->flags & DspUsage::VideoMemory) && (to->flags & DspUsage::VideoMemory)) {
    // The target rectangle has the record's own size: a 256x128 source at (10, 20) gives {10, 20,
    // 266, 148}. A copy onto the same handle is kept out of this branch.
    const D3D9Rect rect{x, y, x + static_cast<int32_t>(from->width), y + static_cast<int32_t>(from->height)};
    hr = m_device->StretchRect(sourceSurface, nullptr, destinationSurface, &rect, D3DTEXF_NONE);
  } else if ((from->flags & DspUsage::RenderTarget) && (to->flags & DspUsage::SystemMemory) && sameFormat) {
    // Reads back the whole surface, so x and y have no effect here; Direct3D requires both
    // surfaces to have the same size and format.
    hr = m_device->GetRenderTargetData(sourceSurface, destinationSurface);
  } else {
    // Unscaled: what does not fit the destination is cut off on both sides.
    const int32_t w = static_cast<int32_t>(from->width);
    const int32_t h = static_cast<int32_t>(from->height);
    D3D9Rect destinationRect{x, y, x + w, y + h};
    D3D9Rect sourceRect{0, 0, w, h};
    if (destinationRect.right > static_cast<int32_t>(to->width)) {
      destinationRect.right = static_cast<int32_t>(to->width);
      sourceRect.right = static_cast<int32_t>(to->width);
    }
    if (destinationRect.bottom > static_cast<int32_t>(to->height)) {
      destinationRect.bottom = static_cast<int32_t>(to->height);
      sourceRect.bottom = static_cast<int32_t>(to->height);
    }
    hr = D3DXLoadSurfaceFromSurface(destinationSurface, nullptr, &destinationRect, sourceSurface, nullptr, &sourceRect,
                                    D3DX_FILTER_NONE, 0);
  }
  sourceSurface->Release();
  destinationSurface->Release();
  return hr == D3D_OK;
}

// Copies level 0 and scales it to the destination's size. The reference from GetSurface is
// released here because StretchSurfaceToTexture leaves its argument to the caller.
bool CDspTexturesDX9::CopySurface(int32_t source, int32_t destination) {
  IDirect3DSurface9* surface = GetSurface(source, 0, 0);
  if (surface == nullptr) return false;
  const bool copied = StretchSurfaceToTexture(surface, destination);
  surface->Release();
  return copied;
}

// Stretches the whole surface over level 0 of the destination with linear filtering, so sizes may
// differ: 1280x720 into 640x360 is halved each way. Cube and volume destinations are refused.
bool CDspTexturesDX9::StretchSurfaceToTexture(IDirect3DSurface9* surface, int32_t destination) {
  const CDspTextureRecord* to = m_records.Get(destination);
  if (surface == nullptr || to == nullptr || m_device == nullptr) return false;
  if (to->type != DspTextureType::Texture2D && to->type != DspTextureType::Depth && to->type != DspTextureType::Surface)
    return false;
  IDirect3DSurface9* target = to->GetSurface(0, 0);
  if (target == nullptr) return false;
  D3DSURFACE_DESC desc;
  surface->GetDesc(&desc);
  const D3D9Rect sourceRect{0, 0, static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height)};
  const D3D9Rect destinationRect{0, 0, static_cast<int32_t>(to->width), static_cast<int32_t>(to->height)};
  const HRESULT hr = m_device->StretchRect(surface, &sourceRect, target, &destinationRect, D3DTEXF_LINEAR);
  // The error is reported, then the function goes on to release the target and return false.
  if (D3DFailed(hr)) DspReportFatalError(hr, "StretchRect");
  target->Release();
  return hr == D3D_OK;
}

// Answers from m_opaque after the first call for a handle. That first call copies level 0 into a
// temporary system-memory texture and scans its alpha bytes, so it costs far more than the later
// ones.
bool CDspTexturesDX9::IsOpaque(int32_t handle) {
  const auto cached = m_opaque.find(handle);
  if (cached != m_opaque.end()) return cached->second;
  const CDspTextureRecord* record = m_records.Get(handle);
  // An unknown handle is not cached, so the same number can still be tested once it names a
  // texture.
  if (record == nullptr) return false;
  bool answer = false;
  // Render targets and types other than 2D are not scanned; they answer false, and that answer is
  // cached too.
  if (record->type == DspTextureType::Texture2D && !(record->flags & DspUsage::RenderTarget)) {
    const uint32_t width = record->width;
    const uint32_t height = record->height;
    int32_t temporary = -1;
    if (CreateTexture(0, width, height, DspUsage::SystemMemory, temporary, DspTextureType::Texture2D, 1)) {
      answer = true;
      CopyTexture(handle, temporary, 0, 0, 0);
      CDspTextureLock lock;
      if (LockTexture(temporary, lock, true, 0)) {
        for (uint32_t r = 0; r < lock.height && answer; ++r) {
          // Rows are pitch bytes apart, which can be more than four times the width.
          const auto* row = static_cast<const uint8_t*>(lock.data) + static_cast<size_t>(r) * lock.pitch;
          for (uint32_t c = 0; c < lock.width; ++c) {
            // Each pixel is four bytes with alpha last: for c = 2 the byte read is 2 * 4 + 3 = 11.
            // One value below 255 settles the answer, and the outer loop stops on it as well.
            if (row[c * 4 + 3] != 255) {
              answer = false;
              break;
            }
          }
        }
        UnlockTexture(temporary);
      }
      ReleaseTexture(temporary);
    }
  }
  m_opaque[handle] = answer;
  return answer;
}

// Without a target format, the chosen level is encoded once and written. With one, the encoded
// image is loaded again in that format and encoded a second time, so a lossy kind such as JPG
// loses detail twice.
bool CDspTexturesDX9::SaveTexture(int32_t handle, CDspImageFileFormat fileFormat, CBaseStreamOut& stream,
                                  bool sizePrefix, CDspTextureFormat format, bool wholeTexture, uint32_t level) {
  using namespace dsp_texture_copy_dx9;
  const CDspTextureRecord* record = m_records.Get(handle);
  if (record == nullptr || record->type != DspTextureType::Texture2D) return false;
  IDirect3DSurface9* surface = record->GetSurface(level, 0);
  if (surface == nullptr) return false;
  const D3DXIMAGE_FILEFORMAT kind = FileFormat(fileFormat);
  ID3DXBuffer* saved = nullptr;
  const HRESULT hr = D3DXSaveSurfaceToFileInMemory(&saved, kind, surface, nullptr, nullptr);
  surface->Release();
  if (D3DFailed(hr) || saved == nullptr) return false;

  if (format == kDspTextureFormatNone) {
    const bool written = WriteBuffer(stream, saved, sizePrefix);
    saved->Release();
    return written;
  }
  IDirect3DTexture9* converted = nullptr;
  // D3DX does the format conversion while loading. The result goes to system memory, where it can
  // be read for the second save.
  const HRESULT loaded = D3DXCreateTextureFromFileInMemoryEx(
      m_device, saved->GetBufferPointer(), saved->GetBufferSize(), record->width, record->height, D3DX_DEFAULT, 0,
      DspTextureFormatToD3D(format), D3DPOOL_SYSTEMMEM, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &converted);
  saved->Release();
  if (D3DFailed(loaded) || converted == nullptr) return false;
  ID3DXBuffer* output = nullptr;
  // wholeTexture matters only on this converting path; the direct path above writes a single
  // level.
  if (wholeTexture) {
    D3DXSaveTextureToFileInMemory(&output, kind, converted, nullptr);
  } else {
    IDirect3DSurface9* top = nullptr;
    if (D3DSucceeded(converted->GetSurfaceLevel(0, &top)) && top != nullptr) {
      D3DXSaveSurfaceToFileInMemory(&output, kind, top, nullptr, nullptr);
      top->Release();
    }
  }
  converted->Release();
  // The save results are not looked at one by one: output starts null, and a null here stands for
  // a failure in either branch.
  if (output == nullptr) return false;
  const bool written = WriteBuffer(stream, output, sizePrefix);
  output->Release();
  return written;
}

/*
 * Answers questions about pixel formats and result codes by table-like switches, and holds two
 * process-wide settings of the device layer. The size functions build on one another: a format
 * maps to a record of its block layout, row pitch and row count are computed from that record, and
 * a level's bytes are their product. The name functions and the vertex attribute mapping are pure
 * lookups with a fallback for unlisted values. The settings at the end are plain globals without
 * locking, so they belong to the one thread that uses the devices. A factory has to be installed
 * before Direct3DCreate9 can give anything but null.
 */
#include "platform/d3d9/d3d9_format.h"

#include <cstring>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/shader_interface.h"

namespace d3d9_format {

// An uncompressed format is treated as blocks of 1 x 1 pixel, so blockBytes is the size of one
// pixel. The bit count must be a multiple of 8, since the division drops any remainder.
D3D9FormatInfo Plain(std::uint32_t bits) {
  D3D9FormatInfo info;
  info.bitsPerPixel = bits;
  info.blockEdge = 1;
  info.blockBytes = bits / 8;
  info.known = true;
  return info;
}

D3D9FormatInfo Block(std::uint32_t bytes) {
  D3D9FormatInfo info;
  // A block covers 16 pixels: 8 bytes are 64 bits, hence 4 per pixel, and 16 bytes are 128 bits,
  // hence 8 per pixel.
  info.bitsPerPixel = bytes == 8 ? 4 : 8;
  info.blockEdge = 4;
  info.blockBytes = bytes;
  info.compressed = true;
  info.known = true;
  return info;
}

// Starts from Plain so depth formats get the same size arithmetic as colour ones; only the two
// flags differ.
D3D9FormatInfo Depth(std::uint32_t bits, bool stencil) {
  D3D9FormatInfo info = Plain(bits);
  info.depth = true;
  info.stencil = stencil;
  return info;
}

}  // namespace d3d9_format

// The size functions below take their layout from here, so a format added to this switch gets its
// pitch, row count and level size without further changes. Grouping is by total bits alone:
// channel order, signedness and float or integer content are not recorded.
D3D9FormatInfo D3D9GetFormatInfo(D3DFORMAT format) {
  using namespace d3d9_format;
  switch (format) {
    case D3DFMT_R8G8B8: return Plain(24);
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_G16R16:
    case D3DFMT_V16U16:
    case D3DFMT_X8L8V8U8:
    case D3DFMT_Q8W8V8U8:
    case D3DFMT_R32F:
    case D3DFMT_G16R16F:
    case D3DFMT_INDEX32: return Plain(32);
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_V8U8:
    case D3DFMT_L6V5U5:
    case D3DFMT_L16:
    case D3DFMT_A8L8:
    case D3DFMT_A8P8:
    case D3DFMT_R16F:
    case D3DFMT_INDEX16: return Plain(16);
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_P8:
    case D3DFMT_L8:
    case D3DFMT_A4L4: return Plain(8);
    case D3DFMT_A16B16G16R16:
    case D3DFMT_Q16W16V16U16:
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_G32R32F: return Plain(64);
    case D3DFMT_A32B32G32R32F: return Plain(128);
    case D3DFMT_DXT1: return Block(8);
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return Block(16);
    // The stencil flag is set where the format has stencil bits, even just one as in D15S1, and
    // the bit count includes padding: D24X8 stores 24 depth bits but occupies 32.
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: return Depth(16, false);
    case D3DFMT_D15S1: return Depth(16, true);
    case D3DFMT_D24X8:
    case D3DFMT_D32:
    case D3DFMT_D32F_LOCKABLE: return Depth(32, false);
    case D3DFMT_D24S8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D24FS8: return Depth(32, true);
    // Unlisted formats, D3DFMT_UNKNOWN and D3DFMT_VERTEXDATA among them, get the default record
    // with known false and blockBytes 0. Callers test known before relying on the sizes.
    default: return D3D9FormatInfo{};
  }
}

// The result is the tightly packed row, with no alignment padding. It is computed in 32 bits.
std::uint32_t D3D9RowPitch(D3DFORMAT format, std::uint32_t width) {
  const D3D9FormatInfo info = D3D9GetFormatInfo(format);
  if (!info.known) return 0;
  if (info.compressed) {
    // Rounds up, because a partly covered block is stored whole: a DXT1 row 5 pixels wide takes (5
    // + 3) / 4 = 2 blocks, 16 bytes. The small levels of a mip chain depend on this, as a 1 or 2
    // pixel wide level still takes one block.
    const std::uint32_t blocks = (width + 3) / 4;
    // A width of 0 gives 0 blocks and is raised to one, while an uncompressed row of width 0 stays
    // at 0 bytes.
    return (blocks == 0 ? 1 : blocks) * info.blockBytes;
  }
  return width * info.blockBytes;
}

// Unlike the pitch, an unknown format is not singled out here: compressed is false in its record,
// so the height comes back unchanged.
std::uint32_t D3D9RowCount(D3DFORMAT format, std::uint32_t height) {
  const D3D9FormatInfo info = D3D9GetFormatInfo(format);
  if (info.compressed) {
    const std::uint32_t blocks = (height + 3) / 4;
    return blocks == 0 ? 1 : blocks;
  }
  return height;
}

std::uint64_t D3D9LevelBytes(D3DFORMAT format, std::uint32_t width, std::uint32_t height) {
  // One factor is widened before multiplying so that the product is formed in 64 bits. A 16384 x
  // 16384 level at 16 bytes per pixel is 262144 * 16384 = 4294967296 bytes, one more than 32 bits
  // can hold. An unknown format gives 0 through its pitch.
  return static_cast<std::uint64_t>(D3D9RowPitch(format, width)) * D3D9RowCount(format, height);
}

std::uint32_t D3D9FullChainLength(std::uint32_t width, std::uint32_t height, std::uint32_t depth) {
  std::uint32_t levels = 1;
  // Each dimension halves with rounding down and stops at 1, and the loop runs until the largest
  // one gets there. 256 x 64 gives 9 levels, the last two being 2 x 1 and 1 x 1; 5 x 3 gives 5 x
  // 3, 2 x 1, 1 x 1, so 3. Dimensions of 0 count as 1.
  while (width > 1 || height > 1 || depth > 1) {
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    depth = depth > 1 ? depth / 2 : 1;
    ++levels;
  }
  return levels;
}

// Returns string literals, so the pointer stays valid for the whole run and must not be freed.
// Success codes other than D3D_OK have names here too, so a name alone does not mean failure.
const char* D3D9ErrorName(HRESULT hr) {
  switch (hr) {
    case D3D_OK: return "D3D_OK";
    case S_FALSE: return "S_FALSE";
    case E_NOTIMPL: return "E_NOTIMPL";
    case E_FAIL: return "E_FAIL";
    case E_OUTOFMEMORY: return "E_OUTOFMEMORY";
    case E_INVALIDARG: return "E_INVALIDARG";
    case D3DERR_WRONGTEXTUREFORMAT: return "D3DERR_WRONGTEXTUREFORMAT";
    case D3DERR_UNSUPPORTEDCOLOROPERATION: return "D3DERR_UNSUPPORTEDCOLOROPERATION";
    case D3DERR_UNSUPPORTEDCOLORARG: return "D3DERR_UNSUPPORTEDCOLORARG";
    case D3DERR_UNSUPPORTEDALPHAOPERATION: return "D3DERR_UNSUPPORTEDALPHAOPERATION";
    case D3DERR_UNSUPPORTEDALPHAARG: return "D3DERR_UNSUPPORTEDALPHAARG";
    case D3DERR_TOOMANYOPERATIONS: return "D3DERR_TOOMANYOPERATIONS";
    case D3DERR_CONFLICTINGTEXTUREFILTER: return "D3DERR_CONFLICTINGTEXTUREFILTER";
    case D3DERR_UNSUPPORTEDFACTORVALUE: return "D3DERR_UNSUPPORTEDFACTORVALUE";
    case D3DERR_CONFLICTINGRENDERSTATE: return "D3DERR_CONFLICTINGRENDERSTATE";
    case D3DERR_UNSUPPORTEDTEXTUREFILTER: return "D3DERR_UNSUPPORTEDTEXTUREFILTER";
    case D3DERR_CONFLICTINGTEXTUREPALETTE: return "D3DERR_CONFLICTINGTEXTUREPALETTE";
    case D3DERR_DRIVERINTERNALERROR: return "D3DERR_DRIVERINTERNALERROR";
    case D3DERR_NOTFOUND: return "D3DERR_NOTFOUND";
    case D3DERR_MOREDATA: return "D3DERR_MOREDATA";
    case D3DERR_DEVICELOST: return "D3DERR_DEVICELOST";
    case D3DERR_DEVICENOTRESET: return "D3DERR_DEVICENOTRESET";
    case D3DERR_NOTAVAILABLE: return "D3DERR_NOTAVAILABLE";
    case D3DERR_OUTOFVIDEOMEMORY: return "D3DERR_OUTOFVIDEOMEMORY";
    case D3DERR_INVALIDDEVICE: return "D3DERR_INVALIDDEVICE";
    case D3DERR_INVALIDCALL: return "D3DERR_INVALIDCALL";
    case D3DERR_DRIVERINVALIDCALL: return "D3DERR_DRIVERINVALIDCALL";
    case D3DERR_WASSTILLDRAWING: return "D3DERR_WASSTILLDRAWING";
    case D3DOK_NOAUTOGEN: return "D3DOK_NOAUTOGEN";
    default: return "Unknown error";
  }
}

const char* D3D9FormatName(D3DFORMAT format) {
  switch (format) {
// The macro turns the enumerator into both the case label and its text, so the two cannot drift
// apart. It is undefined after the list to keep it out of the rest of the file.
#define KST_D3D9_FORMAT_NAME(f) \
  case f: return #f;
    KST_D3D9_FORMAT_NAME(D3DFMT_R8G8B8)
    KST_D3D9_FORMAT_NAME(D3DFMT_A8R8G8B8)
    KST_D3D9_FORMAT_NAME(D3DFMT_X8R8G8B8)
    KST_D3D9_FORMAT_NAME(D3DFMT_R5G6B5)
    KST_D3D9_FORMAT_NAME(D3DFMT_X1R5G5B5)
    KST_D3D9_FORMAT_NAME(D3DFMT_A1R5G5B5)
    KST_D3D9_FORMAT_NAME(D3DFMT_A4R4G4B4)
    KST_D3D9_FORMAT_NAME(D3DFMT_R3G3B2)
    KST_D3D9_FORMAT_NAME(D3DFMT_A8)
    KST_D3D9_FORMAT_NAME(D3DFMT_A8R3G3B2)
    KST_D3D9_FORMAT_NAME(D3DFMT_X4R4G4B4)
    KST_D3D9_FORMAT_NAME(D3DFMT_A2B10G10R10)
    KST_D3D9_FORMAT_NAME(D3DFMT_A8B8G8R8)
    KST_D3D9_FORMAT_NAME(D3DFMT_X8B8G8R8)
    KST_D3D9_FORMAT_NAME(D3DFMT_G16R16)
    KST_D3D9_FORMAT_NAME(D3DFMT_A2R10G10B10)
    KST_D3D9_FORMAT_NAME(D3DFMT_A16B16G16R16)
    KST_D3D9_FORMAT_NAME(D3DFMT_A8P8)
    KST_D3D9_FORMAT_NAME(D3DFMT_P8)
    KST_D3D9_FORMAT_NAME(D3DFMT_L8)
    KST_D3D9_FORMAT_NAME(D3DFMT_A8L8)
    KST_D3D9_FORMAT_NAME(D3DFMT_A4L4)
    KST_D3D9_FORMAT_NAME(D3DFMT_V8U8)
    KST_D3D9_FORMAT_NAME(D3DFMT_L6V5U5)
    KST_D3D9_FORMAT_NAME(D3DFMT_X8L8V8U8)
    KST_D3D9_FORMAT_NAME(D3DFMT_Q8W8V8U8)
    KST_D3D9_FORMAT_NAME(D3DFMT_V16U16)
    KST_D3D9_FORMAT_NAME(D3DFMT_A2W10V10U10)
    KST_D3D9_FORMAT_NAME(D3DFMT_D16_LOCKABLE)
    KST_D3D9_FORMAT_NAME(D3DFMT_D32)
    KST_D3D9_FORMAT_NAME(D3DFMT_D15S1)
    KST_D3D9_FORMAT_NAME(D3DFMT_D24S8)
    KST_D3D9_FORMAT_NAME(D3DFMT_D24X8)
    KST_D3D9_FORMAT_NAME(D3DFMT_D24X4S4)
    KST_D3D9_FORMAT_NAME(D3DFMT_D16)
    KST_D3D9_FORMAT_NAME(D3DFMT_L16)
    KST_D3D9_FORMAT_NAME(D3DFMT_D32F_LOCKABLE)
    KST_D3D9_FORMAT_NAME(D3DFMT_D24FS8)
    KST_D3D9_FORMAT_NAME(D3DFMT_VERTEXDATA)
    KST_D3D9_FORMAT_NAME(D3DFMT_INDEX16)
    KST_D3D9_FORMAT_NAME(D3DFMT_INDEX32)
    KST_D3D9_FORMAT_NAME(D3DFMT_Q16W16V16U16)
    KST_D3D9_FORMAT_NAME(D3DFMT_R16F)
    KST_D3D9_FORMAT_NAME(D3DFMT_G16R16F)
    KST_D3D9_FORMAT_NAME(D3DFMT_A16B16G16R16F)
    KST_D3D9_FORMAT_NAME(D3DFMT_R32F)
    KST_D3D9_FORMAT_NAME(D3DFMT_G32R32F)
    KST_D3D9_FORMAT_NAME(D3DFMT_A32B32G32R32F)
    KST_D3D9_FORMAT_NAME(D3DFMT_DXT1)
    KST_D3D9_FORMAT_NAME(D3DFMT_DXT2)
    KST_D3D9_FORMAT_NAME(D3DFMT_DXT3)
    KST_D3D9_FORMAT_NAME(D3DFMT_DXT4)
    KST_D3D9_FORMAT_NAME(D3DFMT_DXT5)
#undef KST_D3D9_FORMAT_NAME
    default: return "D3DFMT_UNKNOWN";
  }
}

// Maps a vertex element's usage and index to a shader input slot, or -1 when there is no slot for
// it. The slots run from 0 to 15, and a shader's inputs have to agree with these numbers.
std::int32_t D3D9AttributeLocation(std::uint8_t usage, std::uint8_t usageIndex) {
  switch (usage) {
    case D3DDECLUSAGE_POSITION:
    // Both position usages share slot 0, so one declaration can carry only one of them.
    case D3DDECLUSAGE_POSITIONT: return usageIndex == 0 ? 0 : -1;
    // The second set of weights sits at 14, since 2 to 13 belong to other usages.
    case D3DDECLUSAGE_BLENDWEIGHT: return usageIndex == 0 ? 1 : usageIndex == 1 ? 14 : -1;
    case D3DDECLUSAGE_BLENDINDICES: return usageIndex == 0 ? 2 : -1;
    case D3DDECLUSAGE_NORMAL: return usageIndex == 0 ? 3 : -1;
    case D3DDECLUSAGE_COLOR: return usageIndex < 2 ? 4 + usageIndex : -1;
    // Texture coordinates 0 to 5 take slots 6 to 11. Set 6 jumps to 15, because 12 to 14 are taken
    // by the tangent, the binormal and the second weights; set 7 and up have no slot.
    case D3DDECLUSAGE_TEXCOORD: return usageIndex < 6 ? 6 + usageIndex : usageIndex == 6 ? 15 : -1;
    case D3DDECLUSAGE_TANGENT: return usageIndex == 0 ? 12 : -1;
    case D3DDECLUSAGE_BINORMAL: return usageIndex == 0 ? 13 : -1;
    default: return -1;
  }
}

std::uint32_t D3DFloatBits(float value) {
  std::uint32_t bits;
  // Copying the bytes keeps the exact bit pattern and avoids the undefined behaviour of reading a
  // float through an integer pointer. 1.0f becomes 0x3F800000, not 1.
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float D3DBitsFloat(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

namespace {
// Null until a factory is installed; installing another replaces it, and passing null removes it.
D3D9Factory g_d3d9Factory = nullptr;
// One flag for the whole process, not one per device. It is only stored here; the devices have to
// ask for it.
bool g_windowPixelWorkDiscarded = false;
}  // namespace

void SetWindowPixelWorkDiscarded(bool discarded) { g_windowPixelWorkDiscarded = discarded; }

bool IsWindowPixelWorkDiscarded() { return g_windowPixelWorkDiscarded; }

void SetDirect3DFactory(D3D9Factory factory) { g_d3d9Factory = factory; }

IDirect3D9* Direct3DCreate9(std::uint32_t sdkVersion) {
  if (g_d3d9Factory == nullptr) return nullptr;
  // The version goes to the factory unchecked, and the factory's answer, null included, goes back
  // to the caller unchanged.
  return g_d3d9Factory(sdkVersion);
}

/*
 * Declares the vocabulary shared by callers of the device interface and its implementations: a
 * caller fills a plain structure or picks an enumerator, and passes it to a device call that
 * answers with an HRESULT. The sign of that result separates success from failure. Structures
 * start with defined defaults, mostly zero, so a caller sets only the fields it needs. Render and
 * sampler states travel as 32-bit values whatever they mean, with floats passed as their bits. The
 * enumerator numbers double as table indices and file contents, so they must not be renumbered.
 */
#pragma once
// Value types of the Direct3D-9-shaped device layer: result codes, formats,
// pools, usages, lock flags, states and the plain structures the device calls
// take. Numeric values follow Direct3D 9 wherever stored files (DDS headers,
// vertex element records) or tables may rely on them.

#include <cstdint>

using HRESULT = std::int32_t;
using D3DCOLOR = std::uint32_t;  // 0xAARRGGBB

// Components are cut to their low 8 bits, not clamped, so 256 becomes 0. (255, 16, 32, 48) gives
// 0xFF102030.
constexpr D3DCOLOR D3DCOLOR_ARGB(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return ((a & 0xFFu) << 24) | ((r & 0xFFu) << 16) | ((g & 0xFFu) << 8) | (b & 0xFFu);
}

// The first character lands in the lowest byte, so on a little-endian machine the code reads in
// order in memory: 'D', 'X', 'T', '1' gives 0x31545844. The casts through uint8_t keep a negative
// char from spreading its sign bits over the other characters.
constexpr std::uint32_t D3DMakeFourCC(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(a)) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b)) << 8) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 16) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(d)) << 24);
}

// ---------------------------------------------------------------------------
// Result codes

constexpr HRESULT MakeD3DResult(std::uint32_t code) { return static_cast<HRESULT>(0x88760000u | code); }

constexpr HRESULT D3D_OK = 0;
// Positive, so D3DSucceeded accepts it. Code polling a query has to compare with D3D_OK to tell a
// finished result from one still in flight.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
// The decimal codes go into the low 16 bits under 0x8876, whose top bit makes the result negative.
// D3DERR_INVALIDCALL, for instance, is 2156 = 0x86C, giving 0x8876086C.
constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = MakeD3DResult(2072);
constexpr HRESULT D3DERR_UNSUPPORTEDCOLOROPERATION = MakeD3DResult(2073);
constexpr HRESULT D3DERR_UNSUPPORTEDCOLORARG = MakeD3DResult(2074);
constexpr HRESULT D3DERR_UNSUPPORTEDALPHAOPERATION = MakeD3DResult(2075);
constexpr HRESULT D3DERR_UNSUPPORTEDALPHAARG = MakeD3DResult(2076);
constexpr HRESULT D3DERR_TOOMANYOPERATIONS = MakeD3DResult(2077);
constexpr HRESULT D3DERR_CONFLICTINGTEXTUREFILTER = MakeD3DResult(2078);
constexpr HRESULT D3DERR_UNSUPPORTEDFACTORVALUE = MakeD3DResult(2079);
constexpr HRESULT D3DERR_CONFLICTINGRENDERSTATE = MakeD3DResult(2081);
constexpr HRESULT D3DERR_UNSUPPORTEDTEXTUREFILTER = MakeD3DResult(2082);
constexpr HRESULT D3DERR_CONFLICTINGTEXTUREPALETTE = MakeD3DResult(2086);
constexpr HRESULT D3DERR_DRIVERINTERNALERROR = MakeD3DResult(2087);
constexpr HRESULT D3DERR_NOTFOUND = MakeD3DResult(2150);
constexpr HRESULT D3DERR_MOREDATA = MakeD3DResult(2151);
constexpr HRESULT D3DERR_DEVICELOST = MakeD3DResult(2152);      // 0x88760868
constexpr HRESULT D3DERR_DEVICENOTRESET = MakeD3DResult(2153);  // 0x88760869
constexpr HRESULT D3DERR_NOTAVAILABLE = MakeD3DResult(2154);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = MakeD3DResult(380);
constexpr HRESULT D3DERR_INVALIDDEVICE = MakeD3DResult(2155);
constexpr HRESULT D3DERR_INVALIDCALL = MakeD3DResult(2156);
constexpr HRESULT D3DERR_DRIVERINVALIDCALL = MakeD3DResult(2157);
constexpr HRESULT D3DERR_WASSTILLDRAWING = MakeD3DResult(540);
// Written out in full because MakeD3DResult would set the top bit and turn this success code into
// a failure.
constexpr HRESULT D3DOK_NOAUTOGEN = static_cast<HRESULT>(0x0876086Fu);

// Tests the sign, not equality with D3D_OK, so informative codes such as S_FALSE count as success.
constexpr bool D3DSucceeded(HRESULT hr) { return hr >= 0; }
constexpr bool D3DFailed(HRESULT hr) { return hr < 0; }

// ---------------------------------------------------------------------------
// Formats

enum D3DFORMAT : std::uint32_t {
  D3DFMT_UNKNOWN = 0,
  D3DFMT_R8G8B8 = 20,
  // Channel names run from the highest bits to the lowest. A8R8G8B8 is 0xAARRGGBB as a number and
  // therefore B, G, R, A as bytes on a little-endian machine; A8B8G8R8 is R, G, B, A.
  D3DFMT_A8R8G8B8 = 21,
  D3DFMT_X8R8G8B8 = 22,
  D3DFMT_R5G6B5 = 23,
  D3DFMT_X1R5G5B5 = 24,
  D3DFMT_A1R5G5B5 = 25,
  D3DFMT_A4R4G4B4 = 26,
  D3DFMT_R3G3B2 = 27,
  D3DFMT_A8 = 28,
  D3DFMT_A8R3G3B2 = 29,
  D3DFMT_X4R4G4B4 = 30,
  D3DFMT_A2B10G10R10 = 31,
  D3DFMT_A8B8G8R8 = 32,
  D3DFMT_X8B8G8R8 = 33,
  D3DFMT_G16R16 = 34,
  D3DFMT_A2R10G10B10 = 35,
  D3DFMT_A16B16G16R16 = 36,
  D3DFMT_A8P8 = 40,
  D3DFMT_P8 = 41,
  D3DFMT_L8 = 50,
  D3DFMT_A8L8 = 51,
  D3DFMT_A4L4 = 52,
  D3DFMT_V8U8 = 60,
  D3DFMT_L6V5U5 = 61,
  D3DFMT_X8L8V8U8 = 62,
  D3DFMT_Q8W8V8U8 = 63,
  D3DFMT_V16U16 = 64,
  D3DFMT_A2W10V10U10 = 67,
  D3DFMT_D16_LOCKABLE = 70,
  D3DFMT_D32 = 71,
  D3DFMT_D15S1 = 73,
  D3DFMT_D24S8 = 75,
  D3DFMT_D24X8 = 77,
  D3DFMT_D24X4S4 = 79,
  D3DFMT_D16 = 80,
  D3DFMT_L16 = 81,
  D3DFMT_D32F_LOCKABLE = 82,
  D3DFMT_D24FS8 = 83,
  D3DFMT_VERTEXDATA = 100,
  D3DFMT_INDEX16 = 101,
  D3DFMT_INDEX32 = 102,
  D3DFMT_Q16W16V16U16 = 110,
  D3DFMT_R16F = 111,
  D3DFMT_G16R16F = 112,
  D3DFMT_A16B16G16R16F = 113,
  D3DFMT_R32F = 114,
  D3DFMT_G32R32F = 115,
  D3DFMT_A32B32G32R32F = 116,
  // The compressed formats use character codes in place of small numbers, so a format value cannot
  // serve as an index into a short array. DXT2 and DXT4 share the block layouts of DXT3 and DXT5
  // and differ in having colour premultiplied by alpha.
  D3DFMT_DXT1 = D3DMakeFourCC('D', 'X', 'T', '1'),
  D3DFMT_DXT2 = D3DMakeFourCC('D', 'X', 'T', '2'),
  D3DFMT_DXT3 = D3DMakeFourCC('D', 'X', 'T', '3'),
  D3DFMT_DXT4 = D3DMakeFourCC('D', 'X', 'T', '4'),
  D3DFMT_DXT5 = D3DMakeFourCC('D', 'X', 'T', '5'),
};

enum D3DRESOURCETYPE : std::uint32_t {
  D3DRTYPE_SURFACE = 1,
  D3DRTYPE_VOLUME = 2,
  D3DRTYPE_TEXTURE = 3,
  D3DRTYPE_VOLUMETEXTURE = 4,
  D3DRTYPE_CUBETEXTURE = 5,
  D3DRTYPE_VERTEXBUFFER = 6,
  D3DRTYPE_INDEXBUFFER = 7,
};

// The pool decides which copy calls accept a resource: UpdateSurface and UpdateTexture go from
// SYSTEMMEM to DEFAULT, GetRenderTargetData goes to SYSTEMMEM, and StretchRect stays within
// DEFAULT.
enum D3DPOOL : std::uint32_t {
  D3DPOOL_DEFAULT = 0,
  D3DPOOL_MANAGED = 1,
  D3DPOOL_SYSTEMMEM = 2,
  D3DPOOL_SCRATCH = 3,
};

// Usage bits (combined in a uint32_t).
constexpr std::uint32_t D3DUSAGE_RENDERTARGET = 0x00000001u;
constexpr std::uint32_t D3DUSAGE_DEPTHSTENCIL = 0x00000002u;
constexpr std::uint32_t D3DUSAGE_WRITEONLY = 0x00000008u;
constexpr std::uint32_t D3DUSAGE_DYNAMIC = 0x00000200u;
constexpr std::uint32_t D3DUSAGE_AUTOGENMIPMAP = 0x00000400u;

// Lock flags.
constexpr std::uint32_t D3DLOCK_READONLY = 0x00000010u;
constexpr std::uint32_t D3DLOCK_NOSYSLOCK = 0x00000800u;
// By Direct3D's rules the caller promises with NOOVERWRITE not to touch data that earlier draws
// still read, and gives up the old contents with DISCARD. Both exist to avoid waiting for the GPU.
constexpr std::uint32_t D3DLOCK_NOOVERWRITE = 0x00001000u;
constexpr std::uint32_t D3DLOCK_DISCARD = 0x00002000u;
// In Direct3D 9 a lock that would have to wait answers D3DERR_WASSTILLDRAWING when this is set.
constexpr std::uint32_t D3DLOCK_DONOTWAIT = 0x00004000u;

// Faces come in positive and negative pairs per axis, X, Y, Z, the same order as OpenGL's cube map
// face targets.
enum D3DCUBEMAP_FACES : std::uint32_t {
  D3DCUBEMAP_FACE_POSITIVE_X = 0,
  D3DCUBEMAP_FACE_NEGATIVE_X = 1,
  D3DCUBEMAP_FACE_POSITIVE_Y = 2,
  D3DCUBEMAP_FACE_NEGATIVE_Y = 3,
  D3DCUBEMAP_FACE_POSITIVE_Z = 4,
  D3DCUBEMAP_FACE_NEGATIVE_Z = 5,
};

// From 2 upward the value is the sample count itself. NONMASKABLE is 1 but does not mean one
// sample; there the quality level selects the mode.
enum D3DMULTISAMPLE_TYPE : std::uint32_t {
  D3DMULTISAMPLE_NONE = 0,
  D3DMULTISAMPLE_NONMASKABLE = 1,
  D3DMULTISAMPLE_2_SAMPLES = 2,
  D3DMULTISAMPLE_4_SAMPLES = 4,
  D3DMULTISAMPLE_8_SAMPLES = 8,
};

enum D3DTEXTUREFILTERTYPE : std::uint32_t {
  // As a mip filter this turns mipmapping off, leaving only the top level in use.
  D3DTEXF_NONE = 0,
  D3DTEXF_POINT = 1,
  D3DTEXF_LINEAR = 2,
  D3DTEXF_ANISOTROPIC = 3,
};

// ---------------------------------------------------------------------------
// Device creation and presentation

enum D3DDEVTYPE : std::uint32_t {
  D3DDEVTYPE_HAL = 1,
  D3DDEVTYPE_REF = 2,
  D3DDEVTYPE_SW = 3,
  D3DDEVTYPE_NULLREF = 4,
};

constexpr std::uint32_t D3D_SDK_VERSION = 32;
constexpr std::uint32_t D3DADAPTER_DEFAULT = 0;
constexpr std::uint32_t D3DCREATE_MULTITHREADED = 0x00000004u;
constexpr std::uint32_t D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x00000020u;
constexpr std::uint32_t D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x00000040u;

enum D3DSWAPEFFECT : std::uint32_t {
  D3DSWAPEFFECT_DISCARD = 1,
  D3DSWAPEFFECT_FLIP = 2,
  D3DSWAPEFFECT_COPY = 3,
};

constexpr std::uint32_t D3DPRESENT_INTERVAL_DEFAULT = 0x00000000u;
constexpr std::uint32_t D3DPRESENT_INTERVAL_ONE = 0x00000001u;
// A lone high bit, not an interval count, so it must be compared by name and not by size.
constexpr std::uint32_t D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;
constexpr std::uint32_t D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 0x00000001u;
constexpr std::uint32_t D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL = 0x00000002u;

enum D3DBACKBUFFER_TYPE : std::uint32_t { D3DBACKBUFFER_TYPE_MONO = 0 };

constexpr std::uint32_t D3DSGR_NO_CALIBRATION = 0;
constexpr std::uint32_t D3DSGR_CALIBRATE = 1;
constexpr std::uint32_t D3DCURSOR_IMMEDIATE_UPDATE = 1;

// CreateDevice and Reset take this by non-const pointer, so an implementation may write to it. A
// default one describes a windowed device with no multisampling and no automatic depth buffer;
// AutoDepthStencilFormat matters only with EnableAutoDepthStencil set.
struct D3DPRESENT_PARAMETERS {
  std::uint32_t BackBufferWidth = 0;
  std::uint32_t BackBufferHeight = 0;
  D3DFORMAT BackBufferFormat = D3DFMT_UNKNOWN;
  std::uint32_t BackBufferCount = 0;
  D3DMULTISAMPLE_TYPE MultiSampleType = D3DMULTISAMPLE_NONE;
  std::uint32_t MultiSampleQuality = 0;
  D3DSWAPEFFECT SwapEffect = D3DSWAPEFFECT_DISCARD;
  void* hDeviceWindow = nullptr;  // the GL device takes an SDL_Window*, or null for headless
  bool Windowed = true;
  bool EnableAutoDepthStencil = false;
  D3DFORMAT AutoDepthStencilFormat = D3DFMT_UNKNOWN;
  std::uint32_t Flags = 0;
  std::uint32_t FullScreen_RefreshRateInHz = 0;
  std::uint32_t PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
};

struct D3DDISPLAYMODE {
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::uint32_t RefreshRate = 0;
  D3DFORMAT Format = D3DFMT_UNKNOWN;
};

struct D3DADAPTER_IDENTIFIER9 {
  // The arrays start zeroed, so a name stays terminated as long as the writer leaves the last char
  // alone: 511 characters at most here.
  char Driver[512] = {};
  char Description[512] = {};
  char DeviceName[32] = {};
  std::uint32_t VendorId = 0;
  std::uint32_t DeviceId = 0;
};

// Version 3.0 gives 0xFFFE0300. Neither part is masked, so both must be below 256. Values order
// correctly within one kind (2.1 is 0x0201, below 0x0300), but the high word differs between
// vertex and pixel shaders, so the two kinds cannot be compared.
constexpr std::uint32_t D3DVS_VERSION(std::uint32_t major, std::uint32_t minor) {
  return 0xFFFE0000u | (major << 8) | minor;
}
constexpr std::uint32_t D3DPS_VERSION(std::uint32_t major, std::uint32_t minor) {
  return 0xFFFF0000u | (major << 8) | minor;
}

// Limits start at 0, so a field that an implementation leaves unset reads as unsupported.
struct D3DCAPS9 {
  D3DDEVTYPE DeviceType = D3DDEVTYPE_HAL;
  std::uint32_t AdapterOrdinal = 0;
  std::uint32_t MaxTextureWidth = 0;
  std::uint32_t MaxTextureHeight = 0;
  std::uint32_t MaxVolumeExtent = 0;
  std::uint32_t MaxAnisotropy = 0;
  std::uint32_t MaxSimultaneousTextures = 0;
  std::uint32_t MaxUserClipPlanes = 0;
  std::uint32_t MaxStreams = 0;
  std::uint32_t MaxPrimitiveCount = 0;
  std::uint32_t MaxVertexIndex = 0;
  std::uint32_t VertexShaderVersion = 0;
  std::uint32_t MaxVertexShaderConst = 0;
  std::uint32_t PixelShaderVersion = 0;
  std::uint32_t NumSimultaneousRTs = 0;
};

// The zeroed default is not neutral: it maps each input to black. An identity ramp stores i * 257,
// which takes 255 to 65535.
struct D3DGAMMARAMP {
  std::uint16_t red[256] = {};
  std::uint16_t green[256] = {};
  std::uint16_t blue[256] = {};
};

// ---------------------------------------------------------------------------
// Geometry of rectangles, locks and viewports

// A rectangle in pixels, right and bottom exclusive (the platform RECT).
struct D3D9Rect {
  // The width is right - left: left 10 and right 30 cover 20 pixels, 10 to 29.
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

struct D3D9Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// Clear rectangles.
struct D3DRECT {
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
  std::int32_t x2 = 0;
  std::int32_t y2 = 0;
};

// As with rectangles, the far edges Right, Bottom and Back are exclusive, so a single slice z has
// Front z and Back z + 1.
struct D3DBOX {
  std::uint32_t Left = 0;
  std::uint32_t Top = 0;
  std::uint32_t Right = 0;
  std::uint32_t Bottom = 0;
  std::uint32_t Front = 0;
  std::uint32_t Back = 0;
};

struct D3DLOCKED_RECT {
  std::int32_t Pitch = 0;  // bytes per row (per block row for DXT formats)
  void* pBits = nullptr;
};

struct D3DLOCKED_BOX {
  // The pixel at (x, y, z) of an uncompressed volume lies at pBits + z * SlicePitch + y * RowPitch
  // + x * bytes per pixel. Both pitches are in bytes and may include padding, so they should not
  // be derived from the width.
  std::int32_t RowPitch = 0;
  std::int32_t SlicePitch = 0;
  void* pBits = nullptr;
};

struct D3DSURFACE_DESC {
  D3DFORMAT Format = D3DFMT_UNKNOWN;
  D3DRESOURCETYPE Type = D3DRTYPE_SURFACE;
  std::uint32_t Usage = 0;
  D3DPOOL Pool = D3DPOOL_DEFAULT;
  D3DMULTISAMPLE_TYPE MultiSampleType = D3DMULTISAMPLE_NONE;
  std::uint32_t MultiSampleQuality = 0;
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
};

struct D3DVOLUME_DESC {
  D3DFORMAT Format = D3DFMT_UNKNOWN;
  D3DRESOURCETYPE Type = D3DRTYPE_VOLUME;
  std::uint32_t Usage = 0;
  D3DPOOL Pool = D3DPOOL_DEFAULT;
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::uint32_t Depth = 0;
};

struct D3DVERTEXBUFFER_DESC {
  D3DFORMAT Format = D3DFMT_VERTEXDATA;
  D3DRESOURCETYPE Type = D3DRTYPE_VERTEXBUFFER;
  std::uint32_t Usage = 0;
  D3DPOOL Pool = D3DPOOL_DEFAULT;
  std::uint32_t Size = 0;
  std::uint32_t FVF = 0;
};

struct D3DINDEXBUFFER_DESC {
  D3DFORMAT Format = D3DFMT_INDEX16;
  D3DRESOURCETYPE Type = D3DRTYPE_INDEXBUFFER;
  std::uint32_t Usage = 0;
  D3DPOOL Pool = D3DPOOL_DEFAULT;
  std::uint32_t Size = 0;
};

// A default viewport has the full depth range but no area, so Width and Height must be filled in.
// OpenGL counts window rows from the bottom, so a device built on it has to account for the
// different origin.
struct D3DVIEWPORT9 {
  std::uint32_t X = 0;  // from the top-left corner, as Direct3D counts
  std::uint32_t Y = 0;
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  float MinZ = 0.0f;
  float MaxZ = 1.0f;
};

constexpr std::uint32_t D3DCLEAR_TARGET = 0x1u;
constexpr std::uint32_t D3DCLEAR_ZBUFFER = 0x2u;
constexpr std::uint32_t D3DCLEAR_STENCIL = 0x4u;

// ---------------------------------------------------------------------------
// Drawing and vertex input

enum D3DPRIMITIVETYPE : std::uint32_t {
  // Draw calls count primitives, not vertices. For n primitives the types need n, 2n, n + 1, 3n, n
  // + 2 and n + 2 vertices in this order; 10 triangles take 30 as a list but 12 as a strip or fan.
  D3DPT_POINTLIST = 1,
  D3DPT_LINELIST = 2,
  D3DPT_LINESTRIP = 3,
  D3DPT_TRIANGLELIST = 4,
  D3DPT_TRIANGLESTRIP = 5,
  D3DPT_TRIANGLEFAN = 6,
};

// Stored in one byte so that it fits the Type field of an element record. A trailing N means that
// integers are scaled to fractions: byte 255 reads as 1.0 in UBYTE4N but as 255 in UBYTE4.
enum D3DDECLTYPE : std::uint8_t {
  D3DDECLTYPE_FLOAT1 = 0,
  D3DDECLTYPE_FLOAT2 = 1,
  D3DDECLTYPE_FLOAT3 = 2,
  D3DDECLTYPE_FLOAT4 = 3,
  D3DDECLTYPE_D3DCOLOR = 4,  // bytes B, G, R, A; read as (R, G, B, A)
  D3DDECLTYPE_UBYTE4 = 5,
  D3DDECLTYPE_SHORT2 = 6,
  D3DDECLTYPE_SHORT4 = 7,
  D3DDECLTYPE_UBYTE4N = 8,
  D3DDECLTYPE_SHORT2N = 9,
  D3DDECLTYPE_SHORT4N = 10,
  D3DDECLTYPE_USHORT2N = 11,
  D3DDECLTYPE_USHORT4N = 12,
  D3DDECLTYPE_UDEC3 = 13,
  D3DDECLTYPE_DEC3N = 14,
  D3DDECLTYPE_FLOAT16_2 = 15,
  D3DDECLTYPE_FLOAT16_4 = 16,
  D3DDECLTYPE_UNUSED = 17,
};

enum D3DDECLMETHOD : std::uint8_t { D3DDECLMETHOD_DEFAULT = 0 };

// D3D9AttributeLocation turns these into shader input slots. PSIZE, TESSFACTOR, FOG, DEPTH and
// SAMPLE have none there and give -1.
enum D3DDECLUSAGE : std::uint8_t {
  D3DDECLUSAGE_POSITION = 0,
  D3DDECLUSAGE_BLENDWEIGHT = 1,
  D3DDECLUSAGE_BLENDINDICES = 2,
  D3DDECLUSAGE_NORMAL = 3,
  D3DDECLUSAGE_PSIZE = 4,
  D3DDECLUSAGE_TEXCOORD = 5,
  D3DDECLUSAGE_TANGENT = 6,
  D3DDECLUSAGE_BINORMAL = 7,
  D3DDECLUSAGE_TESSFACTOR = 8,
  D3DDECLUSAGE_POSITIONT = 9,
  D3DDECLUSAGE_COLOR = 10,
  D3DDECLUSAGE_FOG = 11,
  D3DDECLUSAGE_DEPTH = 12,
  D3DDECLUSAGE_SAMPLE = 13,
};

// One vertex element record (8 bytes, as stored).
struct D3DVERTEXELEMENT9 {
  std::uint16_t Stream = 0;
  std::uint16_t Offset = 0;
  // Plain bytes rather than the enum types, so a record read from a file can hold a value outside
  // the enumerators without trouble.
  std::uint8_t Type = D3DDECLTYPE_UNUSED;
  std::uint8_t Method = D3DDECLMETHOD_DEFAULT;
  std::uint8_t Usage = D3DDECLUSAGE_POSITION;
  std::uint8_t UsageIndex = 0;
};
// Two 16-bit and four 8-bit fields add up to 8 with no padding. Stored records depend on that
// size, so a field cannot be added or widened.
static_assert(sizeof(D3DVERTEXELEMENT9) == 8);

// Closes an element array, which carries no length of its own. Stream 0xFF marks the end and
// cannot clash with a real stream, as D3D9_MAX_STREAMS is 4. A default-constructed element has
// Stream 0 and is therefore not an end marker.
constexpr D3DVERTEXELEMENT9 D3DDECL_END() { return D3DVERTEXELEMENT9{0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}; }
constexpr std::uint32_t D3DMAXDECLLENGTH = 64;

// ---------------------------------------------------------------------------
// Render states (values of the states the layer supports)

enum D3DRENDERSTATETYPE : std::uint32_t {
  // The numbers are sparse and serve directly as indices into a table of D3DRS_COUNT entries, so
  // gaps are simply unused slots.
  D3DRS_ZENABLE = 7,
  D3DRS_FILLMODE = 8,
  D3DRS_SHADEMODE = 9,
  D3DRS_ZWRITEENABLE = 14,
  D3DRS_ALPHATESTENABLE = 15,
  D3DRS_LASTPIXEL = 16,
  D3DRS_SRCBLEND = 19,
  D3DRS_DESTBLEND = 20,
  D3DRS_CULLMODE = 22,
  D3DRS_ZFUNC = 23,
  D3DRS_ALPHAREF = 24,
  D3DRS_ALPHAFUNC = 25,
  D3DRS_DITHERENABLE = 26,
  D3DRS_ALPHABLENDENABLE = 27,
  D3DRS_FOGENABLE = 28,
  D3DRS_SPECULARENABLE = 29,
  D3DRS_STENCILENABLE = 52,
  D3DRS_STENCILFAIL = 53,
  D3DRS_STENCILZFAIL = 54,
  D3DRS_STENCILPASS = 55,
  D3DRS_STENCILFUNC = 56,
  D3DRS_STENCILREF = 57,
  D3DRS_STENCILMASK = 58,
  D3DRS_STENCILWRITEMASK = 59,
  D3DRS_TEXTUREFACTOR = 60,
  D3DRS_CLIPPING = 136,
  D3DRS_LIGHTING = 137,
  D3DRS_CLIPPLANEENABLE = 152,
  D3DRS_POINTSIZE = 154,
  D3DRS_MULTISAMPLEANTIALIAS = 161,
  D3DRS_MULTISAMPLEMASK = 162,
  D3DRS_COLORWRITEENABLE = 168,
  D3DRS_BLENDOP = 171,
  D3DRS_SCISSORTESTENABLE = 174,
  // Holds a float as bits, as do DEPTHBIAS and POINTSIZE: convert with D3DFloatBits, since a plain
  // cast of 1.0f would store 1, which reads back as a tiny fraction.
  D3DRS_SLOPESCALEDEPTHBIAS = 175,
  D3DRS_TWOSIDEDSTENCILMODE = 185,
  // In Direct3D the CCW_ states take effect only while TWOSIDEDSTENCILMODE is on; they then govern
  // counter-clockwise triangles.
  D3DRS_CCW_STENCILFAIL = 186,
  D3DRS_CCW_STENCILZFAIL = 187,
  D3DRS_CCW_STENCILPASS = 188,
  D3DRS_CCW_STENCILFUNC = 189,
  // Write masks for render targets 1 to 3. Target 0 uses D3DRS_COLORWRITEENABLE at 168, so the
  // mask of a target cannot be found by adding its index to that number.
  D3DRS_COLORWRITEENABLE1 = 190,
  D3DRS_COLORWRITEENABLE2 = 191,
  D3DRS_COLORWRITEENABLE3 = 192,
  D3DRS_BLENDFACTOR = 193,
  D3DRS_SRGBWRITEENABLE = 194,
  D3DRS_DEPTHBIAS = 195,
  D3DRS_SEPARATEALPHABLENDENABLE = 206,
  D3DRS_SRCBLENDALPHA = 207,
  D3DRS_DESTBLENDALPHA = 208,
  D3DRS_BLENDOPALPHA = 209,
};
// One more than the highest state, BLENDOPALPHA at 209. Adding a state with a higher number means
// raising this, or indexing with it would run past the table.
constexpr std::uint32_t D3DRS_COUNT = 210;  // size of a render-state table

// Starts at 1, as the blend operation, comparison, cull and stencil enumerations do, so a
// zero-filled state table does not hold valid values for them and needs explicit defaults.
enum D3DBLEND : std::uint32_t {
  D3DBLEND_ZERO = 1,
  D3DBLEND_ONE = 2,
  D3DBLEND_SRCCOLOR = 3,
  D3DBLEND_INVSRCCOLOR = 4,
  D3DBLEND_SRCALPHA = 5,
  D3DBLEND_INVSRCALPHA = 6,
  D3DBLEND_DESTALPHA = 7,
  D3DBLEND_INVDESTALPHA = 8,
  D3DBLEND_DESTCOLOR = 9,
  D3DBLEND_INVDESTCOLOR = 10,
  D3DBLEND_SRCALPHASAT = 11,
  D3DBLEND_BLENDFACTOR = 14,
  D3DBLEND_INVBLENDFACTOR = 15,
};

// SUBTRACT is source minus destination and REVSUBTRACT the opposite. MIN and MAX ignore the blend
// factors.
enum D3DBLENDOP : std::uint32_t {
  D3DBLENDOP_ADD = 1,
  D3DBLENDOP_SUBTRACT = 2,
  D3DBLENDOP_REVSUBTRACT = 3,
  D3DBLENDOP_MIN = 4,
  D3DBLENDOP_MAX = 5,
};

// The new value stands on the left: LESS passes when the incoming depth is below the stored one.
// The order matches OpenGL's, whose constants run from 0x0200 for NEVER to 0x0207 for ALWAYS.
enum D3DCMPFUNC : std::uint32_t {
  D3DCMP_NEVER = 1,
  D3DCMP_LESS = 2,
  D3DCMP_EQUAL = 3,
  D3DCMP_LESSEQUAL = 4,
  D3DCMP_GREATER = 5,
  D3DCMP_NOTEQUAL = 6,
  D3DCMP_GREATEREQUAL = 7,
  D3DCMP_ALWAYS = 8,
};

// Names the winding that is thrown away, not the one that is kept.
enum D3DCULL : std::uint32_t {
  D3DCULL_NONE = 1,
  D3DCULL_CW = 2,
  D3DCULL_CCW = 3,
};

enum D3DFILLMODE : std::uint32_t {
  D3DFILL_POINT = 1,
  D3DFILL_WIREFRAME = 2,
  D3DFILL_SOLID = 3,
};

// With 8 stencil bits, INCRSAT holds at 255 while INCR wraps from 255 to 0; DECRSAT and DECR
// differ in the same way at 0.
enum D3DSTENCILOP : std::uint32_t {
  D3DSTENCILOP_KEEP = 1,
  D3DSTENCILOP_ZERO = 2,
  D3DSTENCILOP_REPLACE = 3,
  D3DSTENCILOP_INCRSAT = 4,
  D3DSTENCILOP_DECRSAT = 5,
  D3DSTENCILOP_INVERT = 6,
  D3DSTENCILOP_INCR = 7,
  D3DSTENCILOP_DECR = 8,
};

enum D3DZBUFFERTYPE : std::uint32_t { D3DZB_FALSE = 0, D3DZB_TRUE = 1 };

// Bits to be combined with OR; 0xF writes the four channels.
constexpr std::uint32_t D3DCOLORWRITEENABLE_RED = 0x1u;
constexpr std::uint32_t D3DCOLORWRITEENABLE_GREEN = 0x2u;
constexpr std::uint32_t D3DCOLORWRITEENABLE_BLUE = 0x4u;
constexpr std::uint32_t D3DCOLORWRITEENABLE_ALPHA = 0x8u;
constexpr std::uint32_t D3DCLIPPLANE0 = 0x1u;

// Render states holding a float carry its bits (DEPTHBIAS, SLOPESCALEDEPTHBIAS, POINTSIZE).
std::uint32_t D3DFloatBits(float value);
// Inverse of D3DFloatBits: 0x3F800000 gives 1.0f.
float D3DBitsFloat(std::uint32_t bits);

// ---------------------------------------------------------------------------
// Sampler states

enum D3DSAMPLERSTATETYPE : std::uint32_t {
  D3DSAMP_ADDRESSU = 1,
  D3DSAMP_ADDRESSV = 2,
  D3DSAMP_ADDRESSW = 3,
  D3DSAMP_BORDERCOLOR = 4,
  D3DSAMP_MAGFILTER = 5,
  D3DSAMP_MINFILTER = 6,
  D3DSAMP_MIPFILTER = 7,
  // A float carried as its bits, like the depth bias render states.
  D3DSAMP_MIPMAPLODBIAS = 8,
  // The index of the most detailed level that may be used, so 0 allows the full chain and 2 skips
  // the two largest levels.
  D3DSAMP_MAXMIPLEVEL = 9,
  D3DSAMP_MAXANISOTROPY = 10,
  D3DSAMP_SRGBTEXTURE = 11,
};
// Sized for direct indexing by state number, 1 to 11, which leaves slot 0 unused.
constexpr std::uint32_t D3DSAMP_COUNT = 12;

// For a coordinate of 1.25, WRAP samples at 0.25, MIRROR at 0.75 and CLAMP at the edge, while
// BORDER takes the border colour. MIRRORONCE mirrors around 0 and then clamps.
enum D3DTEXTUREADDRESS : std::uint32_t {
  D3DTADDRESS_WRAP = 1,
  D3DTADDRESS_MIRROR = 2,
  D3DTADDRESS_CLAMP = 3,
  D3DTADDRESS_BORDER = 4,
  D3DTADDRESS_MIRRORONCE = 5,
};

constexpr std::uint32_t D3D9_MAX_SAMPLERS = 16;
constexpr std::uint32_t D3D9_MAX_STREAMS = 4;
constexpr std::uint32_t D3D9_MAX_RENDER_TARGETS = 4;
// A register is 4 floats, so the vertex set is 1024 floats and the pixel set 896. A range has to
// satisfy start + count <= the limit: from register 250, at most 6 vertex registers fit.
constexpr std::uint32_t D3D9_VS_CONSTANT_COUNT = 256;  // float4 registers
constexpr std::uint32_t D3D9_PS_CONSTANT_COUNT = 224;

// ---------------------------------------------------------------------------
// Queries

enum D3DQUERYTYPE : std::uint32_t {
  D3DQUERYTYPE_EVENT = 8,
  D3DQUERYTYPE_OCCLUSION = 9,
};
// In Direct3D an occlusion query is opened with BEGIN and closed with END around the draws it
// counts, while an event query takes END alone.
constexpr std::uint32_t D3DISSUE_END = 0x1u;
constexpr std::uint32_t D3DISSUE_BEGIN = 0x2u;
constexpr std::uint32_t D3DGETDATA_FLUSH = 0x1u;

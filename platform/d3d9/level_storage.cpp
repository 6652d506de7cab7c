/*
 * Keeps one flat array of level records and works out where any pixel or block lies inside a
 * level's bytes. Allocate fills in the sizes and pitches that the pointer methods and D3D9CopyRect
 * later use for their offsets. RectPointer and BoxPointer go through EnsureBytes first, so a
 * lazily sized level gets its memory when a pointer to it is first wanted. D3D9CopyRect works on
 * two level records directly and allocates nothing, so both must already hold bytes.
 */
#include "platform/d3d9/level_storage.h"

#include <cstring>
#include <new>

#include "platform/d3d9/d3d9_format.h"

namespace d3d9_level_storage {
constexpr std::uint32_t kMaxEdge = 16384;
constexpr std::uint64_t kMaxBytes = 1ull << 31;
}  // namespace d3d9_level_storage

HRESULT D3D9LevelStorage::Allocate(D3DFORMAT format, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                                   std::uint32_t levels, std::uint32_t faces, bool lazy) {
  using namespace d3d9_level_storage;
  // Old contents go before the arguments are checked, so a refused call also empties the storage
  // and invalidates pointers into it.
  Free();
  const D3D9FormatInfo info = D3D9GetFormatInfo(format);
  if (!info.known || width == 0 || height == 0 || depth == 0 || levels == 0 || faces == 0) return D3DERR_INVALIDCALL;
  if (width > kMaxEdge || height > kMaxEdge || depth > kMaxEdge) return D3DERR_INVALIDCALL;
  if (levels > D3D9FullChainLength(width, height, depth)) return D3DERR_INVALIDCALL;
  std::uint64_t total = 0;
  try {
    items_.resize(static_cast<std::size_t>(levels) * faces);
    for (std::uint32_t f = 0; f < faces; ++f) {
      for (std::uint32_t l = 0; l < levels; ++l) {
        D3D9Level& level = items_[static_cast<std::size_t>(f) * levels + l];
        level.width = D3D9LevelSize(width, l);
        level.height = D3D9LevelSize(height, l);
        level.depth = D3D9LevelSize(depth, l);
        level.rowPitch = D3D9RowPitch(format, level.width);
        level.rowCount = D3D9RowCount(format, level.height);
        level.slicePitch = level.rowPitch * level.rowCount;
        // Summed in 64 bits over all faces and levels and checked after each one, before any pixel
        // memory is taken. Exactly 2 GiB still passes.
        total += static_cast<std::uint64_t>(level.slicePitch) * level.depth;
        if (total > kMaxBytes) {
          Free();
          return E_OUTOFMEMORY;
        }
      }
    }
    format_ = format;
    levels_ = levels;
    faces_ = faces;
    if (!lazy) {
      for (D3D9Level& level : items_) level.bytes.assign(static_cast<std::size_t>(level.slicePitch) * level.depth, 0);
    }
  } catch (const std::bad_alloc&) {
    // Reached when either the records or the pixel bytes run out of memory; levels that did get
    // bytes are dropped too.
    Free();
    return E_OUTOFMEMORY;
  }
  return D3D_OK;
}

// Empty bytes mean "not allocated yet", so existing contents are never cleared by a second call. A
// failed allocation leaves the level sized and can be tried again.
bool D3D9LevelStorage::EnsureBytes(std::uint32_t face, std::uint32_t level) {
  D3D9Level* item = Level(face, level);
  if (item == nullptr) return false;
  if (!item->bytes.empty()) return true;
  try {
    item->bytes.assign(static_cast<std::size_t>(item->slicePitch) * item->depth, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Zero counts make Level return null for any index, which also stops EnsureBytes and the pointer
// methods.
void D3D9LevelStorage::Free() {
  items_.clear();
  items_.shrink_to_fit();
  levels_ = 0;
  faces_ = 0;
  format_ = D3DFMT_UNKNOWN;
}

D3D9Level* D3D9LevelStorage::Level(std::uint32_t face, std::uint32_t level) {
  if (face >= faces_ || level >= levels_) return nullptr;
  // With 4 levels per face, face 2 level 1 is item 2 * 4 + 1 = 9.
  return &items_[static_cast<std::size_t>(face) * levels_ + level];
}

const D3D9Level* D3D9LevelStorage::Level(std::uint32_t face, std::uint32_t level) const {
  if (face >= faces_ || level >= levels_) return nullptr;
  return &items_[static_cast<std::size_t>(face) * levels_ + level];
}

std::uint8_t* D3D9LevelStorage::RectPointer(std::uint32_t face, std::uint32_t level, const D3D9Rect* rect) {
  if (!EnsureBytes(face, level)) return nullptr;
  D3D9Level* item = Level(face, level);
  if (rect == nullptr) return item->bytes.data();
  if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
      static_cast<std::uint32_t>(rect->right) > item->width || static_cast<std::uint32_t>(rect->bottom) > item->height)
    return nullptr;
  const D3D9FormatInfo info = D3D9GetFormatInfo(format_);
  const std::uint32_t edge = info.blockEdge;
  // The signs were checked above, which matters because `edge` is unsigned and a negative
  // coordinate would be converted before the remainder.
  if ((rect->left % edge) != 0 || (rect->top % edge) != 0) return nullptr;
  // Counts in blocks: with 4x4 blocks of 8 bytes and a row pitch of 128, left 8 and top 4 give 1 *
  // 128 + 2 * 8 = 144.
  const std::size_t offset = static_cast<std::size_t>(rect->top / edge) * item->rowPitch +
                             static_cast<std::size_t>(rect->left / edge) * info.blockBytes;
  return item->bytes.data() + offset;
}

std::uint8_t* D3D9LevelStorage::BoxPointer(std::uint32_t level, const D3DBOX* box) {
  if (!EnsureBytes(0, level)) return nullptr;
  D3D9Level* item = Level(0, level);
  if (box == nullptr) return item->bytes.data();
  if (box->Left >= box->Right || box->Top >= box->Bottom || box->Front >= box->Back || box->Right > item->width ||
      box->Bottom > item->height || box->Back > item->depth)
    return nullptr;
  const D3D9FormatInfo info = D3D9GetFormatInfo(format_);
  // The offset below counts single pixels, which holds only for uncompressed formats.
  if (info.compressed) return nullptr;
  const std::size_t offset = static_cast<std::size_t>(box->Front) * item->slicePitch +
                             static_cast<std::size_t>(box->Top) * item->rowPitch +
                             static_cast<std::size_t>(box->Left) * info.blockBytes;
  return item->bytes.data() + offset;
}

bool D3D9CopyRect(const D3D9Level& source, const D3D9Rect& sourceRect, D3D9Level& dest, D3D9Point destPoint,
                  D3DFORMAT format) {
  const D3D9FormatInfo info = D3D9GetFormatInfo(format);
  if (!info.known) return false;
  const std::int32_t w = sourceRect.right - sourceRect.left;
  const std::int32_t h = sourceRect.bottom - sourceRect.top;
  if (w <= 0 || h <= 0 || sourceRect.left < 0 || sourceRect.top < 0 || destPoint.x < 0 || destPoint.y < 0) return false;
  if (static_cast<std::uint32_t>(sourceRect.right) > source.width ||
      static_cast<std::uint32_t>(sourceRect.bottom) > source.height ||
      static_cast<std::uint32_t>(destPoint.x + w) > dest.width ||
      static_cast<std::uint32_t>(destPoint.y + h) > dest.height)
    return false;
  // A lazy level that EnsureBytes has not filled is refused here, even as a destination.
  if (source.bytes.empty() || dest.bytes.empty()) return false;
  const std::int32_t edge = static_cast<std::int32_t>(info.blockEdge);
  if (sourceRect.left % edge || sourceRect.top % edge || destPoint.x % edge || destPoint.y % edge) return false;
  // Rounds up so a partial block at the edge of a small level is copied whole: w = 6 with 4-pixel
  // blocks gives (6 + 3) / 4 = 2 blocks per row.
  const std::size_t rowBytes = static_cast<std::size_t>((w + edge - 1) / edge) * info.blockBytes;
  const std::int32_t rows = (h + edge - 1) / edge;
  for (std::int32_t r = 0; r < rows; ++r) {
    const std::uint8_t* from = source.bytes.data() +
                               static_cast<std::size_t>(sourceRect.top / edge + r) * source.rowPitch +
                               static_cast<std::size_t>(sourceRect.left / edge) * info.blockBytes;
    std::uint8_t* to = dest.bytes.data() + static_cast<std::size_t>(destPoint.y / edge + r) * dest.rowPitch +
                       static_cast<std::size_t>(destPoint.x / edge) * info.blockBytes;
    std::memcpy(to, from, rowBytes);
  }
  return true;
}

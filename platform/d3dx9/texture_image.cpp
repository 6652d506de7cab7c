/*
 * Builds complete textures from decoded images and copies rectangles between texture levels. Both
 * jobs prefer raw byte copies where format and size allow, because these lose nothing and need no
 * conversion; otherwise pixels pass through Color4 vectors, are resampled if needed and are packed
 * into the target format. BuildTextureImage works face by face from the top level down, since each
 * generated level is made from the one above it. CopyLevelRect writes straight into the
 * destination level, whereas BuildTextureImage replaces its output only on success.
 */
#include "platform/d3dx9/texture_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/d3dx9/dxt.h"

namespace d3dx9 {

namespace texture_image {

// Level `level` of face `face` of the file as colours (false for raw-only formats).
bool FileLevelColors(const Image& file, uint32_t face, uint32_t level, std::vector<Color4>& colors) {
  return ReadLevelColors(file.GetFormat(), file.Level(face, level), colors);
}

}  // namespace texture_image

Result BuildTextureImage(const Image& file, const TextureRequest& request, Image& out) {
  if (file.Empty()) return kInvalidCall;
  Image result;
  Result r = result.Create(request.type, request.format, request.width, request.height, request.depth, request.levels);
  if (r != kOk) return r;
  // At least one file level is always left to read: skipping 5 levels of a file that has 3 uses
  // its last one.
  const uint32_t skip = std::min(request.skipLevels, file.Levels() - 1);
  const bool sameFormat = file.GetFormat() == request.format;
  std::vector<Color4> colors;
  for (uint32_t face = 0; face < result.Faces(); ++face) {
    // A face the file has maps to itself. Face 0 must be finished first, because the missing faces
    // are copied from it.
    const uint32_t fileFace = face < file.Faces() ? face : 0;
    if (face > 0 && fileFace == 0) {
      // A face the file lacks is built from its first face, as face 0 was.
      for (uint32_t level = 0; level < result.Levels(); ++level) {
        const LevelView from = result.Level(0, level), to = result.Level(face, level);
        std::memcpy(to.data, from.data, size_t{to.slicePitch} * to.depth);
      }
      continue;
    }
    uint32_t level = 0;
    // Take over file levels while their sizes match.
    for (; level < result.Levels() && skip + level < file.Levels(); ++level) {
      const LevelView from = file.Level(fileFace, skip + level);
      const LevelView to = result.Level(face, level);
      // The first mismatch ends the takeover for good. A 256-pixel file with 2 levels skipped
      // fills a 64-pixel request from its 64-pixel level on, but a 100-pixel request stops here at
      // level 0.
      if (from.width != to.width || from.height != to.height || from.depth != to.depth) break;
      // The raw copy also serves formats that cannot be turned into colours. With differing
      // formats such a file ends in kFail.
      if (sameFormat) {
        std::memcpy(to.data, from.data, size_t{to.slicePitch} * to.depth);
      } else if (!texture_image::FileLevelColors(file, fileFace, skip + level, colors) ||
                 !WriteLevelColors(request.format, colors, to)) {
        return kFail;
      }
    }
    if (level == 0) {
      // The top differs in size: resample the first used file level.
      const LevelView from = file.Level(fileFace, skip);
      const LevelView to = result.Level(face, 0);
      if (!texture_image::FileLevelColors(file, fileFace, skip, colors)) return kFail;
      colors =
          ResampleColors(colors, from.width, from.height, from.depth, to.width, to.height, to.depth, request.filter);
      if (!WriteLevelColors(request.format, colors, to)) return kFail;
      // From here on the chain is generated from the resampled top, even if the file has smaller
      // levels of its own.
      level = 1;
    }
    // Generate what the file did not have, from the level above.
    for (; level < result.Levels(); ++level) {
      const LevelView up = result.Level(face, level - 1), down = result.Level(face, level);
      // The level is read back in the target format, so whatever precision that format lost
      // carries into the smaller levels. level is at least 1 here, so there is one above.
      if (!ReadLevelColors(request.format, up, colors)) return kFail;
      // A generated level has to be filled with something, so kNone falls back to point sampling.
      // Only the low byte selects the filter; other bits are passed on unchanged.
      const uint32_t mip = (request.mipFilter & 0xFF) == filter::kNone ? filter::kPoint : request.mipFilter;
      colors = ResampleColors(colors, up.width, up.height, up.depth, down.width, down.height, down.depth, mip);
      if (!WriteLevelColors(request.format, colors, down)) return kFail;
    }
  }
  out = std::move(result);
  return kOk;
}

Result CopyLevelRect(Format srcFormat, const LevelView& src, const PixelRect& srcRect, Format dstFormat,
                     const LevelView& dst, const PixelRect& dstRect, uint32_t filter) {
  if (!src.data || !dst.data) return kInvalidCall;
  // Refusing empty and reversed rectangles keeps the unsigned Width() and Height() from wrapping,
  // and the bounds keep the pixel offsets below inside the level.
  if (srcRect.right > src.width || srcRect.bottom > src.height || srcRect.left >= srcRect.right ||
      srcRect.top >= srcRect.bottom)
    return kInvalidCall;
  if (dstRect.right > dst.width || dstRect.bottom > dst.height || dstRect.left >= dstRect.right ||
      dstRect.top >= dstRect.bottom)
    return kInvalidCall;
  // The parameter does not hide the namespace of the same name, because lookup before :: considers
  // only namespaces, types and templates.
  const bool noScale = (filter & 0xFF) == filter::kNone;
  // Copying a 10x4 rectangle into a 6x8 one moves 6x4 pixels with kNone, and fills all 6x8 with
  // any other filter.
  const uint32_t w = noScale ? std::min(srcRect.Width(), dstRect.Width()) : dstRect.Width();
  const uint32_t h = noScale ? std::min(srcRect.Height(), dstRect.Height()) : dstRect.Height();
  const bool blocks = IsBlockFormat(srcFormat) || IsBlockFormat(dstFormat);
  // Same format, same size, no blocks: plain row copies (also for raw-only formats).
  if (srcFormat == dstFormat && !blocks && (noScale || (w == srcRect.Width() && h == srcRect.Height()))) {
    const uint32_t bpp = BytesPerBlockOrPixel(srcFormat);
    for (uint32_t y = 0; y < h; ++y) {
      std::memcpy(dst.data + size_t{dstRect.top + y} * dst.rowPitch + size_t{dstRect.left} * bpp,
                  src.data + size_t{srcRect.top + y} * src.rowPitch + size_t{srcRect.left} * bpp, size_t{w} * bpp);
    }
    return kOk;
  }
  // Same block format, unscaled, on block edges: move whole blocks, so that
  // copies between compressed textures lose nothing to re-encoding.
  const auto blockAligned = [w, h](const PixelRect& r, const LevelView& v) {
    // A size that is not a multiple of 4 is allowed only where the rectangle ends at the level's
    // edge. In a level 10 wide, left 8 and width 2 pass, and (2 + 3) / 4 gives one block.
    return r.left % 4 == 0 && r.top % 4 == 0 && (w % 4 == 0 || r.left + w == v.width) &&
           (h % 4 == 0 || r.top + h == v.height);
  };
  if (srcFormat == dstFormat && IsBlockFormat(srcFormat) && noScale && blockAligned(srcRect, src) &&
      blockAligned(dstRect, dst)) {
    const uint32_t blockBytes = BytesPerBlockOrPixel(srcFormat);
    const uint32_t blocksAcross = (w + 3) / 4, blocksDown = (h + 3) / 4;
    for (uint32_t by = 0; by < blocksDown; ++by) {
      std::memcpy(dst.data + size_t{dstRect.top / 4 + by} * dst.rowPitch + size_t{dstRect.left / 4} * blockBytes,
                  src.data + size_t{srcRect.top / 4 + by} * src.rowPitch + size_t{srcRect.left / 4} * blockBytes,
                  size_t{blocksAcross} * blockBytes);
    }
    return kOk;
  }
  if (!IsConvertible(srcFormat) || !IsConvertible(dstFormat)) return kInvalidCall;
  LevelView srcSlice = src, dstSlice = dst;
  // Rectangles have no depth, so only the first slice of a volume level is read and written.
  srcSlice.depth = dstSlice.depth = 1;
  std::vector<Color4> from, to;
  // The destination is read as well: re-encoding a block needs the colours of its pixels outside
  // the rectangle.
  if (!ReadLevelColors(srcFormat, srcSlice, from) || !ReadLevelColors(dstFormat, dstSlice, to)) return kFail;
  std::vector<Color4> region(size_t{srcRect.Width()} * srcRect.Height());
  for (uint32_t y = 0; y < srcRect.Height(); ++y)
    std::copy_n(&from[size_t{srcRect.top + y} * src.width + srcRect.left], srcRect.Width(),
                &region[size_t{y} * srcRect.Width()]);
  if (!noScale) region = ResampleColors(region, srcRect.Width(), srcRect.Height(), 1, w, h, 1, filter);
  // Without scaling, region keeps the source width even when fewer pixels are copied. With a
  // source 10 wide and w = 6, rows still start 10 apart.
  const uint32_t regionWidth = noScale ? srcRect.Width() : w;
  for (uint32_t y = 0; y < h; ++y)
    std::copy_n(&region[size_t{y} * regionWidth], w, &to[size_t{dstRect.top + y} * dst.width + dstRect.left]);
  if (!IsBlockFormat(dstFormat)) {
    const uint32_t bpp = BytesPerBlockOrPixel(dstFormat);
    // Packs only the pixels of the rectangle, so the rest of the level does not go through a
    // conversion.
    for (uint32_t y = 0; y < h; ++y) {
      if (!PackPixels(dstFormat, &to[size_t{dstRect.top + y} * dst.width + dstRect.left], w,
                      dst.data + size_t{dstRect.top + y} * dst.rowPitch + size_t{dstRect.left} * bpp))
        return kFail;
    }
    return kOk;
  }
  // Re-encode only the blocks the rectangle touches; the others keep their bytes.
  const uint32_t blockBytes = DxtBlockBytes(dstFormat);
  uint8_t rgba[16][4];
  // Starts at the block holding the first pixel and runs while a block begins before the
  // rectangle's end. Left 5 and width 2 touch only block 1, which covers pixels 4 to 7.
  for (uint32_t by = dstRect.top / 4; by * 4 < dstRect.top + h; ++by) {
    for (uint32_t bx = dstRect.left / 4; bx * 4 < dstRect.left + w; ++bx) {
      for (uint32_t i = 0; i < 16; ++i) {
        // Blocks that stick out past the level repeat its last column or row. With width 10, block
        // 2 reads columns 8, 9, 9, 9.
        const uint32_t x = std::min(bx * 4 + i % 4, dst.width - 1), y = std::min(by * 4 + i / 4, dst.height - 1);
        const Color4& c = to[size_t{y} * dst.width + x];
        const float v[4] = {c.r, c.g, c.b, c.a};
        for (int k = 0; k < 4; ++k) {
          const float f = v[k] == v[k] ? std::clamp(v[k], 0.0f, 1.0f) : 0.0f;  // NaN reads as 0
          // Adding 0.5 rounds to the nearest value instead of cutting off: 0.5 becomes 127.5 + 0.5
          // = 128.
          rgba[i][k] = static_cast<uint8_t>(f * 255.0f + 0.5f);
        }
      }
      EncodeDxtBlock(dstFormat, rgba, dst.data + size_t{by} * dst.rowPitch + size_t{bx} * blockBytes);
    }
  }
  return kOk;
}

}  // namespace d3dx9

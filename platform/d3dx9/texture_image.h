#pragma once
// Building the exact image a texture asks for from a decoded file: top levels
// skipped, resized, converted, and the mip chain completed.
#include <cstdint>

#include "platform/d3dx9/convert.h"
#include "platform/d3dx9/image.h"

namespace d3dx9 {

struct TextureRequest {
  ResourceType type = ResourceType::kTexture;
  uint32_t width = 0;  // already resolved: no "take from file" values here
  uint32_t height = 0;
  uint32_t depth = 1;
  uint32_t levels = 1;  // at most the full chain
  Format format = fmt::kUnknown;
  uint32_t filter = filter::kDefault;     // for resizing the top level
  uint32_t mipFilter = filter::kDefault;  // for generated levels
  uint32_t skipLevels = 0;                // top levels of the file to drop
};

// Levels of the file whose sizes match the request are taken over (converted
// when the format differs); the top is resampled when its size differs; the
// rest of the chain is generated with the mip filter. A 2D file fills every
// face of a cube request; the first face of a cube file serves a 2D request.
Result BuildTextureImage(const Image& file, const TextureRequest& request, Image& out);

// A rectangle inside a level, right and bottom exclusive.
struct PixelRect {
  uint32_t left = 0, top = 0, right = 0, bottom = 0;
  uint32_t Width() const { return right - left; }
  uint32_t Height() const { return bottom - top; }
};

// Copies `srcRect` of one level into `dstRect` of another, converting the
// format. With filter kNone nothing is scaled: the overlap of the two sizes
// is copied and the rest of the destination rectangle is left as it was.
// Block formats are rewritten only in the blocks the rectangle touches.
Result CopyLevelRect(Format srcFormat, const LevelView& src, const PixelRect& srcRect, Format dstFormat,
                     const LevelView& dst, const PixelRect& dstRect, uint32_t filter);

}  // namespace d3dx9

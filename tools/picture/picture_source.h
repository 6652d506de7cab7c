#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Kit {

// A picture drawn from a text source, one command a line ('#' starts a
// comment; colours are RRGGBB or AARRGGBB in hexadecimal):
//
//   size W H                      canvas size, first (1..4096 each)
//   gradient TOP BOTTOM           vertical blend over the whole canvas
//   rect X Y W H COLOUR           filled rectangle
//   circle CX CY R COLOUR         filled disc
//   polygon COLOUR X Y X Y ...    filled polygon (even-odd), 3 to 64 corners
//
// Shapes are blended over what lies below them by their alpha, in order.
struct Picture {
  uint32_t m_width = 0;
  uint32_t m_height = 0;
  // Straight (not premultiplied) RGBA, 4 bytes a pixel, rows top first.
  std::vector<uint8_t> m_rgba;
};

// False with a message naming the line for anything it cannot draw.
bool DrawPictureSource(const std::string& source, Picture& picture, std::string& error);

// The picture as a PNG file's bytes; empty when it cannot be encoded.
std::vector<uint8_t> PicturePngBytes(const Picture& picture);

// The kinds of file a picture is written as (JPEG without its alpha).
enum class PictureFile { kPng, kTga, kJpeg };
inline constexpr int kJpegQuality = 90;
std::vector<uint8_t> PictureFileBytes(const Picture& picture, PictureFile kind);

}  // namespace Kit

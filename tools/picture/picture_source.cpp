/*
 * Runs a drawing source line by line onto an RGBA canvas, and packs such a canvas into the bytes
 * of an image file. Each command reads and checks its own words first and then paints pixel by
 * pixel through Blend, so later shapes lie over earlier ones. The size command allocates the
 * canvas, and every other command depends on that. Encoding is a separate step that copies the
 * finished canvas into a Direct3D-style image for the codecs. Drawing reports failure as false
 * with a message, encoding as an empty vector.
 */
#include "tools/picture/picture_source.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/d3dx9/format.h"
#include "platform/d3dx9/image.h"
#include "platform/d3dx9/image_codecs.h"
#include "tools/kit_files/source_lines.h"

namespace Kit {
namespace picture_source {

constexpr uint32_t kMaxSide = 4096;
constexpr size_t kMaxCorners = 64;

struct Colour {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Gathers four bits a digit, so eight digits fill the 32-bit value exactly. "80FF0000" gives alpha
// 128 and red 255; with six digits the top byte is empty and alpha is set to 255. A refused text
// leaves the colour as it was.
bool ParseColour(const std::string& text, Colour& colour) {
  if (text.size() != 6 && text.size() != 8) return false;
  uint32_t value = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    }
    if (digit < 0) return false;
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  colour.a = text.size() == 8 ? static_cast<uint8_t>(value >> 24) : 255;
  colour.r = static_cast<uint8_t>(value >> 16);
  colour.g = static_cast<uint8_t>(value >> 8);
  colour.b = static_cast<uint8_t>(value);
  return true;
}

// Lays one colour over one pixel. Coordinates are signed so that shapes may reach beyond the left
// and top edges; whatever falls outside the canvas is dropped here.
void Blend(Picture& picture, int64_t x, int64_t y, const Colour& colour) {
  if (x < 0 || y < 0 || x >= picture.m_width || y >= picture.m_height) return;
  uint8_t* pixel = &picture.m_rgba[(static_cast<size_t>(y) * picture.m_width + static_cast<size_t>(x)) * 4];
  const uint32_t a = colour.a;
  const uint8_t source[3] = {colour.r, colour.g, colour.b};
  // Adding 127 before the division rounds to the nearest value instead of down: 200 at alpha 128
  // over 100 gives (25600 + 12700 + 127) / 255 = 150.
  for (int i = 0; i < 3; ++i) pixel[i] = static_cast<uint8_t>((source[i] * a + pixel[i] * (255 - a) + 127) / 255);
  // Coverage adds up without passing 255: alpha 128 over 128 gives 128 + 63 = 191, and over an
  // opaque pixel the sum is exactly 255.
  pixel[3] = static_cast<uint8_t>(a + pixel[3] * (255 - a) / 255);
}

// Even-odd fill sampled at pixel centres.
void FillPolygon(Picture& picture, const std::vector<double>& xs, const std::vector<double>& ys, const Colour& colour) {
  const size_t n = xs.size();
  for (uint32_t y = 0; y < picture.m_height; ++y) {
    const double cy = y + 0.5;
    std::vector<double> crossings;
    // j trails i by one corner and starts at the last, so the closing edge is included.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      // An edge counts when its ends lie on different sides of the row's centre line. A corner
      // exactly on the line belongs to the lower-value side for both of its edges, which keeps the
      // number of crossings even. Level edges are skipped too, so the division below cannot meet a
      // zero.
      if ((ys[i] > cy) == (ys[j] > cy)) continue;
      crossings.push_back(xs[i] + (cy - ys[i]) * (xs[j] - xs[i]) / (ys[j] - ys[i]));
    }
    std::sort(crossings.begin(), crossings.end());
    // Sorted crossings are taken in pairs, entering and leaving. A pair at 2.0 and 5.0 gives from
    // = ceil(1.5) = 2 and to = floor(4.5) = 4, the pixels whose centres lie between them.
    for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
      const int64_t from = static_cast<int64_t>(std::ceil(crossings[k] - 0.5));
      const int64_t to = static_cast<int64_t>(std::floor(crossings[k + 1] - 0.5));
      for (int64_t x = from; x <= to; ++x) Blend(picture, x, y, colour);
    }
  }
}

}  // namespace picture_source

// The picture is reset first and painted in place, so after a failure it holds whatever was drawn
// before the bad line.
bool DrawPictureSource(const std::string& source, Picture& picture, std::string& error) {
  namespace ps = picture_source;
  picture = Picture{};
  int lineNumber = 0;
  // Takes the line number by reference, so it names the line being worked on when it is called.
  auto fail = [&](const std::string& why) {
    error = LineError(lineNumber, why);
    return false;
  };
  for (const SourceLine& line : ReadSourceLines(source)) {
    lineNumber = line.number;
    std::istringstream words(line.text);
    std::string command;
    words >> command;
    if (command == "size") {
      int64_t w = 0, h = 0;
      // A canvas has at least one pixel, so non-empty pixel data serves as the mark that a size
      // was already given.
      if (!picture.m_rgba.empty()) return fail("a second size");
      // Reading signed numbers lets "-5" arrive as -5 and be refused; an unsigned read would wrap
      // it to a large value.
      if (!(words >> w >> h) || w < 1 || h < 1 || w > ps::kMaxSide || h > ps::kMaxSide) {
        return fail("size needs a width and a height of 1 to 4096");
      }
      picture.m_width = static_cast<uint32_t>(w);
      picture.m_height = static_cast<uint32_t>(h);
      // Starts as transparent black. The largest canvas takes 4096 * 4096 * 4 bytes, or 64 MiB.
      picture.m_rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
      continue;
    }
    if (picture.m_rgba.empty()) return fail("the size must come first");
    std::string colourText;
    ps::Colour colour;
    if (command == "gradient") {
      std::string bottomText;
      ps::Colour bottom;
      if (!(words >> colourText >> bottomText) || !ps::ParseColour(colourText, colour) ||
          !ps::ParseColour(bottomText, bottom)) {
        return fail("gradient needs two colours");
      }
      for (uint32_t y = 0; y < picture.m_height; ++y) {
        // Dividing by the height less one puts the first row at exactly TOP and the last at
        // exactly BOTTOM. A canvas one row high would divide zero by zero, so it takes TOP.
        const double t = picture.m_height > 1 ? static_cast<double>(y) / (picture.m_height - 1) : 0.0;
        // The difference is taken as int and may be negative: from 200 to 100 at t = 0.25 gives
        // 175.
        auto mix = [t](uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::lround(a + (b - a) * t)); };
        const ps::Colour row{mix(colour.r, bottom.r), mix(colour.g, bottom.g), mix(colour.b, bottom.b),
                             mix(colour.a, bottom.a)};
        for (uint32_t x = 0; x < picture.m_width; ++x) ps::Blend(picture, x, y, row);
      }
    } else if (command == "rect") {
      int64_t x = 0, y = 0, w = 0, h = 0;
      if (!(words >> x >> y >> w >> h >> colourText) || !ps::ParseColour(colourText, colour) || w < 0 || h < 0) {
        return fail("rect needs X Y W H and a colour");
      }
      // Clipping the loops to the canvas keeps a huge rectangle from costing time outside it. X =
      // -2 with W = 5 paints columns 0 to 2.
      for (int64_t row = std::max<int64_t>(y, 0); row < std::min<int64_t>(y + h, picture.m_height); ++row) {
        for (int64_t col = std::max<int64_t>(x, 0); col < std::min<int64_t>(x + w, picture.m_width); ++col) {
          ps::Blend(picture, col, row, colour);
        }
      }
    } else if (command == "circle") {
      double cx = 0, cy = 0, r = 0;
      // Written as !(r >= 0) so that a NaN radius is refused along with negative ones.
      if (!(words >> cx >> cy >> r >> colourText) || !ps::ParseColour(colourText, colour) || !(r >= 0) ||
          !std::isfinite(cx) || !std::isfinite(cy) || r > ps::kMaxSide * 2.0) {
        return fail("circle needs CX CY R and a colour");
      }
      for (uint32_t y = 0; y < picture.m_height; ++y) {
        for (uint32_t x = 0; x < picture.m_width; ++x) {
          const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
          // Tests the pixel's centre, with the rim included: radius 1 around (2, 2) paints the
          // four pixels that touch that point.
          if (dx * dx + dy * dy <= r * r) ps::Blend(picture, x, y, colour);
        }
      }
    } else if (command == "polygon") {
      std::vector<double> xs, ys;
      if (!(words >> colourText) || !ps::ParseColour(colourText, colour)) return fail("polygon needs a colour first");
      double x = 0, y = 0;
      while (words >> x >> y) {
        // The limit is tested before storing, so the 65th corner is the one refused. Both lists
        // grow together, as FillPolygon indexes them side by side.
        if (!std::isfinite(x) || !std::isfinite(y) || xs.size() == ps::kMaxCorners) {
          return fail("polygon corners must be numbers, at most 64");
        }
        xs.push_back(x);
        ys.push_back(y);
      }
      // The loop above ends both at the end of the line and at a word that is no number; eof tells
      // the two apart.
      if (!words.eof() || xs.size() < 3) return fail("polygon needs 3 to 64 corners as X Y pairs");
      ps::FillPolygon(picture, xs, ys, colour);
    } else {
      return fail("unknown command \"" + command + "\"");
    }
  }
  if (picture.m_rgba.empty()) {
    // The loop left the number of the last line here, but a missing size belongs to no line.
    lineNumber = 0;
    return fail("no size given");
  }
  return true;
}

std::vector<uint8_t> PicturePngBytes(const Picture& picture) { return PictureFileBytes(picture, PictureFile::kPng); }

// Copies the canvas into a texture with a single level, then encodes that in the wanted format.
std::vector<uint8_t> PictureFileBytes(const Picture& picture, PictureFile kind) {
  d3dx9::Image image;
  std::vector<uint8_t> out;
  if (image.Create(d3dx9::ResourceType::kTexture, d3dx9::fmt::kA8R8G8B8, picture.m_width, picture.m_height, 1, 1) !=
      d3dx9::kOk) {
    return out;
  }
  const d3dx9::LevelView level = image.Level(0, 0);
  for (uint32_t y = 0; y < picture.m_height; ++y) {
    for (uint32_t x = 0; x < picture.m_width; ++x) {
      const uint8_t* from = &picture.m_rgba[(static_cast<size_t>(y) * picture.m_width + x) * 4];
      // Rows are stepped by the image's own pitch, which need not equal the width times four.
      uint8_t* to = level.data + static_cast<size_t>(y) * level.rowPitch + x * 4;
      // A8R8G8B8 lies in memory as B, G, R, A.
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
      to[3] = from[3];
    }
  }
  d3dx9::Result result = d3dx9::kOk;
  switch (kind) {
    case PictureFile::kPng: result = d3dx9::EncodePng(image, out); break;
    case PictureFile::kTga: result = d3dx9::EncodeTga(image, out); break;
    case PictureFile::kJpeg: result = d3dx9::EncodeJpeg(image, kJpegQuality, out); break;
  }
  // Drops bytes an encoder may have put out before failing, since callers take an empty result as
  // the sign of failure.
  if (result != d3dx9::kOk) out.clear();
  return out;
}

}  // namespace Kit

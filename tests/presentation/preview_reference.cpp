/*
 * Computes on the CPU what the preview shaders should draw, so that a test can hold a device's
 * picture against it. The registers are filled first; the vertex functions read them and return
 * clip positions with texture coordinates and colour. Raster::DrawTriangle places three such
 * vertices on the target, interpolates them and asks a pixel program for each covered pixel's
 * colour, where the program may sample a Texture. Triangles add to the same raster in the order
 * they are drawn, and Compare finally checks it against packed pixels, leaving out those near an
 * outline.
 */
#include "tests/presentation/preview_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace preview_reference {

namespace {

F4 Add(const F4& a, const F4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
F4 Sub(const F4& a, const F4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
F4 Scale(const F4& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
F4 Mul(const F4& a, const F4& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
float Dot(const F4& a, const F4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
F4 Lerp(const F4& a, const F4& b, float t) { return Add(a, Scale(Sub(b, a), t)); }

// With w = 1 a dot product with a matrix row also adds the row's translation.
F4 Point(const CMatVector3& p) { return {p.x, p.y, p.z, 1.0f}; }

F4 ObjectToWorld(const Registers& r, const F4& p) { return {Dot(r.c[0], p), Dot(r.c[1], p), Dot(r.c[2], p), 1.0f}; }

// Takes the point by value to force w to 1, so callers may pass a w that holds something else, as
// ArrowVertex does.
F4 WorldToClip(const Registers& r, F4 world) {
  world.w = 1.0f;
  return {Dot(r.c[3], world), Dot(r.c[4], world), Dot(r.c[5], world), Dot(r.c[6], world)};
}

// The address register: the nearest integer of the index times 255.002.
int Index(float packed) { return static_cast<int>(std::floor(packed * 255.002f + 0.5f)); }

}  // namespace

// Each register takes four floats, so values must hold 4 * count of them. Set(11, v, 2) fills
// c[11] from v[0] to v[3] and c[12] from v[4] to v[7].
void Registers::Set(int first, const float* values, int count) {
  for (int i = 0; i < count; ++i)
    c[static_cast<size_t>(first + i)] = {values[4 * i], values[4 * i + 1], values[4 * i + 2], values[4 * i + 3]};
}

// The bytes lie in memory as blue, green, red, alpha, so x comes from byte 2 and z from byte 0.
F4 ReadPacked(const uint8_t* bytes) {
  return {bytes[2] / 255.0f, bytes[1] / 255.0f, bytes[0] / 255.0f, bytes[3] / 255.0f};
}

// Splitting by shifts gives the same order on any host. 0x80FF4000 becomes red 1.0, green 0.251,
// blue 0 and alpha 0.502.
F4 ReadPackedColor(uint32_t packed) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8),
                            static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 24)};
  return ReadPacked(bytes);
}

VertexOut WorldCursorVertex(const Registers& r, const CMatVector3& position, float u, float v, uint32_t color) {
  VertexOut out;
  out.clip = WorldToClip(r, ObjectToWorld(r, Point(position)));
  out.u = u;
  out.v = v;
  out.color = ReadPackedColor(color);
  return out;
}

F4 WorldCursorPixel(const F4& texel, const F4& color) { return Mul(texel, color); }

// Each curve point has three registers from c11 on: position with the v coordinate in w, tangent,
// and sideways direction with the half width in w. The element holds the side, the segment index
// and the place t along the segment.
VertexOut CurveVertex(const Registers& r, const uint8_t* element) {
  constexpr int kBasis = 131;
  constexpr int kPoints = 11;
  const F4 e = ReadPacked(element);
  const float side = e.x;
  const float t = e.z;
  // Segment 2 reads its start from 11 + 3 * 2 = 17 and its end from 20.
  const int a = kPoints + 3 * Index(e.y);
  const int b = a + 3;
  const F4 powers{t * t * t, t * t, t, 1.0f};
  const float h[4] = {Dot(r.c[kBasis], powers), Dot(r.c[kBasis + 1], powers), Dot(r.c[kBasis + 2], powers),
                      Dot(r.c[kBasis + 3], powers)};
  // The basis rows weigh, in this order, start point, end point, start tangent and end tangent.
  F4 q = Add(Add(Scale(r.c[a], h[0]), Scale(r.c[b], h[1])), Add(Scale(r.c[a + 1], h[2]), Scale(r.c[b + 1], h[3])));
  const F4 s = Lerp(r.c[a + 2], r.c[b + 2], t);
  const float length = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
  // Side 0 gives -1 and side 1 gives +1, so the two vertices move apart by s.w each. Dividing by
  // the length is needed because a blend of two unit vectors is shorter than one; the blend must
  // not be zero.
  const float push = (2.0f * side - 1.0f) * s.w / length;
  q = {q.x + s.x * push, q.y + s.y * push, q.z + s.z * push, 1.0f};
  VertexOut out;
  out.clip = WorldToClip(r, q);
  out.u = side;
  out.v = r.c[a].w + t * (r.c[b].w - r.c[a].w);
  return out;
}

F4 CurvePixel(const F4& texel, const F4& c0) { return Mul(texel, c0); }

// The z of the vertex blends position and colour between two ends, and x moves it along c15; y is
// not used.
VertexOut AimingVertex(const Registers& r, const CMatVector3& position) {
  const float z = position.z;
  VertexOut out;
  out.color = Lerp(r.c[13], r.c[14], z);
  F4 p = Add(Lerp(r.c[11], r.c[12], z), Scale(r.c[15], position.x));
  // The blend and the offset also mixed the w parts, and ObjectToWorld multiplies the translation
  // by w.
  p.w = 1.0f;
  out.clip = WorldToClip(r, ObjectToWorld(r, p));
  return out;
}

F4 AimingPixel(const F4& color) { return color; }

// The points are in world space already, so there is no object transform. They start at c11 and
// the side vector is c71, which leaves room for indices 0 to 59.
VertexOut ArrowVertex(const Registers& r, const uint8_t* element) {
  const F4 e = ReadPacked(element);
  const F4& point = r.c[static_cast<size_t>(11 + Index(e.y))];
  const F4 p = Add(point, Scale(r.c[71], 2.0f * e.x - 1.0f));
  VertexOut out;
  out.clip = WorldToClip(r, p);
  out.u = e.x;
  out.v = point.w;
  out.color = {r.c[72].x, r.c[72].y, r.c[72].z, r.c[72].w * e.z};
  return out;
}

// The texture's blue channel shades the colour and its red channel shapes the alpha.
F4 ArrowPixel(const F4& texel, const F4& color) {
  return {texel.z * color.x, texel.z * color.y, texel.z * color.z, texel.x * color.w};
}

// The transform holds a scale in x and y and an offset in z and w. With w = 1 there is no
// perspective, and the fixed depth lies just behind the near plane.
VertexOut FogOfWarVertex(const F4& transform, const CMatVector3& position, float u, float v) {
  VertexOut out;
  out.clip = {position.x * transform.x + transform.z, position.y * transform.y + transform.w, 0.00001f, 1.0f};
  out.u = u;
  out.v = v;
  return out;
}

F4 FogOfWarPixel(const F4& texel, const F4& c0) { return {1.0f, 1.0f, 1.0f, texel.w * c0.w}; }

F4 BlendedPixel(const F4& c0) { return c0; }

// Bilinear filtering with texel centres at half coordinates: for width 4 and u = 0.5, fx is 1.5,
// so texels 1 and 2 are mixed equally.
F4 Texture::Sample(float u, float v) const {
  const float fx = u * static_cast<float>(width) - 0.5f;
  const float fy = v * static_cast<float>(height) - 0.5f;
  const float x0 = std::floor(fx);
  const float y0 = std::floor(fy);
  const float ax = fx - x0;
  const float ay = fy - y0;
  const auto index = [](float i, uint32_t size, bool wrap) {
    const auto n = static_cast<float>(size);
    // Floor makes negative indices wrap too: -1 with size 4 becomes 3, where clamping would give
    // 0.
    if (wrap) return static_cast<uint32_t>(i - n * std::floor(i / n));
    return static_cast<uint32_t>(std::clamp(i, 0.0f, n - 1.0f));
  };
  const auto texel = [&](float x, float y) {
    const uint8_t* p = &pixels[4u * (index(y, height, wrapV) * width + index(x, width, wrapU))];
    return F4{p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, p[3] / 255.0f};
  };
  const F4 top = Lerp(texel(x0, y0), texel(x0 + 1, y0), ax);
  const F4 bottom = Lerp(texel(x0, y0 + 1), texel(x0 + 1, y0 + 1), ax);
  return Lerp(top, bottom, ay);
}

Raster::Raster(uint32_t width, uint32_t height, const F4& background)
    : m_width(width), m_height(height), m_colors(static_cast<size_t>(width) * height, background),
      m_samples(static_cast<size_t>(width) * height, 0), m_covered(static_cast<size_t>(width) * height, 0) {}

// There is no depth test, so later triangles go over earlier ones. Both windings are drawn,
// because dividing by the signed area makes the weights positive inside either way.
void Raster::DrawTriangle(const VertexOut& a, const VertexOut& b, const VertexOut& c, const PixelProgram& pixel,
                          bool blend) {
  struct OnTarget {
    float x, y, w;
  };
  const auto place = [this](const VertexOut& v) {
    const float iw = 1.0f / v.clip.w;
    return OnTarget{(v.clip.x * iw * 0.5f + 0.5f) * static_cast<float>(m_width),
                    (0.5f - v.clip.y * iw * 0.5f) * static_cast<float>(m_height), v.clip.w};
  };
  const OnTarget p[3] = {place(a), place(b), place(c)};
  const float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
  // A triangle seen edge-on covers nothing and would lead to a division by about zero in the
  // weights.
  if (std::fabs(area) < 1e-9f) return;
  const auto weights = [&](float px, float py, float(&l)[3]) {
    l[0] = ((p[1].x - px) * (p[2].y - py) - (p[1].y - py) * (p[2].x - px)) / area;
    l[1] = ((p[2].x - px) * (p[0].y - py) - (p[2].y - py) * (p[0].x - px)) / area;
    l[2] = 1.0f - l[0] - l[1];
    return l[0] >= 0.0f && l[1] >= 0.0f && l[2] >= 0.0f;
  };
  const VertexOut* v[3] = {&a, &b, &c};
  for (uint32_t y = 0; y < m_height; ++y) {
    for (uint32_t x = 0; x < m_width; ++x) {
      // Direct3D's pixel centres sit on whole coordinates; the device moves
      // the picture 1/256 pixel less than half a pixel downwards.
      const float cx = static_cast<float>(x);
      const float cy = static_cast<float>(y) + 1.0f / 256.0f;
      float l[3];
      const bool inside = weights(cx, cy, l);
      const size_t at = static_cast<size_t>(y) * m_width + x;
      // Which of the centre and the four corners some triangle covers: a
      // pixel is on the outline of the drawing when they disagree.
      uint8_t samples = inside ? 1 : 0;
      int bit = 1;
      for (float dy : {-0.5f, 0.5f}) {
        for (float dx : {-0.5f, 0.5f}) {
          float k[3];
          if (weights(cx + dx, cy + dy, k)) samples |= static_cast<uint8_t>(1 << bit);
          ++bit;
        }
      }
      // Bits are gathered over all triangles, so a seam between two neighbours ends up fully
      // covered and does not count as outline.
      m_samples[at] |= samples;
      if (!inside) continue;
      m_covered[at] = 1;
      // Attributes are linear in 1/w, not on the screen. Halfway between vertices with w 1 and 3,
      // the shares are 0.75 and 0.25.
      const float q[3] = {l[0] / p[0].w, l[1] / p[1].w, l[2] / p[2].w};
      const float sum = q[0] + q[1] + q[2];
      VertexOut in;
      in.color = {0, 0, 0, 0};
      for (int i = 0; i < 3; ++i) {
        const float f = q[i] / sum;
        in.u += v[i]->u * f;
        in.v += v[i]->v * f;
        in.color = Add(in.color, Scale(v[i]->color, f));
      }
      const F4 source = pixel(in);
      F4& target = m_colors[at];
      if (blend) {
        const float alpha = std::clamp(source.w, 0.0f, 1.0f);
        target = {source.x * alpha + target.x * (1.0f - alpha), source.y * alpha + target.y * (1.0f - alpha),
                  source.z * alpha + target.z * (1.0f - alpha), target.w};
      } else {
        target = source;
      }
    }
  }
}

// A pixel is skipped if it or one of its eight neighbours is on an outline, where rounding may
// decide coverage differently. Alpha is not compared, and a pixel counts as wrong once however
// many channels differ.
Comparison Compare(const Raster& reference, const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height,
                   int tolerance) {
  Comparison result;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      bool nearEdge = false;
      for (int dy = -1; dy <= 1 && !nearEdge; ++dy) {
        for (int dx = -1; dx <= 1 && !nearEdge; ++dx) {
          const int nx = static_cast<int>(x) + dx;
          const int ny = static_cast<int>(y) + dy;
          if (nx >= 0 && ny >= 0 && nx < static_cast<int>(width) && ny < static_cast<int>(height))
            nearEdge = reference.IsEdge(static_cast<uint32_t>(nx), static_cast<uint32_t>(ny));
        }
      }
      if (nearEdge) continue;
      ++result.compared;
      if (reference.IsCovered(x, y)) ++result.covered;
      const F4& want = reference.At(x, y);
      const uint32_t got = pixels[y * width + x];
      const float channels[3] = {want.x, want.y, want.z};
      for (int i = 0; i < 3; ++i) {
        const int expected = static_cast<int>(std::lround(std::clamp(channels[i], 0.0f, 1.0f) * 255.0f));
        // Shifts of 16, 8 and 0 take red, green and blue from the packed pixel, matching the order
        // of channels.
        const int actual = static_cast<int>((got >> (16 - 8 * i)) & 0xFFu);
        if (std::abs(expected - actual) > tolerance) {
          ++result.wrong;
          break;
        }
      }
    }
  }
  return result;
}

}  // namespace preview_reference

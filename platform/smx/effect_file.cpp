/*
 * Parses a whole effect file from memory into an EffectDescription and checks it on the way.
 * ReadEffect reads the header and each element's common part, then hands the kind's own fields to
 * ReadRender, ReadSound or ReadLight. All of them pull values through one Reader in file order, so
 * the sequence of calls is the file layout. The first failure sticks in the Reader and later reads
 * give zeros, which lets the code read a group of fields and test once at its end.
 */
#include "platform/smx/effect_file.h"

#include <cmath>
#include <cstring>

namespace Smx {

namespace {

// Reads little-endian values and remembers the first problem.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

  // Keeps the first reason, since later failures are often only its consequences. Returning false
  // lets a check fail and return in one statement.
  bool Fail(const std::string& reason) {
    if (m_error.empty()) m_error = reason;
    return false;
  }
  bool Ok() const { return m_error.empty(); }
  const std::string& Error() const { return m_error; }
  bool AtEnd() const { return m_offset == m_size; }

  uint8_t U8() {
    uint8_t value = 0;
    Bytes(&value, 1);
    return value;
  }
  uint16_t U16() {
    uint8_t b[2] = {};
    Bytes(b, 2);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
  }
  uint32_t U32() {
    uint8_t b[4] = {};
    Bytes(b, 4);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
  }
  // Finite values only: a NaN or infinity would spread into every particle.
  float F32() {
    const uint32_t bits = U32();
    float value = 0.0f;
    std::memcpy(&value, &bits, 4);
    if (!std::isfinite(value)) {
      Fail("a value is not a finite number");
      return 0.0f;
    }
    return value;
  }
  void F32s(float* out, int count) {
    for (int i = 0; i < count; ++i) out[i] = F32();
  }
  std::string String() {
    const uint16_t length = U16();
    // Checked before the string is allocated. A length that could not be read arrives here as 0.
    if (length > kMaxString) {
      Fail("a name is longer than 255 bytes");
      return {};
    }
    std::string text(length, '\0');
    if (length != 0) Bytes(text.data(), length);
    // After a failed read the text is still all zeros, but Fail then keeps the earlier reason.
    if (text.find('\0') != std::string::npos) Fail("a name holds a zero byte");
    return text;
  }

 private:
  void Bytes(void* out, size_t count) {
    // After a failure nothing is copied and the offset stands still, so callers return their
    // zero-initialised values.
    if (!Ok()) return;
    // m_offset never exceeds m_size, so this subtraction cannot wrap, as adding count to the
    // offset could.
    if (m_size - m_offset < count) {
      Fail("the file ends early");
      return;
    }
    std::memcpy(out, m_data + m_offset, count);
    m_offset += count;
  }

  const uint8_t* m_data;
  size_t m_size;
  size_t m_offset = 0;
  std::string m_error;
};

bool ReadRender(Reader& in, RenderDescription& r) {
  r.renderKind = in.U8();
  r.blendKind = in.U8();
  r.alphaReference = in.F32();
  r.depthWrite = in.U8();
  r.particleLimit = in.U16();
  r.rate = in.F32();
  r.burst = in.U16();
  r.lifeMin = in.F32();
  r.lifeMax = in.F32();
  in.F32s(r.velocity, 3);
  in.F32s(r.spread, 3);
  in.F32s(r.acceleration, 3);
  r.sizeStart = in.F32();
  r.sizeEnd = in.F32();
  in.F32s(r.colorStart, 4);
  in.F32s(r.colorEnd, 4);
  r.texture = in.String();
  r.clamp = in.U8();
  r.filter = in.U8();
  // The range checks below need real values; without this test they would judge the zeros of a
  // failed read.
  if (!in.Ok()) return false;
  if (r.renderKind > 4) return in.Fail("unknown render kind");
  if (r.blendKind > 5) return in.Fail("unknown blend kind");
  if (r.particleLimit == 0 || r.particleLimit > kMaxParticles) return in.Fail("particle limit out of range");
  // A life above zero keeps the runtime's age fraction, age divided by life, well defined.
  if (r.rate < 0.0f || r.lifeMin <= 0.0f || r.lifeMax < r.lifeMin) return in.Fail("bad rate or life");
  if (r.sizeStart < 0.0f || r.sizeEnd < 0.0f) return in.Fail("negative particle size");
  return true;
}

bool ReadSound(Reader& in, SoundDescription& s) {
  const uint16_t count = in.U16();
  if (count > kMaxSounds) return in.Fail("too many sounds");
  for (uint16_t i = 0; i < count && in.Ok(); ++i) {
    s.names.push_back(in.String());
    s.values.push_back(in.F32());
  }
  s.minDistance = in.F32();
  s.maxDistance = in.F32();
  s.volume = in.F32();
  s.pitch = in.F32();
  s.loop = in.U8();
  if (!in.Ok()) return false;
  if (s.minDistance < 0.0f || s.maxDistance < s.minDistance) return in.Fail("bad sound distances");
  return true;
}

bool ReadLight(Reader& in, LightDescription& l) {
  in.F32s(l.colorStart, 3);
  in.F32s(l.colorEnd, 3);
  l.rangeStart = in.F32();
  l.rangeEnd = in.F32();
  if (!in.Ok()) return false;
  if (l.rangeStart < 0.0f || l.rangeEnd < 0.0f) return in.Fail("negative light range");
  return true;
}

}  // namespace

bool ReadEffect(const uint8_t* data, size_t size, EffectDescription& out, std::string& error) {
  Reader in(data, size);
  EffectDescription effect;
  if (in.U32() != kEffectMagic) in.Fail("not an effect file");
  const uint32_t version = in.U32();
  if (in.Ok() && (version == 0 || version > kEffectVersion))
    in.Fail("unknown effect file version " + std::to_string(version));
  effect.duration = in.F32();
  effect.lit = in.U8();
  // Version 1 has no such byte: reading it there would shift the element count, so repeat keeps
  // its default of 0.
  if (version >= 2) effect.repeat = in.U8();
  const uint32_t count = in.U32();
  if (in.Ok() && effect.duration < 0.0f) in.Fail("negative duration");
  if (in.Ok() && effect.repeat > 1) in.Fail("unknown repeat setting");
  if (in.Ok() && count > kMaxElements) in.Fail("too many elements");
  // A count that could not be read is 0, and one over the limit has already failed, so the loop
  // runs at most kMaxElements times.
  for (uint32_t i = 0; i < count && in.Ok(); ++i) {
    ElementDescription element;
    const uint8_t kind = in.U8();
    element.start = in.F32();
    element.end = in.F32();
    in.F32s(element.offset, 3);
    if (!in.Ok()) break;
    if (element.start < 0.0f || element.end < element.start) {
      in.Fail("bad element window");
      break;
    }
    switch (kind) {
      case 0:
        element.kind = ElementKind::Render;
        ReadRender(in, element.render);
        break;
      case 1:
        element.kind = ElementKind::Sound;
        ReadSound(in, element.sound);
        break;
      case 2:
        element.kind = ElementKind::PointLight;
        ReadLight(in, element.light);
        break;
      default: in.Fail("unknown element kind"); break;
    }
    // An element whose own part failed is added too, but the local effect is then dropped before
    // it can reach the caller.
    effect.elements.push_back(std::move(element));
  }
  if (in.Ok() && !in.AtEnd()) in.Fail("bytes after the last element");
  if (!in.Ok()) {
    error = in.Error();
    return false;
  }
  out = std::move(effect);
  return true;
}

}  // namespace Smx

/*
 * Converts effects between a line-based text source, the description structs and the binary form.
 * WriteEffect serialises a description through the byte collector Out. ParseEffectSource goes line
 * by line, setting effect-wide values itself and passing other keys to ParseElementLine for the
 * element opened last. It then runs its result through WriteEffect and Smx::ReadEffect, so a
 * change to the written layout also has to agree with that reader or parsing will fail.
 */
#include "tools/effect/effect_writer.h"

#include <cstring>
#include <map>
#include <sstream>

#include "tools/kit_files/source_lines.h"

namespace Kit::Effect {

namespace {

// Collects bytes with the low byte first, built from shifts so that the result does not depend on
// the host.
class Out {
 public:
  void U8(uint8_t v) { bytes.push_back(v); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void F32(float v) {
    uint32_t bits = 0;
    // Copies the bit pattern rather than converting the number: 1.0f becomes 0x3F800000, written
    // as 00 00 80 3F.
    std::memcpy(&bits, &v, 4);
    U32(bits);
  }
  void F32s(const float* v, int count) {
    for (int i = 0; i < count; ++i) F32(v[i]);
  }
  // A 16-bit length followed by the characters, with no terminator, so the format has room for at
  // most 65535 bytes.
  void String(const std::string& s) {
    U16(static_cast<uint16_t>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
  }
  std::vector<uint8_t> bytes;
};

}  // namespace

// Fields go out unpadded and in a fixed order. Each element has a common head of kind, time window
// and offset, then a body that depends on the kind; the kind comes first because it determines how
// the body is laid out.
std::vector<uint8_t> WriteEffect(const Smx::EffectDescription& effect, uint32_t version) {
  Out out;
  out.U32(Smx::kEffectMagic);
  out.U32(version);
  out.F32(effect.duration);
  out.U8(effect.lit);
  // Version 1 has no such byte, so writing an effect at that version drops its repeat value.
  if (version >= 2) out.U8(effect.repeat);
  out.U32(static_cast<uint32_t>(effect.elements.size()));
  for (const Smx::ElementDescription& e : effect.elements) {
    out.U8(static_cast<uint8_t>(e.kind));
    out.F32(e.start);
    out.F32(e.end);
    out.F32s(e.offset, 3);
    switch (e.kind) {
      case Smx::ElementKind::Render: {
        const Smx::RenderDescription& r = e.render;
        out.U8(r.renderKind);
        out.U8(r.blendKind);
        out.F32(r.alphaReference);
        out.U8(r.depthWrite);
        out.U16(r.particleLimit);
        out.F32(r.rate);
        out.U16(r.burst);
        out.F32(r.lifeMin);
        out.F32(r.lifeMax);
        out.F32s(r.velocity, 3);
        out.F32s(r.spread, 3);
        out.F32s(r.acceleration, 3);
        out.F32(r.sizeStart);
        out.F32(r.sizeEnd);
        out.F32s(r.colorStart, 4);
        out.F32s(r.colorEnd, 4);
        out.String(r.texture);
        out.U8(r.clamp);
        out.U8(r.filter);
        break;
      }
      case Smx::ElementKind::Sound: {
        const Smx::SoundDescription& s = e.sound;
        out.U16(static_cast<uint16_t>(s.names.size()));
        for (size_t i = 0; i < s.names.size(); ++i) {
          out.String(s.names[i]);
          // The count comes from the names, and names without a value get 1.0: three names with
          // the single value 0.5 give 0.5, 1, 1.
          out.F32(i < s.values.size() ? s.values[i] : 1.0f);
        }
        out.F32(s.minDistance);
        out.F32(s.maxDistance);
        out.F32(s.volume);
        out.F32(s.pitch);
        out.U8(s.loop);
        break;
      }
      case Smx::ElementKind::PointLight:
        out.F32s(e.light.colorStart, 3);
        out.F32s(e.light.colorEnd, 3);
        out.F32(e.light.rangeStart);
        out.F32(e.light.rangeEnd);
        break;
    }
  }
  return out.bytes;
}

namespace {

// Values are stored as they are read, so a failure can leave the target partly changed.
// ParseEffectSource discards its whole result in that case.
bool Floats(std::istringstream& in, float* out, int count) {
  for (int i = 0; i < count; ++i) {
    if (!(in >> out[i])) return false;
  }
  return true;
}

template <class T>
bool Number(std::istringstream& in, T& out) {
  // Read as a double because >> into a uint8_t would take a single character, turning "1" into 49.
  // Negative numbers are refused, and a fraction is cut off: 2.7 stores 2.
  double value = 0;
  if (!(in >> value) || value < 0) return false;
  out = static_cast<T>(value);
  return true;
}

// Accepts a name from the table or a plain decimal number from 0 to 255, so a value without a name
// can still be written.
bool Named(const std::map<std::string, uint8_t>& names, const std::string& word, uint8_t& out) {
  const auto found = names.find(word);
  if (found != names.end()) {
    out = found->second;
    return true;
  }
  char* end = nullptr;
  const long value = std::strtol(word.c_str(), &end, 10);
  if (word.empty() || *end != '\0' || value < 0 || value > 255) return false;
  out = static_cast<uint8_t>(value);
  return true;
}

// Handles one line inside an element; the stream stands just behind the key. Window and offset are
// tested before the switch and so work for every kind, while other keys belong to one kind: "rate"
// in a sound element returns false.
bool ParseElementLine(const std::string& key, std::istringstream& in, Smx::ElementDescription& e) {
  Smx::RenderDescription& r = e.render;
  Smx::SoundDescription& s = e.sound;
  if (key == "window") return Floats(in, &e.start, 1) && Floats(in, &e.end, 1);
  if (key == "offset") return Floats(in, e.offset, 3);
  switch (e.kind) {
    case Smx::ElementKind::Render: {
      std::string word;
      // This sets the render kind within a render element, not the kind of the element itself,
      // which its "element" line has fixed.
      if (key == "kind") {
        static const std::map<std::string, uint8_t> kKinds = {
            {"billboard", 0}, {"flat", 1}, {"stretched", 2}, {"ring", 3}, {"spark", 4}};
        return (in >> word) && Named(kKinds, word, r.renderKind);
      }
      if (key == "blend") {
        static const std::map<std::string, uint8_t> kBlends = {{"none", 0}, {"alpha", 1}, {"additive", 2}};
        return (in >> word) && Named(kBlends, word, r.blendKind);
      }
      if (key == "alpharef") return Floats(in, &r.alphaReference, 1);
      if (key == "depthwrite") return Number(in, r.depthWrite);
      if (key == "limit") return Number(in, r.particleLimit);
      if (key == "rate") return Floats(in, &r.rate, 1);
      if (key == "burst") return Number(in, r.burst);
      if (key == "life") return Floats(in, &r.lifeMin, 1) && Floats(in, &r.lifeMax, 1);
      if (key == "velocity") return Floats(in, r.velocity, 3);
      if (key == "spread") return Floats(in, r.spread, 3);
      if (key == "acceleration") return Floats(in, r.acceleration, 3);
      if (key == "size") return Floats(in, &r.sizeStart, 1) && Floats(in, &r.sizeEnd, 1);
      // Takes eight numbers on one line, four for the start and four for the end. The color line
      // of a light takes three and three.
      if (key == "color") return Floats(in, r.colorStart, 4) && Floats(in, r.colorEnd, 4);
      // Reads a single word, so a name containing a space leaves text over and the line is refused
      // by the caller.
      if (key == "texture") return static_cast<bool>(in >> r.texture);
      if (key == "clamp") return Number(in, r.clamp);
      if (key == "filter") return Number(in, r.filter);
      return false;
    }
    case Smx::ElementKind::Sound: {
      if (key == "sound") {
        std::string name;
        float value = 1.0f;
        // Both parts are required and are read into locals first, so names and values grow
        // together and a bad line adds neither.
        if (!(in >> name) || !Floats(in, &value, 1)) return false;
        s.names.push_back(name);
        s.values.push_back(value);
        return true;
      }
      if (key == "distance") return Floats(in, &s.minDistance, 1) && Floats(in, &s.maxDistance, 1);
      if (key == "volume") return Floats(in, &s.volume, 1);
      if (key == "pitch") return Floats(in, &s.pitch, 1);
      if (key == "loop") return Number(in, s.loop);
      return false;
    }
    case Smx::ElementKind::PointLight:
      if (key == "color") return Floats(in, e.light.colorStart, 3) && Floats(in, e.light.colorEnd, 3);
      if (key == "range") return Floats(in, &e.light.rangeStart, 1) && Floats(in, &e.light.rangeEnd, 1);
      return false;
  }
  return false;
}

}  // namespace

// Works on a local result, so the caller's effect changes only on success. The effect-wide keys
// are tested first and may also appear after elements; a repeated one overwrites the earlier
// value.
bool ParseEffectSource(const std::string& text, Smx::EffectDescription& effect, std::string& error) {
  Smx::EffectDescription result;
  for (const SourceLine& line : ReadSourceLines(text)) {
    std::istringstream in(line.text);
    std::string key;
    in >> key;
    // Stays false for a key that no branch takes, such as "rate 5" before the first element.
    bool ok = false;
    if (key == "duration") {
      ok = Floats(in, &result.duration, 1);
    } else if (key == "lit") {
      ok = Number(in, result.lit);
    } else if (key == "repeat") {
      ok = Number(in, result.repeat);
    } else if (key == "element") {
      std::string kind;
      in >> kind;
      Smx::ElementDescription element;
      ok = true;
      if (kind == "render") {
        element.kind = Smx::ElementKind::Render;
      } else if (kind == "sound") {
        element.kind = Smx::ElementKind::Sound;
      } else if (kind == "light") {
        element.kind = Smx::ElementKind::PointLight;
      } else {
        ok = false;
      }
      // Added at once, with its defaults, so that the following lines can fill it in through
      // back().
      if (ok) result.elements.push_back(element);
    } else if (!result.elements.empty()) {
      ok = ParseElementLine(key, in, result.elements.back());
    }
    std::string rest;
    // Any word left over makes the line fail, so "duration 2 3" is refused rather than read as 2.
    if (ok && (in >> rest)) ok = false;
    if (!ok) {
      error = LineError(line.number, "cannot read \"" + key + "\"");
      return false;
    }
  }
  // What the runtime would refuse is refused here too, with its reason.
  const std::vector<uint8_t> bytes = WriteEffect(result);
  Smx::EffectDescription check;
  // The copy read back is only a test and is dropped. A refusal here comes with the reader's own
  // message, without a line number from this function, since it concerns the effect as a whole.
  if (!Smx::ReadEffect(bytes.data(), bytes.size(), check, error)) return false;
  effect = std::move(result);
  return true;
}

}  // namespace Kit::Effect

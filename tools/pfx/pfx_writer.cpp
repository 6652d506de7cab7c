/*
 * Turns the text source of a post-effect sequence into bytes. ParseSequenceSource reads one
 * statement per line, gathers the settings of each effect in a SourceEffect beside a Sequence
 * entry, and encodes the payloads after the last line; WriteSequence then wraps the payloads and
 * their keys in the container. The payload writers also work on their own and take a version
 * number, which decides the width of flags and, for some kinds, which fields are present.
 * Multi-byte numbers pass through PutU32, so the byte order is set in one place.
 */
#include "tools/pfx/pfx_writer.h"

#include <cstring>
#include <sstream>

#include "tools/kit_files/source_lines.h"

namespace Kit::Pfx {

namespace {

// Low byte first, whatever the byte order of the host: 0x65766E74 becomes 74 6E 76 65.
void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int k = 0; k < 4; ++k) out.push_back(uint8_t(value >> (8 * k)));
}

// Stores the bit pattern unchanged, so 1.0f becomes 00 00 80 3F. The memcpy reads the bits without
// breaking the aliasing rules, as a pointer cast would.
void PutF32(std::vector<uint8_t>& out, float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  PutU32(out, bits);
}

// A 32-bit length, then the characters with no terminator: "abc" takes 7 bytes and an empty text
// 4.
void PutString(std::vector<uint8_t>& out, const std::string& text) {
  PutU32(out, uint32_t(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

// A flag of 32 bits in the older payload versions, of one byte from `byteFrom` on.
void PutFlag(std::vector<uint8_t>& out, bool flag, uint32_t version, uint32_t byteFrom) {
  // Example: the blur writer passes 4 as `byteFrom`, so its mask flag takes four bytes in version
  // 3 and one byte in version 4.
  if (version < byteFrom) {
    PutU32(out, flag ? 1 : 0);
  } else {
    out.push_back(flag ? 1 : 0);
  }
}

}  // namespace

// The header takes 8 bytes in version 1 and 12 from version 2 on, where the duration sits between
// the version and the entry count. Each entry is its type code, its payload, a key count and 32
// bytes per key.
std::vector<uint8_t> WriteSequence(const Sequence& sequence) {
  std::vector<uint8_t> out;
  PutU32(out, sequence.version);
  if (sequence.version >= 2) PutF32(out, sequence.duration);
  PutU32(out, uint32_t(sequence.entries.size()));
  for (const Entry& entry : sequence.entries) {
    PutU32(out, entry.typeCode);
    // The payload goes in without a length, so its end follows only from its own content. A
    // payload that does not match its type code or version shifts the meaning of the bytes after
    // it.
    out.insert(out.end(), entry.payload.begin(), entry.payload.end());
    PutU32(out, uint32_t(entry.keys.size()));
    for (const Key& key : entry.keys) {
      PutF32(out, key.start);
      PutF32(out, key.length);
      // The cast keeps the bits of a negative kind: -1 is stored as FF FF FF FF.
      PutU32(out, uint32_t(key.fadeInKind));
      PutF32(out, key.fadeInExponent);
      PutF32(out, key.fadeInTime);
      PutU32(out, uint32_t(key.fadeOutKind));
      PutF32(out, key.fadeOutExponent);
      PutF32(out, key.fadeOutTime);
    }
  }
  return out;
}

// An event is a time, a kind, four values, two extras and two strings, with no count before the
// arrays because their sizes are fixed. With both strings empty it takes 40 bytes.
std::vector<uint8_t> WriteEventsPayload(const std::vector<Event>& events, uint32_t version) {
  std::vector<uint8_t> out;
  PutU32(out, version);
  PutU32(out, uint32_t(events.size()));
  for (const Event& event : events) {
    PutF32(out, event.time);
    PutU32(out, event.kind);
    for (uint32_t value : event.values) PutU32(out, value);
    for (uint32_t value : event.extra) PutU32(out, value);
    for (const std::string& text : event.strings) PutString(out, text);
  }
  return out;
}

std::vector<uint8_t> WriteGammaRampPayload(const float color[4], const std::string& ramp, uint32_t version) {
  std::vector<uint8_t> out;
  PutU32(out, version);
  for (int k = 0; k < 4; ++k) PutF32(out, color[k]);
  PutString(out, ramp);
  return out;
}

std::vector<uint8_t> WriteColorMatrixPayload(const ColorMatrix& matrix, uint32_t version) {
  std::vector<uint8_t> out;
  PutU32(out, version);
  for (const auto& row : matrix.rows) {
    for (float v : row) PutF32(out, v);
  }
  PutFlag(out, matrix.layersOn, version, 2);
  // The layers are present only when the flag is set. Without them a version 2 payload ends here
  // after 4 + 48 + 1 = 53 bytes; with them, three layers follow, including those left at their
  // defaults.
  if (!matrix.layersOn) return out;
  for (const ColorMatrixLayer& layer : matrix.layers) {
    PutString(out, layer.texture);
    PutFlag(out, layer.wrap, version, 2);
    PutF32(out, layer.uScale);
    PutF32(out, layer.vScale);
    PutF32(out, layer.speed);
    PutF32(out, layer.angle);
  }
  return out;
}

// Both image names are written even when the second-image flag is off, so the fields after them
// keep their order. With two empty names a version 2 payload takes 117 bytes, 88 of them the 22
// particle parameters.
std::vector<uint8_t> WriteOverlayPayload(const Overlay& overlay, uint32_t version) {
  std::vector<uint8_t> out;
  PutU32(out, version);
  PutF32(out, overlay.scale);
  PutFlag(out, overlay.secondImage, version, 2);
  PutF32(out, overlay.grid[0]);
  PutF32(out, overlay.grid[1]);
  PutString(out, overlay.images[0]);
  PutString(out, overlay.images[1]);
  PutU32(out, 1);  // parameter version
  for (float v : {overlay.centre[0], overlay.centre[1], overlay.positionSpread}) PutF32(out, v);
  PutU32(out, overlay.baseCount);
  PutU32(out, overlay.extraCount);
  // This order must match ReadParticles, which fills the same fields from the text source.
  for (float v : {overlay.life, overlay.lifeSpread, overlay.fade, overlay.fadeSpread, overlay.size[0], overlay.size[1],
                  overlay.sizeSpread, overlay.rotation, overlay.rotationSpread, overlay.growthTime[0],
                  overlay.growthTime[1], overlay.growthSpread[0], overlay.growthSpread[1], overlay.travelTime,
                  overlay.travelTimeSpread, overlay.direction, overlay.directionSpread}) {
    PutF32(out, v);
  }
  return out;
}

std::vector<uint8_t> WriteSlideShowPayload(const std::vector<Slide>& slides, uint32_t version) {
  std::vector<uint8_t> out;
  PutU32(out, version);
  PutU32(out, uint32_t(slides.size()));
  for (const Slide& slide : slides) {
    PutString(out, slide.texture);
    PutU32(out, uint32_t(slide.blendMode));
    PutF32(out, slide.start);
    PutF32(out, slide.duration);
    // Both states are written in full, nine floats each, `from` before `to`. A slide therefore
    // takes 88 bytes plus the length of its texture name.
    for (const SlideState* state : {&slide.from, &slide.to}) {
      for (float v : {state->angle, state->x, state->y, state->scale}) PutF32(out, v);
      for (float c : state->color) PutF32(out, c);
      PutF32(out, state->fade);
    }
  }
  return out;
}

std::vector<uint8_t> WriteGlowPayload(const Glow& glow, uint32_t version) {
  std::vector<uint8_t> out;
  PutU32(out, version);
  PutU32(out, uint32_t(glow.passes));
  PutU32(out, uint32_t(glow.blendMode));
  for (float c : glow.color) PutF32(out, c);
  PutU32(out, glow.width);
  PutU32(out, glow.height);
  PutFlag(out, glow.reserved, version, 3);
  // Version 1 ends at the flag. A version 3 payload takes 49 bytes: 37 up to and including the
  // one-byte flag, then 12 of thresholds.
  if (version >= 2) {
    for (float t : glow.threshold) PutF32(out, t);
  }
  return out;
}

std::vector<uint8_t> WriteBlurPayload(const Blur& blur, uint32_t version) {
  std::vector<uint8_t> out;
  PutU32(out, version);
  PutU32(out, uint32_t(blur.passes));
  PutF32(out, blur.stepScale[0]);
  PutF32(out, blur.stepScale[1]);
  PutU32(out, blur.width);
  PutU32(out, blur.height);
  PutFlag(out, blur.maskOn, version, 4);
  // The mask name exists only when the flag before it is set; when it is off not even an empty
  // string is stored. Without a mask a version 4 payload takes 38 bytes.
  if (blur.maskOn) PutString(out, blur.mask);
  if (version >= 2) {
    PutF32(out, blur.spread[0]);
    PutF32(out, blur.spread[1]);
  }
  if (version >= 3) {
    out.push_back(blur.directional ? 1 : 0);
    PutF32(out, blur.angle);
  }
  return out;
}

namespace {

// Settings of one effect while its lines are being read. It has room for each kind, but Payload
// uses only the members that belong to `kind`; the rest keep their defaults.
struct SourceEffect {
  std::string kind;
  std::vector<Event> events;
  float color[4] = {1, 1, 1, 1};
  std::string ramp;
  ColorMatrix matrix;
  Blur blur;
  Glow glow;
  Overlay overlay;
  std::vector<Slide> slides;
};

// Encodes with the default version of each payload writer. Events are the fallback, which holds
// because the parser admits only kinds that TypeCode knows; a new kind needs a branch in both
// functions.
std::vector<uint8_t> Payload(const SourceEffect& effect) {
  if (effect.kind == "gammaramp") return WriteGammaRampPayload(effect.color, effect.ramp);
  if (effect.kind == "colormatrix") return WriteColorMatrixPayload(effect.matrix);
  if (effect.kind == "blur") return WriteBlurPayload(effect.blur);
  if (effect.kind == "glow") return WriteGlowPayload(effect.glow);
  if (effect.kind == "overlay") return WriteOverlayPayload(effect.overlay);
  if (effect.kind == "slideshow") return WriteSlideShowPayload(effect.slides);
  return WriteEventsPayload(effect.events);
}

// Zero means an unknown kind, and the parser relies on that to refuse the effect line.
uint32_t TypeCode(const std::string& kind) {
  if (kind == "events") return kEventsCode;
  if (kind == "gammaramp") return kGammaRampCode;
  if (kind == "colormatrix") return kColorMatrixCode;
  if (kind == "blur") return kBlurCode;
  if (kind == "glow") return kGlowCode;
  if (kind == "overlay") return kOverlayCode;
  if (kind == "slideshow") return kSlideShowCode;
  return 0;
}

// A texture name of the source: "-" stands for an empty one.
std::string SourceName(const std::string& word) { return word == "-" ? std::string() : word; }

// Reads nine numbers from where the stream stands, so two calls in a row take the `from` and then
// the `to` state of a slide.
bool ReadSlideState(std::istringstream& words, SlideState& state) {
  return bool(words >> state.angle >> state.x >> state.y >> state.scale >> state.color[0] >> state.color[1] >>
              state.color[2] >> state.color[3] >> state.fade);
}

bool ReadParticles(std::istringstream& words, Overlay& o) {
  return bool(words >> o.centre[0] >> o.centre[1] >> o.positionSpread >> o.baseCount >> o.extraCount >> o.life >>
              o.lifeSpread >> o.fade >> o.fadeSpread >> o.size[0] >> o.size[1] >> o.sizeSpread >> o.rotation >>
              o.rotationSpread >> o.growthTime[0] >> o.growthTime[1] >> o.growthSpread[0] >> o.growthSpread[1] >>
              o.travelTime >> o.travelTimeSpread >> o.direction >> o.directionSpread);
}

}  // namespace

// Stops at the first line that does not parse. `sequence` then holds the entries read so far with
// empty payloads, so it is usable only after a true result. Words left over after the expected
// ones are not checked.
bool ParseSequenceSource(const std::string& text, Sequence& sequence, std::string& error) {
  std::vector<SourceEffect> effects;
  // Drops what the caller had and restores the defaults: version 2 and a duration of 10 unless a
  // duration line changes it.
  sequence = Sequence{};
  for (const SourceLine& line : ReadSourceLines(text)) {
    std::istringstream words(line.text);
    std::string word;
    words >> word;
    bool ok = true;
    if (word == "duration") {
      ok = bool(words >> sequence.duration);
    } else if (word == "effect") {
      SourceEffect effect;
      ok = bool(words >> effect.kind) && TypeCode(effect.kind) != 0;
      if (ok && effect.kind == "gammaramp") {
        ok = bool(words >> effect.color[0] >> effect.color[1] >> effect.color[2] >> effect.color[3] >> effect.ramp);
      }
      if (ok && effect.kind == "blur") {
        // Read as an integer so that any non-zero number counts as true; extracting into a bool
        // would fail on anything but 0 and 1.
        int directional = 0;
        Blur& b = effect.blur;
        ok = bool(words >> b.passes >> b.width >> b.height >> b.spread[0] >> b.spread[1] >> directional >> b.angle);
        b.directional = directional != 0;
      }
      if (ok && effect.kind == "glow") {
        Glow& g = effect.glow;
        ok = bool(words >> g.passes >> g.blendMode >> g.color[0] >> g.color[1] >> g.color[2] >> g.color[3] >> g.width >>
                  g.height >> g.threshold[0] >> g.threshold[1] >> g.threshold[2]);
      }
      if (ok && effect.kind == "overlay") {
        Overlay& o = effect.overlay;
        std::string second;
        ok = bool(words >> o.scale >> o.grid[0] >> o.grid[1] >> o.images[0] >> second);
        o.images[0] = SourceName(o.images[0]);
        o.images[1] = SourceName(second);
        // The flag has no word of its own in the source: it follows from the second name, so "-"
        // turns it off.
        o.secondImage = !o.images[1].empty();
      }
      if (ok) {
        // Both lists grow together, so effect k and entry k describe the same effect. The final
        // loop depends on this.
        effects.push_back(effect);
        sequence.entries.push_back(Entry{TypeCode(effect.kind), {}, {}});
      }
    } else if (word == "key" && !effects.empty()) {
      Key key;
      ok = bool(words >> key.start >> key.length >> key.fadeInKind >> key.fadeInExponent >> key.fadeInTime >>
                key.fadeOutKind >> key.fadeOutExponent >> key.fadeOutTime);
      if (ok) sequence.entries.back().keys.push_back(key);
    } else if (word == "event" && !effects.empty() && effects.back().kind == "events") {
      Event event;
      ok = bool(words >> event.time >> event.kind >> event.values[0] >> event.values[1] >> event.values[2] >>
                event.values[3] >> event.extra[0] >> event.extra[1] >> event.strings[0] >> event.strings[1]);
      for (std::string& s : event.strings) {
        if (s == "-") s.clear();
      }
      if (ok) effects.back().events.push_back(event);
    } else if (word == "row" && !effects.empty() && effects.back().kind == "colormatrix") {
      int index = -1;
      float v[4];
      // The index must be 0 to 2 because it addresses the three matrix rows; "row 3 0 0 0 1" is
      // refused.
      ok = bool(words >> index >> v[0] >> v[1] >> v[2] >> v[3]) && index >= 0 && index < 3;
      if (ok) {
        for (int k = 0; k < 4; ++k) effects.back().matrix.rows[index][k] = v[k];
      }
    } else if (word == "layer" && !effects.empty() && effects.back().kind == "colormatrix") {
      int index = -1;
      ColorMatrixLayer layer;
      int wrap = 1;
      ok =
          bool(words >> index >> layer.texture >> wrap >> layer.uScale >> layer.vScale >> layer.speed >> layer.angle) &&
          index >= 0 && index < 3;
      if (ok) {
        layer.wrap = wrap != 0;
        effects.back().matrix.layers[index] = layer;
        // One layer line switches on the whole layer block, so layers without a line are written
        // with their default settings.
        effects.back().matrix.layersOn = true;
      }
    } else if (word == "particles" && !effects.empty() && effects.back().kind == "overlay") {
      ok = ReadParticles(words, effects.back().overlay);
    } else if (word == "slide" && !effects.empty() && effects.back().kind == "slideshow") {
      Slide slide;
      ok = bool(words >> slide.texture >> slide.blendMode >> slide.start >> slide.duration) &&
           ReadSlideState(words, slide.from) && ReadSlideState(words, slide.to);
      slide.texture = SourceName(slide.texture);
      if (ok) effects.back().slides.push_back(slide);
    } else {
      // Also reached by a known statement in the wrong place, such as a key before the first
      // effect or a row after a blur.
      ok = false;
    }
    if (!ok) {
      error = LineError(line.number, "cannot read \"" + line.text + "\"");
      return false;
    }
  }
  // Payloads are encoded only now because event, row, layer, particles and slide lines keep
  // changing an effect after its entry was added.
  for (size_t k = 0; k < effects.size(); ++k) sequence.entries[k].payload = Payload(effects[k]);
  return true;
}

}  // namespace Kit::Pfx

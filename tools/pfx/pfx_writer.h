#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writer of post-effect sequence files (".pfx") for tests, fuzz seeds and the
// demo content: the container (version 2 unless told otherwise) around each
// kind's payload, and the payloads of the kinds. Fields can be made to lie
// (versions, counts) to build the files that readers must refuse.
namespace Kit::Pfx {

struct Key {
  float start = 0.0f;
  float length = 0.0f;
  int32_t fadeInKind = 0;
  float fadeInExponent = 1.0f;
  float fadeInTime = 0.0f;
  int32_t fadeOutKind = 0;
  float fadeOutExponent = 1.0f;
  float fadeOutTime = 0.0f;
};

struct Entry {
  uint32_t typeCode = 0;
  std::vector<uint8_t> payload;  // from its version on
  std::vector<Key> keys;
};

struct Sequence {
  uint32_t version = 2;
  float duration = 10.0f;  // written from version 2 on
  std::vector<Entry> entries;
};

struct Event {
  float time = 0.0f;
  uint32_t kind = 0;
  uint32_t values[4] = {0, 0, 0, 0};
  uint32_t extra[2] = {0, 0};
  std::string strings[2];
};

struct ColorMatrixLayer {
  std::string texture = "black.dds";
  bool wrap = true;
  float uScale = 4.0f, vScale = 4.0f, speed = 1.0f, angle = 0.0f;
};

struct ColorMatrix {
  float rows[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  bool layersOn = false;
  ColorMatrixLayer layers[3];
};

struct Blur {
  int32_t passes = 0;
  float stepScale[2] = {1.0f, 1.0f};
  uint32_t width = 256, height = 256;
  bool maskOn = false;
  std::string mask;
  float spread[2] = {0.0f, 0.0f};  // from version 2
  bool directional = false;        // from version 3
  float angle = 0.0f;
};

struct Glow {
  int32_t passes = 2;
  int32_t blendMode = 1;
  float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  uint32_t width = 128, height = 128;
  bool reserved = false;
  float threshold[3] = {0.0f, 0.0f, 0.0f};  // from version 2
};

struct SlideState {
  float angle = 0.0f, x = 0.0f, y = 0.0f, scale = 1.0f;
  float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float fade = 0.0f;
};

struct Slide {
  std::string texture;
  int32_t blendMode = 5;
  float start = 0.0f, duration = 1.0f;
  SlideState from, to;
};

// Parameters in their stored order; the two counts are written as unsigned
// integers, the rest as floats.
struct Overlay {
  float scale = 1.0f;
  bool secondImage = false;
  float grid[2] = {1.0f, 1.0f};
  std::string images[2];
  float centre[2] = {0.5f, 0.5f};
  float positionSpread = 0.0f;
  uint32_t baseCount = 1, extraCount = 0;
  float life = 1.0f, lifeSpread = 0.0f;
  float fade = 0.0f, fadeSpread = 0.0f;
  float size[2] = {0.1f, 0.1f};
  float sizeSpread = 0.0f;
  float rotation = 0.0f, rotationSpread = 0.0f;
  float growthTime[2] = {0.0f, 0.0f};
  float growthSpread[2] = {0.0f, 0.0f};
  float travelTime = 0.0f, travelTimeSpread = 0.0f;
  float direction = 0.0f, directionSpread = 0.0f;
};

constexpr uint32_t kOverlayCode = 0x6F766C79;      // 'ovly'
constexpr uint32_t kSlideShowCode = 0x736C7368;    // 'slsh'
constexpr uint32_t kGlowCode = 0x676C6F77;         // 'glow'
constexpr uint32_t kBlurCode = 0x626C7572;         // 'blur'
constexpr uint32_t kEventsCode = 0x65766E74;       // 'evnt'
constexpr uint32_t kGammaRampCode = 0x67617261;    // 'gara'
constexpr uint32_t kColorMatrixCode = 0x636F6D78;  // 'comx'

std::vector<uint8_t> WriteSequence(const Sequence& sequence);
std::vector<uint8_t> WriteEventsPayload(const std::vector<Event>& events, uint32_t version = 1);
std::vector<uint8_t> WriteGammaRampPayload(const float color[4], const std::string& ramp, uint32_t version = 1);
// Version 1 stores the second-image flag as 32 bits, version 2 as a byte.
std::vector<uint8_t> WriteOverlayPayload(const Overlay& overlay, uint32_t version = 2);
std::vector<uint8_t> WriteSlideShowPayload(const std::vector<Slide>& slides, uint32_t version = 1);
// Versions 1 and 2 store the reserved flag as 32 bits, version 3 as a byte.
std::vector<uint8_t> WriteGlowPayload(const Glow& glow, uint32_t version = 3);
// Versions 1 to 3 store the mask flag as 32 bits, version 4 as a byte.
std::vector<uint8_t> WriteBlurPayload(const Blur& blur, uint32_t version = 4);
// Version 1 stores the flags as 32-bit values, version 2 as bytes.
std::vector<uint8_t> WriteColorMatrixPayload(const ColorMatrix& matrix, uint32_t version = 2);

// The text source of a sequence, one statement per line ('#' starts a comment):
//   duration <seconds>
//   effect events                       then: event <time> <kind> <v0..v3> <e0> <e1> <text0> <text1>
//   effect gammaramp <r> <g> <b> <a> <ramp texture>
//   effect blur <passes> <width> <height> <spread x> <spread y> <directional 0|1> <angle>
//   effect colormatrix                  then: row <index> <four values>
//                                             layer <index> <texture> <wrap 0|1> <u scale> <v scale> <speed> <angle>
//   effect glow <passes> <blend mode> <r> <g> <b> <a> <width> <height> <threshold r> <threshold g> <threshold b>
//   effect overlay <scale> <columns> <rows> <image> <second image, "-" for none>
//                                       then: particles <the 22 parameters in their stored order>
//   effect slideshow                    then: slide <texture> <blend mode> <start> <duration>
//                                                   <from: angle x y scale r g b a fade-in>
//                                                   <to: angle x y scale r g b a fade-out>
//   key <start> <length> <in kind> <in exponent> <in time> <out kind> <out exponent> <out time>
// Keys and events belong to the last effect. Texts are single words ("-" for
// an empty one). False with a message in `error` when a line does not parse.
bool ParseSequenceSource(const std::string& text, Sequence& sequence, std::string& error);

}  // namespace Kit::Pfx

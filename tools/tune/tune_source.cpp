/*
 * Turns tune text into mono samples, and those samples into WAV bytes. RenderTuneSource first
 * parses every line into parts and notes, then takes the longest part as the length of the tune,
 * and only then mixes. RenderPart adds each part into one shared buffer of doubles whose end joins
 * its start. Clipping to -1..1 waits until all parts are summed, and TuneWavBytes relies on that
 * range when it scales to 16 bits.
 */
#include "tools/tune/tune_source.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "tools/kit_files/source_lines.h"
#include "tools/wav/wav_writer.h"

namespace Kit {
namespace tune_source {

constexpr double kMaxSeconds = 600.0;
// Counts note tokens over all parts, with loop copies and rests included; a chord counts once.
constexpr size_t kMaxNotes = 100000;
constexpr double kPi = 3.14159265358979323846;

enum class Wave { kSine, kTriangle, kSquare, kSaw, kNoise };

struct Note {
  double beats = 1.0;
  // Frequencies in Hz; empty for a rest. A noise hit has one entry of 0.
  std::vector<double> frequencies;
};

// Amplitude scales each voice of a chord separately, so a chord of three can reach three times
// this value in the mix. Attack and release are in seconds and do not change with the tempo.
struct Part {
  Wave wave = Wave::kSine;
  double amplitude = 0.0;
  double attack = 0.0;
  double release = 0.0;
  std::vector<Note> notes;
  // Where the notes that the next loop repeats begin.
  size_t loopStart = 0;
};

// The end pointer must reach the end of the text, so "1.5x" fails although strtod reads 1.5 from
// it. `value` is overwritten even when the result is false.
bool ParseNumber(const std::string& text, double low, double high, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size() && std::isfinite(value) && value >= low && value <= high;
}

bool ParseWave(const std::string& text, Wave& wave) {
  static const struct {
    const char* name;
    Wave wave;
  } kWaves[] = {{"sine", Wave::kSine},
                {"triangle", Wave::kTriangle},
                {"square", Wave::kSquare},
                {"saw", Wave::kSaw},
                {"noise", Wave::kNoise}};
  for (const auto& entry : kWaves) {
    if (text == entry.name) {
      wave = entry.wave;
      return true;
    }
  }
  return false;
}

// "A4" is 440 Hz; equal temperament.
bool ParsePitch(const std::string& text, double& frequency) {
  // Semitones above C, because octave numbers step at C, not at A.
  static const int kSemitones[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (text.size() < 2 || text[0] < 'A' || text[0] > 'G') return false;
  int semitone = kSemitones[text[0] - 'A'];
  size_t at = 1;
  if (text[at] == '#') {
    ++semitone;
    ++at;
  } else if (text[at] == 'b') {
    // A flat may fall below its octave: Cb4 gives 5 * 12 - 1 = 59, the same pitch as B3.
    --semitone;
    ++at;
  }
  // Exactly one octave digit must remain. For "A#" `at` is already 2, so the length test fails
  // before the digit is looked at.
  if (at + 1 != text.size() || text[at] < '0' || text[at] > '8') return false;
  // MIDI numbering, where C4 is 60. A4 gives (4 + 1) * 12 + 9 = 69 and so 440 Hz exactly; C4 lies
  // nine semitones lower, at about 261.63 Hz.
  const int midi = (text[at] - '0' + 1) * 12 + semitone;
  frequency = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
  return true;
}

// Splits the token at the colon and leaves the default of one beat when there is none.
// "C4+E4+G4:0.5" becomes three frequencies held for half a beat. On failure `note` may be half
// filled, so the caller must drop it.
bool ParseNote(const std::string& token, Wave wave, Note& note) {
  const size_t colon = token.find(':');
  const std::string pitches = token.substr(0, colon);
  if (colon != std::string::npos && !ParseNumber(token.substr(colon + 1), 0.0625, 64.0, note.beats)) return false;
  if (pitches == "-") return true;
  if (wave == Wave::kNoise) {
    // The entry is a placeholder that makes RenderPart's loop over frequencies run once for a hit;
    // its value is not used there.
    note.frequencies.push_back(0.0);
    return pitches == "x";
  }
  std::istringstream chord(pitches);
  std::string pitch;
  while (std::getline(chord, pitch, '+')) {
    double frequency = 0.0;
    if (!ParsePitch(pitch, frequency)) return false;
    note.frequencies.push_back(frequency);
  }
  // A token with no pitch before the colon, such as ":2", ends here without a frequency and is
  // refused.
  return !note.frequencies.empty();
}

// Phase counts whole cycles, and only its fraction matters. The triangle starts at -1, peaks at 1
// in mid-cycle and falls back; the saw climbs from -1 towards 1. Noise has no phase, so RenderPart
// makes it itself.
double WaveAt(Wave wave, double phase) {
  const double fraction = phase - std::floor(phase);
  switch (wave) {
    case Wave::kSine: return std::sin(2.0 * kPi * fraction);
    case Wave::kTriangle: return 1.0 - 4.0 * std::fabs(fraction - 0.5);
    case Wave::kSquare: return fraction < 0.5 ? 1.0 : -1.0;
    case Wave::kSaw: return 2.0 * fraction - 1.0;
    case Wave::kNoise: break;
  }
  return 0.0;
}

// Adds one part into the looping mix.
void RenderPart(const Part& part, uint32_t rate, double secondsPerBeat, std::vector<double>& mix) {
  // Must not be zero, as it is the divisor of the wrap below; RenderTuneSource refuses an empty
  // tune first.
  const size_t length = mix.size();
  // The fixed seed makes a source render the same way every time. The state runs on from note to
  // note, so successive hits differ.
  uint32_t noise = 0x2545F491u;
  double start = 0.0;
  for (const Note& note : part.notes) {
    const double duration = note.beats * secondsPerBeat;
    // Rounded from the running time in seconds, so rounding errors do not add up from note to
    // note. At tempo 120 and 44100 Hz, the third one-beat note starts at 1.0 s, sample 44100.
    const size_t first = static_cast<size_t>(std::llround(start * rate));
    const size_t held = static_cast<size_t>(std::llround(duration * rate));
    const size_t tail = static_cast<size_t>(std::llround(part.release * rate));
    for (double frequency : note.frequencies) {
      for (size_t i = 0; i < held + tail; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double rise = part.attack > 0.0 ? std::min(1.0, t / part.attack) : 1.0;
        double envelope = rise;
        if (i >= held) {
          // The release falls from the level the attack had reached, which avoids a jump on short
          // notes: 0.5 s held with a 1 s attack starts its release at 0.5. With no release `tail`
          // is 0 and this branch is not entered, so the division below never sees zero.
          const double level = part.attack > 0.0 ? std::min(1.0, duration / part.attack) : 1.0;
          envelope = level * (1.0 - static_cast<double>(i - held) / static_cast<double>(tail));
        }
        double value = 0.0;
        if (part.wave == Wave::kNoise) {
          noise = noise * 1664525u + 1013904223u;
          // The upper 24 bits of the state map to -1 up to just under 1.
          value = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
        } else {
          value = WaveAt(part.wave, frequency * t);
        }
        // Wrapping carries a release past the end back to the start: with a length of 44100, a
        // note that begins at 33075 writes its sample 11025 to index 0.
        mix[(first + i) % length] += part.amplitude * envelope * value;
      }
    }
    // The release is left out, so it overlaps the next note. Rests add no samples but still move
    // the time on.
    start += duration;
  }
}

}  // namespace tune_source

bool RenderTuneSource(const std::string& source, Tune& tune, std::string& error) {
  namespace ts = tune_source;
  // Cleared first and filled only after the last check, so a failed call leaves an empty tune.
  tune = Tune{};
  uint32_t rate = 44100;
  double tempo = 120.0;
  std::vector<ts::Part> parts;
  size_t notes = 0;
  int lineNumber = 0;
  auto fail = [&](const std::string& why) {
    error = LineError(lineNumber, why);
    return false;
  };
  for (const SourceLine& line : ReadSourceLines(source)) {
    lineNumber = line.number;
    const std::vector<std::string> tokens = line.Words();
    const std::string& command = tokens[0];
    double value = 0.0;
    if (command == "rate" || command == "tempo") {
      // One rate and one tempo hold for the whole tune, since both are applied after parsing.
      if (!parts.empty()) return fail(command + " must come before the first part");
      const bool isRate = command == "rate";
      if (tokens.size() != 2 || !ts::ParseNumber(tokens[1], isRate ? 8000.0 : 20.0, isRate ? 96000.0 : 400.0, value)) {
        return fail(isRate ? "rate wants one number from 8000 to 96000" : "tempo wants one number from 20 to 400");
      }
      if (isRate) {
        // A fraction is cut off: 44100.7 becomes 44100.
        rate = static_cast<uint32_t>(value);
      } else {
        tempo = value;
      }
    } else if (command == "part") {
      ts::Part part;
      if (tokens.size() != 5 || !ts::ParseWave(tokens[1], part.wave) ||
          !ts::ParseNumber(tokens[2], 0.0, 1.0, part.amplitude) ||
          !ts::ParseNumber(tokens[3], 0.0, 10.0, part.attack) || !ts::ParseNumber(tokens[4], 0.0, 10.0, part.release)) {
        return fail(
            "part wants a wave (sine, triangle, square, saw, noise), an amplitude 0 to 1 and attack and "
            "release times of 0 to 10 s");
      }
      parts.push_back(part);
    } else if (command == "loop") {
      if (parts.empty()) return fail("loop before the first part");
      if (tokens.size() != 2 || !ts::ParseNumber(tokens[1], 1.0, 1000.0, value) || value != std::floor(value)) {
        return fail("loop wants a whole number from 1 to 1000");
      }
      ts::Part& part = parts.back();
      // With C4 E4 followed by "loop 3", `once` is 2 and four copies are added, making six notes.
      // Without notes since the last loop it is 0 and nothing is added.
      const size_t once = part.notes.size() - part.loopStart;
      const auto times = static_cast<size_t>(value);
      // Checked before copying, so an oversized loop fails without first growing the vector.
      if (notes + once * (times - 1) > ts::kMaxNotes) return fail("too many notes");
      notes += once * (times - 1);
      part.notes.reserve(part.notes.size() + once * (times - 1));
      for (size_t i = 1; i < times; ++i) {
        for (size_t n = 0; n < once; ++n) part.notes.push_back(part.notes[part.loopStart + n]);
      }
      // Moves past the copies, so a later loop repeats only what follows this one.
      part.loopStart = part.notes.size();
    } else {
      // Any other first word is read as a note, so a misspelt command is reported as one.
      if (parts.empty()) return fail("notes before the first part");
      for (const std::string& token : tokens) {
        ts::Note note;
        if (!ts::ParseNote(token, parts.back().wave, note)) return fail("\"" + token + "\" is no note of this part");
        parts.back().notes.push_back(note);
      }
      notes += tokens.size();
    }
    if (notes > ts::kMaxNotes) return fail("too many notes");
  }
  // What follows concerns the whole tune, not a line.
  if (parts.empty()) {
    error = "no part";
    return false;
  }
  const double secondsPerBeat = 60.0 / tempo;
  double longest = 0.0;
  for (const ts::Part& part : parts) {
    double beats = 0.0;
    for (const ts::Note& note : part.notes) beats += note.beats;
    longest = std::max(longest, beats * secondsPerBeat);
  }
  // Releases do not lengthen the tune. A part of rests alone still has a length; only parts
  // without any notes give 0.
  const size_t length = static_cast<size_t>(std::llround(longest * rate));
  if (longest > ts::kMaxSeconds || length == 0) {
    error = length == 0 ? "the tune has no notes" : "the tune lasts longer than 600 s";
    return false;
  }
  std::vector<double> mix(length, 0.0);
  for (const ts::Part& part : parts) ts::RenderPart(part, rate, secondsPerBeat, mix);
  tune.m_rate = rate;
  tune.m_samples.resize(length);
  for (size_t i = 0; i < length; ++i) tune.m_samples[i] = static_cast<float>(std::clamp(mix[i], -1.0, 1.0));
  return true;
}

std::vector<uint8_t> TuneWavBytes(const Tune& tune) {
  Wav::Format format;
  format.channels = 1;
  format.sampleRate = tune.m_rate;
  format.bitsPerSample = 16;
  std::vector<uint8_t> bytes(tune.m_samples.size() * 2);
  for (size_t i = 0; i < tune.m_samples.size(); ++i) {
    // Full scale is symmetric: 1.0 becomes 32767 and -1.0 becomes -32767. A sample outside -1..1
    // would not fit the 16 bits.
    const auto value = static_cast<int16_t>(std::lround(tune.m_samples[i] * 32767.0f));
    // WAV stores samples with the low byte first.
    bytes[i * 2] = static_cast<uint8_t>(value & 0xFF);
    bytes[i * 2 + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
  }
  return Wav::MakeWav(format, bytes);
}

}  // namespace Kit

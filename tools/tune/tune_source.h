#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Kit {

// A tune played from a text source, one command a line (comments as in every
// kit source, tools/kit_files/source_lines.h; the '#' inside a note names a
// sharp):
//
//   rate HZ                        samples per second, 8000 to 96000 (default
//                                  44100); before the first part
//   tempo BPM                      beats per minute, 20 to 400 (default 120);
//                                  before the first part
//   part WAVE AMPLITUDE ATTACK RELEASE
//                                  a new voice: WAVE sine, triangle, square,
//                                  saw or noise; AMPLITUDE 0 to 1; ATTACK and
//                                  RELEASE in seconds, 0 to 10
//   NOTE[:BEATS] ...               the part's next notes: a name with its
//                                  octave (C4, F#3, Bb2), several joined by
//                                  '+' for a chord, '-' for a rest; a noise
//                                  part plays 'x' (a hit) and rests only.
//                                  BEATS 0.0625 to 64 (default 1)
//   loop N                         the part's notes since it began or since
//                                  its last loop play N times in all (1 to
//                                  1000)
//
// The parts play together from the start, and the tune lasts as long as the
// longest one. The tune is made to loop: a note's release running past the
// end sounds again from the start. The mix is clipped to -1..1.
struct Tune {
  uint32_t m_rate = 0;
  std::vector<float> m_samples;
};

// False with a message (naming the line where there is one) for anything it
// cannot play; a tune may last 600 s at most.
bool RenderTuneSource(const std::string& source, Tune& tune, std::string& error);

// The tune as a WAV file of 16-bit mono PCM.
std::vector<uint8_t> TuneWavBytes(const Tune& tune);

}  // namespace Kit

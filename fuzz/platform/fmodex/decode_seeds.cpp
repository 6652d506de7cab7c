#include <cstdint>
#include <vector>

#include "tools/wav/wav_writer.h"

namespace decode_seeds {

// Silent MPEG-1 layer III frames, 128 kbit/s, 44.1 kHz, joint stereo: a
// header and a zeroed body decode to silence.
std::vector<uint8_t> SilentMp3(int frames) {
  std::vector<uint8_t> out;
  for (int i = 0; i < frames; ++i) {
    std::vector<uint8_t> frame(417, 0);
    frame[0] = 0xFF;
    frame[1] = 0xFB;
    frame[2] = 0x90;
    frame[3] = 0x64;
    out.insert(out.end(), frame.begin(), frame.end());
  }
  return out;
}

}  // namespace decode_seeds

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (uint16_t bits : {8, 16, 24, 32}) {
    Kit::Wav::Format format;
    format.bitsPerSample = bits;
    format.channels = bits == 16 ? 2 : 1;
    seeds.push_back(Kit::Wav::MakeWav(format, Kit::Wav::MakeTone(format, 440.0f, 0.01f, 0.5f)));
  }
  Kit::Wav::Format floats;
  floats.tag = 3;
  floats.bitsPerSample = 32;
  seeds.push_back(Kit::Wav::MakeWav(floats, std::vector<uint8_t>(64, 0)));
  seeds.push_back(decode_seeds::SilentMp3(4));
  return seeds;
}

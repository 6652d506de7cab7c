// kst-wav: writes a sine tone as a PCM WAV file.
//   kst-wav OUTPUT FREQUENCY SECONDS [RATE [CHANNELS [BITS]]]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/kit_files/kit_files.h"
#include "tools/wav/wav_writer.h"

// Returns 2 for arguments it refuses, 1 when the file cannot be written and 0 on success. Optional
// arguments replace the defaults of Format: 22050 Hz, one channel, 16 bits.
int main(int argc, char** argv) {
  if (argc < 4 || argc > 7) {
    std::fprintf(stderr, "usage: kst-wav OUTPUT FREQUENCY SECONDS [RATE [CHANNELS [BITS]]]\n");
    return 2;
  }
  Kit::Wav::Format format;
  const float frequency = std::strtof(argv[2], nullptr);
  const float seconds = std::strtof(argv[3], nullptr);
  if (argc > 4) format.sampleRate = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10));
  if (argc > 5) format.channels = static_cast<uint16_t>(std::strtoul(argv[5], nullptr, 10));
  if (argc > 6) format.bitsPerSample = static_cast<uint16_t>(std::strtoul(argv[6], nullptr, 10));
  // The range of seconds is tested in the positive and then negated so that NaN, which strtof
  // accepts, is refused too: both of its comparisons are false.
  if (format.sampleRate == 0 || format.channels == 0 ||
      (format.bitsPerSample != 8 && format.bitsPerSample != 16 && format.bitsPerSample != 24 &&
       format.bitsPerSample != 32) ||
      !(seconds >= 0.0f && seconds <= 600.0f)) {
    std::fprintf(stderr, "kst-wav: rate and channels must be positive, bits 8, 16, 24 or 32, seconds 0 to 600\n");
    return 2;
  }
  // The tag is still 1, so 32 bits means integer samples, not float. The tone peaks at half of
  // full scale.
  const auto bytes = Kit::Wav::MakeWav(format, Kit::Wav::MakeTone(format, frequency, seconds, 0.5f));
  std::string error;
  if (!Kit::WriteOutputFile(argv[1], bytes, error)) {
    std::fprintf(stderr, "kst-wav: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

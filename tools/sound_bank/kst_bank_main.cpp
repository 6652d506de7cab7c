// kst-bank: packs sound files into one bank.
//   kst-bank OUTPUT NAME=FILE [NAME=FILE ...]
// WAV files keep their PCM layout; any other file is taken as MPEG audio.
#include <cstdio>
#include <string>
#include <vector>

#include "code_shared/sound/wave_file.h"
#include "code_shared/sound/wave_sound_fmodex.h"
#include "tools/kit_files/kit_files.h"
#include "tools/sound_bank/sound_bank_writer.h"

// Returns 2 for bad arguments or names and 1 when a file cannot be read, used or written. The bank
// is written once, after every input has been added, so an earlier error leaves the output file
// untouched.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kst-bank OUTPUT NAME=FILE [NAME=FILE ...]\n");
    return 2;
  }
  Kit::SoundBank::CBankWriter writer;
  for (int i = 2; i < argc; ++i) {
    const std::string argument = argv[i];
    // Splits at the first equals sign, so a path may contain more of them: a=b=c.wav gives the
    // name a and the path b=c.wav.
    const size_t equals = argument.find('=');
    if (equals == std::string::npos || equals == 0) {
      std::fprintf(stderr, "kst-bank: %s is not NAME=FILE\n", argv[i]);
      return 2;
    }
    const std::string name = argument.substr(0, equals);
    const std::string path = argument.substr(equals + 1);
    std::string file;
    std::string error;
    if (!Kit::ReadInputFile(path, file, error)) {
      std::fprintf(stderr, "kst-bank: %s\n", error.c_str());
      return 1;
    }
    const std::vector<uint8_t> bytes(file.begin(), file.end());
    CSndWaveFile wave;
    bool added = false;
    if (wave.OpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()))) {
      FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
      std::string reason;
      // Asks for the sample format before any data is read, so a layout the mixer cannot take ends
      // the run with its reason.
      if (!SndWaveFMODEx::MixerFormat(wave, format, reason)) {
        std::fprintf(stderr, "kst-bank: %s: %s\n", path.c_str(), reason.c_str());
        return 1;
      }
      std::vector<uint8_t> samples(wave.GetDataSize());
      uint32_t count = 0;
      wave.Read(samples.data(), static_cast<uint32_t>(samples.size()), count);
      // The cast needs PcmFormat to number its formats as FMOD_SOUND_FORMAT does.
      added = writer.AddPcm(name, static_cast<Kit::SoundBank::PcmFormat>(format),
                            static_cast<uint8_t>(wave.GetChannels()), wave.GetSamplesPerSecond(), samples);
    } else if (wave.IsRiff()) {
      std::fprintf(stderr, "kst-bank: %s: %s\n", path.c_str(), wave.GetError().c_str());
      return 1;
    } else {
      // Reached only by data that is not RIFF at all; without the test above, a damaged WAV file
      // would be packed as MPEG audio.
      added = writer.AddMpeg(name, bytes);
    }
    if (!added) {
      std::fprintf(stderr, "kst-bank: the name %s must have 1 to 255 bytes\n", name.c_str());
      return 2;
    }
  }
  std::string error;
  if (!Kit::WriteOutputFile(argv[1], writer.Build(), error)) {
    std::fprintf(stderr, "kst-bank: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

/*
 * Builds four wave files as seeds: two plain tones in different formats, one with a chunk ahead of
 * its format, and one whose data size is untrue.
 */
#include <cstdint>
#include <vector>

#include "tools/wav/wav_writer.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  Kit::Wav::Format pcm16;
  seeds.push_back(Kit::Wav::MakeWav(pcm16, Kit::Wav::MakeTone(pcm16, 440.0f, 0.01f, 0.5f)));

  Kit::Wav::Format stereo8;
  stereo8.channels = 2;
  stereo8.bitsPerSample = 8;
  stereo8.sampleRate = 11025;
  seeds.push_back(Kit::Wav::MakeWav(stereo8, Kit::Wav::MakeTone(stereo8, 220.0f, 0.01f, 0.8f)));

  Kit::Wav::Format adpcm;
  adpcm.tag = 2;
  adpcm.bitsPerSample = 4;
  adpcm.extra.assign(32, 0x11);
  Kit::Wav::CWavWriter withList;
  // Five bytes is an odd size, for which RIFF calls for a pad byte before the next chunk.
  withList.AddChunk("LIST", {'I', 'N', 'F', 'O', 'x'});
  withList.AddFormat(adpcm);
  withList.AddData(std::vector<uint8_t>(101, 0x7F));
  seeds.push_back(withList.Build());

  Kit::Wav::CWavWriter lying;
  lying.AddFormat(pcm16);
  // The header claims 4000 bytes but 40 follow.
  lying.AddChunkWithSize("data", 4000, std::vector<uint8_t>(40, 1));
  seeds.push_back(lying.Build());
  return seeds;
}

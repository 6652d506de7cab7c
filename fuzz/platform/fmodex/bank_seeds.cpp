/*
 * Builds three sound banks: one with a PCM and an MPEG entry, one with a single float entry, and
 * one to which nothing is added.
 */
#include <cstdint>
#include <vector>

#include "tools/mp3/mp3_writer.h"
#include "tools/sound_bank/sound_bank_writer.h"

std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  Kit::SoundBank::CBankWriter both;
  both.AddPcm("ui\\click.wav", Kit::SoundBank::PcmFormat::kPcm16, 2, 22050, std::vector<uint8_t>(64, 3));
  both.AddMpeg("music\\theme.mp3", Kit::Mp3::MakeSilent(2));
  Kit::SoundBank::CBankWriter floats;
  floats.AddPcm("f", Kit::SoundBank::PcmFormat::kFloat, 1, 48000, std::vector<uint8_t>(16, 0));
  return {both.Build(), floats.Build(), Kit::SoundBank::CBankWriter().Build()};
}

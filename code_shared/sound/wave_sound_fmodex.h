#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/fmodex/fmod.h"

class CSndWaveFile;

// WAV files in the mixer: the WAV reader hands the data chunk to the mixer
// as PCM of the file's format (8, 16, 24 and 32-bit integers and 32-bit
// floats, plain or in the extensible format; one or two channels).
namespace SndWaveFMODEx {

// The mixer's sample format of an open file, or false with the reason.
bool MixerFormat(const CSndWaveFile& wave, FMOD_SOUND_FORMAT& format, std::string& reason);

// A mixer sound reading the open file. stream false: the data is read whole
// now and the file may go; stream true: it is read as the sound plays, and
// the file must outlive the sound. Null with the reason when refused.
FMOD::Sound* CreateSound(FMOD::System* system, CSndWaveFile& wave, FMOD_MODE mode, bool stream, std::string& reason);

}  // namespace SndWaveFMODEx

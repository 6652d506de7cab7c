/*
 * Streams music files and memory blocks through the mixer, one channel at a time per stream. Both
 * constructors end with m_sound either usable or null: RIFF data goes through a CSndWaveFile
 * reader, and anything else is handed to the mixer to decode. Play creates the channel or rewinds
 * the running one, and StreamEnd clears the pointer once the mixer reports the end. With a null
 * m_sound, Play returns false and the length is 0.
 */
#include "code_shared/sound/stream_fmodex.h"

#include <cstring>

#include "code_shared/sound/main_fmodex.h"
#include "code_shared/sound/wave_file.h"
#include "code_shared/sound/wave_sound_fmodex.h"

namespace stream_fmodex {

constexpr FMOD_MODE kMemoryCopy = 0x48C8;
constexpr FMOD_MODE kMemoryInPlace = 0x100040C8;
constexpr FMOD_MODE kFile = 0x40C8;

}  // namespace stream_fmodex

CSndStreamFMODEx::CSndStreamFMODEx(CSndMainFMODEx* main, const void* data, uint32_t size, bool copy)
    : m_system(main->GetSystem()), m_main(main) {
  const FMOD_MODE mode = copy ? stream_fmodex::kMemoryCopy : stream_fmodex::kMemoryInPlace;
  // The size is tested first so that the compare never reads past a block shorter than 4 bytes.
  if (data != nullptr && size >= 4 && std::memcmp(data, "RIFF", 4) == 0) {
    m_wave = std::make_unique<CSndWaveFile>();
    const bool opened = copy ? m_wave->OpenMemory(data, size) : m_wave->OpenMemoryInPlace(data, size);
    std::string reason = m_wave->GetError();
    if (opened) m_sound = SndWaveFMODEx::CreateSound(m_system, *m_wave, mode, true, reason);
    if (m_sound == nullptr) m_main->ReportRefused("(a sound held in memory)", reason);
    // Returns even after a failure: a bad RIFF block is reported, not tried again as another
    // format.
    return;
  }
  FMOD_CREATESOUNDEXINFO info;
  info.cbsize = sizeof(info);
  // The mixer gets only an address for the block, so its size must be passed here.
  info.length = size;
  if (m_system->createSound(static_cast<const char*>(data), mode, &info, &m_sound) != FMOD_OK) m_sound = nullptr;
}

CSndStreamFMODEx::CSndStreamFMODEx(CSndMainFMODEx* main, const std::string& path)
    : m_system(main->GetSystem()), m_main(main) {
  m_wave = std::make_unique<CSndWaveFile>();
  if (m_wave->Open(path)) {
    std::string reason;
    m_sound = SndWaveFMODEx::CreateSound(m_system, *m_wave, stream_fmodex::kFile, true, reason);
    if (m_sound == nullptr) m_main->ReportRefused(path, reason);
    return;
  }
  // IsRiff survives the failed Open. It tells a damaged WAV, refused here, from anything else,
  // which is tried below.
  if (m_wave->IsRiff()) {
    m_main->ReportRefused(path, m_wave->GetError());
    return;
  }
  // The mixer reads this file by itself, so the reader is not needed.
  m_wave.reset();
  FMOD_CREATESOUNDEXINFO info;
  info.cbsize = sizeof(info);
  if (m_system->createStream(path.c_str(), stream_fmodex::kFile, &info, &m_sound) != FMOD_OK) {
    m_sound = nullptr;
    m_main->ReportRefused(path, "neither a WAV file nor MPEG audio the mixer can decode");
  }
}

CSndStreamFMODEx::~CSndStreamFMODEx() {
  // The channel is stopped before the sound it plays is released.
  if (m_channel != nullptr) m_channel->stop();
  m_channel = nullptr;
  if (m_sound != nullptr) m_sound->release();
}

FMOD_RESULT CSndStreamFMODEx::StreamEnd(FMOD::Channel* channel, int32_t type, void*, void*) {
  if (type != FMOD_CHANNEL_CALLBACKTYPE_END) return FMOD_OK;
  void* data = nullptr;
  channel->getUserData(&data);
  if (data != nullptr) static_cast<CSndStreamFMODEx*>(data)->ReleaseChannel();
  return FMOD_OK;
}

bool CSndStreamFMODEx::Play(bool loop) {
  m_loop = loop;
  if (m_channel != nullptr && !IsPlaying()) {
    // Ended in the mixer, the end not yet delivered by Update: deliver it now
    // (the end hook forgets the channel), so that the replay takes a fresh one.
    m_channel->stop();
    ReleaseChannel();
  }
  // A stream that is still playing starts over on the same channel, which keeps its group and
  // callback.
  if (m_channel != nullptr) {
    m_channel->setPosition(0, FMOD_TIMEUNIT_MS);
    m_channel->setPaused(true);
  } else if (m_sound != nullptr && m_system->playSound(FMOD_CHANNEL_FREE, m_sound, true, &m_channel) == FMOD_OK) {
    m_channel->setChannelGroup(m_main->GetChannelGroup(3));
    m_channel->setUserData(this);
    m_channel->setCallback(StreamEnd);
  } else {
    // Leaves the stream idle after a failed playSound, whatever that wrote to the pointer.
    m_channel = nullptr;
  }
  if (m_channel == nullptr) return false;
  m_channel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
  m_channel->setVolume(m_volume);
  m_channel->setPaused(false);
  return true;
}

void CSndStreamFMODEx::Stop() {
  if (m_channel != nullptr) m_channel->stop();
  m_channel = nullptr;
}

bool CSndStreamFMODEx::IsPlaying() {
  bool playing = false;
  if (m_channel != nullptr) m_channel->isPlaying(&playing);
  return playing;
}

void CSndStreamFMODEx::SetVolume(float volume) {
  // Kept even without a channel, because Play applies it to the next one.
  m_volume = volume;
  if (m_channel != nullptr) m_channel->setVolume(volume);
}

float CSndStreamFMODEx::GetTime(bool buffered) {
  if (m_channel == nullptr) return 0.0f;
  uint32_t position = 0;
  float frequency = 0.0f;
  m_channel->getPosition(&position, FMOD_TIMEUNIT_PCM | (buffered ? FMOD_TIMEUNIT_BUFFERED : 0));
  m_channel->getFrequency(&frequency);
  // 132300 samples at 44100 Hz give 3 seconds; a frequency of 0 gives 0 instead of a division by
  // zero.
  return frequency > 0.0f ? static_cast<float>(position) / frequency : 0.0f;
}

float CSndStreamFMODEx::GetLength() {
  uint32_t milliseconds = 0;
  if (m_sound != nullptr) m_sound->getLength(&milliseconds, FMOD_TIMEUNIT_MS);
  return static_cast<float>(milliseconds) * 0.001f;
}

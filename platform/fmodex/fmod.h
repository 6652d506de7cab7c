#pragma once

// Our software mixer, shaped like the subset of the sound library that the
// sound back end calls: a system, sounds (samples, streams and sentences of
// sub-sounds), channels, channel groups and one 3D listener. It mixes at
// 48 kHz into float stereo, either to SDL2 audio or, with the null output,
// only when the caller renders by hand (tests, benchmarks). Samples are
// decoded whole at creation; streams decode as they play, on the thread that
// mixes (the audio thread with SDL output), each through its own file handle.
//
// Threading: every call may come from any thread; one lock per system guards
// the mixer state against the audio thread. Channel-end callbacks run on the
// calling thread, inside update() and Channel::stop().

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using FMOD_RESULT = int32_t;
inline constexpr FMOD_RESULT FMOD_OK = 0;
// Codes the back end tests by value; the others are ours and only non-zero.
inline constexpr FMOD_RESULT FMOD_ERR_FILE_EOF = 22;
inline constexpr FMOD_RESULT FMOD_ERR_FILE_NOTFOUND = 23;
inline constexpr FMOD_RESULT FMOD_ERR_CHANNEL_ALLOC = 3;
inline constexpr FMOD_RESULT FMOD_ERR_FORMAT = 19;
inline constexpr FMOD_RESULT FMOD_ERR_FILE_BAD = 20;
inline constexpr FMOD_RESULT FMOD_ERR_INITIALIZATION = 31;
inline constexpr FMOD_RESULT FMOD_ERR_INVALID_HANDLE = 36;
inline constexpr FMOD_RESULT FMOD_ERR_INVALID_PARAM = 37;
inline constexpr FMOD_RESULT FMOD_ERR_OUTPUT_INIT = 60;
// The output has no device to play on (no sound card, no sound server).
inline constexpr FMOD_RESULT FMOD_ERR_OUTPUT_NODRIVERS = 61;

using FMOD_MODE = uint32_t;
inline constexpr FMOD_MODE FMOD_DEFAULT = 0;
inline constexpr FMOD_MODE FMOD_LOOP_OFF = 0x1;
inline constexpr FMOD_MODE FMOD_LOOP_NORMAL = 0x2;
inline constexpr FMOD_MODE FMOD_2D = 0x8;
inline constexpr FMOD_MODE FMOD_3D = 0x10;
inline constexpr FMOD_MODE FMOD_SOFTWARE = 0x40;
inline constexpr FMOD_MODE FMOD_CREATESTREAM = 0x80;
inline constexpr FMOD_MODE FMOD_CREATECOMPRESSEDSAMPLE = 0x200;
inline constexpr FMOD_MODE FMOD_OPENUSER = 0x400;
inline constexpr FMOD_MODE FMOD_OPENMEMORY = 0x800;
// The memory block is PCM of exinfo's format, channel count and frequency.
inline constexpr FMOD_MODE FMOD_OPENRAW = 0x1000;
inline constexpr FMOD_MODE FMOD_ACCURATETIME = 0x4000;
inline constexpr FMOD_MODE FMOD_3D_LINEARROLLOFF = 0x200000;
inline constexpr FMOD_MODE FMOD_LOWMEM = 0x8000000;
inline constexpr FMOD_MODE FMOD_OPENMEMORY_POINT = 0x10000000;

using FMOD_TIMEUNIT = uint32_t;
inline constexpr FMOD_TIMEUNIT FMOD_TIMEUNIT_MS = 0x1;
inline constexpr FMOD_TIMEUNIT FMOD_TIMEUNIT_PCM = 0x2;
inline constexpr FMOD_TIMEUNIT FMOD_TIMEUNIT_PCMBYTES = 0x4;
inline constexpr FMOD_TIMEUNIT FMOD_TIMEUNIT_SENTENCE_MS = 0x10000;
inline constexpr FMOD_TIMEUNIT FMOD_TIMEUNIT_SENTENCE_PCM = 0x20000;
inline constexpr FMOD_TIMEUNIT FMOD_TIMEUNIT_SENTENCE_SUBSOUND = 0x100000;
// Positions already mixed and positions decoded ahead are the same here.
inline constexpr FMOD_TIMEUNIT FMOD_TIMEUNIT_BUFFERED = 0x10000000;

inline constexpr int32_t FMOD_CHANNEL_FREE = -1;
inline constexpr int32_t FMOD_DELAYTYPE_DSPCLOCK_START = 1;
inline constexpr int32_t FMOD_DELAYTYPE_DSPCLOCK_END = 2;
inline constexpr int32_t FMOD_CHANNEL_CALLBACKTYPE_END = 0;

enum FMOD_SOUND_FORMAT : int32_t {
  FMOD_SOUND_FORMAT_NONE = 0,
  FMOD_SOUND_FORMAT_PCM8 = 1,
  FMOD_SOUND_FORMAT_PCM16 = 2,
  FMOD_SOUND_FORMAT_PCM24 = 3,
  FMOD_SOUND_FORMAT_PCM32 = 4,
  FMOD_SOUND_FORMAT_PCMFLOAT = 5,
};

enum FMOD_SOUND_TYPE : int32_t {
  FMOD_SOUND_TYPE_UNKNOWN = 0,
  FMOD_SOUND_TYPE_MPEG = 1,
  FMOD_SOUND_TYPE_USER = 2,
  FMOD_SOUND_TYPE_WAV = 3,
};

enum FMOD_OUTPUTTYPE : int32_t {
  // SDL2 audio (SDL_AUDIODRIVER picks the driver).
  FMOD_OUTPUTTYPE_AUTODETECT = 0,
  // Nothing is heard; the mixer advances only in System::mixOutput.
  FMOD_OUTPUTTYPE_NOSOUND_NRT = 1,
};

struct FMOD_VECTOR {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

// FMOD_OPENUSER sounds: the next `dataLength` bytes of PCM into `data`
// (fewer, with FMOD_ERR_FILE_EOF, at the end), and a move to PCM frame
// `position`. They get the userdata of the creating exinfo.
using FMOD_SOUND_PCMREADCALLBACK = FMOD_RESULT (*)(void* userData, void* data, uint32_t dataLength, uint32_t* read);
using FMOD_SOUND_PCMSETPOSCALLBACK = FMOD_RESULT (*)(void* userData, uint32_t position);

struct FMOD_CREATESOUNDEXINFO {
  int32_t cbsize = 0;
  // Bytes of the memory block (FMOD_OPENMEMORY / FMOD_OPENMEMORY_POINT), or
  // of all the PCM a user sound reads (FMOD_OPENUSER with a read callback).
  uint32_t length = 0;
  // FMOD_OPENUSER and FMOD_OPENRAW: the format of the PCM (for a sentence,
  // of the sub-sounds it will hold).
  int32_t numchannels = 0;
  int32_t defaultfrequency = 0;
  FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
  int32_t numsubsounds = 0;
  // FMOD_OPENUSER: with a read callback the sound is the caller's PCM (read
  // whole at creation, or as it plays with FMOD_CREATESTREAM); without, an
  // empty sentence of numsubsounds slots.
  FMOD_SOUND_PCMREADCALLBACK pcmreadcallback = nullptr;
  FMOD_SOUND_PCMSETPOSCALLBACK pcmsetposcallback = nullptr;
  void* userdata = nullptr;
};

class FmodStreamSource;

namespace FMOD {
class Channel;
}

using FMOD_FILE_OPENCALLBACK = FMOD_RESULT (*)(const char* name, int32_t unicode, uint32_t* fileSize, void** handle,
                                               void** userData);
using FMOD_FILE_CLOSECALLBACK = FMOD_RESULT (*)(void* handle, void* userData);
using FMOD_FILE_READCALLBACK = FMOD_RESULT (*)(void* handle, void* buffer, uint32_t sizeBytes, uint32_t* bytesRead,
                                               void* userData);
using FMOD_FILE_SEEKCALLBACK = FMOD_RESULT (*)(void* handle, uint32_t position, void* userData);
using FMOD_FILE_ASYNCREADCALLBACK = FMOD_RESULT (*)(void* info, void* userData);
using FMOD_FILE_ASYNCCANCELCALLBACK = FMOD_RESULT (*)(void* handle, void* userData);
using FMOD_CHANNEL_CALLBACK = FMOD_RESULT (*)(FMOD::Channel* channel, int32_t type, void* commandData1,
                                              void* commandData2);

namespace FMOD {

class System;

class Sound {
 public:
  Sound();
  ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  // Stops the channels playing it and drops it from every sentence.
  FMOD_RESULT release();
  FMOD_RESULT getLength(uint32_t* length, FMOD_TIMEUNIT unit);
  FMOD_RESULT getDefaults(float* frequency, int32_t* priority);
  FMOD_RESULT getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int32_t* channels, int32_t* bits);
  FMOD_RESULT getNumSubSounds(int32_t* count);
  FMOD_RESULT getSubSound(int32_t index, Sound** subSound);
  FMOD_RESULT getName(char* name, int32_t length);
  // Sentences only: the slot takes the sound (null empties it). The sound
  // must match the sentence's format, channel count and frequency.
  FMOD_RESULT setSubSound(int32_t index, Sound* subSound);
  FMOD_RESULT setSubSoundSentence(const int32_t* list, int32_t count);

 private:
  friend class System;
  friend class Channel;
  friend struct Mixer;

  // Frames of the sentence in playing order (itself for a plain sound).
  uint32_t SentenceFrames() const;

  System* m_system = nullptr;
  std::string m_name;
  FMOD_SOUND_TYPE m_type = FMOD_SOUND_TYPE_UNKNOWN;
  FMOD_SOUND_FORMAT m_format = FMOD_SOUND_FORMAT_NONE;
  int32_t m_channels = 1;
  float m_frequency = 48000.0f;
  FMOD_MODE m_mode = 0;
  // Decoded, interleaved (empty for a stream).
  std::vector<float> m_samples;
  uint32_t m_frames = 0;
  // A stream decodes as it plays: a window of frames around the play
  // position is all it holds.
  std::unique_ptr<FmodStreamSource> m_source;
  std::vector<float> m_window;
  uint32_t m_windowStart = 0;
  uint32_t m_windowFrames = 0;
  // The frame the source delivers next.
  uint32_t m_sourceNext = 0;
  std::vector<Sound*> m_subSounds;
  std::vector<int32_t> m_sentence;
  bool m_isSentence = false;
  // A bank: its sub-sounds are its own, released with it.
  bool m_bank = false;
};

class ChannelGroup {
 public:
  FMOD_RESULT release();
  FMOD_RESULT setVolume(float volume);
  FMOD_RESULT getVolume(float* volume);
  // Multiplies the frequency of every channel in the group.
  FMOD_RESULT setPitch(float pitch);
  FMOD_RESULT setMute(bool mute);
  FMOD_RESULT setPaused(bool paused);
  FMOD_RESULT getPaused(bool* paused);

 private:
  friend class System;
  friend class Channel;
  friend struct Mixer;

  System* m_system = nullptr;
  std::string m_name;
  float m_volume = 1.0f;
  float m_pitch = 1.0f;
  bool m_mute = false;
  bool m_paused = false;
};

// A voice of the mixer. A channel stays the owner's until it ends: by
// itself (its callback then runs inside the next System::update), by stop()
// (the callback runs inside it) or by an end clock. Calls on an ended channel
// answer FMOD_ERR_INVALID_HANDLE.
class Channel {
 public:
  FMOD_RESULT stop();
  FMOD_RESULT isPlaying(bool* playing);
  FMOD_RESULT setPaused(bool paused);
  FMOD_RESULT getPaused(bool* paused);
  // 0..1 (values above 1 amplify).
  FMOD_RESULT setVolume(float volume);
  FMOD_RESULT getVolume(float* volume);
  // Hz of the source data.
  FMOD_RESULT setFrequency(float frequency);
  FMOD_RESULT getFrequency(float* frequency);
  // 2D sounds: −1 left, 0 centre (full on both sides), +1 right.
  FMOD_RESULT setPan(float pan);
  FMOD_RESULT setMode(FMOD_MODE mode);
  FMOD_RESULT setPosition(uint32_t position, FMOD_TIMEUNIT unit);
  FMOD_RESULT getPosition(uint32_t* position, FMOD_TIMEUNIT unit);
  // Mixer clock at which the channel starts sounding or ends.
  FMOD_RESULT setDelay(int32_t type, uint32_t clockHigh, uint32_t clockLow);
  FMOD_RESULT getDelay(int32_t type, uint32_t* clockHigh, uint32_t* clockLow);
  FMOD_RESULT set3DAttributes(const FMOD_VECTOR* position, const FMOD_VECTOR* velocity);
  FMOD_RESULT set3DMinMaxDistance(float minimum, float maximum);
  FMOD_RESULT set3DDopplerLevel(float level);
  FMOD_RESULT setChannelGroup(ChannelGroup* group);
  FMOD_RESULT getChannelGroup(ChannelGroup** group);
  FMOD_RESULT setUserData(void* data);
  FMOD_RESULT getUserData(void** data);
  FMOD_RESULT setCallback(FMOD_CHANNEL_CALLBACK callback);

 private:
  friend class System;
  friend class ChannelGroup;
  friend struct Mixer;

  void Reset();

  System* m_system = nullptr;
  bool m_inUse = false;
  bool m_playing = false;
  bool m_endPending = false;
  bool m_paused = false;
  Sound* m_sound = nullptr;
  ChannelGroup* m_group = nullptr;
  // Frames into the sentence (or the sound), fractional while resampling.
  double m_position = 0.0;
  float m_volume = 1.0f;
  float m_frequency = 48000.0f;
  float m_pan = 0.0f;
  FMOD_MODE m_mode = 0;
  uint64_t m_startClock = 0;
  uint64_t m_endClock = 0;
  FMOD_VECTOR m_position3D;
  FMOD_VECTOR m_velocity3D;
  float m_minDistance = 1.0f;
  float m_maxDistance = 10000.0f;
  float m_dopplerLevel = 1.0f;
  void* m_userData = nullptr;
  FMOD_CHANNEL_CALLBACK m_callback = nullptr;
};

class System {
 public:
  System();
  ~System();
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  // Before init.
  FMOD_RESULT setOutput(FMOD_OUTPUTTYPE output);
  FMOD_RESULT setFileSystem(FMOD_FILE_OPENCALLBACK open, FMOD_FILE_CLOSECALLBACK close, FMOD_FILE_READCALLBACK read,
                            FMOD_FILE_SEEKCALLBACK seek, FMOD_FILE_ASYNCREADCALLBACK asyncRead,
                            FMOD_FILE_ASYNCCANCELCALLBACK asyncCancel, int32_t blockAlign);
  // Opens the output; a failure leaves the system unusable for playing.
  FMOD_RESULT init(int32_t maxChannels, uint32_t flags, void* extraDriverData);
  FMOD_RESULT close();
  // Closes and deletes the system.
  FMOD_RESULT release();
  FMOD_RESULT setStreamBufferSize(uint32_t size, FMOD_TIMEUNIT unit);
  // From a file name (read through the file hooks when set), a memory block
  // (FMOD_OPENMEMORY / _POINT with exinfo->length) or, with FMOD_OPENUSER, an
  // empty sentence of exinfo->numsubsounds slots.
  FMOD_RESULT createSound(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound);
  FMOD_RESULT createStream(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound);
  FMOD_RESULT createChannelGroup(const char* name, ChannelGroup** group);
  FMOD_RESULT playSound(int32_t channelId, Sound* sound, bool paused, Channel** channel);
  // Delivers the end callbacks of channels that ended by themselves.
  FMOD_RESULT update();
  FMOD_RESULT getDSPClock(uint32_t* high, uint32_t* low);
  FMOD_RESULT getSoftwareFormat(int32_t* sampleRate, int32_t* outputChannels);
  FMOD_RESULT set3DListenerAttributes(int32_t listener, const FMOD_VECTOR* position, const FMOD_VECTOR* velocity,
                                      const FMOD_VECTOR* forward, const FMOD_VECTOR* up);
  // distanceFactor: units per metre (for the Doppler shift).
  FMOD_RESULT set3DSettings(float dopplerScale, float distanceFactor, float rollOffScale);
  FMOD_RESULT getOutputHandle(void** handle);
  FMOD_RESULT getChannelsPlaying(int32_t* playing);

  // Mixes `frames` stereo frames into `out` (interleaved L, R) and advances
  // the clock; the null output is driven only by this. The output never
  // leaves −1..1: a louder mix goes through a peak limiter.
  void mixOutput(float* out, uint32_t frames);

  static constexpr int32_t kSampleRate = 48000;
  static constexpr int32_t kOutputChannels = 2;

 private:
  friend class Sound;
  friend class Channel;
  friend class ChannelGroup;
  friend struct Mixer;

  FMOD_RESULT CreateSoundLocked(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound);
  // Without file hooks, names are disk files.
  static bool ReadDiskFile(const char* name, std::vector<uint8_t>& bytes);
  // Through the file hooks when they are set.
  bool ReadWholeFile(const char* name, std::vector<uint8_t>& bytes);
  FMOD_RESULT CreateBank(const char* name, FMOD_MODE mode, const std::vector<uint8_t>& bytes, Sound** sound);
  void EndChannel(Channel& channel);
  void Limit(float* out, uint32_t frames);
  void FreeSound(Sound* sound);
  static void AudioCallback(void* user, uint8_t* stream, int32_t length);

  std::recursive_mutex m_lock;
  FMOD_OUTPUTTYPE m_output = FMOD_OUTPUTTYPE_AUTODETECT;
  bool m_initialised = false;
  uint32_t m_audioDevice = 0;
  bool m_audioSubsystem = false;
  uint64_t m_clock = 0;
  std::vector<std::unique_ptr<Channel>> m_channels;
  std::vector<std::unique_ptr<ChannelGroup>> m_groups;
  std::unique_ptr<ChannelGroup> m_master;
  std::vector<std::unique_ptr<Sound>> m_sounds;
  FMOD_FILE_OPENCALLBACK m_open = nullptr;
  FMOD_FILE_CLOSECALLBACK m_close = nullptr;
  FMOD_FILE_READCALLBACK m_read = nullptr;
  FMOD_FILE_SEEKCALLBACK m_seek = nullptr;
  FMOD_VECTOR m_listenerPosition;
  FMOD_VECTOR m_listenerVelocity;
  FMOD_VECTOR m_listenerForward{0.0f, 0.0f, 1.0f};
  FMOD_VECTOR m_listenerUp{0.0f, 1.0f, 0.0f};
  float m_dopplerScale = 1.0f;
  float m_distanceFactor = 1.0f;
  float m_rollOffScale = 1.0f;
  std::vector<float> m_scratch;
  float m_limiterGain = 1.0f;
};

}  // namespace FMOD

FMOD_RESULT FMOD_System_Create(FMOD::System** system);

// The MP3 decoder behind createSound, for the fuzz target. WAV files are
// read by the sound library and handed over as PCM. Fills interleaved float
// samples; false on anything it cannot read whole.
struct FmodDecoded {
  FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
  FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
  int32_t channels = 0;
  int32_t frequency = 0;
  std::vector<float> samples;
};
bool FmodDecode(const uint8_t* data, size_t size, FmodDecoded& decoded);

// Sound banks: one file of named sub-sounds, opened by createSound with the
// bank's name. Layout (little-endian): "KSB1", u32 count, then per entry a
// u8 name length (1..255), the name, a u8 kind (0 PCM, 1 MPEG audio), for
// PCM a u8 FMOD_SOUND_FORMAT (1..5), u8 channels (1..2) and u32 rate, then a
// u32 size and that many bytes.
struct FmodBankEntry {
  std::string name;
  bool mpeg = false;
  FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
  int32_t channels = 0;
  int32_t frequency = 0;
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};
inline constexpr char kFmodBankMagic[4] = {'K', 'S', 'B', '1'};
// Entries point into `data`. False on anything not whole and in range.
bool FmodParseBank(const uint8_t* data, size_t size, std::vector<FmodBankEntry>& entries);

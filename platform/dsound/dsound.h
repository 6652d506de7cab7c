#pragma once

// Our software sound-buffer layer, shaped like the subset of DirectSound 8
// that the second sound back end calls: a device with a primary buffer whose
// format sets the output, secondary buffers of PCM with a play cursor,
// volume, frequency and 3D parameters, the 3D listener, and notification
// positions. It mixes to SDL2 audio or, with the null output, only when the
// caller renders by hand (tests).
//
// Threading: the calls may come from any thread; one lock per device guards
// the buffers against the audio thread. Notification callbacks run on the
// thread that mixes.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/win32/win32_types.h"

inline constexpr HRESULT DS_OK = 0;
inline constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096);
inline constexpr HRESULT DSERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057);
inline constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064);
inline constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078);
inline constexpr HRESULT DSERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
inline constexpr HRESULT DSERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001);

inline constexpr DWORD DSSCL_PRIORITY = 2;
inline constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x1;
inline constexpr DWORD DSBCAPS_CTRL3D = 0x10;
inline constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x20;
inline constexpr DWORD DSBCAPS_CTRLVOLUME = 0x80;
inline constexpr DWORD DSBCAPS_CTRLPOSITIONNOTIFY = 0x100;
inline constexpr DWORD DSBSTATUS_PLAYING = 0x1;
inline constexpr DWORD DSBSTATUS_BUFFERLOST = 0x2;
inline constexpr DWORD DSBSTATUS_LOOPING = 0x4;
inline constexpr DWORD DSBPLAY_LOOPING = 0x1;
inline constexpr DWORD DS3D_IMMEDIATE = 0;
inline constexpr DWORD DS3DMODE_NORMAL = 0;
inline constexpr DWORD DS3DMODE_DISABLE = 2;
// Hundredths of a decibel.
inline constexpr int32_t DSBVOLUME_MIN = -10000;
inline constexpr int32_t DSBVOLUME_MAX = 0;
inline constexpr DWORD DSBFREQUENCY_MIN = 100;
inline constexpr DWORD DSBFREQUENCY_MAX = 200000;
// A notification at the moment the buffer stops.
inline constexpr DWORD DSBPN_OFFSETSTOP = 0xFFFFFFFF;
inline constexpr WORD WAVE_FORMAT_PCM = 1;

struct WAVEFORMATEX {
  WORD wFormatTag = 0;
  WORD nChannels = 0;
  DWORD nSamplesPerSec = 0;
  DWORD nAvgBytesPerSec = 0;
  WORD nBlockAlign = 0;
  WORD wBitsPerSample = 0;
  WORD cbSize = 0;
};

// The description's size as callers state it (its 32-bit layout).
inline constexpr DWORD kDSBufferDescSize = 36;

// A PCM format with its block size and byte rate filled in.
WAVEFORMATEX MakePcmFormat(WORD channels, DWORD rate, WORD bits);

struct DSBUFFERDESC {
  DWORD dwSize = kDSBufferDescSize;
  DWORD dwFlags = 0;
  DWORD dwBufferBytes = 0;
  DWORD dwReserved = 0;
  const WAVEFORMATEX* lpwfxFormat = nullptr;
  // 3D algorithm; not used by this layer.
  uint8_t guid3DAlgorithm[16] = {};
};

struct D3DVECTOR {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

struct DS3DBUFFER {
  DWORD dwSize = 64;
  D3DVECTOR vPosition;
  D3DVECTOR vVelocity;
  DWORD dwInsideConeAngle = 360;
  DWORD dwOutsideConeAngle = 360;
  D3DVECTOR vConeOrientation{0.0f, 0.0f, 1.0f};
  int32_t lConeOutsideVolume = 0;
  float flMinDistance = 1.0f;
  float flMaxDistance = 1000000000.0f;
  DWORD dwMode = DS3DMODE_NORMAL;
};

struct DS3DLISTENER {
  DWORD dwSize = 64;
  D3DVECTOR vPosition;
  D3DVECTOR vVelocity;
  D3DVECTOR vOrientFront{0.0f, 0.0f, 1.0f};
  D3DVECTOR vOrientTop{0.0f, 1.0f, 0.0f};
  float flDistanceFactor = 1.0f;
  float flRolloffFactor = 1.0f;
  float flDopplerFactor = 1.0f;
};

// Called when the play cursor passes a notification offset (or the buffer
// stops, for DSBPN_OFFSETSTOP).
using DSNOTIFYCALLBACK = void (*)(void* user);
struct DSBPOSITIONNOTIFY {
  DWORD dwOffset = 0;
  DSNOTIFYCALLBACK callback = nullptr;
  void* user = nullptr;
};

// Interface ids for QueryInterface.
enum class DSInterface { k3DBuffer, k3DListener, kNotify };

class IDirectSound8;
class IDirectSoundBuffer;

// The 3D parameters of a secondary buffer made with DSBCAPS_CTRL3D. Part of
// its buffer: AddRef and Release count on the buffer.
class IDirectSound3DBuffer {
 public:
  uint32_t AddRef();
  uint32_t Release();
  HRESULT SetAllParameters(const DS3DBUFFER* parameters, DWORD apply);
  HRESULT GetAllParameters(DS3DBUFFER* parameters);
  HRESULT SetPosition(float x, float y, float z, DWORD apply);

 private:
  friend class IDirectSoundBuffer;
  IDirectSoundBuffer* m_owner = nullptr;
};

// Notification positions of a buffer made with DSBCAPS_CTRLPOSITIONNOTIFY.
class IDirectSoundNotify {
 public:
  uint32_t AddRef();
  uint32_t Release();
  // Replaces the positions; only while the buffer is stopped.
  HRESULT SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions);

 private:
  friend class IDirectSoundBuffer;
  IDirectSoundBuffer* m_owner = nullptr;
};

// The listener, reached from the primary buffer made with DSBCAPS_CTRL3D.
class IDirectSound3DListener {
 public:
  uint32_t AddRef();
  uint32_t Release();
  HRESULT SetPosition(float x, float y, float z, DWORD apply);
  HRESULT SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ, DWORD apply);
  HRESULT GetAllParameters(DS3DLISTENER* parameters);

 private:
  friend class IDirectSoundBuffer;
  IDirectSoundBuffer* m_owner = nullptr;
};

// A primary buffer (the output: its format sets the output rate) or a
// secondary one (PCM, 8 or 16 bits, 1 or 2 channels). Counted like COM
// objects: the last Release destroys it.
class IDirectSoundBuffer {
 public:
  HRESULT QueryInterface(DSInterface id, void** out);
  uint32_t AddRef();
  uint32_t Release();
  HRESULT SetFormat(const WAVEFORMATEX* format);
  HRESULT GetFormat(WAVEFORMATEX* format);
  // This layer's buffers are never split: area 1 holds the whole range when
  // it lies inside the buffer; area 2, when asked for, is null and 0 bytes.
  HRESULT Lock(DWORD offset, DWORD bytes, void** area1, DWORD* bytes1, void** area2, DWORD* bytes2, DWORD flags);
  HRESULT Unlock(void* area1, DWORD bytes1, void* area2, DWORD bytes2);
  HRESULT Play(DWORD reserved, DWORD priority, DWORD flags);
  HRESULT Stop();
  // Bytes from the start; the play cursor moves there.
  HRESULT SetCurrentPosition(DWORD position);
  HRESULT GetCurrentPosition(DWORD* play, DWORD* write);
  HRESULT GetStatus(DWORD* status);
  // Hundredths of a decibel, DSBVOLUME_MIN (silence) to 0.
  HRESULT SetVolume(int32_t volume);
  HRESULT GetVolume(int32_t* volume);
  // Samples per second the data plays at.
  HRESULT SetFrequency(DWORD frequency);
  HRESULT GetFrequency(DWORD* frequency);
  // Gives a lost buffer its memory back (its content must be written again).
  HRESULT Restore();

 private:
  friend class IDirectSound8;
  friend struct DSoundMixer;
  friend class IDirectSound3DBuffer;
  friend class IDirectSoundNotify;
  friend class IDirectSound3DListener;

  IDirectSoundBuffer(IDirectSound8* device, const DSBUFFERDESC& description);
  ~IDirectSoundBuffer();

  IDirectSound8* m_device;
  uint32_t m_references = 1;
  DWORD m_flags;
  bool m_primary;
  WAVEFORMATEX m_format;
  std::vector<uint8_t> m_data;
  bool m_playing = false;
  bool m_looping = false;
  bool m_lost = false;
  // Play cursor in frames, fractional while resampling.
  double m_cursor = 0.0;
  int32_t m_volume = 0;
  DWORD m_frequency = 0;
  DS3DBUFFER m_3d;
  std::vector<DSBPOSITIONNOTIFY> m_notifications;
  IDirectSound3DBuffer m_3dInterface;
  IDirectSoundNotify m_notifyInterface;
  IDirectSound3DListener m_listenerInterface;
};

enum class DSoundOutput {
  // SDL2 audio (SDL_AUDIODRIVER picks the driver).
  kAudio,
  // Nothing is heard; the device advances only in Render.
  kNull,
};

class IDirectSound8 {
 public:
  uint32_t AddRef();
  uint32_t Release();
  HRESULT SetCooperativeLevel(HWND window, DWORD level);
  HRESULT CreateSoundBuffer(const DSBUFFERDESC* description, IDirectSoundBuffer** buffer, void* outer);

  // Ours, for tests: mixes `frames` stereo float frames into `out` at the
  // primary format's rate (null output); every secondary buffer becomes lost
  // (as when another program takes the device).
  void Render(float* out, uint32_t frames);
  void LoseBuffers();
  DWORD GetOutputRate() const { return m_rate; }

 private:
  friend HRESULT DirectSoundCreate8(const void* device, IDirectSound8** out, void* outer);
  friend class IDirectSoundBuffer;
  friend class IDirectSound3DBuffer;
  friend class IDirectSoundNotify;
  friend class IDirectSound3DListener;
  friend struct DSoundMixer;

  IDirectSound8() = default;
  ~IDirectSound8();
  HRESULT Open();
  HRESULT OpenAudio();
  void CloseAudio();

  std::recursive_mutex m_lock;
  uint32_t m_references = 1;
  DSoundOutput m_output = DSoundOutput::kAudio;
  DWORD m_rate = 22050;
  uint32_t m_audioDevice = 0;
  bool m_audioSubsystem = false;
  std::vector<IDirectSoundBuffer*> m_buffers;
  DS3DLISTENER m_listener;
  std::vector<float> m_mix;
};

// The output the next device opens (tests choose the null output).
extern DSoundOutput g_dsoundOutput;

// device: null for the default device. Fails with DSERR_NODRIVER when there
// is no output device (asked quietly, before anything is opened).
HRESULT DirectSoundCreate8(const void* device, IDirectSound8** out, void* outer);

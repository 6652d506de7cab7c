/*
 * Plays WAV files through DirectSound buffers. The main object maps lower-cased names to
 * templates; a template loads its file's format and keeps a pool of buffers, each filled with the
 * whole sound. A sound owns no buffer: Play acquires an idle one and remembers it as a slot and a
 * generation. When another sound takes that slot the generation changes, so the old holder's later
 * calls find no buffer and do nothing. Muting stops the buffers, and Play refuses while muted.
 */
#include "code_shared/sound/main_dx8.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "code_shared/base/text_util.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/sound/wave_file.h"

namespace main_dx8 {

// DirectSound accepts SetFrequency and SetVolume only on buffers created with these flags.
constexpr DWORD kVoiceFlags2D = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME;
// A lost buffer is given this many tries, 10 ms apart, before the voice is
// given up: an endless wait would hang the main thread while another program
// holds the device.
constexpr int32_t kRestoreTries = 100;

}  // namespace main_dx8

// If the device cannot be started, m_device stays null, which is what IsInitialised tests, and
// m_initResult keeps the reason for CSndMain::Create. A missing 3D listener is tolerated: its
// pointer stays null and its users check for that.
CSndMainDX8::CSndMainDX8(void* window) {
  m_initResult = DirectSoundCreate8(nullptr, &m_device, nullptr);
  if (m_initResult != DS_OK) {
    m_device = nullptr;
    return;
  }
  // Priority level has to be set before SetPrimaryFormat, because DirectSound refuses a change of
  // the primary format at the normal level.
  m_device->SetCooperativeLevel(static_cast<HWND>(window), DSSCL_PRIORITY);
  SetPrimaryFormat(2, 22050, 16);
  DSBUFFERDESC description;
  description.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
  IDirectSoundBuffer* primary = nullptr;
  if (m_device->CreateSoundBuffer(&description, &primary, nullptr) == DS_OK) {
    void* listener = nullptr;
    // The listener interface is obtained from a primary buffer with 3D control. It holds its own
    // reference, so the buffer can be released straight after.
    if (primary->QueryInterface(DSInterface::k3DListener, &listener) == DS_OK) {
      m_listenerInterface = static_cast<IDirectSound3DListener*>(listener);
    }
    primary->Release();
  }
  if (m_listenerInterface != nullptr) m_listenerInterface->GetAllParameters(&m_listenerParameters);
}

CSndMainDX8::~CSndMainDX8() {
  // Deleting a template erases it from the map through Unregister; walk a copy.
  const auto templates = m_templates;
  // With the map already empty, RemoveTemplate finds nothing to erase during the deletes.
  // Templates go before the device because their voices are buffers of that device.
  m_templates.clear();
  for (auto& [key, soundTemplate] : templates) delete soundTemplate;
  if (m_listenerInterface != nullptr) m_listenerInterface->Release();
  if (m_device != nullptr) m_device->Release();
}

// Best effort: if the primary buffer cannot be had, the device keeps its current format and
// start-up goes on.
void CSndMainDX8::SetPrimaryFormat(WORD channels, DWORD rate, WORD bits) {
  DSBUFFERDESC description;
  description.dwFlags = DSBCAPS_PRIMARYBUFFER;
  IDirectSoundBuffer* primary = nullptr;
  if (m_device->CreateSoundBuffer(&description, &primary, nullptr) != DS_OK) return;
  const WAVEFORMATEX format = MakePcmFormat(channels, rate, bits);
  primary->SetFormat(&format);
  primary->Release();
}

CSndSoundTemplateDX8* CSndMainDX8::FindTemplate(const std::string& name) const {
  std::string key = name;
  MakeLowerCase(key);
  auto found = m_templates.find(key);
  return found != m_templates.end() ? found->second : nullptr;
}

// The voice counts and the 3D choice matter only on the first load of a name; later calls find the
// template and leave it unchanged. Names differing only in case share one template.
bool CSndMainDX8::LoadSoundTemplate(const std::string& name, int32_t preloadCount, int32_t maxChannels, bool is3D,
                                    int32_t /*extra*/) {
  std::string key = name;
  MakeLowerCase(key);
  if (m_templates.count(key) != 0) return true;
  if (m_device == nullptr) return false;
  // The name as given: neither lower-cased nor with '/' turned into '\'.
  const CFsFileSystem* fileSystem = CFsFileSystem::Instance();
  for (const std::string& directory : m_searchPaths) {
    const std::string candidate = directory + name;
    if (!fileSystem->FileExists(candidate)) continue;
    // The template is stored even if its file turns out to be unreadable. The result is still
    // true, later requests do not open the file again, and its sounds simply fail to play.
    m_templates.emplace(key, new CSndSoundTemplateDX8(this, candidate, preloadCount, maxChannels, is3D));
    return true;
  }
  return false;
}

CSndSoundTemplate* CSndMainDX8::GetSoundTemplate(const std::string& name, bool /*is3D*/, int32_t extra,
                                                 int32_t maxChannels) {
  // The maximum is also passed as the preload count, so the whole pool is created up front instead
  // of during play.
  if (!LoadSoundTemplate(name, maxChannels, maxChannels, false, extra)) return nullptr;
  // The map keeps the template's first reference, so that a user's release
  // never deletes it under another user's sounds.
  CSndSoundTemplateDX8* soundTemplate = FindTemplate(name);
  soundTemplate->AddRef();
  return soundTemplate;
}

CSndSound* CSndMainDX8::CreateSound(const std::string& name, bool /*is3D*/, int32_t extra, int32_t /*maxChannels*/) {
  if (!LoadSoundTemplate(name, 3, 3, false, extra)) return nullptr;
  return FindTemplate(name)->CreateSound();
}

void CSndMainDX8::SetListener(const CMatTransform& listener, float /*timeStep*/) {
  m_listener = listener;
  if (m_listenerInterface != nullptr) {
    // DS3D_IMMEDIATE applies the position now; a deferred setting would wait for a separate
    // commit.
    m_listenerInterface->SetPosition(listener.position.x, listener.position.y, listener.position.z, DS3D_IMMEDIATE);
  }
}

void CSndMainDX8::SetMuted(bool muted) {
  m_muted = muted;
  if (!muted) return;
  for (auto& [key, soundTemplate] : m_templates) soundTemplate->StopAll();
}

// Searches by pointer because a template does not know its key. The loop must end after the erase,
// which invalidates the iterator.
void CSndMainDX8::RemoveTemplate(CSndSoundTemplateDX8* soundTemplate) {
  for (auto it = m_templates.begin(); it != m_templates.end(); ++it) {
    if (it->second == soundTemplate) {
      m_templates.erase(it);
      return;
    }
  }
}

// Reads the file's format and fills the first voices. Each early return leaves a usable object
// without voices, so callers need not handle a failed construction.
CSndSoundTemplateDX8::CSndSoundTemplateDX8(CSndMainDX8* main, const std::string& path, int32_t preloadCount,
                                           int32_t maxVoices, bool is3D)
    : CSndSoundTemplate(is3D), m_main(main), m_wave(std::make_unique<CSndWaveFile>(path)), m_maxVoices(maxVoices) {
  m_description.dwFlags = main_dx8::kVoiceFlags2D | (is3D ? DSBCAPS_CTRL3D : 0);
  if (!m_wave->IsOpen()) {
    // No format: no voices, its sounds never play.
    m_main->ReportRefused(path, m_wave->GetError());
    return;
  }
  const std::vector<uint8_t>& block = m_wave->GetFormat();
  m_format.wFormatTag = m_wave->GetFormatTag();
  m_format.nChannels = m_wave->GetChannels();
  m_format.nSamplesPerSec = m_wave->GetSamplesPerSecond();
  // The average byte rate is copied straight from the format block, where it sits at offset 8
  // after the tag, the channel count and the sample rate.
  std::memcpy(&m_format.nAvgBytesPerSec, block.data() + 8, 4);
  m_format.nBlockAlign = m_wave->GetBlockAlign();
  m_format.wBitsPerSample = m_wave->GetBitsPerSample();
  m_hasFormat = true;
  m_dataSize = m_wave->GetDataSize();
  m_description.dwBufferBytes = m_dataSize;
  // The description points into this object and is used again for each later voice, so m_format
  // must stay in place and unchanged.
  m_description.lpwfxFormat = &m_format;
  if (m_dataSize > 0 && m_format.nAvgBytesPerSec > 0) {
    // Length in seconds: 176400 bytes at 88200 bytes per second give 2. Without data or a byte
    // rate the default of 1 stays.
    m_length = static_cast<float>(m_dataSize) / static_cast<float>(m_format.nAvgBytesPerSec);
  }
  if (m_dataSize == 0) {
    m_main->ReportRefused(path, "no samples");
    return;
  }
  // Stops at the first refusal, as further voices would use the same description. Voices not made
  // here can still be created by AcquireVoice, up to the maximum.
  for (int32_t i = 0; i < preloadCount; ++i) {
    if (!CreateVoice()) {
      m_main->ReportRefused(path, "the sound device refuses its format (8 or 16-bit PCM, 1 or 2 channels)");
      break;
    }
  }
}

CSndSoundTemplateDX8::~CSndSoundTemplateDX8() {
  for (Voice& voice : m_voices) {
    if (voice.buffer3D != nullptr) voice.buffer3D->Release();
    voice.buffer->Release();
  }
  m_voices.clear();
}

CSndSound* CSndSoundTemplateDX8::CreateSound() { return new CSndSoundDX8(this); }

// Adds a voice to the pool only once its buffer has been filled; on failure the buffer is released
// and the pool is unchanged.
bool CSndSoundTemplateDX8::CreateVoice() {
  IDirectSound8* device = m_main->GetDevice();
  if (!m_hasFormat || device == nullptr) return false;
  IDirectSoundBuffer* buffer = nullptr;
  if (device->CreateSoundBuffer(&m_description, &buffer, nullptr) != DS_OK) return false;
  if (!FillVoice(buffer)) {
    buffer->Release();
    return false;
  }
  Voice voice;
  voice.buffer = buffer;
  // If the 3D interface is not available the voice is kept with a null buffer3D, and Play then
  // treats it as a 2D voice.
  if ((m_description.dwFlags & DSBCAPS_CTRL3D) != 0) {
    void* buffer3D = nullptr;
    if (buffer->QueryInterface(DSInterface::k3DBuffer, &buffer3D) == DS_OK) {
      voice.buffer3D = static_cast<IDirectSound3DBuffer*>(buffer3D);
    }
  }
  m_voices.push_back(voice);
  return true;
}

// Returns false at once for a buffer that was not lost, so the usual call costs one status query.
// The wait blocks the calling thread for up to about one second: 100 tries of 10 ms.
bool CSndSoundTemplateDX8::RestoreVoice(IDirectSoundBuffer* buffer) {
  DWORD status = 0;
  if (buffer->GetStatus(&status) != DS_OK || (status & DSBSTATUS_BUFFERLOST) == 0) return false;
  for (int32_t tries = 0; tries < main_dx8::kRestoreTries; ++tries) {
    if (buffer->Restore() != DSERR_BUFFERLOST) return true;
    ::usleep(10000);
  }
  return false;
}

// Copies the whole sound into the buffer. Locking fails on a lost buffer, hence the restore first;
// its result is not needed because the data is written anyway.
bool CSndSoundTemplateDX8::FillVoice(IDirectSoundBuffer* buffer) {
  RestoreVoice(buffer);
  void* area = nullptr;
  DWORD length = 0;
  if (buffer->Lock(0, m_dataSize, &area, &length, nullptr, nullptr, 0) != DS_OK) return false;
  uint32_t got = 0;
  // All voices share one wave file, and the previous fill left it at its end, so it is rewound
  // each time. The failure path must unlock too.
  if (!m_wave->Rewind() || !m_wave->Read(area, length, got)) {
    buffer->Unlock(area, length, nullptr, 0);
    return false;
  }
  // 8-bit PCM is unsigned with its midpoint at 128, while 16-bit is signed around 0. The wrong
  // value would be heard as a click where the file falls short.
  const uint8_t silence = m_format.wBitsPerSample == 8 ? 128 : 0;
  if (got < length) std::memset(static_cast<uint8_t*>(area) + got, silence, length - got);
  buffer->Unlock(area, length, nullptr, 0);
  return true;
}

// Takes the first voice that is not playing, so a sound that ended by itself frees its voice
// without any call. The voice counts as taken only once its buffer plays, so the caller must start
// it before another acquire.
bool CSndSoundTemplateDX8::AcquireVoice(Handle& handle) {
  size_t slot = m_voices.size();
  for (size_t i = 0; i < m_voices.size(); ++i) {
    DWORD status = 0;
    if (m_voices[i].buffer->GetStatus(&status) == DS_OK && (status & DSBSTATUS_PLAYING) == 0) {
      slot = i;
      break;
    }
  }
  if (slot == m_voices.size()) {
    // CreateVoice appends, so slot, still the old size, is the index of the new voice.
    if (static_cast<int32_t>(m_voices.size()) >= m_maxVoices || !CreateVoice()) return false;
  }
  handle.slot = static_cast<uint32_t>(slot);
  handle.generation = m_generation;
  // Stamping the slot makes earlier handles to it stale. If A held slot 0 with generation 0 and B
  // now gets slot 0 with generation 1, A's Stop no longer reaches the buffer.
  m_voices[slot].generation = m_generation;
  ++m_generation;
  // Restoring brings back a lost buffer's memory but not its samples, so they are loaded again.
  if (RestoreVoice(m_voices[slot].buffer)) FillVoice(m_voices[slot].buffer);
  return true;
}

// The default handle has generation 0xFFFFFFFF while voices start at 0, so a sound that has not
// played yet gets null here.
IDirectSoundBuffer* CSndSoundTemplateDX8::GetBuffer(const Handle& handle) const {
  if (handle.slot >= m_voices.size() || m_voices[handle.slot].generation != handle.generation) return nullptr;
  return m_voices[handle.slot].buffer;
}

IDirectSound3DBuffer* CSndSoundTemplateDX8::Get3DBuffer(const Handle& handle) const {
  if (GetBuffer(handle) == nullptr) return nullptr;
  return m_voices[handle.slot].buffer3D;
}

void CSndSoundTemplateDX8::StopVoice(const Handle& handle) {
  IDirectSoundBuffer* buffer = GetBuffer(handle);
  if (buffer == nullptr) return;
  buffer->Stop();
  // Stop keeps the play position; without the rewind the next Play would continue in the middle of
  // the sound.
  buffer->SetCurrentPosition(0);
}

void CSndSoundTemplateDX8::StopAll() {
  for (Voice& voice : m_voices) {
    voice.buffer->Stop();
    voice.buffer->SetCurrentPosition(0);
  }
}

CSndSoundDX8::CSndSoundDX8(CSndSoundTemplateDX8* soundTemplate) : CSndSound(soundTemplate) {
  // Inside and outside cones of 360 degrees make the source sound equally in all directions.
  m_parameters.dwInsideConeAngle = 360;
  m_parameters.dwOutsideConeAngle = 360;
  m_parameters.vConeOrientation = D3DVECTOR{0.0f, 0.0f, 1.0f};
  m_parameters.lConeOutsideVolume = 1;
  m_parameters.flMinDistance = 0.0f;
  m_parameters.flMaxDistance = 10.0f;
  m_parameters.dwMode = DS3DMODE_NORMAL;
}

CSndSoundDX8::~CSndSoundDX8() { Template()->StopVoice(m_handle); }

// Linear in hundredths of a decibel: volume 0.75 gives -1000, which is -10 dB, and 0.5 gives
// -2000, which is -20 dB.
int32_t CSndSoundDX8::VolumeOf(float volume) { return static_cast<int32_t>((1.0f - volume) * -4000.0f); }

// Returns false when muted or when no voice is free. Volume and pitch are set anew each time
// because the voice may still carry those of the sound that used it before.
bool CSndSoundDX8::Play(bool loop, bool /*linearRollOff*/, uint64_t /*startClock*/) {
  CSndSoundTemplateDX8* soundTemplate = Template();
  if (soundTemplate->GetMain()->IsMuted()) return false;
  // Stopping its own voice first returns it to the pool, so a sound can restart even when the pool
  // is full.
  soundTemplate->StopVoice(m_handle);
  if (!soundTemplate->AcquireVoice(m_handle)) return false;
  IDirectSoundBuffer* buffer = soundTemplate->GetBuffer(m_handle);
  if ((soundTemplate->GetFlags() & DSBCAPS_CTRLFREQUENCY) != 0) {
    // Pitch is a factor on the file's own rate: 1.5 at 22050 Hz plays at 33075 Hz. The fraction is
    // cut off.
    buffer->SetFrequency(static_cast<DWORD>(m_pitch * static_cast<float>(soundTemplate->GetSamplesPerSecond())));
  }
  if ((soundTemplate->GetFlags() & DSBCAPS_CTRLVOLUME) != 0) buffer->SetVolume(VolumeOf(m_volume));
  const DWORD flags = loop ? DSBPLAY_LOOPING : 0;
  IDirectSound3DBuffer* buffer3D = soundTemplate->Get3DBuffer(m_handle);
  if (buffer3D == nullptr) {
    buffer->Play(0, 0, flags);
    return true;
  }
  // The position goes with the parameters: a 3D voice would otherwise always
  // sound at the origin.
  m_parameters.vPosition = D3DVECTOR{m_position.x, m_position.y, m_position.z};
  if (buffer3D->SetAllParameters(&m_parameters, DS3D_IMMEDIATE) == DS_OK) buffer->Play(0, 0, flags);
  return true;
}

void CSndSoundDX8::Stop(uint64_t) { Template()->StopVoice(m_handle); }

// A stale handle answers false, even if the voice is now playing for another sound.
bool CSndSoundDX8::IsPlaying() {
  IDirectSoundBuffer* buffer = Template()->GetBuffer(m_handle);
  DWORD status = 0;
  return buffer != nullptr && buffer->GetStatus(&status) == DS_OK && (status & DSBSTATUS_PLAYING) != 0;
}

// Without a current voice nothing is sent; Play applies m_volume when it next acquires one.
void CSndSoundDX8::ApplyVolume() {
  if (IDirectSoundBuffer* buffer = Template()->GetBuffer(m_handle)) buffer->SetVolume(VolumeOf(m_volume));
}

void CSndSoundDX8::ApplyPitch() {
  if (IDirectSoundBuffer* buffer = Template()->GetBuffer(m_handle)) {
    buffer->SetFrequency(static_cast<DWORD>(m_pitch * static_cast<float>(Template()->GetSamplesPerSecond())));
  }
}

// Only stores the distances. They reach a 3D buffer at the next Play, so a voice already playing
// keeps its old range.
void CSndSoundDX8::ApplyMinMaxDistance() {
  m_parameters.flMinDistance = m_minDistance;
  m_parameters.flMaxDistance = m_maxDistance;
}

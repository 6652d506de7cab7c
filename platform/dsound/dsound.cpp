/*
 * Mixes PCM buffers in software into interleaved stereo float, for SDL2 audio or, with the null
 * output, for whoever calls Render. DirectSoundCreate8 opens the device, CreateSoundBuffer adds
 * buffers to its list, and Render walks that list and lets DSoundMixer add each playing secondary
 * buffer to the output. The other interfaces change the state that the next mix reads. One
 * recursive lock per device guards that state, so a callback run during a mix can call the
 * interfaces from the same thread. Buffers do not keep the device alive: once it is destroyed,
 * their device pointer is null.
 */
#include "platform/dsound/dsound.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <new>

using DSoundGuard = std::lock_guard<std::recursive_mutex>;

DSoundOutput g_dsoundOutput = DSoundOutput::kAudio;

// The mixing itself, a friend of the interfaces so that they keep only the
// calls the back end makes.
struct DSoundMixer {
  // Gives one sample as a float from -1 to just below 1. 8-bit PCM is unsigned around 128, so byte
  // 192 gives 0.5; 16-bit PCM is signed, low byte first, so bytes 00 C0 give -16384 / 32768 =
  // -0.5. No bounds are checked: frame has to be below the buffer's frame count.
  static float Sample(const IDirectSoundBuffer& buffer, uint32_t frame, int32_t side) {
    const WAVEFORMATEX& format = buffer.m_format;
    const int32_t channel = format.nChannels == 1 ? 0 : side;
    const size_t at =
        static_cast<size_t>(frame) * format.nBlockAlign + static_cast<size_t>(channel) * (format.wBitsPerSample / 8);
    if (format.wBitsPerSample == 8) return (static_cast<int32_t>(buffer.m_data[at]) - 128) / 128.0f;
    return static_cast<int16_t>(buffer.m_data[at] | (buffer.m_data[at + 1] << 8)) / 32768.0f;
  }

  static float Length(const D3DVECTOR& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

  static void Gains(const IDirectSound8& device, const IDirectSoundBuffer& buffer, float& left, float& right) {
    // Hundredths of a decibel make the exponent volume / 100 / 20: -600 gives 10^-0.3, about 0.5.
    // The lowest setting is cut to true silence, where the formula would still leave 0.00001.
    const float gain =
        buffer.m_volume <= DSBVOLUME_MIN ? 0.0f : std::pow(10.0f, static_cast<float>(buffer.m_volume) / 2000.0f);
    left = right = gain;
    if ((buffer.m_flags & DSBCAPS_CTRL3D) == 0 || buffer.m_3d.dwMode == DS3DMODE_DISABLE) return;
    const DS3DLISTENER& listener = device.m_listener;
    const D3DVECTOR d{buffer.m_3d.vPosition.x - listener.vPosition.x, buffer.m_3d.vPosition.y - listener.vPosition.y,
                      buffer.m_3d.vPosition.z - listener.vPosition.z};
    const float distance = Length(d);
    // A minimum above zero keeps the attenuation from dividing 0 by 0. Taking the larger distance
    // as the upper bound below meets std::clamp's condition that low is not above high.
    const float minimum = std::max(buffer.m_3d.flMinDistance, 1e-6f);
    const float clamped = std::clamp(distance, minimum, std::max(buffer.m_3d.flMaxDistance, minimum));
    // Full gain up to the minimum distance, then falling: minimum 1, rolloff 1 and distance 4 give
    // 1 / (1 + 3) = 0.25. Beyond the maximum distance the gain no longer changes.
    const float attenuation = minimum / (minimum + listener.flRolloffFactor * (clamped - minimum));
    float pan = 0.0f;
    // A source at the listener's own position has no direction, so the pan stays centred.
    if (distance > 1e-6f) {
      // Right-hand axis of a left-handed listener: top × front.
      const D3DVECTOR& f = listener.vOrientFront;
      const D3DVECTOR& u = listener.vOrientTop;
      const D3DVECTOR r{u.y * f.z - u.z * f.y, u.z * f.x - u.x * f.z, u.x * f.y - u.y * f.x};
      const float rl = Length(r);
      // The pan is the cosine between the source's direction and the right-hand axis, -1 for hard
      // left and 1 for hard right. Dividing by rl frees callers from passing unit vectors;
      // parallel front and top vectors give no axis and leave the pan centred.
      if (rl > 1e-6f) pan = std::clamp((d.x * r.x + d.y * r.y + d.z * r.z) / (distance * rl), -1.0f, 1.0f);
    }
    // Only the side facing away is turned down: a pan of 0.5 leaves the right at full and halves
    // the left.
    left = gain * attenuation * (pan <= 0.0f ? 1.0f : 1.0f - pan);
    right = gain * attenuation * (pan >= 0.0f ? 1.0f : 1.0f + pan);
  }

  // Notifications whose offsets the cursor passed going from `from` up to
  // `to` bytes.
  static void Notify(const IDirectSoundBuffer& buffer, DWORD from, DWORD to) {
    // The range is half open and consecutive mixes join end to start, so an offset equal to `to`
    // fires in the next mix and not in both. Stop markers are left to Stopped.
    for (const DSBPOSITIONNOTIFY& position : buffer.m_notifications) {
      if (position.dwOffset == DSBPN_OFFSETSTOP || position.callback == nullptr) continue;
      if (position.dwOffset >= from && position.dwOffset < to) position.callback(position.user);
    }
  }

  // Serves both Stop and a buffer that runs out. The flag is cleared before the callbacks run, so
  // a callback that calls Play is not undone afterwards.
  static void Stopped(IDirectSoundBuffer& buffer) {
    buffer.m_playing = false;
    for (const DSBPOSITIONNOTIFY& position : buffer.m_notifications) {
      if (position.dwOffset == DSBPN_OFFSETSTOP && position.callback != nullptr) position.callback(position.user);
    }
  }

  // Adds the buffer to out, resampled by linear interpolation, and moves its cursor. Notifications
  // go out at a wrap, at the end of the data or after the last frame, so their timing is only as
  // fine as the block being mixed.
  static void Mix(IDirectSound8& device, IDirectSoundBuffer& buffer, float* out, uint32_t frames) {
    const uint32_t total = static_cast<uint32_t>(buffer.m_data.size() / buffer.m_format.nBlockAlign);
    if (total == 0) {
      Stopped(buffer);
      return;
    }
    float left = 0.0f, right = 0.0f;
    Gains(device, buffer, left, right);
    // Source frames per output frame: 22050 Hz data on a 44100 Hz output gives 0.5, so every
    // second output frame lies halfway between two source frames.
    const double step = static_cast<double>(buffer.m_frequency) / device.m_rate;
    const DWORD block = buffer.m_format.nBlockAlign;
    DWORD before = static_cast<DWORD>(buffer.m_cursor) * block;
    for (uint32_t i = 0; i < frames; ++i) {
      const uint32_t frame = static_cast<uint32_t>(buffer.m_cursor);
      const float t = static_cast<float>(buffer.m_cursor - frame);
      // When looping, the last frame blends into the first, which avoids a click at the seam.
      // Otherwise `total` stands for no next frame, and the sound fades towards silence.
      const uint32_t next = frame + 1 < total ? frame + 1 : (buffer.m_looping ? 0 : total);
      for (int32_t side = 0; side < 2; ++side) {
        const float a = Sample(buffer, frame, side);
        const float b = next < total ? Sample(buffer, next, side) : 0.0f;
        out[2 * i + side] += (a + (b - a) * t) * (side == 0 ? left : right);
      }
      buffer.m_cursor += step;
      if (buffer.m_cursor >= total) {
        // Offsets in the tail fire before the stop notification, and the cursor is reset before
        // Stopped, so a callback that restarts the buffer begins at frame 0.
        if (!buffer.m_looping) {
          // Back to the start, so that the next Play plays it whole.
          Notify(buffer, before, total * block);
          buffer.m_cursor = 0.0;
          Stopped(buffer);
          return;
        }
        Notify(buffer, before, total * block);
        before = 0;
        // The fraction is kept so that loops do not drift: with 100 frames, 100.5 becomes 0.5. It
        // also handles a step longer than the whole buffer.
        buffer.m_cursor = std::fmod(buffer.m_cursor, static_cast<double>(total));
      }
    }
    Notify(buffer, before, static_cast<DWORD>(buffer.m_cursor) * block);
  }
};

// 16-bit stereo at 22050 Hz gives a block of 4 bytes and 88200 bytes per second. Nothing is
// validated here; ValidPcm judges the format when a buffer takes it.
WAVEFORMATEX MakePcmFormat(WORD channels, DWORD rate, WORD bits) {
  WAVEFORMATEX format;
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = channels;
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = bits;
  format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  format.nAvgBytesPerSec = rate * format.nBlockAlign;
  return format;
}

namespace dsound_detail {

// After this check the block size is 1, 2 or 4, which later code relies on when it divides by it.
// The byte rate and cbSize are not looked at.
bool ValidPcm(const WAVEFORMATEX& format) {
  return format.wFormatTag == WAVE_FORMAT_PCM && (format.nChannels == 1 || format.nChannels == 2) &&
         (format.wBitsPerSample == 8 || format.wBitsPerSample == 16) &&
         format.nBlockAlign == format.nChannels * format.wBitsPerSample / 8 &&
         format.nSamplesPerSec >= DSBFREQUENCY_MIN && format.nSamplesPerSec <= DSBFREQUENCY_MAX;
}

}  // namespace dsound_detail

uint32_t IDirectSound3DBuffer::AddRef() { return m_owner->AddRef(); }
// The last Release through here destroys the buffer and, as a member of it, this object too.
uint32_t IDirectSound3DBuffer::Release() { return m_owner->Release(); }

// The apply argument is ignored: new values count from the next mix. The lock keeps a mix from
// seeing half of them.
HRESULT IDirectSound3DBuffer::SetAllParameters(const DS3DBUFFER* parameters, DWORD) {
  if (parameters == nullptr || parameters->dwSize != sizeof(DS3DBUFFER) || m_owner->m_device == nullptr) {
    return DSERR_INVALIDPARAM;
  }
  DSoundGuard guard(m_owner->m_device->m_lock);
  m_owner->m_3d = *parameters;
  return DS_OK;
}

// Needs no device, since the parameters live in the buffer and can be read after the device is
// gone.
HRESULT IDirectSound3DBuffer::GetAllParameters(DS3DBUFFER* parameters) {
  if (parameters == nullptr) return DSERR_INVALIDPARAM;
  *parameters = m_owner->m_3d;
  return DS_OK;
}

HRESULT IDirectSound3DBuffer::SetPosition(float x, float y, float z, DWORD) {
  if (m_owner->m_device == nullptr) return DSERR_INVALIDPARAM;
  DSoundGuard guard(m_owner->m_device->m_lock);
  m_owner->m_3d.vPosition = D3DVECTOR{x, y, z};
  return DS_OK;
}

uint32_t IDirectSoundNotify::AddRef() { return m_owner->AddRef(); }
uint32_t IDirectSoundNotify::Release() { return m_owner->Release(); }

// Every offset is checked before anything is stored, so a refused call leaves the old list in
// force. A count of 0 clears it. With 1000 bytes of data, 999 is the highest offset accepted.
HRESULT IDirectSoundNotify::SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) {
  if (m_owner->m_device == nullptr || (count > 0 && positions == nullptr)) return DSERR_INVALIDPARAM;
  DSoundGuard guard(m_owner->m_device->m_lock);
  if (m_owner->m_playing) return DSERR_INVALIDPARAM;
  for (DWORD i = 0; i < count; ++i) {
    if (positions[i].dwOffset != DSBPN_OFFSETSTOP && positions[i].dwOffset >= m_owner->m_data.size()) {
      return DSERR_INVALIDPARAM;
    }
  }
  m_owner->m_notifications.assign(positions, positions + count);
  return DS_OK;
}

uint32_t IDirectSound3DListener::AddRef() { return m_owner->AddRef(); }
uint32_t IDirectSound3DListener::Release() { return m_owner->Release(); }

// The listener belongs to the device, so all primary buffers of one device move the same one.
HRESULT IDirectSound3DListener::SetPosition(float x, float y, float z, DWORD) {
  IDirectSound8* device = m_owner->m_device;
  if (device == nullptr) return DSERR_INVALIDPARAM;
  DSoundGuard guard(device->m_lock);
  device->m_listener.vPosition = D3DVECTOR{x, y, z};
  return DS_OK;
}

// Both vectors are stored as given; Gains derives the right-hand axis from them. The defaults,
// front (0, 0, 1) and top (0, 1, 0), give (1, 0, 0).
HRESULT IDirectSound3DListener::SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                                               float topZ, DWORD) {
  IDirectSound8* device = m_owner->m_device;
  if (device == nullptr) return DSERR_INVALIDPARAM;
  DSoundGuard guard(device->m_lock);
  device->m_listener.vOrientFront = D3DVECTOR{frontX, frontY, frontZ};
  device->m_listener.vOrientTop = D3DVECTOR{topX, topY, topZ};
  return DS_OK;
}

HRESULT IDirectSound3DListener::GetAllParameters(DS3DLISTENER* parameters) {
  IDirectSound8* device = m_owner->m_device;
  if (device == nullptr || parameters == nullptr || parameters->dwSize != sizeof(DS3DLISTENER)) {
    return DSERR_INVALIDPARAM;
  }
  DSoundGuard guard(device->m_lock);
  *parameters = device->m_listener;
  return DS_OK;
}

// The format must be validated beforehand: a constructor has no result to report an error with,
// and this one divides by the block size. The reference count starts at 1, for the creator.
IDirectSoundBuffer::IDirectSoundBuffer(IDirectSound8* device, const DSBUFFERDESC& description)
    : m_device(device), m_flags(description.dwFlags), m_primary((description.dwFlags & DSBCAPS_PRIMARYBUFFER) != 0) {
  m_3dInterface.m_owner = this;
  m_notifyInterface.m_owner = this;
  m_listenerInterface.m_owner = this;
  if (m_primary) {
    // A primary buffer holds no samples and ignores the described size and format. It starts as
    // 16-bit stereo at the device's current rate.
    m_format.wFormatTag = WAVE_FORMAT_PCM;
    m_format.nChannels = 2;
    m_format.nSamplesPerSec = device->m_rate;
    m_format.wBitsPerSample = 16;
    m_format.nBlockAlign = 4;
    m_format.nAvgBytesPerSec = device->m_rate * 4;
    return;
  }
  m_format = *description.lpwfxFormat;
  m_format.cbSize = 0;
  m_frequency = m_format.nSamplesPerSec;
  // Rounded down to whole frames, so 1002 bytes of 4-byte frames become 1000, and filled with
  // silence, which is 128 for unsigned 8-bit data.
  m_data.assign(description.dwBufferBytes / m_format.nBlockAlign * m_format.nBlockAlign,
                m_format.wBitsPerSample == 8 ? 128 : 0);
}

// Leaves the device's list so that later mixes no longer find this buffer. With a null device
// there is no list left to leave.
IDirectSoundBuffer::~IDirectSoundBuffer() {
  if (m_device == nullptr) return;
  DSoundGuard guard(m_device->m_lock);
  std::erase(m_device->m_buffers, this);
}

// Each interface is offered only when the matching capability was asked for at creation. The
// pointer leads into the buffer itself, so the reference added here keeps it valid until the
// caller's Release. On refusal *out is null.
HRESULT IDirectSoundBuffer::QueryInterface(DSInterface id, void** out) {
  if (out == nullptr) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (id == DSInterface::k3DBuffer && !m_primary && (m_flags & DSBCAPS_CTRL3D) != 0) {
    *out = &m_3dInterface;
  } else if (id == DSInterface::k3DListener && m_primary && (m_flags & DSBCAPS_CTRL3D) != 0) {
    *out = &m_listenerInterface;
  } else if (id == DSInterface::kNotify && !m_primary && (m_flags & DSBCAPS_CTRLPOSITIONNOTIFY) != 0) {
    *out = &m_notifyInterface;
  } else {
    return DSERR_UNSUPPORTED;
  }
  AddRef();
  return DS_OK;
}

uint32_t IDirectSoundBuffer::AddRef() { return ++m_references; }

uint32_t IDirectSoundBuffer::Release() {
  const uint32_t left = --m_references;
  if (left == 0) delete this;
  return left;
}

// Only the rate reaches the output, which stays stereo float whatever channels and bits are set
// here.
HRESULT IDirectSoundBuffer::SetFormat(const WAVEFORMATEX* format) {
  if (!m_primary || format == nullptr || !dsound_detail::ValidPcm(*format) || m_device == nullptr) {
    return DSERR_INVALIDPARAM;
  }
  DSoundGuard guard(m_device->m_lock);
  m_format = *format;
  m_format.cbSize = 0;
  if (m_device->m_rate == format->nSamplesPerSec) return DS_OK;
  // The output follows the primary format's rate.
  m_device->m_rate = format->nSamplesPerSec;
  // The rate is stored first because OpenAudio reads it. The null output has nothing to reopen.
  if (m_device->m_output == DSoundOutput::kAudio) {
    m_device->CloseAudio();
    return m_device->OpenAudio();
  }
  return DS_OK;
}

HRESULT IDirectSoundBuffer::GetFormat(WAVEFORMATEX* format) {
  if (format == nullptr) return DSERR_INVALIDPARAM;
  *format = m_format;
  return DS_OK;
}

// Hands out a pointer straight into the samples, which do not move because the vector keeps its
// size after construction. The device lock is held only during this call, so mixing goes on while
// the caller writes, and Unlock has nothing to commit.
HRESULT IDirectSoundBuffer::Lock(DWORD offset, DWORD bytes, void** area1, DWORD* bytes1, void** area2, DWORD* bytes2,
                                 DWORD) {
  if (m_primary || m_device == nullptr || area1 == nullptr || bytes1 == nullptr) return DSERR_INVALIDPARAM;
  DSoundGuard guard(m_device->m_lock);
  if (m_lost) return DSERR_BUFFERLOST;
  // Comparing bytes with the rest after offset cannot overflow as a sum could: 1000 bytes and
  // offset 900 leave 100, so a request for 200 is refused.
  if (offset > m_data.size() || bytes > m_data.size() - offset || bytes == 0) return DSERR_INVALIDPARAM;
  *area1 = m_data.data() + offset;
  *bytes1 = bytes;
  if (area2 != nullptr) *area2 = nullptr;
  if (bytes2 != nullptr) *bytes2 = 0;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::Unlock(void*, DWORD, void*, DWORD) {
  return m_device != nullptr ? DS_OK : DSERR_INVALIDPARAM;
}

// Starts wherever the cursor stands, so Play after Stop resumes. On a buffer that is already
// playing it changes only the loop flag.
HRESULT IDirectSoundBuffer::Play(DWORD, DWORD, DWORD flags) {
  if (m_device == nullptr) return DSERR_INVALIDPARAM;
  DSoundGuard guard(m_device->m_lock);
  if (m_lost) return DSERR_BUFFERLOST;
  if (m_primary) return DS_OK;
  m_playing = true;
  m_looping = (flags & DSBPLAY_LOOPING) != 0;
  return DS_OK;
}

// The cursor stays where it is. A buffer that is not playing sends no stop notification, so a
// second Stop has no effect.
HRESULT IDirectSoundBuffer::Stop() {
  if (m_device == nullptr) return DSERR_INVALIDPARAM;
  DSoundGuard guard(m_device->m_lock);
  if (m_playing) DSoundMixer::Stopped(*this);
  return DS_OK;
}

HRESULT IDirectSoundBuffer::SetCurrentPosition(DWORD position) {
  if (m_primary || m_device == nullptr || position > m_data.size()) return DSERR_INVALIDPARAM;
  DSoundGuard guard(m_device->m_lock);
  // Rounds down to a frame: byte 7 with 4-byte frames becomes frame 1. The fraction left by
  // resampling is dropped.
  m_cursor = static_cast<double>(position / m_format.nBlockAlign);
  return DS_OK;
}

// Either pointer may be null. The write position wraps: with 1000 bytes of 4-byte frames and the
// cursor at 996, it is 0.
HRESULT IDirectSoundBuffer::GetCurrentPosition(DWORD* play, DWORD* write) {
  if (m_device == nullptr) return DSERR_INVALIDPARAM;
  DSoundGuard guard(m_device->m_lock);
  const DWORD cursor = m_primary ? 0 : static_cast<DWORD>(m_cursor) * m_format.nBlockAlign;
  if (play != nullptr) *play = cursor;
  // Nothing is mixed ahead: the first safe byte to write is the next frame.
  if (write != nullptr)
    *write = m_data.empty() ? 0 : (cursor + m_format.nBlockAlign) % static_cast<DWORD>(m_data.size());
  return DS_OK;
}

HRESULT IDirectSoundBuffer::GetStatus(DWORD* status) {
  if (status == nullptr || m_device == nullptr) return DSERR_INVALIDPARAM;
  DSoundGuard guard(m_device->m_lock);
  *status = (m_playing ? DSBSTATUS_PLAYING : 0) | (m_playing && m_looping ? DSBSTATUS_LOOPING : 0) |
            (m_lost ? DSBSTATUS_BUFFERLOST : 0);
  return DS_OK;
}

HRESULT IDirectSoundBuffer::SetVolume(int32_t volume) {
  if ((m_flags & DSBCAPS_CTRLVOLUME) == 0 || volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX || m_device == nullptr) {
    return DSERR_INVALIDPARAM;
  }
  DSoundGuard guard(m_device->m_lock);
  m_volume = volume;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::GetVolume(int32_t* volume) {
  if (volume == nullptr) return DSERR_INVALIDPARAM;
  *volume = m_volume;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::SetFrequency(DWORD frequency) {
  // 0 goes back to the data's own rate.
  if ((m_flags & DSBCAPS_CTRLFREQUENCY) == 0 || m_device == nullptr ||
      (frequency != 0 && (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX))) {
    return DSERR_INVALIDPARAM;
  }
  DSoundGuard guard(m_device->m_lock);
  // The cursor counts source frames, so a new rate changes the step of the next mix and not the
  // place in the data.
  m_frequency = frequency != 0 ? frequency : m_format.nSamplesPerSec;
  return DS_OK;
}

HRESULT IDirectSoundBuffer::GetFrequency(DWORD* frequency) {
  if (frequency == nullptr) return DSERR_INVALIDPARAM;
  *frequency = m_frequency;
  return DS_OK;
}

// Only clears the lost mark; samples and cursor are untouched. LoseBuffers has stopped the buffer,
// so it needs a new Play.
HRESULT IDirectSoundBuffer::Restore() {
  if (m_device == nullptr) return DSERR_INVALIDPARAM;
  DSoundGuard guard(m_device->m_lock);
  m_lost = false;
  return DS_OK;
}

uint32_t IDirectSound8::AddRef() { return ++m_references; }

uint32_t IDirectSound8::Release() {
  const uint32_t left = --m_references;
  if (left == 0) delete this;
  return left;
}

IDirectSound8::~IDirectSound8() {
  // Closing comes before taking the lock: SDL waits for a running callback, and the Render inside
  // it needs this lock.
  CloseAudio();
  if (m_audioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  DSoundGuard guard(m_lock);
  // Buffers still held by someone outlive the device: they answer errors.
  for (IDirectSoundBuffer* buffer : m_buffers) buffer->m_device = nullptr;
  m_buffers.clear();
}

HRESULT IDirectSound8::SetCooperativeLevel(HWND, DWORD) { return DS_OK; }

HRESULT IDirectSound8::CreateSoundBuffer(const DSBUFFERDESC* description, IDirectSoundBuffer** buffer, void* outer) {
  if (buffer == nullptr) return DSERR_INVALIDPARAM;
  *buffer = nullptr;
  if (description == nullptr || description->dwSize != kDSBufferDescSize || outer != nullptr) {
    return DSERR_INVALIDPARAM;
  }
  const bool primary = (description->dwFlags & DSBCAPS_PRIMARYBUFFER) != 0;
  if (!primary) {
    if (description->lpwfxFormat == nullptr || !dsound_detail::ValidPcm(*description->lpwfxFormat)) {
      return DSERR_BADFORMAT;
    }
    // At least one whole frame must remain once the constructor has rounded the size down.
    if (description->dwBufferBytes < description->lpwfxFormat->nBlockAlign || description->dwBufferBytes > 0x0FFFFFFF) {
      return DSERR_INVALIDPARAM;
    }
  }
  auto* made = new (std::nothrow) IDirectSoundBuffer(this, *description);
  if (made == nullptr) return DSERR_OUTOFMEMORY;
  DSoundGuard guard(m_lock);
  // The list holds plain pointers and no reference; the caller owns the only one, and the buffer's
  // destructor removes the entry.
  m_buffers.push_back(made);
  *buffer = made;
  return DS_OK;
}

void IDirectSound8::Render(float* out, uint32_t frames) {
  DSoundGuard guard(m_lock);
  // Mix adds to what is there, so the block has to start as silence.
  std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
  // A notification may release or stop buffers: walk a copy.
  const std::vector<IDirectSoundBuffer*> buffers = m_buffers;
  for (IDirectSoundBuffer* buffer : buffers) {
    if (buffer->m_primary || !buffer->m_playing || buffer->m_lost) continue;
    if (std::find(m_buffers.begin(), m_buffers.end(), buffer) == m_buffers.end()) continue;
    DSoundMixer::Mix(*this, *buffer, out, frames);
  }
  // Several buffers can sum past full scale, as 0.8 + 0.7 = 1.5. Limiting the finished sum keeps
  // the result independent of the buffers' order.
  for (size_t i = 0; i < static_cast<size_t>(frames) * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

// Buffers stop here without their stop notifications. Play and Lock then answer DSERR_BUFFERLOST
// until Restore.
void IDirectSound8::LoseBuffers() {
  DSoundGuard guard(m_lock);
  for (IDirectSoundBuffer* buffer : m_buffers) {
    if (buffer->m_primary) continue;
    buffer->m_lost = true;
    buffer->m_playing = false;
  }
}

HRESULT IDirectSound8::Open() {
  if (m_output == DSoundOutput::kNull) return DS_OK;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return DSERR_NODRIVER;
  // Noted at once, so that a failure further on is still matched by a quit.
  m_audioSubsystem = true;
  // Asked before opening: a failed open lets the audio library print its
  // own errors.
  if (SDL_GetNumAudioDevices(0) == 0) return DSERR_NODRIVER;
  return OpenAudio();
}

HRESULT IDirectSound8::OpenAudio() {
  SDL_AudioSpec wanted{};
  wanted.freq = static_cast<int>(m_rate);
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 2;
  wanted.samples = 512;
  // Runs on SDL's audio thread. The length is in bytes: 4096 bytes / 8 per stereo float frame are
  // 512 frames.
  wanted.callback = [](void* user, Uint8* stream, int length) {
    static_cast<IDirectSound8*>(user)->Render(reinterpret_cast<float*>(stream),
                                              static_cast<uint32_t>(length) / (2 * sizeof(float)));
  };
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  // With no changes allowed, SDL converts for the hardware itself, so the callback can count on
  // stereo float at m_rate.
  m_audioDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (m_audioDevice == 0) return DSERR_NODRIVER;
  // SDL opens devices paused; the callback starts running only after this.
  SDL_PauseAudioDevice(m_audioDevice, 0);
  return DS_OK;
}

void IDirectSound8::CloseAudio() {
  // The audio thread must be gone before the state it mixes.
  if (m_audioDevice != 0) SDL_CloseAudioDevice(m_audioDevice);
  m_audioDevice = 0;
}

HRESULT DirectSoundCreate8(const void*, IDirectSound8** out, void* outer) {
  if (out == nullptr || outer != nullptr) return DSERR_INVALIDPARAM;
  *out = nullptr;
  auto* device = new (std::nothrow) IDirectSound8();
  if (device == nullptr) return DSERR_OUTOFMEMORY;
  // Set before Open, which decides by it. Later changes of the global affect only devices created
  // afterwards.
  device->m_output = g_dsoundOutput;
  const HRESULT result = device->Open();
  if (result != DS_OK) {
    if (device->m_audioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // Keeps the destructor from quitting the subsystem a second time, as SDL counts each init and
    // quit.
    device->m_audioSubsystem = false;
    delete device;
    return result;
  }
  *out = device;
  return DS_OK;
}

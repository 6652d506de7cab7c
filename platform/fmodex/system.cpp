/*
 * Creating a sound decodes it whole or attaches a stream source, and playSound binds it to a free
 * channel. mixOutput, called by SDL's audio callback or by hand, lets Mixer add the running
 * channels into one buffer, limits the sum and then advances the clock. One recursive lock per
 * system covers this state; it is recursive because end callbacks and FreeSound call methods that
 * take it again. A channel that ends during mixing with a callback set is only marked, and
 * update() runs the callback and frees it, so update() has to be called regularly or such channels
 * stay taken. setOutput must come before init, and init before playSound.
 */
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/fmodex/fmod.h"
#include "platform/fmodex/stream_source.h"

using FmodGuard = std::lock_guard<std::recursive_mutex>;

namespace FMOD {

// The mixing itself; a friend of every class so that the public classes keep
// only the calls the back end makes.
struct Mixer {
  // Sample `frame` of the sentence (or sound) at output channel `side`; zero
  // past the end.
  static float Fetch(Sound& sound, uint32_t frame, int32_t side, uint32_t& entryStart, size_t& entry) {
    // A plain sound is read from its decoded samples, or from the stream window, which Decode
    // moves when the frame lies outside it. The channel index is capped at the last one, so a mono
    // sound answers both sides with the same sample.
    if (!sound.m_isSentence) {
      if (frame >= sound.m_frames) return 0.0f;
      const size_t channel = static_cast<size_t>(std::min(side, sound.m_channels - 1));
      if (sound.m_source == nullptr) return sound.m_samples[static_cast<size_t>(frame) * sound.m_channels + channel];
      if (frame < sound.m_windowStart || frame - sound.m_windowStart >= sound.m_windowFrames) Decode(sound, frame);
      // Tested again because Decode can fail to seek or reach the end of the source; the frame is
      // then silent instead of being read outside the window.
      if (frame < sound.m_windowStart || frame - sound.m_windowStart >= sound.m_windowFrames) return 0.0f;
      return sound.m_window[static_cast<size_t>(frame - sound.m_windowStart) * sound.m_channels + channel];
    }
    // Walk from the last entry used: playback moves forward, so this is
    // almost always a hit on the first test.
    if (entry >= sound.m_sentence.size() || frame < entryStart) {
      // The walk restarts after a step back, as when a loop wraps, and also after a fetch past the
      // end, which leaves entry at the size of the list.
      entry = 0;
      entryStart = 0;
    }
    while (entry < sound.m_sentence.size()) {
      Sound* sub = SentenceEntry(sound, entry);
      const uint32_t frames = sub != nullptr ? sub->m_frames : 0;
      // With entries of 100 and 50 frames, frame 120 passes the first entry, sets entryStart to
      // 100 and reads frame 20 of the second. The nested call leaves entryStart and entry alone,
      // because setSubSound refuses sentences as sub-sounds.
      if (frame < entryStart + frames) return Fetch(*sub, frame - entryStart, side, entryStart, entry);
      entryStart += frames;
      ++entry;
    }
    return 0.0f;
  }

  // Turns a place in the playing order into the sound in that slot. setSubSoundSentence stores
  // indices unchecked, so the range test belongs here. Callers treat the null of a bad index or an
  // emptied slot as an entry of zero frames.
  static Sound* SentenceEntry(const Sound& sound, size_t entry) {
    const int32_t index = sound.m_sentence[entry];
    if (index < 0 || static_cast<size_t>(index) >= sound.m_subSounds.size()) return nullptr;
    return sound.m_subSounds[index];
  }

  // Moves a stream's window so that it holds `frame`. Playing forward, the
  // window's last frame is kept as the first of the next, so that
  // interpolating across the seam needs no step back.
  static void Decode(Sound& sound, uint32_t frame) {
    // Between calls the window ends just before m_sourceNext, unless it is empty. The seam
    // handling relies on this, since it takes the window's last frame to be frame m_sourceNext -
    // 1.
    constexpr uint32_t kWindowFrames = 4096;
    const size_t channels = static_cast<size_t>(sound.m_channels);
    sound.m_window.resize(kWindowFrames * channels);
    uint32_t kept = 0;
    uint32_t start = frame;
    // Covers the next frame in line and short skips ahead, where the frames jumped over are simply
    // decoded. With a window of 0 to 4095 and frame 4096 wanted, frame 4095 moves to the first
    // slot, 4095 new frames follow, and the window holds 4095 to 8190. A skip of under half a
    // window still lands inside the new one.
    if (sound.m_windowFrames > 0 && frame >= sound.m_sourceNext && frame - sound.m_sourceNext < kWindowFrames / 2) {
      std::copy_n(sound.m_window.begin() + static_cast<long>((sound.m_windowFrames - 1) * channels), channels,
                  sound.m_window.begin());
      kept = 1;
      start = sound.m_sourceNext - 1;
    } else if (frame != sound.m_sourceNext) {
      // A failed seek empties the window, which also stops the next call from keeping a stale last
      // frame. m_sourceNext is unchanged, so a later fetch tries the seek again.
      if (!sound.m_source->Seek(frame)) {
        sound.m_windowFrames = 0;
        return;
      }
      sound.m_sourceNext = frame;
    }
    // Near the end the source may deliver less than asked. The window then covers only what came,
    // and Fetch answers zero beyond it.
    const uint32_t got = sound.m_source->Read(sound.m_window.data() + kept * channels, kWindowFrames - kept);
    sound.m_windowStart = start;
    sound.m_windowFrames = kept + got;
    sound.m_sourceNext += got;
  }

  static float Length(const FMOD_VECTOR& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

  // Gains for the left and right output and the Doppler factor of a channel.
  static void Gains(const System& system, const Channel& channel, float& left, float& right, float& doppler) {
    // The group is never null for a channel in use: playSound starts it on the master group, and
    // setChannelGroup turns null into the master.
    const ChannelGroup* group = channel.m_group;
    float gain = channel.m_volume * group->m_volume * system.m_master->m_volume;
    if (group->m_mute || system.m_master->m_mute) gain = 0.0f;
    doppler = 1.0f;
    float pan = channel.m_pan;
    // Whether a channel is positioned in space depends on the sound's mode, while the roll-off
    // curve comes from the channel's. Channel::setMode can thus change the curve but not turn 3D
    // on or off.
    if ((channel.m_sound->m_mode & FMOD_3D) != 0) {
      const FMOD_VECTOR d{channel.m_position3D.x - system.m_listenerPosition.x,
                          channel.m_position3D.y - system.m_listenerPosition.y,
                          channel.m_position3D.z - system.m_listenerPosition.z};
      const float distance = Length(d);
      // The floor on the minimum keeps the inverse curve from dividing by zero, and the maximum is
      // raised to the minimum because std::clamp needs ordered bounds.
      const float minimum = std::max(channel.m_minDistance, 1e-6f);
      const float maximum = std::max(channel.m_maxDistance, minimum);
      const float clamped = std::clamp(distance, minimum, maximum);
      if ((channel.m_mode & FMOD_3D_LINEARROLLOFF) != 0) {
        // Falls in a straight line to silence at the maximum: with distances 10 and 110, a source
        // at 60 gets 1 - 50 / 100 = 0.5. Equal distances would divide by zero, so they give full
        // gain.
        gain *= maximum > minimum ? 1.0f - (clamped - minimum) / (maximum - minimum) : 1.0f;
      } else {
        // Falls with distance but never to silence: with minimum 10, scale 1 and a source at 40
        // the factor is 10 / (10 + 30) = 0.25. Beyond the maximum it stays at the value reached
        // there, and a scale of 0 turns the fall off.
        gain *= minimum / (minimum + system.m_rollOffScale * (clamped - minimum));
      }
      // The channel's own pan is ignored for 3D sounds. Direction and Doppler are worked out for
      // mono sounds only, and only when the source is far enough from the listener for a direction
      // to exist.
      pan = 0.0f;
      if (distance > 1e-6f && channel.m_sound->m_channels == 1) {
        // Right-hand axis of a left-handed listener: up × forward.
        const FMOD_VECTOR& f = system.m_listenerForward;
        const FMOD_VECTOR& u = system.m_listenerUp;
        // With forward (0, 0, 1) and up (0, 1, 0) this gives (1, 0, 0), so a source on the
        // positive x side is heard on the right.
        const FMOD_VECTOR r{u.y * f.z - u.z * f.y, u.z * f.x - u.x * f.z, u.x * f.y - u.y * f.x};
        const float rl = Length(r);
        // The pan is the cosine of the angle between the source direction and the right-hand axis:
        // 1 straight to the right, 0 ahead or behind. If forward and up are parallel there is no
        // axis, and the pan stays centred.
        if (rl > 1e-6f) pan = std::clamp((d.x * r.x + d.y * r.y + d.z * r.z) / (distance * rl), -1.0f, 1.0f);
        const float speed = 340.0f * system.m_distanceFactor;
        const float level = system.m_dopplerScale * channel.m_dopplerLevel;
        if (level > 0.0f) {
          // Speeds along the line from the source to the listener.
          const float towards =
              (d.x * channel.m_velocity3D.x + d.y * channel.m_velocity3D.y + d.z * channel.m_velocity3D.z) / distance;
          const float listener = (d.x * system.m_listenerVelocity.x + d.y * system.m_listenerVelocity.y +
                                  d.z * system.m_listenerVelocity.z) /
                                 distance;
          // Both speeds are measured along d, which points from the listener to the source, so a
          // source moving away lowers the pitch: at 34 units per second, level 1, distance factor
          // 1 and a still listener, (340 - 34) / 340 = 0.9. At level 1 the half-speed clamps keep
          // the quotient between one third and three.
          const float shift = (speed - level * std::clamp(towards, -0.5f * speed, 0.5f * speed)) /
                              (speed - level * std::clamp(listener, -0.5f * speed, 0.5f * speed));
          doppler = std::clamp(shift, 0.1f, 10.0f);
        }
      }
    }
    // Panning only turns down the far side: pan 0.25 gives 0.75 on the left and the full gain on
    // the right.
    left = gain * (pan <= 0.0f ? 1.0f : 1.0f - pan);
    right = gain * (pan >= 0.0f ? 1.0f : 1.0f + pan);
  }

  // The common case without clocks or sentence entries, on the samples
  // directly.
  static void MixPlain(System& system, Channel& channel, float* out, uint32_t frames, double step, float left,
                       float right, bool loop) {
    // MixChannel comes here only with a total and a step above zero, which the fmod and the sample
    // reads below depend on.
    const Sound& sound = *channel.m_sound;
    const float* data = sound.m_samples.data();
    const uint32_t total = sound.m_frames;
    const bool mono = sound.m_channels == 1;
    double position = channel.m_position;
    for (uint32_t i = 0; i < frames; ++i) {
      // A loop wraps with its fraction kept, so the pitch does not jitter at the seam: position
      // 1000.5 in a sound of 1000 frames goes on at 0.5.
      if (position >= total) position = std::fmod(position, static_cast<double>(total));
      const uint32_t frame = static_cast<uint32_t>(position);
      const float t = static_cast<float>(position - frame);
      uint32_t next = frame + 1;
      // At the last frame a loop blends into frame 0. Otherwise next becomes total, which the
      // reads below take as silence, so the sound fades to zero instead of reading past its
      // samples.
      if (next >= total) next = loop ? 0 : total;
      if (mono) {
        const float a = data[frame];
        const float b = next < total ? data[next] : 0.0f;
        const float value = a + (b - a) * t;
        out[2 * i] += value * left;
        out[2 * i + 1] += value * right;
      } else {
        // Sounds that are not mono are taken to have exactly two interleaved channels.
        const float* a = data + 2 * static_cast<size_t>(frame);
        const float bl = next < total ? data[2 * static_cast<size_t>(next)] : 0.0f;
        const float br = next < total ? data[2 * static_cast<size_t>(next) + 1] : 0.0f;
        out[2 * i] += (a[0] + (bl - a[0]) * t) * left;
        out[2 * i + 1] += (a[1] + (br - a[1]) * t) * right;
      }
      position += step;
      if (!loop && position >= total) {
        // The position is stored before EndChannel, because that may reset the channel for reuse
        // and a later write would disturb the fresh state.
        channel.m_position = position;
        system.EndChannel(channel);
        return;
      }
    }
    channel.m_position = position;
  }

  // Adds one block of a channel to the output. Gains and step are computed once for the block, so
  // changes to volume, pitch or position are heard from the next block on.
  static void MixChannel(System& system, Channel& channel, float* out, uint32_t frames) {
    Sound& sound = *channel.m_sound;
    const uint32_t total = sound.SentenceFrames();
    const bool loop = (channel.m_mode & FMOD_LOOP_NORMAL) != 0;
    float left = 0.0f, right = 0.0f, doppler = 1.0f;
    Gains(system, channel, left, right, doppler);
    // Source frames to advance per output frame: a 44100 Hz sound with pitch and Doppler at 1
    // moves 44100 / 48000 = 0.91875 frames.
    const double step =
        static_cast<double>(channel.m_frequency) * channel.m_group->m_pitch * doppler / System::kSampleRate;
    // The direct path tests no clocks, so it needs a start that has already passed and no end
    // clock, where 0 stands for none.
    if (!sound.m_isSentence && sound.m_source == nullptr && channel.m_startClock <= system.m_clock &&
        channel.m_endClock == 0 && total > 0 && step > 0.0) {
      MixPlain(system, channel, out, frames, step, left, right, loop);
      return;
    }
    // The walk state lives for one block only, as the sentence may be changed between blocks.
    uint32_t entryStart = 0;
    size_t entry = 0;
    const int32_t channels = sound.m_isSentence ? std::max(1, sound.m_channels) : sound.m_channels;
    for (uint32_t i = 0; i < frames; ++i) {
      // Clocks are compared per frame, so delays are exact to the frame: in a block that begins at
      // clock 48000, a start of 48100 leaves the first 100 frames silent.
      const uint64_t clock = system.m_clock + i;
      // The end is tested before the start, so a channel whose end clock comes first ends without
      // being heard.
      if (channel.m_endClock != 0 && clock >= channel.m_endClock) {
        system.EndChannel(channel);
        return;
      }
      if (clock < channel.m_startClock) continue;
      // Nothing can advance, as with an empty sentence or a frequency or pitch of 0. A one-shot
      // ends here, while a looping channel stays alive in silence and goes on once there is
      // something to play.
      if (total == 0 || step <= 0.0) {
        if (!loop) {
          system.EndChannel(channel);
          return;
        }
        continue;
      }
      // The position can already lie past the end at this point, after setPosition or when the
      // sentence has become shorter since the last block.
      if (channel.m_position >= total) {
        if (!loop) {
          system.EndChannel(channel);
          return;
        }
        channel.m_position = std::fmod(channel.m_position, static_cast<double>(total));
      }
      const uint32_t frame = static_cast<uint32_t>(channel.m_position);
      const float t = static_cast<float>(channel.m_position - frame);
      uint32_t next = frame + 1;
      if (next >= total) next = loop ? 0 : total;
      for (int32_t side = 0; side < 2; ++side) {
        const int32_t source = channels == 1 ? 0 : side;
        const float a = Fetch(sound, frame, source, entryStart, entry);
        // On a whole frame the neighbour would carry no weight, so it is not fetched. That also
        // spares a stream from decoding ahead for nothing.
        const float b = t > 0.0f ? Fetch(sound, next, source, entryStart, entry) : 0.0f;
        const float value = a + (b - a) * t;
        out[2 * i + side] += value * (side == 0 ? left : right);
      }
      channel.m_position += step;
      // Ends on the frame after its last sample, so that the end clock is exact.
      if (!loop && channel.m_position >= total) {
        system.EndChannel(channel);
        return;
      }
    }
  }
};

Sound::Sound() = default;
Sound::~Sound() = default;

// Summed anew on each call, because slots and order can change while the sentence plays. An entry
// listed twice counts twice: the order 0, 1, 0 over sounds of 100 and 50 frames gives 250.
uint32_t Sound::SentenceFrames() const {
  if (!m_isSentence) return m_frames;
  uint32_t total = 0;
  for (size_t i = 0; i < m_sentence.size(); ++i) {
    const Sound* sub = Mixer::SentenceEntry(*this, i);
    if (sub != nullptr) total += sub->m_frames;
  }
  return total;
}

FMOD_RESULT Sound::release() {
  // FreeSound deletes this object, so the system pointer is copied first and nothing may touch a
  // member afterwards.
  System* system = m_system;
  FmodGuard guard(system->m_lock);
  system->FreeSound(this);
  return FMOD_OK;
}

FMOD_RESULT Sound::getLength(uint32_t* length, FMOD_TIMEUNIT unit) {
  FmodGuard guard(m_system->m_lock);
  if (length == nullptr) return FMOD_ERR_INVALID_PARAM;
  const uint32_t frames = SentenceFrames();
  // The buffered flag is dropped, so it does not change the answer.
  switch (unit & ~FMOD_TIMEUNIT_BUFFERED) {
    // The product is formed in 64 bits, since from 4,294,968 frames on it would no longer fit in
    // 32.
    case FMOD_TIMEUNIT_MS:
      *length = static_cast<uint32_t>(static_cast<uint64_t>(frames) * 1000 / static_cast<uint64_t>(m_frequency));
      return FMOD_OK;
    case FMOD_TIMEUNIT_PCM: *length = frames; return FMOD_OK;
    case FMOD_TIMEUNIT_PCMBYTES: *length = frames * static_cast<uint32_t>(m_channels) * 2; return FMOD_OK;
    default: return FMOD_ERR_INVALID_PARAM;
  }
}

FMOD_RESULT Sound::getDefaults(float* frequency, int32_t* priority) {
  if (frequency != nullptr) *frequency = m_frequency;
  // A fixed answer: priorities play no part here, and playSound does not take a channel from
  // another sound to make room.
  if (priority != nullptr) *priority = 128;
  return FMOD_OK;
}

FMOD_RESULT Sound::getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int32_t* channels, int32_t* bits) {
  if (type != nullptr) *type = m_type;
  if (format != nullptr) *format = m_format;
  if (channels != nullptr) *channels = m_channels;
  if (bits != nullptr) {
    // Indexed by FMOD_SOUND_FORMAT, so the table has to follow the order of that enum.
    static const int32_t kBits[] = {0, 8, 16, 24, 32, 32};
    *bits = kBits[m_format];
  }
  return FMOD_OK;
}

FMOD_RESULT Sound::getNumSubSounds(int32_t* count) {
  if (count == nullptr) return FMOD_ERR_INVALID_PARAM;
  *count = static_cast<int32_t>(m_subSounds.size());
  return FMOD_OK;
}

FMOD_RESULT Sound::getSubSound(int32_t index, Sound** subSound) {
  if (subSound == nullptr || index < 0 || static_cast<size_t>(index) >= m_subSounds.size())
    return FMOD_ERR_INVALID_PARAM;
  *subSound = m_subSounds[index];
  // An emptied slot is an error to the caller, although the index itself is valid and *subSound
  // has been set to null.
  return *subSound != nullptr ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
}

FMOD_RESULT Sound::getName(char* name, int32_t length) {
  if (name == nullptr || length < 1) return FMOD_ERR_INVALID_PARAM;
  // A long name is cut to fit and still terminated: a length of 4 turns "music" into "mus".
  std::snprintf(name, static_cast<size_t>(length), "%s", m_name.c_str());
  return FMOD_OK;
}

FMOD_RESULT Sound::setSubSound(int32_t index, Sound* subSound) {
  FmodGuard guard(m_system->m_lock);
  if (!m_isSentence || index < 0 || static_cast<size_t>(index) >= m_subSounds.size()) return FMOD_ERR_INVALID_PARAM;
  // MixChannel uses one step and one channel count for the whole sentence, so a sub-sound that
  // differed would play at the wrong speed or layout. Refusing sentences here also limits Fetch to
  // a single nested call.
  if (subSound != nullptr && (subSound->m_isSentence || subSound->m_format != m_format ||
                              subSound->m_channels != m_channels || subSound->m_frequency != m_frequency)) {
    return FMOD_ERR_FORMAT;
  }
  // The slot only borrows the sound. FreeSound empties it again when the sound goes away.
  m_subSounds[index] = subSound;
  return FMOD_OK;
}

FMOD_RESULT Sound::setSubSoundSentence(const int32_t* list, int32_t count) {
  FmodGuard guard(m_system->m_lock);
  if (!m_isSentence || count < 0 || (count > 0 && list == nullptr)) return FMOD_ERR_INVALID_PARAM;
  // The order is copied, so the caller may reuse its list; a count of 0 clears it. Channels
  // already playing keep their frame position, which then falls wherever the new order puts it.
  m_sentence.assign(list, list + count);
  return FMOD_OK;
}

FMOD_RESULT ChannelGroup::release() {
  System* system = m_system;
  FmodGuard guard(system->m_lock);
  // Channels move to the master group before this one is deleted, or the next mix would follow a
  // dangling m_group.
  for (auto& channel : system->m_channels) {
    if (channel->m_group == this) channel->m_group = system->m_master.get();
  }
  // Deletes this object, which is why the guard was built from the local system pointer. The
  // master group is not in m_groups, so releasing it removes nothing.
  std::erase_if(system->m_groups, [this](const std::unique_ptr<ChannelGroup>& g) { return g.get() == this; });
  return FMOD_OK;
}

// Expands to a whole function body, return included. The guard therefore holds the lock until the
// setter returns.
#define KST_GROUP_SET(field, value)  \
  FmodGuard guard(m_system->m_lock); \
  field = value;                     \
  return FMOD_OK

// The comparison is written so that NaN fails it too and becomes 0, like a negative volume.
// setPitch below does the same.
FMOD_RESULT ChannelGroup::setVolume(float volume) { KST_GROUP_SET(m_volume, volume >= 0.0f ? volume : 0.0f); }
FMOD_RESULT ChannelGroup::getVolume(float* volume) {
  if (volume == nullptr) return FMOD_ERR_INVALID_PARAM;
  *volume = m_volume;
  return FMOD_OK;
}
FMOD_RESULT ChannelGroup::setPitch(float pitch) { KST_GROUP_SET(m_pitch, pitch >= 0.0f ? pitch : 0.0f); }
FMOD_RESULT ChannelGroup::setMute(bool mute) { KST_GROUP_SET(m_mute, mute); }
FMOD_RESULT ChannelGroup::setPaused(bool paused) { KST_GROUP_SET(m_paused, paused); }
FMOD_RESULT ChannelGroup::getPaused(bool* paused) {
  if (paused == nullptr) return FMOD_ERR_INVALID_PARAM;
  *paused = m_paused;
  return FMOD_OK;
}
#undef KST_GROUP_SET

// Every field but the system goes back to its start: other threads find the
// system's lock through m_system without holding it, so it is never written
// here, not even with the same value.
void Channel::Reset() {
  // A member added to Channel must be copied here as well, or its value leaks into the next sound
  // played on the same channel.
  const Channel fresh;
  m_inUse = fresh.m_inUse;
  m_playing = fresh.m_playing;
  m_endPending = fresh.m_endPending;
  m_paused = fresh.m_paused;
  m_sound = fresh.m_sound;
  m_group = fresh.m_group;
  m_position = fresh.m_position;
  m_volume = fresh.m_volume;
  m_frequency = fresh.m_frequency;
  m_pan = fresh.m_pan;
  m_mode = fresh.m_mode;
  m_startClock = fresh.m_startClock;
  m_endClock = fresh.m_endClock;
  m_position3D = fresh.m_position3D;
  m_velocity3D = fresh.m_velocity3D;
  m_minDistance = fresh.m_minDistance;
  m_maxDistance = fresh.m_maxDistance;
  m_dopplerLevel = fresh.m_dopplerLevel;
  m_userData = fresh.m_userData;
  m_callback = fresh.m_callback;
}

// Every channel call: lock, refuse an ended channel.
#define KST_CHANNEL_CALL             \
  FmodGuard guard(m_system->m_lock); \
  if (!m_inUse || m_endPending) return FMOD_ERR_INVALID_HANDLE

FMOD_RESULT Channel::stop() {
  // A channel that ended by itself and awaits update() ends here instead:
  // its owner may be going away.
  FmodGuard guard(m_system->m_lock);
  // Only a free channel is refused. KST_CHANNEL_CALL would also turn away one whose end is still
  // waiting.
  if (!m_inUse) return FMOD_ERR_INVALID_HANDLE;
  m_playing = false;
  FMOD_CHANNEL_CALLBACK callback = m_callback;
  // Cleared before the call, so a callback that calls stop() on the same channel is not entered
  // again. The reset comes after it, so that the callback can still read the user data.
  m_callback = nullptr;
  // The owner hears of the end while it still holds the channel.
  if (callback != nullptr) callback(this, FMOD_CHANNEL_CALLBACKTYPE_END, nullptr, nullptr);
  Reset();
  return FMOD_OK;
}

FMOD_RESULT Channel::isPlaying(bool* playing) {
  FmodGuard guard(m_system->m_lock);
  if (playing == nullptr) return FMOD_ERR_INVALID_PARAM;
  *playing = m_inUse && m_playing;
  // A channel waiting for its end callback answers FMOD_OK with false; a free one also gives
  // false, but with an error.
  return m_inUse ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
}

FMOD_RESULT Channel::setPaused(bool paused) {
  KST_CHANNEL_CALL;
  // A paused channel keeps its position while the mixer clock runs on, so its start and end clocks
  // may pass in the meantime.
  m_paused = paused;
  return FMOD_OK;
}
FMOD_RESULT Channel::getPaused(bool* paused) {
  KST_CHANNEL_CALL;
  if (paused != nullptr) *paused = m_paused;
  return FMOD_OK;
}
FMOD_RESULT Channel::setVolume(float volume) {
  KST_CHANNEL_CALL;
  m_volume = volume >= 0.0f ? volume : 0.0f;
  return FMOD_OK;
}
FMOD_RESULT Channel::getVolume(float* volume) {
  KST_CHANNEL_CALL;
  if (volume != nullptr) *volume = m_volume;
  return FMOD_OK;
}
FMOD_RESULT Channel::setFrequency(float frequency) {
  KST_CHANNEL_CALL;
  // At 0 a one-shot channel does not hold its place: the next mix that reaches it ends it.
  // setPaused is the way to hold it.
  m_frequency = frequency >= 0.0f ? frequency : 0.0f;
  return FMOD_OK;
}
FMOD_RESULT Channel::getFrequency(float* frequency) {
  KST_CHANNEL_CALL;
  if (frequency != nullptr) *frequency = m_frequency;
  return FMOD_OK;
}
FMOD_RESULT Channel::setPan(float pan) {
  KST_CHANNEL_CALL;
  m_pan = std::clamp(pan, -1.0f, 1.0f);
  return FMOD_OK;
}
FMOD_RESULT Channel::setMode(FMOD_MODE mode) {
  KST_CHANNEL_CALL;
  m_mode = mode;
  return FMOD_OK;
}

FMOD_RESULT Channel::setPosition(uint32_t position, FMOD_TIMEUNIT unit) {
  KST_CHANNEL_CALL;
  // The position is not checked against the length. Milliseconds use the sound's own rate, not the
  // channel's current one: 500 ms at 44100 Hz is frame 22050.
  switch (unit) {
    case FMOD_TIMEUNIT_MS: m_position = static_cast<double>(position) * m_sound->m_frequency / 1000.0; return FMOD_OK;
    case FMOD_TIMEUNIT_PCM: m_position = position; return FMOD_OK;
    default: return FMOD_ERR_INVALID_PARAM;
  }
}

FMOD_RESULT Channel::getPosition(uint32_t* position, FMOD_TIMEUNIT unit) {
  KST_CHANNEL_CALL;
  if (position == nullptr) return FMOD_ERR_INVALID_PARAM;
  // The sound pointer can be followed here because FreeSound clears it only on channels whose end
  // is pending, and those were refused above.
  const uint32_t frame = static_cast<uint32_t>(m_position);
  const double rate = m_sound->m_frequency;
  uint32_t entryFrame = frame;
  int32_t entryIndex = 0;
  // Finds the entry that holds the frame. With entries of 100 and 50 frames, frame 120 gives the
  // second entry and frame 20 within it. entryIndex is the slot number from the list, not the
  // place in the order, and past the end the last entry is reported.
  if (m_sound->m_isSentence) {
    uint32_t start = 0;
    for (size_t i = 0; i < m_sound->m_sentence.size(); ++i) {
      const Sound* sub = Mixer::SentenceEntry(*m_sound, i);
      const uint32_t frames = sub != nullptr ? sub->m_frames : 0;
      entryIndex = m_sound->m_sentence[i];
      entryFrame = frame - start;
      if (frame < start + frames) break;
      start += frames;
    }
  }
  switch (unit & ~FMOD_TIMEUNIT_BUFFERED) {
    case FMOD_TIMEUNIT_MS: *position = static_cast<uint32_t>(frame * 1000.0 / rate); return FMOD_OK;
    case FMOD_TIMEUNIT_PCM: *position = frame; return FMOD_OK;
    case FMOD_TIMEUNIT_SENTENCE_MS: *position = static_cast<uint32_t>(entryFrame * 1000.0 / rate); return FMOD_OK;
    case FMOD_TIMEUNIT_SENTENCE_PCM: *position = entryFrame; return FMOD_OK;
    case FMOD_TIMEUNIT_SENTENCE_SUBSOUND: *position = static_cast<uint32_t>(entryIndex); return FMOD_OK;
    default: return FMOD_ERR_INVALID_PARAM;
  }
}

FMOD_RESULT Channel::setDelay(int32_t type, uint32_t clockHigh, uint32_t clockLow) {
  KST_CHANNEL_CALL;
  // The halves join into one 64-bit clock: high 1 and low 5 make 4294967301. A start clock already
  // reached plays at once, and an end clock of 0 means no end.
  const uint64_t clock = (static_cast<uint64_t>(clockHigh) << 32) | clockLow;
  if (type == FMOD_DELAYTYPE_DSPCLOCK_START) {
    m_startClock = clock;
  } else if (type == FMOD_DELAYTYPE_DSPCLOCK_END) {
    m_endClock = clock;
  } else {
    return FMOD_ERR_INVALID_PARAM;
  }
  return FMOD_OK;
}

FMOD_RESULT Channel::getDelay(int32_t type, uint32_t* clockHigh, uint32_t* clockLow) {
  KST_CHANNEL_CALL;
  const uint64_t clock = type == FMOD_DELAYTYPE_DSPCLOCK_START ? m_startClock : m_endClock;
  if (clockHigh != nullptr) *clockHigh = static_cast<uint32_t>(clock >> 32);
  if (clockLow != nullptr) *clockLow = static_cast<uint32_t>(clock);
  return FMOD_OK;
}

FMOD_RESULT Channel::set3DAttributes(const FMOD_VECTOR* position, const FMOD_VECTOR* velocity) {
  KST_CHANNEL_CALL;
  // A null vector leaves the earlier value, so position and velocity can be set separately.
  if (position != nullptr) m_position3D = *position;
  if (velocity != nullptr) m_velocity3D = *velocity;
  return FMOD_OK;
}

FMOD_RESULT Channel::set3DMinMaxDistance(float minimum, float maximum) {
  KST_CHANNEL_CALL;
  // Stored as given; Mixer::Gains puts the two into order before using them.
  m_minDistance = minimum;
  m_maxDistance = maximum;
  return FMOD_OK;
}

FMOD_RESULT Channel::set3DDopplerLevel(float level) {
  KST_CHANNEL_CALL;
  m_dopplerLevel = std::clamp(level, 0.0f, 5.0f);
  return FMOD_OK;
}

FMOD_RESULT Channel::setChannelGroup(ChannelGroup* group) {
  KST_CHANNEL_CALL;
  m_group = group != nullptr ? group : m_system->m_master.get();
  return FMOD_OK;
}

FMOD_RESULT Channel::getChannelGroup(ChannelGroup** group) {
  KST_CHANNEL_CALL;
  if (group != nullptr) *group = m_group;
  return FMOD_OK;
}
// Owner and callback may change until the end is delivered.
FMOD_RESULT Channel::setUserData(void* data) {
  FmodGuard guard(m_system->m_lock);
  if (!m_inUse) return FMOD_ERR_INVALID_HANDLE;
  m_userData = data;
  return FMOD_OK;
}

FMOD_RESULT Channel::getUserData(void** data) {
  // Also answered while the end callback is pending: the callback needs it.
  FmodGuard guard(m_system->m_lock);
  if (!m_inUse || data == nullptr) return FMOD_ERR_INVALID_HANDLE;
  *data = m_userData;
  return FMOD_OK;
}

FMOD_RESULT Channel::setCallback(FMOD_CHANNEL_CALLBACK callback) {
  FmodGuard guard(m_system->m_lock);
  if (!m_inUse) return FMOD_ERR_INVALID_HANDLE;
  m_callback = callback;
  // Nobody is left to hear of an end already waiting.
  if (callback == nullptr && m_endPending) Reset();
  return FMOD_OK;
}
#undef KST_CHANNEL_CALL

// The master group lives as long as the system and outside m_groups, so close() leaves it in place
// for a later init.
System::System() : m_master(std::make_unique<ChannelGroup>()) { m_master->m_system = this; }

System::~System() { close(); }

FMOD_RESULT System::setOutput(FMOD_OUTPUTTYPE output) {
  FmodGuard guard(m_lock);
  if (m_initialised) return FMOD_ERR_INITIALIZATION;
  m_output = output;
  return FMOD_OK;
}

// The asynchronous hooks and the block alignment are ignored. File streams take a copy of the
// other hooks when they are created, so a change here affects only sounds created later.
FMOD_RESULT System::setFileSystem(FMOD_FILE_OPENCALLBACK open, FMOD_FILE_CLOSECALLBACK close,
                                  FMOD_FILE_READCALLBACK read, FMOD_FILE_SEEKCALLBACK seek, FMOD_FILE_ASYNCREADCALLBACK,
                                  FMOD_FILE_ASYNCCANCELCALLBACK, int32_t) {
  FmodGuard guard(m_lock);
  m_open = open;
  m_close = close;
  m_read = read;
  m_seek = seek;
  return FMOD_OK;
}

FMOD_RESULT System::init(int32_t maxChannels, uint32_t, void*) {
  if (m_initialised) return FMOD_ERR_INITIALIZATION;
  if (maxChannels < 1 || maxChannels > 4093) return FMOD_ERR_INVALID_PARAM;
  {
    FmodGuard guard(m_lock);
    m_channels.clear();
    // The whole pool is made here and does not grow while sounds play. Each channel is its own
    // allocation, so pointers handed out by playSound stay good until close() or a new init.
    for (int32_t i = 0; i < maxChannels; ++i) {
      m_channels.push_back(std::make_unique<Channel>());
      m_channels.back()->m_system = this;
    }
  }
  if (m_output == FMOD_OUTPUTTYPE_AUTODETECT) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return FMOD_ERR_OUTPUT_INIT;
    m_audioSubsystem = true;
    // Without a device the open below only fails, after the audio library
    // has printed its own errors; asking the count first is quiet. A driver
    // that cannot count answers −1 and is tried.
    if (SDL_GetNumAudioDevices(0) == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      m_audioSubsystem = false;
      return FMOD_ERR_OUTPUT_NODRIVERS;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = kSampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = kOutputChannels;
    wanted.samples = 1024;
    wanted.callback = [](void* user, Uint8* stream, int length) { AudioCallback(user, stream, length); };
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // The final 0 permits no deviation from the wanted format. SDL converts for the device where
    // needed, and AudioCallback can count on float stereo at 48 kHz.
    m_audioDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (m_audioDevice == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      m_audioSubsystem = false;
      return FMOD_ERR_OUTPUT_INIT;
    }
    m_initialised = true;
    // SDL opens a device paused, so mixing starts only with this call, once the channels exist.
    SDL_PauseAudioDevice(m_audioDevice, 0);
  }
  m_initialised = true;
  return FMOD_OK;
}

void System::AudioCallback(void* user, uint8_t* stream, int32_t length) {
  auto* system = static_cast<System*>(user);
  // Length is in bytes and a frame is two floats, so 8192 bytes are 1024 frames.
  system->mixOutput(reinterpret_cast<float*>(stream),
                    static_cast<uint32_t>(length) / (sizeof(float) * kOutputChannels));
}

FMOD_RESULT System::close() {
  // The audio thread must be gone before the state it mixes.
  if (m_audioDevice != 0) SDL_CloseAudioDevice(m_audioDevice);
  m_audioDevice = 0;
  if (m_audioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  m_audioSubsystem = false;
  // Taken only after the device is closed: SDL waits there for a running audio callback, which
  // itself needs this lock, so holding it earlier could deadlock.
  FmodGuard guard(m_lock);
  // Channels go first because they point at sounds and groups. Their end callbacks are not run,
  // and all channel, group and sound pointers held by callers are dead after this.
  m_channels.clear();
  m_groups.clear();
  m_sounds.clear();
  m_initialised = false;
  return FMOD_OK;
}

FMOD_RESULT System::release() {
  delete this;
  return FMOD_OK;
}

// Accepted without effect; the size of a stream's window is fixed in Mixer::Decode.
FMOD_RESULT System::setStreamBufferSize(uint32_t, FMOD_TIMEUNIT) { return FMOD_OK; }

bool System::ReadWholeFile(const char* name, std::vector<uint8_t>& bytes) {
  // Both the open and the read hook are needed; with either one missing the name is taken as a
  // disk file.
  if (m_open == nullptr || m_read == nullptr) return ReadDiskFile(name, bytes);
  uint32_t size = 0;
  void* handle = nullptr;
  void* userData = nullptr;
  if (m_open(name, 0, &size, &handle, &userData) != FMOD_OK) return false;
  bytes.resize(size);
  uint32_t got = 0;
  const FMOD_RESULT result = size > 0 ? m_read(handle, bytes.data(), size, &got, userData) : FMOD_OK;
  if (m_close != nullptr) m_close(handle, userData);
  // Reaching the end of the file early is no failure. The bytes are then cut to what was really
  // read.
  if (result != FMOD_OK && result != FMOD_ERR_FILE_EOF) return false;
  bytes.resize(std::min(got, size));
  return true;
}

// Makes each entry a sound of its own through CreateSoundLocked, then a parent whose slots list
// them. The parent has no frames itself, so callers play the sub-sounds they get from getSubSound.
FMOD_RESULT System::CreateBank(const char* name, FMOD_MODE mode, const std::vector<uint8_t>& bytes, Sound** sound) {
  std::vector<FmodBankEntry> entries;
  if (!FmodParseBank(bytes.data(), bytes.size(), entries)) return FMOD_ERR_FORMAT;
  std::vector<Sound*> subs;
  for (const FmodBankEntry& entry : entries) {
    FMOD_CREATESOUNDEXINFO info;
    info.cbsize = sizeof(info);
    info.length = entry.size;
    info.numchannels = entry.channels;
    info.defaultfrequency = entry.frequency;
    info.format = entry.format;
    // The entries point into the file buffer, which the caller drops on return. Streaming and
    // in-place use are therefore masked out, so that each sub-sound is fully decoded into its own
    // samples.
    const FMOD_MODE subMode =
        (mode & ~(FMOD_CREATESTREAM | FMOD_OPENMEMORY_POINT)) | FMOD_OPENMEMORY | (entry.mpeg ? 0 : FMOD_OPENRAW);
    Sound* made = nullptr;
    const FMOD_RESULT result = CreateSoundLocked(reinterpret_cast<const char*>(entry.data), subMode, &info, &made);
    if (result != FMOD_OK) {
      // A bank loads whole or not at all: sub-sounds made before the failure are already in
      // m_sounds and have to be freed again.
      FmodGuard guard(m_lock);
      for (Sound* sub : subs) FreeSound(sub);
      return result;
    }
    made->m_name = entry.name;
    subs.push_back(made);
  }
  auto bank = std::make_unique<Sound>();
  bank->m_system = this;
  bank->m_mode = mode;
  bank->m_name = name;
  FmodGuard guard(m_lock);
  bank->m_subSounds = std::move(subs);
  bank->m_bank = true;
  *sound = bank.get();
  m_sounds.push_back(std::move(bank));
  return FMOD_OK;
}

bool System::ReadDiskFile(const char* name, std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(name, "rb");
  if (file == nullptr) return false;
  uint8_t block[65536];
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof(block), file)) > 0) bytes.insert(bytes.end(), block, block + got);
  std::fclose(file);
  return true;
}

FMOD_RESULT System::createSound(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound) {
  return CreateSoundLocked(nameOrData, mode, exinfo, sound);
}

FMOD_RESULT System::createStream(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                                 Sound** sound) {
  // Differs from createSound only by this flag, which keeps the source with the sound instead of
  // decoding it now.
  return CreateSoundLocked(nameOrData, mode | FMOD_CREATESTREAM, exinfo, sound);
}

// Does not expect the lock to be held: it takes m_lock itself, just to add the finished sound. The
// mode picks one of four routes: an empty sentence, the caller's PCM, MPEG audio in memory, or a
// named file. On an early return the half-made sound is destroyed and *sound stays null.
FMOD_RESULT System::CreateSoundLocked(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                                      Sound** sound) {
  if (sound == nullptr) return FMOD_ERR_INVALID_PARAM;
  *sound = nullptr;
  auto made = std::make_unique<Sound>();
  made->m_system = this;
  made->m_mode = mode;
  const bool stream = (mode & FMOD_CREATESTREAM) != 0;
  std::unique_ptr<FmodStreamSource> source;
  // Opening and decoding happen outside the lock: they may take long and
  // touch nothing the audio thread reads.
  if ((mode & FMOD_OPENUSER) != 0 && (exinfo == nullptr || exinfo->pcmreadcallback == nullptr)) {
    if (exinfo == nullptr || exinfo->numsubsounds < 0 || exinfo->numsubsounds > 65536 || exinfo->numchannels < 1 ||
        exinfo->numchannels > 2 || exinfo->defaultfrequency < 1) {
      return FMOD_ERR_INVALID_PARAM;
    }
    // Starts with empty slots and no playing order, so it has a length of 0 until setSubSound and
    // setSubSoundSentence have filled both.
    made->m_isSentence = true;
    made->m_type = FMOD_SOUND_TYPE_USER;
    made->m_format = exinfo->format;
    made->m_channels = exinfo->numchannels;
    made->m_frequency = static_cast<float>(exinfo->defaultfrequency);
    made->m_subSounds.assign(static_cast<size_t>(exinfo->numsubsounds), nullptr);
  } else if ((mode & (FMOD_OPENUSER | FMOD_OPENRAW)) != 0) {
    if (exinfo == nullptr) return FMOD_ERR_INVALID_PARAM;
    const uint32_t width = FmodBytesPerSample(exinfo->format);
    if (width == 0 || exinfo->numchannels < 1 || exinfo->numchannels > 2 || exinfo->defaultfrequency < 1) {
      return FMOD_ERR_FORMAT;
    }
    made->m_type = FMOD_SOUND_TYPE_USER;
    made->m_format = exinfo->format;
    made->m_channels = exinfo->numchannels;
    made->m_frequency = static_cast<float>(exinfo->defaultfrequency);
    if ((mode & FMOD_OPENUSER) != 0) {
      source = FmodOpenUser(*exinfo);
      if (source == nullptr) return FMOD_ERR_FORMAT;
    } else {
      if (nameOrData == nullptr && exinfo->length != 0) return FMOD_ERR_INVALID_PARAM;
      // Bytes that do not fill a whole frame are dropped: 1003 bytes of two-byte stereo give 1003
      // / 4 = 250 frames, or 500 samples.
      const size_t count = exinfo->length / (width * static_cast<uint32_t>(exinfo->numchannels)) *
                           static_cast<size_t>(exinfo->numchannels);
      made->m_samples.resize(count);
      FmodConvertPcm(exinfo->format, reinterpret_cast<const uint8_t*>(nameOrData), count, made->m_samples.data());
      made->m_frames = static_cast<uint32_t>(count / static_cast<size_t>(exinfo->numchannels));
    }
  } else if ((mode & (FMOD_OPENMEMORY | FMOD_OPENMEMORY_POINT)) != 0) {
    if (nameOrData == nullptr || exinfo == nullptr) return FMOD_ERR_INVALID_PARAM;
    // A copied stream owns its block; a block used in place is the caller's.
    source = FmodOpenMp3Memory(reinterpret_cast<const uint8_t*>(nameOrData), exinfo->length,
                               stream && (mode & FMOD_OPENMEMORY_POINT) == 0);
    if (source == nullptr) return FMOD_ERR_FORMAT;
    made->m_type = FMOD_SOUND_TYPE_MPEG;
    // MPEG audio is held as float but labelled PCM16. setSubSound compares this label, so such a
    // sound fits a sentence created as PCM16.
    made->m_format = FMOD_SOUND_FORMAT_PCM16;
  } else {
    if (nameOrData == nullptr) return FMOD_ERR_INVALID_PARAM;
    const FmodFileHooks hooks{m_open, m_close, m_read, m_seek};
    if (stream && hooks.open != nullptr) {
      source = FmodOpenMp3File(hooks, nameOrData);
    } else {
      // A sample is read whole anyway: a bank, or MPEG audio decoded now.
      std::vector<uint8_t> fileBytes;
      if (!ReadWholeFile(nameOrData, fileBytes)) return FMOD_ERR_FILE_NOTFOUND;
      // A bank is known by its first four bytes, not by its name, and only when a sample was asked
      // for.
      if (!stream && fileBytes.size() >= 4 && std::memcmp(fileBytes.data(), kFmodBankMagic, 4) == 0) {
        return CreateBank(nameOrData, mode, fileBytes, sound);
      }
      // The source gets its own copy of the data, because fileBytes ends with this block while the
      // source is still used below or, as a stream, much later.
      source = FmodOpenMp3Memory(fileBytes.data(), static_cast<uint32_t>(fileBytes.size()), true);
    }
    if (source == nullptr) return FMOD_ERR_FORMAT;
    made->m_type = FMOD_SOUND_TYPE_MPEG;
    made->m_format = FMOD_SOUND_FORMAT_PCM16;
    made->m_name = nameOrData;
  }
  if (source != nullptr) {
    // The source has the last word on layout and rate, also over the values taken from exinfo.
    made->m_channels = source->channelCount;
    made->m_frequency = static_cast<float>(source->frequency);
    made->m_frames = source->frames;
    if (stream) {
      made->m_source = std::move(source);
    } else {
      if (!FmodReadWhole(*source, made->m_samples)) return FMOD_ERR_FORMAT;
      // The frame count is taken from the samples really decoded, not from the source's figure,
      // because the mixer indexes m_samples up to m_frames.
      made->m_frames = static_cast<uint32_t>(made->m_samples.size() / static_cast<size_t>(made->m_channels));
    }
  }
  FmodGuard guard(m_lock);
  *sound = made.get();
  m_sounds.push_back(std::move(made));
  return FMOD_OK;
}

// The caller must hold m_lock. Order matters: sub-sounds, channels and sentence slots let go of
// the sound before it is deleted.
void System::FreeSound(Sound* sound) {
  if (sound->m_bank) {
    // Its sub-sounds go with it.
    const std::vector<Sound*> subs = sound->m_subSounds;
    // The list is copied and cleared first, since the nested FreeSound walks the slots of all
    // sounds, this one included, and would write into the list being iterated.
    sound->m_subSounds.clear();
    for (Sound* sub : subs) {
      if (sub != nullptr) FreeSound(sub);
    }
  }
  for (auto& channel : m_channels) {
    if (channel->m_inUse && channel->m_sound == sound) {
      if (channel->m_endPending) {
        // The owner has not yet heard of this end, so the channel stays for update() to deliver it
        // and only loses its sound. Running channels are stopped instead, and their callbacks run
        // here.
        channel->m_sound = nullptr;
      } else {
        channel->stop();
      }
    }
  }
  for (auto& other : m_sounds) {
    for (Sound*& sub : other->m_subSounds) {
      // An emptied slot counts as zero frames, so a sentence that is playing skips it.
      if (sub == sound) sub = nullptr;
    }
  }
  std::erase_if(m_sounds, [sound](const std::unique_ptr<Sound>& s) { return s.get() == sound; });
}

FMOD_RESULT System::createChannelGroup(const char* name, ChannelGroup** group) {
  FmodGuard guard(m_lock);
  if (group == nullptr) return FMOD_ERR_INVALID_PARAM;
  auto made = std::make_unique<ChannelGroup>();
  made->m_system = this;
  made->m_name = name != nullptr ? name : "";
  *group = made.get();
  m_groups.push_back(std::move(made));
  return FMOD_OK;
}

FMOD_RESULT System::playSound(int32_t channelId, Sound* sound, bool paused, Channel** channel) {
  FmodGuard guard(m_lock);
  if (channel != nullptr) *channel = nullptr;
  if (!m_initialised) return FMOD_ERR_INITIALIZATION;
  if (sound == nullptr) return FMOD_ERR_INVALID_PARAM;
  Channel* found = nullptr;
  if (channelId == FMOD_CHANNEL_FREE) {
    for (auto& candidate : m_channels) {
      // A channel whose end callback is still waiting counts as in use. Without calls to update()
      // the pool can run out and this ends in FMOD_ERR_CHANNEL_ALLOC.
      if (!candidate->m_inUse) {
        found = candidate.get();
        break;
      }
    }
  } else if (channelId >= 0 && static_cast<size_t>(channelId) < m_channels.size()) {
    found = m_channels[channelId].get();
    // Asking for a channel by number replaces what plays there, and the old owner's end callback
    // runs inside this call.
    if (found->m_inUse) found->stop();
  }
  if (found == nullptr) return FMOD_ERR_CHANNEL_ALLOC;
  found->Reset();
  found->m_inUse = true;
  found->m_playing = true;
  // The audio thread may mix the channel as soon as the lock is released. Starting paused lets the
  // caller set volume, position or delay before anything is heard.
  found->m_paused = paused;
  found->m_sound = sound;
  found->m_group = m_master.get();
  found->m_frequency = sound->m_frequency;
  // Rate and mode are copied, so later changes to them on the channel leave the sound and its
  // other channels alone.
  found->m_mode = sound->m_mode;
  if (channel != nullptr) *channel = found;
  return FMOD_OK;
}

// Runs under the lock while mixing, possibly on the audio thread, so it only marks a channel that
// has a callback. Without one nobody needs to be told, and the channel is free at once.
void System::EndChannel(Channel& channel) {
  channel.m_playing = false;
  if (channel.m_callback != nullptr) {
    channel.m_endPending = true;
  } else {
    channel.Reset();
  }
}

FMOD_RESULT System::update() {
  FmodGuard guard(m_lock);
  for (auto& channel : m_channels) {
    if (!channel->m_endPending) continue;
    // There is a callback to call because EndChannel marks a channel only when one is set, and
    // setCallback resets a marked channel when given null.
    const FMOD_CHANNEL_CALLBACK callback = channel->m_callback;
    channel->m_callback = nullptr;
    callback(channel.get(), FMOD_CHANNEL_CALLBACKTYPE_END, nullptr, nullptr);
    // Reset after the callback, so a sound the callback starts on FMOD_CHANNEL_FREE gets a
    // different channel.
    channel->Reset();
  }
  return FMOD_OK;
}

FMOD_RESULT System::getDSPClock(uint32_t* high, uint32_t* low) {
  FmodGuard guard(m_lock);
  // The clock counts output frames, 48000 to the second, so the low half alone wraps after about
  // 24.8 hours and both halves are needed.
  if (high != nullptr) *high = static_cast<uint32_t>(m_clock >> 32);
  if (low != nullptr) *low = static_cast<uint32_t>(m_clock);
  return FMOD_OK;
}

FMOD_RESULT System::getSoftwareFormat(int32_t* sampleRate, int32_t* outputChannels) {
  if (sampleRate != nullptr) *sampleRate = kSampleRate;
  if (outputChannels != nullptr) *outputChannels = kOutputChannels;
  return FMOD_OK;
}

FMOD_RESULT System::set3DListenerAttributes(int32_t listener, const FMOD_VECTOR* position, const FMOD_VECTOR* velocity,
                                            const FMOD_VECTOR* forward, const FMOD_VECTOR* up) {
  FmodGuard guard(m_lock);
  if (listener != 0) return FMOD_ERR_INVALID_PARAM;
  if (position != nullptr) m_listenerPosition = *position;
  if (velocity != nullptr) m_listenerVelocity = *velocity;
  if (forward != nullptr) m_listenerForward = *forward;
  if (up != nullptr) m_listenerUp = *up;
  return FMOD_OK;
}

FMOD_RESULT System::set3DSettings(float dopplerScale, float distanceFactor, float rollOffScale) {
  FmodGuard guard(m_lock);
  m_dopplerScale = std::max(dopplerScale, 0.0f);
  // The factor scales the speed of sound in Mixer::Gains, which ends up in a divisor, so zero and
  // below fall back to 1. A Doppler scale of 0 turns the shift off.
  m_distanceFactor = distanceFactor > 0.0f ? distanceFactor : 1.0f;
  m_rollOffScale = std::max(rollOffScale, 0.0f);
  return FMOD_OK;
}

FMOD_RESULT System::getOutputHandle(void** handle) {
  if (handle == nullptr) return FMOD_ERR_INVALID_PARAM;
  *handle = reinterpret_cast<void*>(static_cast<uintptr_t>(m_audioDevice));
  return FMOD_OK;
}

FMOD_RESULT System::getChannelsPlaying(int32_t* playing) {
  FmodGuard guard(m_lock);
  if (playing == nullptr) return FMOD_ERR_INVALID_PARAM;
  *playing = 0;
  // Paused channels are counted, while those that only wait for their end callback are not.
  for (auto& channel : m_channels) *playing += channel->m_inUse && channel->m_playing ? 1 : 0;
  return FMOD_OK;
}

void System::mixOutput(float* out, uint32_t frames) {
  FmodGuard guard(m_lock);
  // Cleared first because the mixing functions add to the buffer.
  std::fill(out, out + static_cast<size_t>(frames) * kOutputChannels, 0.0f);
  for (auto& channel : m_channels) {
    if (!channel->m_inUse || !channel->m_playing || channel->m_paused || channel->m_sound == nullptr) continue;
    // A paused group freezes the positions of its channels, but the clock below still advances.
    if (channel->m_group->m_paused || m_master->m_paused) continue;
    Mixer::MixChannel(*this, *channel, out, frames);
  }
  // Applied to the finished sum, as channels that are quiet enough alone can exceed full scale
  // together.
  Limit(out, frames);
  // Moved only after the channels are mixed, so all of them see the same block start when they
  // compare their start and end clocks.
  m_clock += frames;
}

void System::Limit(float* out, uint32_t frames) {
  // Peak limiter: the gain drops at once to what keeps the louder side at
  // full scale, then recovers over about 50 ms. A mix within full scale
  // passes untouched.
  constexpr float kRelease = 1.0f / (0.05f * kSampleRate);
  // The gain carries over between blocks, so a recovery goes on smoothly across the boundary.
  float gain = m_limiterGain;
  for (uint32_t i = 0; i < frames; ++i) {
    float& left = out[2 * i];
    float& right = out[2 * i + 1];
    // A NaN or infinity would otherwise spread into the gain, which outlives this block; replaced
    // here, it costs one silent sample.
    if (!std::isfinite(left)) left = 0.0f;
    if (!std::isfinite(right)) right = 0.0f;
    const float peak = std::max(std::fabs(left), std::fabs(right));
    // A peak of 2 sets the gain to 0.5 for that very frame. It then rises by 1 / 2400 per frame
    // and is back at 1 after 1200 frames, or 25 ms. Both sides share the gain, so the stereo image
    // does not shift.
    if (peak * gain > 1.0f) gain = 1.0f / peak;
    // The clamp catches rounding, as peak times 1 / peak can come out slightly above 1.
    left = std::clamp(left * gain, -1.0f, 1.0f);
    right = std::clamp(right * gain, -1.0f, 1.0f);
    gain = std::min(1.0f, gain + kRelease);
  }
  m_limiterGain = gain;
}

}  // namespace FMOD

// The caller owns the system and ends it with release(), which deletes it. The non-throwing new
// turns a failed allocation of the object into an error code.
FMOD_RESULT FMOD_System_Create(FMOD::System** system) {
  if (system == nullptr) return FMOD_ERR_INVALID_PARAM;
  *system = new (std::nothrow) FMOD::System();
  return *system != nullptr ? FMOD_OK : FMOD_ERR_INITIALIZATION;
}

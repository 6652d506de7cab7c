/*
 * Passes pitch, volume and mute on to a mixer channel group, which applies them to the channels
 * routed into it; with a null group the setters do nothing.
 */
#pragma once

#include "code_shared/sound/sound_group.h"
#include "platform/fmodex/fmod.h"

// One mixer channel group; owns it and releases it when deleted.
class CSndSoundGroupFMODEx final : public CSndSoundGroup {
 public:
  explicit CSndSoundGroupFMODEx(FMOD::ChannelGroup* group) : m_group(group) {}
  ~CSndSoundGroupFMODEx() override {
    if (m_group != nullptr) m_group->release();
  }
  // Copying is off because two owners would each release the same group.
  CSndSoundGroupFMODEx(const CSndSoundGroupFMODEx&) = delete;
  CSndSoundGroupFMODEx& operator=(const CSndSoundGroupFMODEx&) = delete;

  void SetPitch(float pitch) override {
    if (m_group != nullptr) m_group->setPitch(pitch);
  }
  void SetVolume(float volume) override {
    if (m_group != nullptr) m_group->setVolume(volume);
  }
  void SetMute(bool mute) override {
    if (m_group != nullptr) m_group->setMute(mute);
  }

  // Still owned here: the pointer may be null and must not be used after this object is deleted.
  FMOD::ChannelGroup* GetGroup() const { return m_group; }

 private:
  FMOD::ChannelGroup* m_group;
};

/*
 * Fakes that let a test decide when a sound ends, which random values are drawn and which names
 * fail to load. FakeMain keeps templates under lower-cased keys; a template makes FakeSounds and
 * lists them in the main object's liveSounds, and a sound takes itself off that list when it is
 * destroyed. Templates and sounds point back into FakeMain without owning it, so sounds must be
 * released before it goes.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "code_shared/base/random_source.h"
#include "code_shared/base/text_util.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/sound/main.h"
#include "code_shared/sound/main_null.h"
#include "code_shared/sound/sound.h"
#include "code_shared/sound/sound_template.h"
#include "code_shared/sound/stream.h"
#include "tools/level_stream/level_stream_writer.h"
#include "tools/wav/wav_writer.h"

namespace sound_test {

// Rand answers the scripted values first, then a fixed LCG sequence. Each
// pushed draw is one ambient draw (SndRand): two 15-bit values.
class ScriptedRandom : public CBaseRandomSource {
 public:
  // Resets only the generated sequence; scripted values still waiting are served first all the
  // same.
  void Srand(uint32_t seed) override { m_state = seed; }
  int32_t Rand() override {
    if (!m_script.empty()) {
      const int32_t value = m_script.front();
      m_script.pop_front();
      return value;
    }
    // The unsigned state wraps at 32 bits, and bits 16 to 30 give a result from 0 to 32767. From
    // the initial 12345 the state becomes 2644521496 and the first value is 7584.
    m_state = m_state * 214013u + 2531011u;
    return static_cast<int32_t>((m_state >> 16) & 0x7FFF);
  }
  uint32_t Clock() override { return 0; }

  void PushDraws(std::initializer_list<uint32_t> draws) {
    for (uint32_t draw : draws) {
      // The high half goes first, in the order Rand hands them out: a draw of 40000 is stored as 1
      // and then 7232. Bits above the thirtieth are lost.
      m_script.push_back(static_cast<int32_t>((draw >> 15) & 0x7FFF));
      m_script.push_back(static_cast<int32_t>(draw & 0x7FFF));
    }
  }
  // Counts single values, so an unused draw shows up as 2.
  size_t GetScriptLeft() const { return m_script.size(); }

 private:
  std::deque<int32_t> m_script;
  uint32_t m_state = 12345;
};

// Declared ahead because FakeTemplate points back to it. The members that look inside it are
// defined at the end, where the type is complete.
class FakeMain;

class FakeTemplate final : public CSndSoundTemplate {
 public:
  FakeTemplate(FakeMain* main, std::string key, int32_t maxChannels, bool is3D)
      : CSndSoundTemplate(is3D), m_main(main), m_key(std::move(key)), m_maxChannels(maxChannels) {}
  CSndSound* CreateSound() override;
  void Unregister() override;
  const std::string& GetKey() const { return m_key; }
  int32_t GetMaxChannels() const { return m_maxChannels; }

 private:
  FakeMain* m_main;
  std::string m_key;
  int32_t m_maxChannels;
};

// Plays until the test ends it; records every call that matters.
class FakeSound final : public CSndSound {
 public:
  FakeSound(FakeTemplate* soundTemplate, std::vector<FakeSound*>* live) : CSndSound(soundTemplate), m_live(live) {}
  ~FakeSound() override;
  // Ends the sound without counting a stop, so stops records calls to Stop alone.
  void ReleaseChannel() override { playing = false; }
  bool Play(bool loop, bool linear, uint64_t) override {
    ++plays;
    looped = loop;
    linearRollOff = linear;
    // A refused Play is still counted and its arguments recorded, so a test can tell an attempt
    // that failed from none at all.
    playing = refusePlay ? false : true;
    return playing;
  }
  void Stop(uint64_t) override {
    ++stops;
    playing = false;
  }
  bool IsPlaying() override { return playing; }
  void ApplyVolume() override { appliedVolume = m_volume; }
  void ApplyGroup() override { appliedGroup = m_group; }

  bool playing = false;
  bool refusePlay = false;
  // Starts true so that a Play without looping leaves a visible change.
  bool looped = true;
  bool linearRollOff = false;
  int32_t plays = 0;
  int32_t stops = 0;
  // Lies outside the 0 to 1 volume range, so a volume that was never applied can be told from a
  // silent one.
  float appliedVolume = -1.0f;
  int32_t appliedGroup = -1;

 private:
  std::vector<FakeSound*>* m_live;
};

class FakeStream final : public CSndStream {
 public:
  FakeStream(const void* data, uint32_t size) : data(data), size(size) {}
  void ReleaseChannel() override {}
  // The caller's own pointer, not a copy, so a test can check which block a stream was made from.
  const void* data;
  uint32_t size;
};

// A back end whose sounds end when the test says so: the silent back end's
// sounds never end, which hides the ambient timing.
class FakeMain final : public CSndMain {
 public:
  ~FakeMain() override {
    // Deletes whatever is still registered, regardless of its count. Templates that lost their
    // last reference have left the map through Unregister and are not met here.
    for (auto& entry : templates) delete entry.second;
  }
  void Update() override {}
  bool LoadSoundTemplate(const std::string& name, int32_t, int32_t maxChannels, bool is3D, int32_t) override {
    std::string key = name;
    MakeLowerCase(key);
    // A loaded name wins over the missing list, so marking it missing later has no effect, and its
    // first settings stay.
    if (templates.count(key) != 0) return true;
    if (missing.count(key) != 0) return false;
    templates[key] = new FakeTemplate(this, key, maxChannels, is3D);
    return true;
  }
  CSndSoundTemplate* GetSoundTemplate(const std::string& name, bool is3D, int32_t extra, int32_t max) override {
    std::string key = name;
    MakeLowerCase(key);
    // Has to be read before the load, after which the key is present in either case.
    const bool present = templates.count(key) != 0;
    if (!LoadSoundTemplate(name, max, max, is3D, extra)) return nullptr;
    // As the audible back end: a fresh template's first count is the caller's.
    if (present) templates[key]->AddRef();
    return templates[key];
  }
  CSndSound* CreateSound(const std::string& name, bool is3D, int32_t extra, int32_t max) override {
    if (!LoadSoundTemplate(name, max, max, is3D, extra)) return nullptr;
    std::string key = name;
    MakeLowerCase(key);
    return templates[key]->CreateSound();
  }
  CSndStream* CreateStreamFromMemory(const void* data, uint32_t size, bool) override {
    return new FakeStream(data, size);
  }
  CSndPlaylist* CreatePlaylist(const std::vector<CSndStream*>& streams, bool) override {
    ++playlistsMade;
    return new CSndPlaylistNull(streams);
  }
  void SetListener(const CMatTransform& listener, float) override { m_listener = listener; }
  void Set3DSettings(float, float, float) override {}
  void SetMuted(bool muted) override { m_muted = muted; }
  void* GetOutputHandle() override { return nullptr; }

  void PlaceListener(float x, float y, float z) {
    CMatTransform transform;
    transform.SetIdentity();
    transform.position = CMatVector3(x, y, z);
    SetListener(transform, 0.0f);
  }
  // The template of a sound, by key.
  static const std::string& KeyOf(const CSndSound* sound) {
    // The cast holds only for sounds made by a FakeTemplate.
    return static_cast<const FakeTemplate*>(sound->GetTemplate())->GetKey();
  }

  std::map<std::string, FakeTemplate*> templates;
  // Names that refuse to load, by lower-cased key. Only the presence of a key counts; the bool is
  // not read.
  std::map<std::string, bool> missing;
  std::vector<FakeSound*> liveSounds;
  // Keeps growing as sounds are made, whereas liveSounds shrinks when they are destroyed.
  int32_t soundsMade = 0;
  int32_t playlistsMade = 0;
};

inline CSndSound* FakeTemplate::CreateSound() {
  auto* sound = new FakeSound(this, &m_main->liveSounds);
  m_main->liveSounds.push_back(sound);
  ++m_main->soundsMade;
  return sound;
}

// The map holds plain pointers, so this takes the template off the list without destroying it.
inline void FakeTemplate::Unregister() { m_main->templates.erase(m_key); }

inline FakeSound::~FakeSound() {
  auto& live = *m_live;
  // Leaves the other sounds in the order they were made, so a test can go on indexing them.
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

}  // namespace sound_test

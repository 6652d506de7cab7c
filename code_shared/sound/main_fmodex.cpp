/*
 * Runs an FMOD system object and hands out sound templates, sounds, streams and playlists made on
 * it. The constructor starts the mixer, routes its file access through the four static File hooks
 * and builds the channel groups; the destructor takes all of that down again. Named sounds go
 * through LoadSoundTemplate, which fills m_templates under lower-cased keys, first from the
 * preloaded banks and then from files on the search paths. GetSoundTemplate and CreateSound call
 * it first and then read the map. A failed start leaves the groups null, and a failed creation
 * leaves m_system null too, so both are tested before use.
 */
#include "code_shared/sound/main_fmodex.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "code_shared/base/file_path.h"
#include "code_shared/base/text_util.h"
#include "code_shared/fs/file_input.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/sound/playlist_fmodex.h"
#include "code_shared/sound/sound_template_fmodex.h"
#include "code_shared/sound/stream_fmodex.h"
#include "code_shared/sound/wave_file.h"
#include "code_shared/sound/wave_sound_fmodex.h"

FMOD_OUTPUTTYPE CSndMainFMODEx::OutputType = FMOD_OUTPUTTYPE_AUTODETECT;

namespace main_fmodex {

constexpr FMOD_MODE kTemplateMode2D = 0x8004A48;
constexpr FMOD_MODE kTemplateMode3D = 0x8004A50;
// Severity of an optional open: a file that cannot be read is reported as a
// refused sound, not fatal.
constexpr int32_t kSeverityOptional = 1;

FMOD_VECTOR ToVector(const CMatVector3& v) { return FMOD_VECTOR{v.x, v.y, v.z}; }

}  // namespace main_fmodex

// Output and file hooks are set before init, so the mixer starts with them in place. If init
// fails, m_system stays non-null while m_initialised stays false and every group stays null; the
// destructor still closes and releases that system.
CSndMainFMODEx::CSndMainFMODEx(FMOD_OUTPUTTYPE output) : m_mixedByCaller(output == FMOD_OUTPUTTYPE_NOSOUND_NRT) {
  if (FMOD_System_Create(&m_system) != FMOD_OK || m_system == nullptr) {
    m_system = nullptr;
    return;
  }
  m_system->setOutput(output);
  m_system->setFileSystem(FileOpen, FileClose, FileRead, FileSeek, nullptr, nullptr, -1);
  m_initResult = m_system->init(48, 0, nullptr);
  if (m_initResult != FMOD_OK) return;
  m_initialised = true;
  m_system->setStreamBufferSize(100, FMOD_TIMEUNIT_MS);
  // Other indices become three-digit names, so 0 gives "000" and 7 gives "007". Index 3 is also
  // the group a CSndPlaylist starts in, so playlists play through "music" until SetGroup is
  // called.
  for (int32_t i = 0; i < CSndSoundGroup::kCount; ++i) {
    char name[20];
    if (i == 3) {
      std::snprintf(name, sizeof(name), "music");
    } else if (i == 4) {
      std::snprintf(name, sizeof(name), "voices");
    } else {
      std::snprintf(name, sizeof(name), "%3.3d", i);
    }
    FMOD::ChannelGroup* group = nullptr;
    m_system->createChannelGroup(name, &group);
    // The wrapper is made even when the mixer returned no group, so after a successful start no
    // slot of m_groups is null.
    m_groups[i] = new CSndSoundGroupFMODEx(group);
    if (group != nullptr) group->setVolume(1.0f);
  }
}

// The system is closed last, because the banks, the templates' sounds and the groups were all
// created on it.
CSndMainFMODEx::~CSndMainFMODEx() {
  if (m_system != nullptr) {
    m_system->setFileSystem(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, -1);
    for (FMOD::Sound* bank : m_banks) bank->release();
  }
  m_banks.clear();
  // Deleting a template erases it from the map through Unregister; walk a copy.
  const auto templates = m_templates;
  // Emptied before the deletes, so a RemoveTemplate call from a dying template finds nothing to
  // erase.
  m_templates.clear();
  for (auto& [key, soundTemplate] : templates) delete soundTemplate;
  for (CSndSoundGroupFMODEx*& group : m_groups) {
    delete group;
    group = nullptr;
  }
  if (m_system != nullptr) {
    m_system->close();
    m_system->release();
  }
}

// Needs calling regularly: the end of a channel reaches its owner through this call, and until
// then a playlist may still hold a channel that has finished.
void CSndMainFMODEx::Update() {
  if (m_system != nullptr) m_system->update();
}

void CSndMainFMODEx::MixFor(float seconds) {
  // Written as a negated comparison so that NaN is turned away along with zero and negative times.
  if (!m_initialised || !m_mixedByCaller || !(seconds > 0.0f)) return;
  // The fraction is carried over, so many short calls don't drift from the real time. At 44100 Hz
  // a call with 0.03125 s owes 1378.125 frames: 1378 are mixed and 0.125 stays, and the eighth
  // such call mixes 1379.
  m_mixOwed += static_cast<double>(seconds) * GetSampleRate();
  uint64_t frames = static_cast<uint64_t>(m_mixOwed);
  m_mixOwed -= static_cast<double>(frames);
  // Nobody hears the mix: it only moves the channels and the clock on.
  constexpr uint64_t kBlock = 1024;
  // One float per output channel for each frame. The size is the same on every call, so only the
  // first one allocates.
  m_mixScratch.resize(kBlock * FMOD::System::kOutputChannels);
  while (frames > 0) {
    // The last block may be short: 1378 frames are mixed as 1024 and then 354.
    const uint64_t block = std::min(frames, kBlock);
    m_system->mixOutput(m_mixScratch.data(), static_cast<uint32_t>(block));
    frames -= block;
  }
}

// Joins the two 32-bit halves, so high 1 and low 5 give 4294967301. Without a mixer the answer is
// 0.
uint64_t CSndMainFMODEx::GetClock() {
  uint32_t high = 0, low = 0;
  if (m_system != nullptr) m_system->getDSPClock(&high, &low);
  return (static_cast<uint64_t>(high) << 32) | low;
}

// Answers 0 without a mixer, so a caller that divides by the rate has to check it.
float CSndMainFMODEx::GetSampleRate() {
  int32_t rate = 0;
  if (m_system != nullptr) m_system->getSoftwareFormat(&rate, nullptr);
  return static_cast<float>(rate);
}

// Keeps the bank open for LoadSoundTemplate to search by sub-sound name. A bank that fails to open
// is dropped without a report, and loading one name twice adds two entries.
void CSndMainFMODEx::PreloadSound(const std::string& fileName) {
  FMOD::Sound* bank = nullptr;
  if (m_system != nullptr && m_system->createSound(fileName.c_str(), FMOD_DEFAULT, nullptr, &bank) == FMOD_OK) {
    m_banks.push_back(bank);
  }
}

// The key must be lowered just as LoadSoundTemplate lowers it, or stored entries would not be
// found.
CSndSoundTemplateFMODEx* CSndMainFMODEx::FindTemplate(const std::string& name) const {
  std::string key = name;
  MakeLowerCase(key);
  auto found = m_templates.find(key);
  return found != m_templates.end() ? found->second : nullptr;
}

// A name already in the map succeeds at once and the other arguments are ignored, so the first
// request fixes maxChannels and is3D: asking for a 2D template again as 3D yields the 2D one. The
// extra value reaches only templates found in a bank; those loaded from a file get 0.
bool CSndMainFMODEx::LoadSoundTemplate(const std::string& name, int32_t /*preloadCount*/, int32_t maxChannels,
                                       bool is3D, int32_t extra) {
  std::string key = name;
  MakeLowerCase(key);
  if (m_templates.count(key) != 0) return true;
  if (m_system == nullptr) return false;
  for (FMOD::Sound* bank : m_banks) {
    int32_t count = 0;
    bank->getNumSubSounds(&count);
    for (int32_t i = 0; i < count; ++i) {
      FMOD::Sound* sub = nullptr;
      char subName[256] = {};
      // A sub-sound that can't be fetched or has no readable name is skipped and the search goes
      // on.
      if (bank->getSubSound(i, &sub) != FMOD_OK || sub->getName(subName, sizeof(subName)) != FMOD_OK) continue;
      std::string lowered = subName;
      MakeLowerCase(lowered);
      // The first match wins, so a bank preloaded earlier hides an equal name in a later one, and
      // any bank hides a file.
      if (lowered != key) continue;
      m_templates.emplace(key, new CSndSoundTemplateFMODEx(this, sub, std::string(), maxChannels, is3D, true, extra));
      return true;
    }
  }
  // Built from the lower-cased key, so the file lookup never sees the caller's capitals. The map
  // still uses the key itself, so two names that normalise to one path make two templates.
  const std::string normalised = CBaseFilePath(key).GetPath();
  const CFsFileSystem* fileSystem = CFsFileSystem::Instance();
  for (const std::string& directory : m_searchPaths) {
    // No separator is inserted: "snd/" and "a.wav" give "snd/a.wav".
    const std::string candidate = directory + normalised;
    if (!fileSystem->FileExists(candidate)) continue;
    // The first directory that has the file decides. If that file was refused before, or fails to
    // load now, later directories are not tried.
    if (m_refused.count(candidate) != 0) return false;
    CSndSoundTemplateFMODEx* made = LoadFromFile(candidate, maxChannels, is3D);
    if (made == nullptr) return false;
    m_templates.emplace(key, made);
    return true;
  }
  return false;
}

// Needs a live m_system, which LoadSoundTemplate has checked. Each failing branch leaves sound
// null and fills reason, so the single test near the end reports them all.
CSndSoundTemplateFMODEx* CSndMainFMODEx::LoadFromFile(const std::string& path, int32_t maxChannels, bool is3D) {
  const FMOD_MODE mode = is3D ? main_fmodex::kTemplateMode3D : main_fmodex::kTemplateMode2D;
  FMOD::Sound* sound = nullptr;
  std::string reason;
  CSndWaveFile wave;
  if (wave.Open(path)) {
    sound = SndWaveFMODEx::CreateSound(m_system, wave, mode, false, reason);
  } else if (wave.IsRiff()) {
    // A RIFF file that doesn't open as a wave is refused here and never offered to the mixer as
    // MPEG.
    reason = wave.GetError();
  } else {
    // MP3: the whole file goes to the mixer, which decodes it.
    CFsFileInput input(path, main_fmodex::kSeverityOptional);
    const uint32_t length = input.IsOpen() ? input.GetSize() : 0;
    // At least one byte is requested, so an empty file still gets a buffer; failed allocation
    // gives null and is reported as an unreadable file.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[length > 0 ? length : 1]);
    if (!input.IsOpen() || buffer == nullptr || (length > 0 && !input.Read(buffer.get(), length))) {
      reason = "the file cannot be read";
    } else {
      FMOD_CREATESOUNDEXINFO info;
      info.cbsize = sizeof(info);
      info.length = length;
      // The buffer's address travels in the name parameter and its size in info. The buffer is
      // freed when this block ends, so the mode must not leave the sound pointing into it.
      if (m_system->createSound(reinterpret_cast<const char*>(buffer.get()), mode, &info, &sound) != FMOD_OK) {
        sound = nullptr;
        reason = "neither a WAV file nor MPEG audio the mixer can decode";
      }
    }
  }
  if (sound == nullptr) {
    ReportRefused(path, reason);
    return nullptr;
  }
  return new CSndSoundTemplateFMODEx(this, sound, path, maxChannels, is3D, false, 0);
}

CSndSoundTemplate* CSndMainFMODEx::GetSoundTemplate(const std::string& name, bool is3D, int32_t extra,
                                                    int32_t maxChannels) {
  if (!LoadSoundTemplate(name, maxChannels, maxChannels, is3D, extra)) return nullptr;
  // The map keeps the template's first reference: a user that took the
  // template and releases it must not delete it under the sounds another user
  // made with CreateSound from the same name.
  CSndSoundTemplateFMODEx* soundTemplate = FindTemplate(name);
  soundTemplate->AddRef();
  return soundTemplate;
}

CSndSound* CSndMainFMODEx::CreateSound(const std::string& name, bool is3D, int32_t extra, int32_t maxChannels) {
  if (!LoadSoundTemplate(name, maxChannels, maxChannels, is3D, extra)) return nullptr;
  return FindTemplate(name)->CreateSound();
}

CSndStream* CSndMainFMODEx::CreateStreamFromMemory(const void* data, uint32_t size, bool copy) {
  if (m_system == nullptr) return nullptr;
  return new (std::nothrow) CSndStreamFMODEx(this, data, size, copy);
}

CSndStream* CSndMainFMODEx::OpenStream(const std::string& fileName) {
  std::string path;
  if (m_system == nullptr || !FindFile(fileName, path)) return nullptr;
  return new (std::nothrow) CSndStreamFMODEx(this, path);
}

// The playlist constructor uses the system without testing it, so the null case has to stop here.
CSndPlaylist* CSndMainFMODEx::CreatePlaylist(const std::vector<CSndStream*>& streams, bool is3D) {
  if (m_system == nullptr) return nullptr;
  return new CSndPlaylistFMODEx(this, streams, is3D);
}

void CSndMainFMODEx::SetListener(const CMatTransform& listener, float timeStep) {
  // The velocity comes from the move since the last call, so m_listener may be overwritten only
  // after this line.
  const CMatVector3 velocity = ListenerVelocity(m_listener.position, listener.position, timeStep);
  const FMOD_VECTOR position = main_fmodex::ToVector(listener.position);
  const FMOD_VECTOR speed = main_fmodex::ToVector(velocity);
  const FMOD_VECTOR forward = main_fmodex::ToVector(listener.axisZ);
  const FMOD_VECTOR up = main_fmodex::ToVector(listener.axisY);
  if (m_system != nullptr) m_system->set3DListenerAttributes(0, &position, &speed, &forward, &up);
  m_listener = listener;
}

void CSndMainFMODEx::Set3DSettings(float dopplerScale, float distanceFactor, float rollOffScale) {
  if (m_system != nullptr) m_system->set3DSettings(dopplerScale, distanceFactor, rollOffScale);
}

// The flag is stored even when a failed start left no groups to mute.
void CSndMainFMODEx::SetMuted(bool muted) {
  for (CSndSoundGroupFMODEx* group : m_groups) {
    if (group != nullptr) group->SetMute(muted);
  }
  m_muted = muted;
}

CSndSoundGroup* CSndMainFMODEx::GetSoundGroup(int32_t index) {
  if (index < 0 || index >= CSndSoundGroup::kCount) return nullptr;
  return m_groups[index];
}

FMOD::ChannelGroup* CSndMainFMODEx::GetChannelGroup(int32_t index) const {
  if (index < 0 || index >= CSndSoundGroup::kCount || m_groups[index] == nullptr) return nullptr;
  return m_groups[index]->GetGroup();
}

void* CSndMainFMODEx::GetOutputHandle() {
  void* handle = nullptr;
  if (m_system != nullptr) m_system->getOutputHandle(&handle);
  return handle;
}

// Searches by pointer, as a template is not looked up by its key here, and returns straight after
// the erase because it invalidates the iterator. The template itself is neither deleted nor
// released.
void CSndMainFMODEx::RemoveTemplate(CSndSoundTemplateFMODEx* soundTemplate) {
  for (auto it = m_templates.begin(); it != m_templates.end(); ++it) {
    if (it->second == soundTemplate) {
      m_templates.erase(it);
      return;
    }
  }
}

FMOD_RESULT CSndMainFMODEx::FileOpen(const char* name, int32_t unicode, uint32_t* fileSize, void** handle,
                                     void** userData) {
  if (name == nullptr || unicode != 0 || fileSize == nullptr || handle == nullptr) return FMOD_ERR_FILE_NOTFOUND;
  if (!CFsFileSystem::Instance()->FileExists(name)) return FMOD_ERR_FILE_NOTFOUND;
  auto* input = new (std::nothrow) CFsFileInput(name, main_fmodex::kSeverityOptional);
  if (input == nullptr || !input->IsOpen()) {
    // Deleting null does nothing, so a failed allocation and a failed open share this branch. On
    // success the mixer owns the object until it calls FileClose.
    delete input;
    return FMOD_ERR_FILE_NOTFOUND;
  }
  *handle = input;
  if (userData != nullptr) *userData = nullptr;
  *fileSize = input->GetSize();
  return FMOD_OK;
}

FMOD_RESULT CSndMainFMODEx::FileClose(void* handle, void*) {
  delete static_cast<CFsFileInput*>(handle);
  return FMOD_OK;
}

// Delivers what is left when the request runs past the end. With 100 bytes and the position at 90,
// asking for 16 gives 10 bytes and FMOD_ERR_FILE_EOF, while asking for 10 gives 10 and FMOD_OK.
FMOD_RESULT CSndMainFMODEx::FileRead(void* handle, void* buffer, uint32_t sizeBytes, uint32_t* bytesRead, void*) {
  auto* input = static_cast<CFsFileInput*>(handle);
  uint32_t got = 0;
  FMOD_RESULT result = FMOD_OK;
  const int32_t tell = input->Tell();
  const uint32_t position = tell > 0 ? static_cast<uint32_t>(tell) : 0;
  // The request is later compared with length - position rather than adding it to the position,
  // which could overflow. That needs position <= length, which FileSeek keeps by stopping at the
  // end.
  const uint32_t length = input->GetSize();
  if (!input->IsOpen() || tell < 0) {
    result = FMOD_ERR_FILE_EOF;
  } else if (sizeBytes > length - position) {
    const uint32_t rest = length - position;
    // All or nothing: a failed Read counts as 0 bytes, and at the very end Read isn't called.
    got = rest > 0 && input->Read(buffer, rest) ? rest : 0;
    result = FMOD_ERR_FILE_EOF;
  } else if (sizeBytes == 0 || input->Read(buffer, sizeBytes)) {
    got = sizeBytes;
  } else {
    result = FMOD_ERR_FILE_EOF;
  }
  if (bytesRead != nullptr) *bytesRead = got;
  return result;
}

FMOD_RESULT CSndMainFMODEx::FileSeek(void* handle, uint32_t position, void*) {
  auto* input = static_cast<CFsFileInput*>(handle);
  // A target past the end parks the position at the end and reports it: with 100 bytes, seeking to
  // 120 leaves it at 100. Seeking to exactly 100 is allowed.
  if (position > input->GetSize()) {
    input->Seek(input->GetSize());
    return FMOD_ERR_FILE_EOF;
  }
  return input->Seek(position) && input->IsOpen() ? FMOD_OK : FMOD_ERR_FILE_EOF;
}

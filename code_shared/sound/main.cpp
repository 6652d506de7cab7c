/*
 * Chooses and holds the process's one sound back end and provides the helpers that back ends
 * share. Create tries the requested audible back end, and if that did not initialise, reports why,
 * deletes it and installs the silent one. The base class also resolves sound names against the
 * search directories, limits refusal messages to one per name and derives the listener's velocity.
 */
#include "code_shared/sound/main.h"

#include <cstdio>
#include <new>

#include "code_shared/base/file_path.h"
#include "code_shared/base/text_util.h"
#include "code_shared/fs/file_system.h"
#include "code_shared/sound/main_dx8.h"
#include "code_shared/sound/main_fmodex.h"
#include "code_shared/sound/main_null.h"

CSndMain* CSndMain::Instance = nullptr;

namespace SndMain {

// Said once, in our words: the output library's own lines would be noise to
// the player.
void ReportSoundOff(bool noDevice) {
  std::fputs(noDevice ? "Sound is off: no audio output device was found.\n"
                      : "Sound is off: the audio output could not be started.\n",
             stderr);
}

}  // namespace SndMain

void CSndMain::Create(int32_t kind, void* window, bool mixedByCaller) {
  // The first instance stays, even if this call asks for another kind.
  if (Instance != nullptr) return;
  switch (kind) {
    case kKindDirectSound: {
      auto* audible = new (std::nothrow) CSndMainDX8(window);
      if (audible != nullptr && audible->IsInitialised()) {
        Instance = audible;
        break;
      }
      // The start result is read before the delete below, since it is kept in the failed object.
      if (audible != nullptr) SndMain::ReportSoundOff(audible->GetInitResult() == DSERR_NODRIVER);
      // Instance is still null here, so the base destructor leaves it alone; the silent back end
      // is assigned afterwards.
      delete audible;
      Instance = new (std::nothrow) CSndMainNull();
      break;
    }
    case kKindFmodEx: {
      auto* audible =
          new (std::nothrow) CSndMainFMODEx(mixedByCaller ? FMOD_OUTPUTTYPE_NOSOUND_NRT : CSndMainFMODEx::OutputType);
      if (audible != nullptr && audible->IsInitialised()) {
        Instance = audible;
        break;
      }
      if (audible != nullptr) SndMain::ReportSoundOff(audible->GetInitResult() == FMOD_ERR_OUTPUT_NODRIVERS);
      delete audible;
      Instance = new (std::nothrow) CSndMainNull();
      break;
    }
    case kKindSilent: Instance = new (std::nothrow) CSndMainNull(); break;
    default: break;
  }
}

void CSndMain::Destroy(CSndMain* instance) { delete instance; }

// The list starts with one empty directory, so a name is tried as it stands before any added path.
CSndMain::CSndMain() : m_searchPaths(1) { m_listener.SetIdentity(); }

CSndMain::~CSndMain() {
  // Only the installed instance clears the pointer; deleting a back end that was not installed
  // must not disturb it.
  if (Instance == this) Instance = nullptr;
}

// Directories are tried in the order they were added, and path is written only on success. With
// directory "snd\", the name "Amb/Wind.wav" is looked up as "snd\amb\wind.wav".
bool CSndMain::FindFile(const std::string& name, std::string& path) const {
  std::string lower = name;
  MakeLowerCase(lower);
  const std::string normalised = CBaseFilePath(lower).GetPath();
  const CFsFileSystem* fileSystem = CFsFileSystem::Instance();
  for (const std::string& directory : m_searchPaths) {
    std::string candidate = directory + normalised;
    if (fileSystem->FileExists(candidate)) {
      path = std::move(candidate);
      return true;
    }
  }
  return false;
}

void CSndMain::ReportRefused(const std::string& name, const std::string& reason) {
  // The name alone is the key, so a second refusal of the same name is dropped even if its reason
  // differs.
  if (!m_refused.insert(name).second) return;
  std::fprintf(stderr, "Sound \"%s\" cannot be played: %s.\n", name.c_str(), reason.c_str());
}

CMatVector3 CSndMain::ListenerVelocity(const CMatVector3& previous, const CMatVector3& position, float timeStep) {
  // A move of 0.5 in 0.02 s is scaled by 50 and gives 25 per second. A step of 0 uses scale 1,
  // which avoids the division and gives 0.5.
  const float scale = timeStep > 0.0f ? 1.0f / timeStep : 1.0f;
  return (position - previous) * scale;
}

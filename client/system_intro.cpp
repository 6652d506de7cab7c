#include "client/system.h"

#include "client/application.h"
#include "client/game_application.h"
#include "client/game_settings.h"
#include "client/intro_screen.h"
#include "code_shared/base/event.h"
#include "code_shared/base/thread.h"
#include "code_shared/math/vector3.h"
#include "code_shared/physics/main.h"

namespace client_system {

constexpr int32_t kLoaderPriority = 3;

// Starts physics on a worker thread; its destructor waits for the start to
// finish, so the main thread touches physics only afterwards.
class CPhysXLoader final : public CBaseThread {
 public:
  CPhysXLoader() : CBaseThread(false), m_done(true, false) { Start(kLoaderPriority, -1, "CustomThread"); }
  ~CPhysXLoader() override {
    m_done.Wait(CBaseEvent::kInfinite);
    Join();
  }
  CPhysXLoader(const CPhysXLoader&) = delete;
  CPhysXLoader& operator=(const CPhysXLoader&) = delete;

 protected:
  void Run() override {
    using Client::CSystem;
    CPskMain::Create(false, CMatVector3(CSystem::kGravity[0], CSystem::kGravity[1], CSystem::kGravity[2]));
    m_done.Set();
  }

 private:
  CBaseEvent m_done;
};

}  // namespace client_system

namespace Client {

void CSystem::StartPhysicsBehindIntro(const std::string& dataRoot) {
  const uint32_t disableIntro = ReadDisableIntro(CApplication::kRegistryName);
  {
    client_system::CPhysXLoader loader;
    if (disableIntro == 0) {
      CIntroScreen intro(dataRoot);
      // The intro's passes are the program's frames: under a fixed step
      // they advance its clock by that step, and each ends as a frame of the
      // run loop does (state report, stop between frames).
      if (CGameApplication* app = CGameApplication::Instance(); app != nullptr) {
        if (const float step = app->GetExactTimeStep(); step > 0.0f) {
          intro.Clock = [step, now = 0.0]() mutable { return now += step; };
        }
        intro.AfterFrame = [app] { app->EndOfFrame(); };
      }
      intro.Play();
      m_introPlayed = true;
    }
  }
}

}  // namespace Client

#include "code_shared/base/thread.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "code_shared/base/frame_workers.h"

namespace base_thread {

// Windows priorities by index: highest, above normal, normal, below normal,
// lowest.
constexpr int32_t kPriorityTable[CBaseThread::kPriorityCount] = {2, 1, 0, -1, -2};

// Processors 0–31 of the process affinity mask, in order.
int32_t ProcessMaskCpus(int32_t* cpus) {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  int32_t count = 0;
  if (sched_getaffinity(getpid(), sizeof(mask), &mask) != 0) return 0;
  for (int32_t cpu = 0; cpu < 32; ++cpu) {
    if (CPU_ISSET(cpu, &mask)) cpus[count++] = cpu;
  }
  return count;
}

// One nice step per priority step; raising needs privileges and may fail,
// which leaves the thread at the process's priority.
void ApplyPriority(int32_t priorityIndex) {
  const int32_t priority = GetThreadPriorityOfIndex(priorityIndex);
  if (priority == 0) return;
  const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
  const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  setpriority(PRIO_PROCESS, static_cast<id_t>(tid), base - priority);
}

// The kernel keeps 15 characters of a thread name.
void ApplyName(pthread_t handle, const std::string& name) {
  char shortName[16] = {};
  name.copy(shortName, sizeof(shortName) - 1);
  pthread_setname_np(handle, shortName);
}

}  // namespace base_thread

int32_t GetThreadPriorityOfIndex(int32_t priorityIndex) {
  if (priorityIndex < 0 || priorityIndex >= CBaseThread::kPriorityCount) priorityIndex = CBaseThread::kPriorityNormal;
  return base_thread::kPriorityTable[priorityIndex];
}

uint32_t GetProcessorCount() {
  int32_t cpus[32];
  const int32_t count = base_thread::ProcessMaskCpus(cpus);
  return count > 0 ? static_cast<uint32_t>(count) : 1u;
}

void SleepMilliseconds(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

namespace {
bool g_frameAwaitsWorkers = false;
}  // namespace

void SetFrameAwaitsWorkers(bool awaits) { g_frameAwaitsWorkers = awaits; }

bool FrameAwaitsWorkers() { return g_frameAwaitsWorkers; }

void EndCurrentThread(uint32_t exitCode) { pthread_exit(reinterpret_cast<void*>(static_cast<uintptr_t>(exitCode))); }

CBaseThread::CBaseThread(bool deleteWhenFinished) : m_deleteWhenFinished(deleteWhenFinished) {}

CBaseThread::~CBaseThread() {
  if (!m_deleteWhenFinished) Join();
}

bool CBaseThread::Start(int32_t priorityIndex, int32_t idealProcessor, const std::string& name) {
  CBaseCriticalSectionLock guard(m_lock);
  m_name = name;
  if (m_running) {
    base_thread::ApplyName(m_handle, m_name);
    return true;
  }
  // The previous run has ended (its body returned), so this join is short.
  JoinLocked();
  m_idealProcessor = idealProcessor;
  m_priorityIndex = priorityIndex;
  pthread_t handle;
  if (pthread_create(&handle, nullptr, &CBaseThread::ThreadRoutine, this) != 0) return false;
  m_handle = handle;
  m_running = true;
  if (m_deleteWhenFinished) {
    // Nobody joins a thread that frees its own object.
    pthread_detach(handle);
  } else {
    m_hasHandle = true;
  }
  return true;
}

bool CBaseThread::IsRunning() {
  CBaseCriticalSectionLock guard(m_lock);
  return m_running;
}

std::string CBaseThread::GetName() {
  CBaseCriticalSectionLock guard(m_lock);
  return m_name;
}

int32_t CBaseThread::GetIdealProcessor() {
  CBaseCriticalSectionLock guard(m_lock);
  return m_idealProcessor;
}

bool CBaseThread::SetIdealProcessor(int32_t index) {
  CBaseCriticalSectionLock guard(m_lock);
  m_idealProcessor = index;
  return ApplyIdealProcessorLocked();
}

bool CBaseThread::ApplyIdealProcessorLocked() {
  if (m_idealProcessor < 0) return true;
  int32_t cpus[32];
  const int32_t count = base_thread::ProcessMaskCpus(cpus);
  // The ideal processor is a preference the scheduler may pass over; Linux
  // has no such hint, and a hard affinity would leave the thread waiting for
  // its busy processor while others stand idle. So the index is checked and
  // kept, and the scheduler places the thread.
  return m_idealProcessor < count;
}

void CBaseThread::Join() {
  pthread_t handle;
  {
    CBaseCriticalSectionLock guard(m_lock);
    if (!m_hasHandle || pthread_equal(m_handle, pthread_self())) return;
    handle = m_handle;
    m_hasHandle = false;
  }
  // Without the lock: the thread takes it once more when its body returns.
  pthread_join(handle, nullptr);
}

void CBaseThread::JoinLocked() {
  if (!m_hasHandle) return;
  pthread_join(m_handle, nullptr);
  m_hasHandle = false;
}

void* CBaseThread::ThreadRoutine(void* object) {
  auto* self = static_cast<CBaseThread*>(object);
  int32_t priorityIndex;
  {
    // Start holds the lock until the handle is stored.
    CBaseCriticalSectionLock guard(self->m_lock);
    self->ApplyIdealProcessorLocked();
    base_thread::ApplyName(pthread_self(), self->m_name);
    priorityIndex = self->m_priorityIndex;
  }
  base_thread::ApplyPriority(priorityIndex);

  // Also runs when the body ends the thread early (EndCurrentThread unwinds).
  struct Finish {
    CBaseThread* thread;
    ~Finish() {
      const bool destroy = thread->m_deleteWhenFinished;
      {
        CBaseCriticalSectionLock guard(thread->m_lock);
        thread->m_running = false;
      }
      if (destroy) delete thread;
    }
  } finish{self};
  self->Run();
  return nullptr;
}

/*
 * Answers Windows-style calls about thread identity and processor affinity with Linux system
 * calls. Affinity is read as a cpu_set_t and handed out as a 64-bit mask, bit n standing for
 * processor n. The handles are fixed marker values, so the affinity functions accept only what the
 * matching getter returns. The processor count is the number of bits set in the process mask.
 */
#include "platform/win32/process.h"

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace process {

// Both handles are only compared, never dereferenced, and nothing has to be closed.
constexpr uintptr_t kCurrentProcess = static_cast<uintptr_t>(-1);
constexpr uintptr_t kCurrentThread = static_cast<uintptr_t>(-2);

DWORD_PTR MaskOf(const cpu_set_t& set) {
  DWORD_PTR mask = 0;
  for (int cpu = 0; cpu < 64 && cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) mask |= static_cast<DWORD_PTR>(1) << cpu;
  }
  return mask;
}

}  // namespace process

DWORD GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(process::kCurrentProcess); }

HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(process::kCurrentThread); }

BOOL GetProcessAffinityMask(HANDLE process, DWORD_PTR* processMask, DWORD_PTR* systemMask) {
  if (process != GetCurrentProcess() || processMask == nullptr || systemMask == nullptr) return FALSE;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return FALSE;
  *processMask = process::MaskOf(set);
  const long configured = sysconf(_SC_NPROCESSORS_CONF);
  DWORD_PTR all = 0;
  // Four configured processors give 0xF. The process mask is added afterwards, so it stays a
  // subset of the system mask even when sysconf fails with -1 and this loop does not run.
  for (long cpu = 0; cpu < configured && cpu < 64; ++cpu) all |= static_cast<DWORD_PTR>(1) << cpu;
  *systemMask = all | *processMask;
  return TRUE;
}

DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask) {
  if (thread != GetCurrentThread() || mask == 0) return 0;
  cpu_set_t previous;
  CPU_ZERO(&previous);
  // The old mask is read before the change so that it can be returned and set again later.
  if (pthread_getaffinity_np(pthread_self(), sizeof(previous), &previous) != 0) return 0;
  cpu_set_t wanted;
  CPU_ZERO(&wanted);
  for (int cpu = 0; cpu < 64; ++cpu) {
    if ((mask >> cpu) & 1) CPU_SET(cpu, &wanted);
  }
  if (pthread_setaffinity_np(pthread_self(), sizeof(wanted), &wanted) != 0) return 0;
  return process::MaskOf(previous);
}

DWORD Win32GetActiveProcessorCount() {
  DWORD_PTR processMask = 0;
  DWORD_PTR systemMask = 0;
  // The result is at least 1, also when the affinity cannot be read; a mask of 0xB gives 3.
  if (!GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask)) return 1;
  const int count = __builtin_popcountll(processMask);
  return count > 0 ? static_cast<DWORD>(count) : 1;
}

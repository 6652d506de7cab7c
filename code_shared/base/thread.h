#pragma once

#include <pthread.h>

#include <cstdint>
#include <string>

#include "code_shared/base/critical_section.h"

// Base of the worker threads. A derived class overrides Run; Start creates the
// operating-system thread that runs it once.
//
// Stopping: the base has no stop request. Each worker owns its stop signal
// (usually a CBaseEvent that Run polls); its owner sets it and then calls Join
// (or destroys the object, whose destructor joins). A thread is never ended by
// force: killing it could leave a lock it holds taken for good. A derived
// class whose Run uses its own members must stop and Join in its own
// destructor, before those members are gone.
class CBaseThread {
 public:
  // Index 0 (highest) to 4 (lowest) given to Start.
  static constexpr int32_t kPriorityCount = 5;
  // Index 2: the normal priority.
  static constexpr int32_t kPriorityNormal = 2;

  // deleteWhenFinished: the thread destroys this object after Run returns;
  // the owner must not touch the object once it has been started.
  explicit CBaseThread(bool deleteWhenFinished);
  // Joins a thread that is still running (see above).
  virtual ~CBaseThread();

  CBaseThread(const CBaseThread&) = delete;
  CBaseThread& operator=(const CBaseThread&) = delete;

  // Stores the name; when not running, creates the thread with the priority
  // index (out of range counts as normal) and the ideal processor index
  // (negative: no preference). A start while running changes only the name.
  // False when the thread could not be created (the object stays stopped).
  bool Start(int32_t priorityIndex, int32_t idealProcessor, const std::string& name);
  bool IsRunning();
  // Stores the index of the processor the thread would best run on, among
  // those of the process affinity mask: a hint, which the scheduler here is
  // left to place the thread by (the thread is never pinned). A negative
  // index means no preference and answers true; an index at or beyond the
  // processor count answers false.
  bool SetIdealProcessor(int32_t index);
  // Waits until the thread's body has returned. Not for threads made with
  // deleteWhenFinished, nor from the thread itself.
  void Join();

  std::string GetName();
  int32_t GetIdealProcessor();

 protected:
  // The thread body; empty in the base.
  virtual void Run() {}

 private:
  static void* ThreadRoutine(void* object);
  bool ApplyIdealProcessorLocked();
  void JoinLocked();

  CBaseCriticalSection m_lock;
  bool m_running = false;
  bool m_deleteWhenFinished;
  bool m_hasHandle = false;
  pthread_t m_handle{};
  int32_t m_priorityIndex = kPriorityNormal;
  int32_t m_idealProcessor = -1;
  std::string m_name;
};

// Windows-style priority (+2 highest … −2 lowest) of a priority index.
int32_t GetThreadPriorityOfIndex(int32_t priorityIndex);
// Processors in bits 0–31 of the process affinity mask (at least 1).
uint32_t GetProcessorCount();
void SleepMilliseconds(uint32_t milliseconds);
// Ends the calling thread (not the main thread). The stack is unwound, so the
// scoped locks it holds are released and a CBaseThread is marked stopped.
[[noreturn]] void EndCurrentThread(uint32_t exitCode);

/*
 * Exercises CBaseThread with small subclasses whose Run bodies report through events and atomics,
 * so that the tests need no guessed delays to know a body has begun. A test starts the object,
 * waits for the body's signal with a bound of 5000, inspects what the body recorded, then releases
 * it and joins. Subclasses that can be destroyed while running join in their own destructors,
 * because the body still uses their members. Priority, affinity and name are read back from the
 * operating system inside the new thread, not from the object.
 */
#include "code_shared/base/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "code_shared/base/event.h"

namespace thread_test {

// A worker whose body records what it saw and then waits for its stop event.
class Worker : public CBaseThread {
 public:
  explicit Worker(bool deleteWhenFinished = false) : CBaseThread(deleteWhenFinished) {}
  // The stop event is set before Join, since Run waits on it without limit and the join would
  // otherwise never return. Doing both here also lets a test leave early through a failed ASSERT
  // with the thread still running.
  ~Worker() override {
    m_stop.Set();
    Join();
  }

  CBaseEvent m_started{true, false};
  CBaseEvent m_stop{true, false};
  std::atomic<int> m_runs{0};
  std::atomic<int> m_cpusInMask{0};
  std::atomic<int> m_nice{0};
  // A plain string, unlike the atomics: Run writes it before setting m_started, and a test reads
  // it only after waiting for that event.
  std::string m_osName;

 protected:
  void Run() override {
    ++m_runs;
    cpu_set_t mask;
    CPU_ZERO(&mask);
    pthread_getaffinity_np(pthread_self(), sizeof(mask), &mask);
    m_cpusInMask = CPU_COUNT(&mask);
    // Linux keeps the nice value per thread, so the kernel thread id is passed here; the process
    // id would name the main thread instead.
    m_nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    m_osName = name;
    m_started.Set();
    m_stop.Wait(CBaseEvent::kInfinite);
  }
};

int ProcessCpus() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  sched_getaffinity(getpid(), sizeof(mask), &mask);
  return CPU_COUNT(&mask);
}

TEST(Thread, RunsItsBodyOnceAndIsRunningUntilTheBodyReturns) {
  Worker worker;
  EXPECT_FALSE(worker.IsRunning());
  ASSERT_TRUE(worker.Start(2, -1, "CustomThread"));
  ASSERT_TRUE(worker.m_started.Wait(5000));
  EXPECT_TRUE(worker.IsRunning());
  EXPECT_EQ(worker.m_osName, "CustomThread");
  worker.m_stop.Set();
  worker.Join();
  EXPECT_FALSE(worker.IsRunning());
  EXPECT_EQ(worker.m_runs, 1);

  // A finished thread object starts a new thread.
  worker.m_stop.Reset();
  // Both events must be cleared first: a leftover m_stop would end the second body at once, and a
  // leftover m_started would let the wait below pass before that body ran.
  worker.m_started.Reset();
  ASSERT_TRUE(worker.Start(2, -1, "Again"));
  ASSERT_TRUE(worker.m_started.Wait(5000));
  EXPECT_EQ(worker.m_runs, 2);
}

TEST(Thread, AStartWhileRunningReplacesOnlyTheName) {
  Worker worker;
  ASSERT_TRUE(worker.Start(2, -1, "first"));
  ASSERT_TRUE(worker.m_started.Wait(5000));
  // The second Start returns true, yet its priority 0 and processor 0 are dropped: the ideal
  // processor stays -1 and the body has run once.
  EXPECT_TRUE(worker.Start(0, 0, "second"));
  EXPECT_EQ(worker.GetName(), "second");
  EXPECT_EQ(worker.GetIdealProcessor(), -1);
  worker.m_stop.Set();
  worker.Join();
  EXPECT_EQ(worker.m_runs, 1);
  EXPECT_EQ(worker.m_cpusInMask, ProcessCpus());
}

// The ideal processor is a hint: a worker whose processor is busy runs on
// another instead of waiting, so the thread keeps the process's whole mask.
TEST(Thread, TheIdealProcessorIsCheckedAgainstTheAffinityMaskButNeverPinsTheThread) {
  const int count = static_cast<int>(GetProcessorCount());
  ASSERT_GE(count, 1);
  const struct {
    int32_t index;
    bool accepted;
    int cpusInMask;
  } cases[] = {{-1, true, ProcessCpus()},
               {0, true, ProcessCpus()},
               {count - 1, true, ProcessCpus()},
               {count, false, ProcessCpus()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    Worker worker;
    EXPECT_EQ(worker.SetIdealProcessor(c.index), c.accepted);
    // Start succeeds even for the index equal to count, one past the last processor, which
    // SetIdealProcessor refuses both before and during the run.
    ASSERT_TRUE(worker.Start(2, c.index, "pinned"));
    ASSERT_TRUE(worker.m_started.Wait(5000));
    EXPECT_EQ(worker.m_cpusInMask, c.cpusInMask);
    EXPECT_EQ(worker.SetIdealProcessor(c.index), c.accepted);
  }
}

TEST(Thread, LowerPriorityIndicesRunTheThreadAtAHigherNiceValue) {
  const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  // Nice values end at 19 and the largest step below is 2, so a base above 17 would be capped and
  // the sums would not match.
  if (base > 17) GTEST_SKIP() << "the process is already near the lowest priority";
  const struct {
    int32_t index;
    int niceStep;
  } cases[] = {{2, 0}, {3, 1}, {4, 2}, {9, 0}, {-3, 0}};
  // Indices 9 and -3 lie outside the range and behave like index 2, with no step.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    Worker worker;
    ASSERT_TRUE(worker.Start(c.index, -1, "priority"));
    ASSERT_TRUE(worker.m_started.Wait(5000));
    EXPECT_EQ(worker.m_nice, base + c.niceStep);
  }
  // Indices 0 and 1 are checked through the mapping alone; no thread is started with them.
  EXPECT_EQ(GetThreadPriorityOfIndex(0), 2);
  EXPECT_EQ(GetThreadPriorityOfIndex(1), 1);
}

TEST(Thread, TheOperatingSystemKeepsTheFirst15CharactersOfTheName) {
  Worker worker;
  ASSERT_TRUE(worker.Start(2, -1, "LightMapWorkerThread"));
  ASSERT_TRUE(worker.m_started.Wait(5000));
  EXPECT_EQ(worker.m_osName, "LightMapWorkerT");
  EXPECT_EQ(worker.GetName(), "LightMapWorkerThread");
}

class SelfDeleting : public CBaseThread {
 public:
  SelfDeleting(CBaseEvent& destroyed, CBaseEvent& go) : CBaseThread(true), m_destroyed(destroyed), m_go(go) {}
  ~SelfDeleting() override { m_destroyed.Set(); }

 protected:
  void Run() override { m_go.Wait(CBaseEvent::kInfinite); }

 private:
  CBaseEvent& m_destroyed;
  CBaseEvent& m_go;
};

TEST(Thread, AThreadMadeToDeleteItselfFreesItsObjectWhenItsBodyEnds) {
  CBaseEvent destroyed(true, false);
  CBaseEvent go(true, false);
  auto* thread = new SelfDeleting(destroyed, go);
  ASSERT_TRUE(thread->Start(2, -1, "self"));
  // The short wait shows that the object lives while its body is blocked. After go is set, the
  // pointer must not be used again, as the object deletes itself.
  EXPECT_FALSE(destroyed.Wait(20));
  go.Set();
  EXPECT_TRUE(destroyed.Wait(5000));
}

// Its body waits for an event owned by the test (the stop request), and its
// destructor joins before its members go, as every worker must.
class WaitsOutside : public CBaseThread {
 public:
  WaitsOutside(CBaseEvent& release, std::atomic<bool>& finished)
      : CBaseThread(false), m_release(release), m_finished(finished) {}
  ~WaitsOutside() override { Join(); }

 protected:
  void Run() override {
    m_release.Wait(CBaseEvent::kInfinite);
    m_finished = true;
  }

 private:
  CBaseEvent& m_release;
  std::atomic<bool>& m_finished;
};

TEST(Thread, DestroyingARunningThreadWaitsForItsBodyInsteadOfKillingIt) {
  CBaseEvent release(true, false);
  std::atomic<bool> finished{false};
  auto* thread = new WaitsOutside(release, finished);
  ASSERT_TRUE(thread->Start(2, -1, "waits"));
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    release.Set();
  });
  // The delete blocks in the destructor's Join until the releaser sets the event about 30 ms
  // later, so finished is already true on the next line.
  delete thread;
  EXPECT_TRUE(finished);
  releaser.join();
}

class EndsEarly : public CBaseThread {
 public:
  EndsEarly() : CBaseThread(false) {}
  std::atomic<bool> m_afterEnd{false};

 protected:
  void Run() override {
    // This call does not return, so the assignment after it is never reached and m_afterEnd stays
    // false.
    EndCurrentThread(3);
    m_afterEnd = true;
  }
};

TEST(Thread, EndingTheThreadFromItsBodyStillMarksItStopped) {
  EndsEarly thread;
  ASSERT_TRUE(thread.Start(2, -1, "ends"));
  thread.Join();
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_FALSE(thread.m_afterEnd);
}

}  // namespace thread_test

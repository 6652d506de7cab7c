/*
 * Checks how registered singletons are torn down: releasing the list destroys them in the reverse
 * order of their registration. Lifetime callbacks and holder-made services take places on the same
 * list, so they are destroyed in between, according to when they were registered. Destructors and
 * callbacks write to one shared log, which the fixture empties before each test and the tests
 * compare afterwards.
 */
#include "code_shared/base/singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace singleton_test {

std::vector<std::string> g_destroyed;

// A registered singleton that records its destruction under a label.
class Recorded : public CBaseSingleton {
 public:
  // With registered false the object stays off the list, and whoever created it must delete it.
  explicit Recorded(std::string label, bool registered = true)
      : CBaseSingleton(registered), m_label(std::move(label)) {}
  ~Recorded() override { g_destroyed.push_back(m_label); }
  // Called when the list is released. It deletes the object itself, so a registered Recorded must
  // come from new.
  void DestroyInstance() override { delete this; }

 private:
  std::string m_label;
};

void Callback1() { g_destroyed.push_back("callback 1"); }
void Callback2() { g_destroyed.push_back("callback 2"); }

class Singleton : public testing::Test {
 protected:
  // Other singletons of the process may be on the list; start from none.
  void SetUp() override {
    // Release comes before the clear, because leftovers destroyed here may still write to the log.
    CBaseSingletonList::Release();
    g_destroyed.clear();
  }
};

TEST_F(Singleton, ReleaseDestroysTheRegisteredInReverseOrderAndSkipsUnregisteredOnes) {
  new Recorded("A");
  auto* loose = new Recorded("unregistered", false);
  new Recorded("B");
  new Recorded("C");
  EXPECT_EQ(CBaseSingletonList::Get().GetCount(), 3u);
  CBaseSingletonList::Release();
  EXPECT_EQ(g_destroyed, (std::vector<std::string>{"C", "B", "A"}));
  // Release passed this object over, so it is deleted by hand, after the log has been compared.
  delete loose;
}

TEST_F(Singleton, ASingletonDeletedEarlyLeavesTheList) {
  new Recorded("A");
  auto* b = new Recorded("B");
  new Recorded("C");
  delete b;
  // Deleting b has just logged "B"; clearing the log leaves only what Release itself destroys.
  g_destroyed.clear();
  CBaseSingletonList::Release();
  EXPECT_EQ(g_destroyed, (std::vector<std::string>{"C", "A"}));
}

TEST_F(Singleton, LifetimeCallbacksRunInterleavedWithTheSingletonsInReverseOrder) {
  new Recorded("A");
  EXPECT_TRUE(CBaseSingletonManagerLifetimeImpl::Register(&Callback1));
  EXPECT_TRUE(CBaseSingletonManagerLifetimeImpl::Register(&Callback2));
  new Recorded("B");
  // The list now reads A, manager, manager, B. Walking it backwards gives B, callback 2, callback
  // 1, A.
  EXPECT_EQ(CBaseSingletonList::Get().GetCount(), 4u);  // the manager stands in twice
  CBaseSingletonList::Release();
  EXPECT_EQ(g_destroyed, (std::vector<std::string>{"B", "callback 2", "callback 1", "A"}));

  // The manager deleted itself with its last callback; a new one takes over.
  EXPECT_EQ(CBaseSingletonManagerLifetimeImpl::Instance().GetCount(), 0);
  EXPECT_TRUE(CBaseSingletonManagerLifetimeImpl::Register(&Callback1));
  g_destroyed.clear();
  CBaseSingletonList::Release();
  EXPECT_EQ(g_destroyed, (std::vector<std::string>{"callback 1"}));
}

// One slot more than the capacity, so a callback accepted by mistake would still write inside the
// array.
int g_order[CBaseSingletonManagerLifetimeImpl::kMaxCallbacks + 1];
int g_orderCount = 0;
// Each N makes a separate function, which gives the manager distinct callbacks that record their
// own number.
template <int N>
void Numbered() {
  g_order[g_orderCount++] = N;
}
template <int... N>
bool RegisterNumbered(std::integer_sequence<int, N...>) {
  // The fold registers 0, 1, 2 and so on from left to right and stops at the first refusal.
  return (CBaseSingletonManagerLifetimeImpl::Register(&Numbered<N>) && ...);
}

TEST_F(Singleton, TheLifetimeManagerRefusesTheCallbackBeyondItsCapacity) {
  g_orderCount = 0;
  EXPECT_TRUE(RegisterNumbered(std::make_integer_sequence<int, CBaseSingletonManagerLifetimeImpl::kMaxCallbacks>()));
  EXPECT_FALSE(CBaseSingletonManagerLifetimeImpl::Register(&Numbered<999>));
  EXPECT_FALSE(CBaseSingletonManagerLifetimeImpl::Register(nullptr));
  CBaseSingletonList::Release();
  ASSERT_EQ(g_orderCount, CBaseSingletonManagerLifetimeImpl::kMaxCallbacks);
  // The last registered runs first, so slot 0 holds kMaxCallbacks - 1 and the final slot holds 0.
  for (int i = 0; i < g_orderCount; ++i)
    EXPECT_EQ(g_order[i], CBaseSingletonManagerLifetimeImpl::kMaxCallbacks - 1 - i);
}

// A holder-managed service that counts its creations.
struct Service {
  // Atomic because the test reaches Create from several threads, and a second creation by mistake
  // must still be counted correctly.
  static inline std::atomic<int> s_created{0};
  static Service* Create() {
    ++s_created;
    return new Service();
  }
  ~Service() { g_destroyed.push_back("service"); }
};
using ServiceHolder = CBaseSingletonHolder<Service, CBaseSingletonManagerLifetime>;

TEST_F(Singleton, AHolderCreatesOnceAcrossThreadsAndAgainAfterItsScheduledDestruction) {
  Service::s_created = 0;
  new Recorded("A");
  std::vector<std::thread> threads;
  std::vector<Service*> seen(8, nullptr);
  // Each thread writes its own element of a vector that is not resized, so no lock is needed; the
  // joins come before the reads.
  for (int t = 0; t < 8; ++t) threads.emplace_back([&seen, t] { seen[t] = ServiceHolder::Instance(); });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(Service::s_created, 1);
  for (Service* service : seen) EXPECT_EQ(service, seen[0]);
  new Recorded("B");

  CBaseSingletonList::Release();
  // The service was registered when first created, after A and before B, so it is destroyed
  // between them.
  EXPECT_EQ(g_destroyed, (std::vector<std::string>{"B", "service", "A"}));
  EXPECT_TRUE(ServiceHolder::WasDestroyed());

  EXPECT_NE(ServiceHolder::Instance(), nullptr);
  EXPECT_EQ(Service::s_created, 2);
  EXPECT_FALSE(ServiceHolder::WasDestroyed());
  // Destroys the second service too, so it does not stay on the list after this test.
  CBaseSingletonList::Release();
}

}  // namespace singleton_test

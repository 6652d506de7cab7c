/*
 * Exercises the base of the network layer: variant values, registries of definitions, the life of
 * the single main object, and counted handles used from many threads. The main object and its
 * creator are shared by the whole process, so a test that sets them has to destroy the instance
 * and clear the creator before the next one runs. The thread tests hold their workers back until
 * all exist, then count constructions, orphanings and deletions with atomics.
 */
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "code_shared/network/main.h"
#include "code_shared/network/orphanable.h"
#include "code_shared/network/registry.h"
#include "code_shared/network/variable_value.h"
#include "tests/code_shared/network/recording_main.h"

namespace network_test {

using Network::CVariableValue;
using RecordingNetwork::CRecordingMain;

TEST(VariableValueTest, CopiesOfTextAndBytesOutliveTheirSource) {
  CVariableValue text;
  CVariableValue bytes;
  {
    const char16_t source[] = u"MONEY";
    auto original = CVariableValue::FromWideString(source);
    const uint8_t block[3] = {1, 2, 3};
    auto originalBytes = CVariableValue::FromBytes(block, 3);
    // Assignment for the text and copy construction for the bytes, so both ways of copying are
    // covered. The originals end with this block, and the checks after it would read freed memory
    // if a copy shared its payload.
    text = original;
    bytes = CVariableValue(originalBytes);
    // Compared while both values are alive; different addresses show that the text itself was
    // copied.
    EXPECT_NE(text.GetWideString(), original.GetWideString());
  }
  EXPECT_EQ(std::u16string(text.GetWideString()), u"MONEY");
  ASSERT_EQ(bytes.GetByteCount(), 3u);
  EXPECT_EQ(std::memcmp(bytes.GetBytes(), "\x01\x02\x03", 3), 0);

  // Overwriting frees the old payload and takes the new kind.
  text = CVariableValue::FromInt32(-5);
  EXPECT_EQ(text.GetKind(), CVariableValue::kInt32);
  EXPECT_EQ(text.GetInt32(), -5);
  EXPECT_EQ(text.GetWideString(), nullptr);
}

TEST(VariableValueTest, NullTextAndBlocksStayNullWhenCopied) {
  const CVariableValue text(CVariableValue::FromWideString(nullptr));
  const CVariableValue bytes(CVariableValue::FromBytes(nullptr, 8));
  EXPECT_EQ(text.GetKind(), CVariableValue::kWideString);
  EXPECT_EQ(text.GetWideString(), nullptr);
  EXPECT_EQ(bytes.GetBytes(), nullptr);
  // The count stays 8 although there is no block, so a reader has to check GetBytes for null and
  // cannot go by the count.
  EXPECT_EQ(bytes.GetByteCount(), 8u);
  EXPECT_EQ(CVariableValue().GetKind(), CVariableValue::kNone);
  EXPECT_EQ(CVariableValue::FromFloat(2.5f).GetInt32(), 0);  // read as another kind
  EXPECT_EQ(CVariableValue::FromFloat(2.5f).GetFloat(), 2.5f);
}

TEST(RegistryTest, DefinitionsAreFoundByIdNameAndSlot) {
  Network::CAchievementRegistry achievements;
  achievements.Register(4, -1, "ACH_A");
  achievements.Register(9, -1, "ACH_B");
  EXPECT_EQ(achievements.Find(4).name, "ACH_A");
  EXPECT_EQ(achievements.FindIdByName("ACH_B"), 9);
  EXPECT_EQ(achievements.FindIdByName("ACH_C"), -1);
  EXPECT_EQ(achievements.Find(5).name, "");
  // Slot -1 does not tell a miss from a hit, since ids 4 and 9 were registered with it too. The
  // empty name does here.
  EXPECT_EQ(achievements.Find(5).slot, -1);
  // Every definition shares slot -1: the slot map keeps the later id.
  ASSERT_EQ(achievements.GetBySlot().size(), 1u);
  EXPECT_EQ(achievements.GetBySlot().at(-1), 9);
  // Registering an id again replaces its definition, and the new name leads to the same id.
  achievements.Register(4, 2, "ACH_A2");
  EXPECT_EQ(achievements.Find(4).name, "ACH_A2");
  EXPECT_EQ(achievements.FindIdByName("ACH_A2"), 4);

  Network::CVariableRegistry statistics;
  statistics.Register(21, -1, "MONEYLOOTED", CVariableValue::FromInt32(0));
  EXPECT_EQ(statistics.Find(21).defaultValue.GetKind(), CVariableValue::kInt32);
  // An unknown statistic gives a default of kind kNone, which differs from a registered default of
  // integer 0.
  EXPECT_EQ(statistics.Find(22).defaultValue.GetKind(), CVariableValue::kNone);
  EXPECT_EQ(statistics.FindIdByName("MONEYLOOTED"), 21);
}

class MainTest : public testing::Test {
 protected:
  void TearDown() override {
    // An instance or creator left behind would break the next test that expects GetInstance to
    // return null at its start.
    Network::CMain::DestroyInstance();
    Network::CMain::SetCreator(nullptr);
  }
};

TEST_F(MainTest, InstanceIsMadeOnceByTheRegisteredCreator) {
  EXPECT_EQ(Network::CMain::GetInstance(), nullptr);
  // With no creator there is nothing to start, and this shows as a false result.
  EXPECT_FALSE(Network::InitializeMain(Network::CMainSettings{}));
  EXPECT_FALSE(Network::IsInitialized());

  CRecordingMain::Install();
  Network::CMain* first = Network::CMain::GetInstance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Network::CMain::GetInstance(), first);
  // Making and starting are two steps: GetInstance only constructs the object, and InitializeMain
  // starts it and makes its managers available.
  EXPECT_EQ(first->GetState(), Network::CMain::kStateStarting);
  EXPECT_EQ(first->GetStatisticManager(), nullptr);  // empty until started

  Network::CMainSettings settings;
  settings.applicationId = 77;
  EXPECT_TRUE(Network::InitializeMain(settings));
  EXPECT_TRUE(Network::IsInitialized());
  EXPECT_TRUE(CRecordingMain::Get().started);
  EXPECT_EQ(first->GetSettings().applicationId, 77u);
  EXPECT_NE(first->GetStatisticManager(), nullptr);

  Network::CMain::DestroyInstance();
  EXPECT_FALSE(Network::IsInitialized());
  // Destroying the instance keeps the creator, so the next call makes a new object that has not
  // been started. Comparing it with the first address would prove nothing, as freed memory may be
  // used again.
  Network::CMain* second = Network::CMain::GetInstance();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetStatisticManager(), nullptr);
}

TEST_F(MainTest, ShutdownWaitsForBusyProfilesAndTheBackEnd) {
  CRecordingMain::Install();
  ASSERT_TRUE(Network::InitializeMain(Network::CMainSettings{}));
  CRecordingMain& main = CRecordingMain::Get();
  main.profiles.busy = {2};
  // A refused shutdown still moves the state to kStateShuttingDown. The caller has to repeat the
  // request until it answers true.
  EXPECT_FALSE(main.RequestShutdown());
  EXPECT_EQ(main.GetState(), Network::CMain::kStateShuttingDown);
  main.profiles.busy.clear();
  // With no profile busy, the answer now depends on the Shutdown override, which returns this
  // field.
  main.shutdownAnswer = false;
  EXPECT_FALSE(main.RequestShutdown());
  main.shutdownAnswer = true;
  EXPECT_TRUE(main.RequestShutdown());
}

}  // namespace network_test

namespace network_threads_test {

// Counts into variables of the test and not into its own fields, because the object no longer
// exists when the deletions are read.
class CCounted : public CBaseOrphanableObject {
 public:
  CCounted(std::atomic<int>& orphaned, std::atomic<int>& deleted) : m_orphaned(orphaned), m_deleted(deleted) {}
  ~CCounted() override { ++m_deleted; }
  void OnOrphaned() override { ++m_orphaned; }

 private:
  std::atomic<int>& m_orphaned;
  std::atomic<int>& m_deleted;
};

// Threads that start together.
template <class Work>
void RunTogether(int count, Work work) {
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) {
    // The flag and the work are captured by reference, which holds because every thread is joined
    // before the function returns. The index is copied, as the loop goes on changing it.
    threads.emplace_back([&go, &work, i] {
      while (!go.load()) std::this_thread::yield();
      work(i);
    });
  }
  // Set only after the last thread was made; otherwise the early threads could finish before the
  // late ones begin and never compete.
  go.store(true);
  for (std::thread& thread : threads) thread.join();
}

TEST(MainThreadsTest, FirstUsesOnManyThreadsMakeOneInstance) {
  // Static, so that the creator below can use it without a capture. It is set to 0 separately
  // because a static keeps its value when the test is repeated in one process.
  static std::atomic<int> made{0};
  made = 0;
  Network::CMain::SetCreator([]() -> Network::CMain* {
    ++made;
    return new RecordingNetwork::CRecordingMain;
  });
  std::vector<Network::CMain*> seen(8, nullptr);
  // Each thread writes only its own element of a vector that is already full size, so no lock is
  // needed.
  RunTogether(8, [&seen](int i) { seen[i] = Network::CMain::GetInstance(); });
  EXPECT_EQ(made.load(), 1);
  ASSERT_NE(seen[0], nullptr);
  for (Network::CMain* main : seen) EXPECT_EQ(main, seen[0]);
  // This test does not use the MainTest fixture and therefore cleans up by itself.
  Network::CMain::DestroyInstance();
  Network::CMain::SetCreator(nullptr);
}

TEST(OrphanableThreadsTest, HandlesTakenAndDroppedOnManyThreadsOrphanAndDeleteOnce) {
  std::atomic<int> orphaned{0}, deleted{0};
  auto* object = new CCounted(orphaned, deleted);
  CBaseOrphanableHandle owner(object);
  CBaseOrphanableWeakHandle observer(object);
  // Four threads take 2000 owning handles each and four take as many weak ones. The owner and the
  // observer are held throughout, so neither count may reach zero here and the raw pointer stays
  // valid.
  RunTogether(8, [object](int i) {
    for (int n = 0; n < 2000; ++n) {
      if (i % 2 == 0) {
        CBaseOrphanableHandle copy(object);
      } else {
        CBaseOrphanableWeakHandle copy(object);
      }
    }
  });
  EXPECT_EQ(orphaned.load(), 0);
  // The last owning handle orphans the object but does not delete it while a weak handle remains;
  // the last weak handle does that.
  owner.Reset();
  EXPECT_EQ(orphaned.load(), 1);
  EXPECT_EQ(deleted.load(), 0);
  observer.Reset();
  EXPECT_EQ(deleted.load(), 1);
}

}  // namespace network_threads_test

#include "code_shared/network/variable_manager_win32.h"

#include <gtest/gtest.h>

#include <string>

#include "code_shared/network/leaderboard_manager_win32.h"
#include "code_shared/network/orphanable.h"
#include "code_shared/network/profile_manager_steam.h"

namespace variable_manager_win32_test {

using Network::CVariableValue;

class VariableManagerTest : public testing::Test {
 protected:
  void SetUp() override { m_profiles.Start(); }
  Network::CProfile* Profile(int32_t index) { return m_profiles.GetProfile(index); }

  Network::CProfileManagerSteam m_profiles;
  Network::CVariableManagerWin32 m_variables;  // released before the profiles
};

TEST_F(VariableManagerTest, ValuesAndIntegersAreSeparateAndPerProfile) {
  m_variables.SetInt(Profile(0), 5, 40);
  CVariableValue value = CVariableValue::FromInt32(-9);
  EXPECT_FALSE(m_variables.GetValue(Profile(0), 5, value));
  EXPECT_EQ(value.GetInt32(), -9);  // untouched

  m_variables.SetValue(Profile(0), 5, CVariableValue::FromDouble(1.5));
  int32_t integer = 0;
  EXPECT_TRUE(m_variables.GetInt(Profile(0), 5, integer));
  EXPECT_EQ(integer, 40);
  EXPECT_TRUE(m_variables.GetValue(Profile(0), 5, value));
  EXPECT_EQ(value.GetDouble(), 1.5);

  integer = 3;
  EXPECT_FALSE(m_variables.GetInt(Profile(1), 5, integer));
  EXPECT_FALSE(m_variables.GetValue(Profile(1), 5, value));
  EXPECT_EQ(integer, 3);
  EXPECT_FALSE(m_variables.GetInt(Profile(0), 6, integer));
}

TEST_F(VariableManagerTest, StoredTextIsACopyOfTheCaller) {
  char16_t source[] = u"north";
  m_variables.SetValue(Profile(2), 1, CVariableValue::FromWideString(source));
  CVariableValue stored;
  {
    CVariableValue original = CVariableValue::FromWideString(source);
    m_variables.SetValue(Profile(2), 2, original);
    source[0] = u'N';
  }
  ASSERT_TRUE(m_variables.GetValue(Profile(2), 2, stored));
  EXPECT_EQ(std::u16string(stored.GetWideString()), u"north");
  // The copy read out is the caller's own too.
  CVariableValue again;
  ASSERT_TRUE(m_variables.GetValue(Profile(2), 2, again));
  EXPECT_NE(again.GetWideString(), stored.GetWideString());
}

TEST_F(VariableManagerTest, DataHoldsItsProfileAlive) {
  Network::CProfile* profile = Profile(3);
  const int32_t before = profile->GetReferenceCount();
  m_variables.SetInt(profile, 1, 1);
  EXPECT_EQ(profile->GetReferenceCount(), before + 1);
  int32_t value = 0;
  m_variables.GetInt(Profile(1), 1, value);  // reading makes no data
  EXPECT_EQ(Profile(1)->GetReferenceCount(), before);
}

// An orphanable object that reports what happens to it.
class CWatched : public CBaseOrphanableObject {
 public:
  CWatched(int32_t& orphaned, int32_t& deleted) : m_orphaned(orphaned), m_deleted(deleted) {}
  ~CWatched() override { ++m_deleted; }
  void OnOrphaned() override { ++m_orphaned; }

 private:
  int32_t& m_orphaned;
  int32_t& m_deleted;
};

TEST(OrphanableTest, TheLastOwnerOrphansAndTheLastHandleDeletes) {
  int32_t orphaned = 0;
  int32_t deleted = 0;
  auto* object = new CWatched(orphaned, deleted);
  CBaseOrphanableHandle owner(object);
  CBaseOrphanableHandle second(owner);
  CBaseOrphanableWeakHandle observer(object);
  EXPECT_EQ(object->GetOwnerCount(), 2);
  EXPECT_EQ(object->GetTotalCount(), 3);

  second.Reset();
  EXPECT_EQ(orphaned, 0);
  owner.Reset();
  EXPECT_EQ(orphaned, 1);
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(observer.Get(), object);  // still readable
  observer.Reset();
  EXPECT_EQ(orphaned, 1);
  EXPECT_EQ(deleted, 1);

  // Without observers the last owner does both at once.
  CBaseOrphanableHandle only(new CWatched(orphaned, deleted));
  only = CBaseOrphanableHandle();
  EXPECT_EQ(orphaned, 2);
  EXPECT_EQ(deleted, 2);
}

TEST(LeaderboardTest, DownloadersNeverDeliverAndLiveOnlyWithTheirHandle) {
  Network::Leaderboard::CManagerWin32 manager;
  CBaseOrphanableHandle handle;
  EXPECT_EQ(manager.CreateDownloader(0.25f, handle), 0);
  auto* downloader = static_cast<Network::Leaderboard::CDownloader*>(handle.Get());
  ASSERT_NE(downloader, nullptr);
  EXPECT_EQ(downloader->GetParameter(), 0.25f);
  EXPECT_EQ(downloader->GetOwnerCount(), 1);  // the caller's handle only
  EXPECT_EQ(manager.GetDownloaderCount(), 0u);
  manager.Update(0.1f);

  // A second request through the same handle replaces (and deletes) the first.
  EXPECT_EQ(manager.CreateDownloader(1.0f, handle), 0);
  EXPECT_NE(handle.Get(), nullptr);
  handle.Reset();  // deleted at once; the sanitizer build checks nothing leaks
  EXPECT_EQ(handle.Get(), nullptr);
}

// A downloader that counts its updates and reports its deletion.
class CCountingDownloader : public Network::Leaderboard::CDownloader {
 public:
  CCountingDownloader(int32_t& updates, int32_t& deleted) : CDownloader(0.0f), m_updates(updates), m_deleted(deleted) {}
  ~CCountingDownloader() override { ++m_deleted; }
  void Update(float /*timeStep*/) override { ++m_updates; }

 private:
  int32_t& m_updates;
  int32_t& m_deleted;
};

// The list is never filled by the layer itself; this manager lets a test do it.
class CListingManager : public Network::Leaderboard::CManagerWin32 {
 public:
  void Keep(const CBaseOrphanableHandle& handle) { m_downloaders.push_back(handle); }
};

TEST(LeaderboardTest, TheUpdateDropsDownloadersNobodyElseOwnsAndUpdatesTheRest) {
  CListingManager manager;
  int32_t updates[3] = {};
  int32_t deleted[3] = {};
  CBaseOrphanableHandle callers[3];
  for (int32_t i = 0; i < 3; ++i) {
    callers[i] = CBaseOrphanableHandle(new CCountingDownloader(updates[i], deleted[i]));
    manager.Keep(callers[i]);
  }
  // Two neighbours lose their caller: the walk must not skip the one after
  // a removed entry.
  callers[0].Reset();
  callers[1].Reset();
  manager.Update(0.1f);
  EXPECT_EQ(manager.GetDownloaderCount(), 1u);
  EXPECT_EQ(updates[0] + updates[1], 0);
  EXPECT_EQ(deleted[0] + deleted[1], 2);
  EXPECT_EQ(updates[2], 1);

  manager.Update(0.1f);
  EXPECT_EQ(updates[2], 2);
  callers[2].Reset();
  EXPECT_EQ(deleted[2], 0);  // the list still holds it
  manager.Update(0.1f);
  EXPECT_EQ(manager.GetDownloaderCount(), 0u);
  EXPECT_EQ(updates[2], 2);
  EXPECT_EQ(deleted[2], 1);
}

}  // namespace variable_manager_win32_test

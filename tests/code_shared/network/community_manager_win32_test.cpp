/*
 * Requests user avatars through the community manager, with the offline Steam client supplying the
 * images, and checks the pixels and the lifetime of the request records. A request returns a
 * record at once; its state and pixels are checked after an Update. Every request here is matched
 * by one ReleaseReference, and a record without holders stays until a sweep.
 */
#include "code_shared/network/community_manager_win32.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/steamworks/steam_api.h"
#include "platform/steamworks/steam_user_stats.h"

namespace community_manager_win32_test {

class CIdProfile : public Network::CProfile {
 public:
  explicit CIdProfile(uint64_t id) : m_id(id) {}
  uint64_t GetId() const override { return m_id; }

 private:
  uint64_t m_id;
};

class CommunityManagerTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SteamAPI_Init()); }
  void TearDown() override { SteamAPI_Shutdown(); }
};

TEST_F(CommunityManagerTest, ASquareAvatarIsLoadedWithRedAndBlueSwapped) {
  // One 32 by 32 image with four bytes per pixel, 4096 in all, so index 4095 below is the alpha of
  // the last pixel.
  std::vector<uint8_t> rgba(32 * 32 * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = 10;
    rgba[i + 1] = 20;
    rgba[i + 2] = 30;
    rgba[i + 3] = 255;
  }
  SteamOfflineSetAvatar(9001, 32, 32, rgba.data());
  SteamOfflineSetAvatar(9002, 16, 16, rgba.data());  // another size: refused

  Network::CCommunityManagerWin32 community;
  auto* square = new CIdProfile(9001);
  auto* small = new CIdProfile(9002);
  auto* none = new CIdProfile(9003);
  Network::CAvatar* loaded = community.RequestAvatar(square);
  Network::CAvatar* refused = community.RequestAvatar(small);
  Network::CAvatar* missing = community.RequestAvatar(none);
  EXPECT_EQ(community.RequestAvatar(square), loaded);  // one record per user
  // The square avatar was requested twice, so one reference is given back here and the other at
  // the end.
  loaded->ReleaseReference();

  community.Update(0.016f);
  EXPECT_EQ(loaded->GetState(), Network::CAvatar::kLoaded);
  // The source pixel 10, 20, 30 comes out as 30, 20, 10, with green and alpha in place.
  EXPECT_EQ(loaded->GetPixels()[0], 30);
  EXPECT_EQ(loaded->GetPixels()[1], 20);
  EXPECT_EQ(loaded->GetPixels()[2], 10);
  EXPECT_EQ(loaded->GetPixels()[4095], 255);
  EXPECT_EQ(refused->GetState(), Network::CAvatar::kEmpty);
  EXPECT_EQ(refused->GetPixels()[0], 0);
  EXPECT_EQ(missing->GetState(), Network::CAvatar::kEmpty);
  for (Network::CAvatar* avatar : {loaded, refused, missing}) avatar->ReleaseReference();
}

TEST_F(CommunityManagerTest, RequestsNobodyHoldsAreSweptOnceThereAreMoreThan32) {
  Network::CCommunityManagerWin32 community;
  for (uint64_t id = 1; id <= 32; ++id) community.RequestAvatar(new CIdProfile(id))->ReleaseReference();
  // Exactly 32 unheld records do not exceed the limit, so they all survive this update.
  community.Update(0.016f);
  EXPECT_EQ(community.GetRequestCount(), 32u);

  // Two more make 34. The sweep then removes all 33 that nobody holds, not just enough to get back
  // to 32.
  Network::CAvatar* held = community.RequestAvatar(new CIdProfile(100));
  community.RequestAvatar(new CIdProfile(101))->ReleaseReference();
  community.Update(0.016f);
  EXPECT_EQ(community.GetRequestCount(), 1u);  // only the one still held
  held->ReleaseReference();
}

}  // namespace community_manager_win32_test

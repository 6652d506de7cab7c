/*
 * Checks a profile manager that holds four profiles once it is started, and the decoding of UTF-8
 * names into UTF-16. Before the start lookups return null, while an update may already be made.
 * Choosing another primary user exchanges user indexes between two profiles, and lookups by user
 * index follow the exchange.
 */
#include "code_shared/network/profile_manager_steam.h"

#include <gtest/gtest.h>

#include <string>

namespace profile_manager_steam_test {

TEST(ProfileManagerTest, FourProfilesWithTheirOwnIdsAndUserIndexes) {
  Network::CProfileManagerSteam profiles;
  EXPECT_EQ(profiles.GetProfile(0), nullptr);  // before Start
  EXPECT_EQ(profiles.FindProfileById(0), nullptr);
  profiles.Update(0.1f);

  profiles.Start();
  for (int32_t i = 0; i < 4; ++i) {
    ASSERT_NE(profiles.GetProfile(i), nullptr);
    EXPECT_EQ(profiles.GetProfile(i)->GetLocalIndex(), i);
    EXPECT_EQ(profiles.GetProfile(i)->GetUserIndex(), i);
  }
  EXPECT_EQ(profiles.GetProfile(4), nullptr);
  EXPECT_EQ(profiles.GetProfile(-1), nullptr);
  EXPECT_EQ(profiles.FindProfileById(2), profiles.GetProfile(2));
  // The number in the name is the index plus one.
  EXPECT_EQ(profiles.GetProfile(1)->GetName(), u"Player 2");

  // Valid indexes are 0 to 3. A refused index leaves the present assignment as it was.
  EXPECT_FALSE(profiles.SetPrimaryUserIndex(4));
  EXPECT_EQ(profiles.GetProfile(0)->GetUserIndex(), 0);
  EXPECT_TRUE(profiles.SetPrimaryUserIndex(2));
  EXPECT_EQ(profiles.GetPrimaryUserIndex(), 2);
  // Profile 0 takes user index 2 and profile 2 gets the 0 in return, so no index is held twice.
  EXPECT_EQ(profiles.GetProfile(0)->GetUserIndex(), 2);
  EXPECT_EQ(profiles.GetProfile(2)->GetUserIndex(), 0);
  EXPECT_EQ(profiles.FindProfileByUserIndex(0), profiles.GetProfile(2));
}

TEST(ProfileManagerTest, FixedAnswersOfAProfile) {
  Network::CProfileManagerSteam profiles;
  profiles.Start();
  Network::CProfile& profile = *profiles.GetProfile(1);
  for (int32_t index = 0; index < 16; ++index) EXPECT_EQ(profile.GetSetting(index), index == 5 || index == 6);
  Network::CVariableValue value = Network::CVariableValue::FromInt32(-1);
  EXPECT_TRUE(profile.GetContextValue(25, value));
  EXPECT_EQ(value.GetInt32(), 1);
  // False does not mean that the value was left alone: index 27 replaces it with a block of 1024
  // bytes, whereas index 30 does not touch it.
  EXPECT_FALSE(profile.GetContextValue(27, value));
  EXPECT_EQ(value.GetByteCount(), 1024u);
  EXPECT_FALSE(profile.GetContextValue(30, value));
  EXPECT_EQ(value.GetByteCount(), 1024u);  // untouched
}

TEST(ProfileManagerTest, PersonaNamesAreDecodedFromUtf8) {
  // A literal is split after an escape such as \xFF because a following b would be read as another
  // hex digit. Each stray or overlong byte gives one U+FFFD, so C0 AF gives two.
  const struct {
    const char* utf8;
    std::u16string expected;
  } cases[] = {
      {"anna", u"anna"},
      {"J\xC3\xBCrgen", u"J\u00FCrgen"},
      {"\xE5\xB0\x8F", u"\u5C0F"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"a\xFF"
       "b",
       u"a\uFFFD"
       "b"},
      {"\xC3", u"\uFFFD"},            // cut short
      {"\xC0\xAF", u"\uFFFD\uFFFD"},  // overlong
      {"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Network::ProfileNameFromUtf8(c.utf8), c.expected);
  }
  EXPECT_EQ(Network::ProfileNameFromUtf8(nullptr), u"");
}

}  // namespace profile_manager_steam_test

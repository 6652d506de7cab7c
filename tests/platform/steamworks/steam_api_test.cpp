#include "platform/steamworks/steam_api.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/platform/win32/scoped_user_folders.h"

namespace {

TEST(SteamOffline, TheLocaleNamesTheLanguage) {
  const struct {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* expected;
  } cases[] = {
      {nullptr, nullptr, "de_DE.UTF-8", "german"}, {"", "ru_RU", "de_DE", "russian"},
      {"ko_KR", "fr_FR", nullptr, "koreana"},      {nullptr, nullptr, "cs", "czech"},
      {nullptr, nullptr, "C.UTF-8", "english"},    {nullptr, nullptr, nullptr, "english"},
      {nullptr, nullptr, "deu_DE", "english"},     {nullptr, nullptr, "pt_BR", "portuguese"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(SteamOfflineLanguageFromLocale(c.lcAll, c.lcMessages, c.lang), c.expected);
  }
}

TEST(SteamOffline, StartUpAlwaysSucceedsAndTheUsersChoiceWins) {
  ScopedUserFolders folders;
  std::filesystem::create_directories(folders.ConfigRoot() / "Velbrook" / "Steam");
  std::ofstream(folders.ConfigRoot() / "Velbrook" / "Steam" / "settings.ini") << "Language=\"Russian\"\n";
  ASSERT_TRUE(SteamAPI_Init());
  ASSERT_NE(SteamApps(), nullptr);
  EXPECT_STREQ(SteamApps()->GetCurrentGameLanguage(), "Russian");
  SteamAPI_Shutdown();
  EXPECT_EQ(SteamApps(), nullptr);
  EXPECT_EQ(SteamClient(), nullptr);
}

TEST(SteamOffline, CallbacksRunOncePerFrameInOrder) {
  ScopedUserFolders folders;
  ASSERT_TRUE(SteamAPI_Init());
  std::vector<int> order;
  SteamOfflinePostCallback([&order] {
    order.push_back(1);
    // Posted while running: delivered by the next frame.
    SteamOfflinePostCallback([&order] { order.push_back(3); });
  });
  SteamOfflinePostCallback([&order] { order.push_back(2); });
  SteamAPI_RunCallbacks();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  SteamAPI_RunCallbacks();
  SteamAPI_RunCallbacks();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

  SteamOfflinePostCallback([&order] { order.push_back(4); });
  SteamClient()->SetWarningMessageHook([](int32_t, const char*) {});
  SteamAPI_Shutdown();
  ASSERT_TRUE(SteamAPI_Init());
  SteamAPI_RunCallbacks();
  EXPECT_EQ(order.size(), 3u) << "shut-down drops what was not delivered";
  EXPECT_EQ(SteamClient()->GetWarningMessageHook(), nullptr);
  SteamAPI_Shutdown();
}

}  // namespace

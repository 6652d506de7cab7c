/*
 * Checks the lookup that turns a Steam language name into the game's language number.
 */
#include "client/win_main.h"

#include <gtest/gtest.h>

TEST(SteamLanguageTable, MapsExactNamesOnly) {
  struct Case {
    const char* name;
    bool found;
    int32_t language;
  };
  // Only the listed spellings count: "Russian" and "Czech" are known with a capital too, "Koreana"
  // is not.
  const Case cases[] = {
      {"english", true, 0},      {"german", true, 2},   {"french", true, 3},     {"italian", true, 6},
      {"spanish", true, 4},      {"japanese", true, 1}, {"koreana", true, 11},   {"russian", true, 8},
      {"Russian", true, 8},      {"czech", true, 12},   {"Czech", true, 12},     {"Koreana", false, -1},
      {"portuguese", false, -1}, {"polish", false, -1}, {"schinese", false, -1}, {"", false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at -1, so the rows without a match also prove that the output is left alone.
    int32_t language = -1;
    EXPECT_EQ(LanguageFromSteamName(c.name, language), c.found);
    EXPECT_EQ(language, c.language);
  }
  int32_t untouched = 5;
  EXPECT_FALSE(LanguageFromSteamName(nullptr, untouched));
  EXPECT_EQ(untouched, 5);
}

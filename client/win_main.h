#pragma once

#include <cstdint>

#include "platform/win32/win32_types.h"

// The online client's game-language names and the interface languages they
// select (compared exactly, case and all).
struct CSteamLanguage {
  const char* m_name;
  int32_t m_language;
};
inline constexpr int32_t kSteamLanguageCount = 11;
inline constexpr CSteamLanguage kSteamLanguages[kSteamLanguageCount] = {
    {"english", 0},  {"german", 2},  {"french", 3},  {"italian", 6}, {"spanish", 4}, {"japanese", 1},
    {"koreana", 11}, {"russian", 8}, {"Russian", 8}, {"czech", 12},  {"Czech", 12}};

// False, and `language` untouched, for a name not in the table.
bool LanguageFromSteamName(const char* name, int32_t& language);

// The online client's warning messages go to the debugger output.
void SteamWarningHook(int32_t severity, const char* text);

// The program entry: paths and callbacks, locale, the online client and the
// interface language, the content packages, then the application's run,
// and the teardown. Returns the process exit code: the run's result, 0 when
// the paths cannot be set up, -1 when the online client does not start or
// no application exists.
int32_t WinMain(HINSTANCE instance, HINSTANCE previousInstance, const char* commandLine, int32_t showCommand);

/*
 * Runs the display and game settings functions and checks the values, messages and file bytes that
 * result. Tests that touch the file create ScopedUserFolders first, because the helpers build the
 * path from its config root. Game options pass through FakeOptions, an in-memory table that also
 * notes which entries changed. The range, adapter and window checks work on a settings object
 * alone and return their messages as a list, while the readers print theirs to stderr, where the
 * tests capture them.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/display_settings.h"
#include "client/game_settings.h"
#include "client/registry_key.h"
#include "tests/platform/win32/scoped_user_folders.h"

namespace {

// The functions under test receive only "Kestrano", so the "Velbrook" folder and the file name
// here have to match what they add themselves; otherwise WriteSettings would fill a file that they
// never open.
std::filesystem::path SettingsFile(const ScopedUserFolders& folders) {
  return folders.ConfigRoot() / "Velbrook" / "Kestrano" / "settings.ini";
}

void WriteSettings(const ScopedUserFolders& folders, const std::string& text) {
  std::filesystem::create_directories(SettingsFile(folders).parent_path());
  // Opening for output truncates, so the file holds exactly this text. The temporary stream closes
  // at the end of the statement, which flushes the text before the code under test reads it.
  std::ofstream(SettingsFile(folders), std::ios::binary) << text;
}

std::string ReadSettings(const ScopedUserFolders& folders) {
  std::ifstream in(SettingsFile(folders), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DisplaySettings, WithoutValuesTheDefaultsAre1280By720WindowedWithVerticalSync) {
  ScopedUserFolders folders;
  CGameDisplaySettings settings;
  // Neither 1 nor 2 is a default, so finding 1280 and 720 later shows that both fields are
  // overwritten even when no value is stored.
  settings.m_width = 1;
  settings.m_height = 2;
  int32_t adapter = -1;
  ReadDisplaySettings("Kestrano", settings, adapter);
  EXPECT_EQ(adapter, 0);
  EXPECT_EQ(settings.m_anisotropy, 1);
  EXPECT_EQ(settings.m_multisampling, 1);
  EXPECT_FALSE(settings.m_fullScreen);
  EXPECT_TRUE(settings.m_verticalSync);
  EXPECT_EQ(settings.m_width, 1280);
  EXPECT_EQ(settings.m_height, 720);
  EXPECT_EQ(settings.m_refreshRate, 60);
  // Passed through untouched.
  EXPECT_EQ(settings.m_colorFormat, 1u);
  EXPECT_EQ(settings.m_sizeLimitX, 768);
  EXPECT_EQ(settings.m_sizeLimitY, 768);
}

TEST(DisplaySettings, EachValueFollowsItsRule) {
  // Only 1 switches a flag on: 2 reads as off, even for vsynch, whose default is on. Text that is
  // no number leaves the default, so vsynch=garbage stays true while vsynch=2 becomes false. A
  // resolution of 0 is a stored value, not a missing one.
  const struct {
    const char* text;
    bool fullScreen;
    bool verticalSync;
    int32_t width;
    int32_t height;
  } cases[] = {
      {"fullscreen=1\nvsynch=1\n", true, true, 1280, 720},
      {"fullscreen=2\nvsynch=0\n", false, false, 1280, 720},
      {"fullscreen=0\nvsynch=2\n", false, false, 1280, 720},
      {"resolution_w=1920\n", false, true, 1920, 720},
      {"resolution_w=0\nresolution_h=0\n", false, true, 0, 0},
      {"resolution_w=\"1920 wide\"\nresolution_h=\"abc\"\n", false, true, 1280, 720},
      {"vsynch=garbage\n", false, true, 1280, 720},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ScopedUserFolders folders;
    WriteSettings(folders,
                  std::string("[display]\nadapter=2\nrefreshrate=75\nanisotropy=8\nmultisampling=0\n") + c.text);
    CGameDisplaySettings settings;
    int32_t adapter = 0;
    ReadDisplaySettings("Kestrano", settings, adapter);
    EXPECT_EQ(adapter, 2);
    EXPECT_EQ(settings.m_refreshRate, 75);
    EXPECT_EQ(settings.m_anisotropy, 8);
    EXPECT_EQ(settings.m_multisampling, 0);
    EXPECT_EQ(settings.m_fullScreen, c.fullScreen);
    EXPECT_EQ(settings.m_verticalSync, c.verticalSync);
    EXPECT_EQ(settings.m_width, c.width);
    EXPECT_EQ(settings.m_height, c.height);
  }
}

// m_changed records calls to SetOptionValue that brought a different value; tests that assign
// m_values directly leave it alone. Indexes are not checked, so they must lie in 0 to kOptionCount
// - 1.
class FakeOptions : public CGameOptionValues {
 public:
  FakeOptions() {
    for (int32_t i = 0; i < kOptionCount; ++i) m_values[i] = kGameOptionDefaults[i];
  }
  int32_t GetOptionValue(int32_t index) const override { return m_values[index]; }
  void SetOptionValue(int32_t index, int32_t value) override {
    // Compares before storing, or the old value would be lost. Setting 1 over 1 leaves the flag
    // false, 10 over 50 raises it, and nothing lowers it again.
    if (value != m_values[index]) m_changed[index] = true;
    m_values[index] = value;
  }
  std::array<int32_t, kOptionCount> m_values{};
  std::array<bool, kOptionCount> m_changed{};
};

// A hand-edited value of another kind is no number: the default stands, and
// the player is told which value was passed over.
TEST(DisplaySettings, ValuesOfTheWrongKindFallBackToTheirDefaultsWithASettingsLine) {
  ScopedUserFolders folders;
  WriteSettings(folders,
                "[display]\nfullscreen=\"1\"\nvsynch=hex:00,00,00,00\nresolution_w=\"800\"\nrefreshrate=75\n"
                "[gamesettings]\nmusic_volume=\"1\"\nsound_volume=20\n");
  testing::internal::CaptureStderr();
  CGameDisplaySettings settings;
  int32_t adapter = 0;
  ReadDisplaySettings("Kestrano", settings, adapter);
  FakeOptions options;
  ReadGameSettings("Kestrano", options);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(settings.m_fullScreen) << "the text \"1\" is not the number 1";
  EXPECT_TRUE(settings.m_verticalSync);
  EXPECT_EQ(settings.m_width, 1280);
  EXPECT_EQ(settings.m_refreshRate, 75);
  EXPECT_EQ(options.GetOptionValue(5), 50) << "not 49, the character code of \"1\"";
  EXPECT_EQ(options.GetOptionValue(4), 20);
  // The fragments leave out what stands between "of " and "is not a number". The trailing "\n"
  // pins the replacement as the end of its line, so 50 could not be the start of a longer number.
  for (const char* line : {"settings: setting \"fullscreen\" in [display] of ", "\"vsynch\" in [display]",
                           "\"resolution_w\" in [display]", "is not a number; using 1280\n",
                           "settings: setting \"music_volume\" in [gamesettings] of ", "is not a number; using 50\n"}) {
    EXPECT_NE(printed.find(line), std::string::npos) << line << " in:\n" << printed;
  }
  EXPECT_EQ(printed.find("refreshrate"), std::string::npos);
}

// Values from the settings file that the game cannot use fall back to their
// defaults with one line each; usable ones pass unchanged and silently.
TEST(DisplaySettings, ValuesOutsideTheirRangesFallBackToTheDefaultsWithAMessage) {
  // Width and height are judged as one size: 319 x 240 fails on its width alone, yet both sides
  // become 1280 x 720 and a single message covers them. The other three numbers are judged one by
  // one, so 3, 17 and 0 give three messages. Zero is accepted for multisampling and anisotropy,
  // but not for the refresh rate.
  const struct {
    const char* name;
    int32_t width, height, multisampling, anisotropy, refresh;
    bool fullScreen;
    // Passed as the second argument of CheckDisplaySettings. When false, full screen is switched
    // off without a message, so the last case expects 0 lines.
    bool display;
    int32_t wantWidth, wantHeight, wantMultisampling, wantAnisotropy, wantRefresh;
    bool wantFullScreen;
    size_t lines;
  } cases[] = {
      {"usable", 1920, 1080, 2, 16, 144, true, true, 1920, 1080, 2, 16, 144, true, 0},
      {"screen size", 0, 0, 0, 0, 60, false, true, 0, 0, 0, 0, 60, false, 0},
      {"width read as -1", -1, 720, 1, 1, 60, false, true, 1280, 720, 1, 1, 60, false, 1},
      {"huge", 99999, 99999, 1, 1, 60, false, true, 1280, 720, 1, 1, 60, false, 1},
      {"too small", 319, 240, 1, 1, 60, false, true, 1280, 720, 1, 1, 60, false, 1},
      {"smallest", 320, 240, 1, 1, 60, false, true, 320, 240, 1, 1, 60, false, 0},
      {"filtering", 800, 600, 3, 17, 0, false, true, 800, 600, 1, 1, 60, false, 3},
      {"negative", 800, 600, -1, -1, -60, false, true, 800, 600, 1, 1, 60, false, 3},
      {"headless full screen", 1280, 720, 1, 1, 60, true, false, 1280, 720, 1, 1, 60, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CGameDisplaySettings settings;
    settings.m_width = c.width;
    settings.m_height = c.height;
    settings.m_multisampling = c.multisampling;
    settings.m_anisotropy = c.anisotropy;
    settings.m_refreshRate = c.refresh;
    settings.m_fullScreen = c.fullScreen;
    const std::vector<std::string> said = CheckDisplaySettings(settings, c.display);
    EXPECT_EQ(said.size(), c.lines);
    EXPECT_EQ(settings.m_width, c.wantWidth);
    EXPECT_EQ(settings.m_height, c.wantHeight);
    EXPECT_EQ(settings.m_multisampling, c.wantMultisampling);
    EXPECT_EQ(settings.m_anisotropy, c.wantAnisotropy);
    EXPECT_EQ(settings.m_refreshRate, c.wantRefresh);
    EXPECT_EQ(settings.m_fullScreen, c.wantFullScreen);
  }
  CGameDisplaySettings settings;
  // Only the width is set; the 720 in the expected text is the height a new settings object starts
  // with. The size is printed unsigned, which turns -1 into 2^32 - 1 = 4294967295.
  settings.m_width = -1;
  const std::vector<std::string> said = CheckDisplaySettings(settings, true);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("4294967295 x 720"), std::string::npos) << said[0];
}

TEST(DisplaySettings, TheAdapterAndTheFullScreenModeAreMatchedToWhatTheDisplayOffers) {
  CGameDisplayOffer offer;
  offer.m_adapterCount = 2;
  offer.m_modes = {{1024, 768, 60}, {1280, 1024, 60}, {1920, 1080, 60}};
  // In the nearest-mode case 1920 x 1080 is 20 and 120 pixels away from 1900 x 1200, while 1280 x
  // 1024 is 620 and 176 away, so the first is closer on both sides. The same size in a window
  // stays, because the mode list binds only full screen.
  const struct {
    const char* name;
    int32_t adapter, width, height;
    bool fullScreen;
    int32_t wantAdapter, wantWidth, wantHeight;
    size_t lines;
  } cases[] = {
      {"offered", 1, 1280, 1024, true, 1, 1280, 1024, 0},
      {"no such adapter", 2, 1280, 1024, true, 0, 1280, 1024, 1},
      {"negative adapter", -3, 1280, 1024, true, 0, 1280, 1024, 1},
      {"nearest mode", 0, 1900, 1200, true, 0, 1920, 1080, 1},
      {"windows take any size", 0, 1900, 1200, false, 0, 1900, 1200, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CGameDisplaySettings settings;
    settings.m_width = c.width;
    settings.m_height = c.height;
    settings.m_fullScreen = c.fullScreen;
    int32_t adapter = c.adapter;
    EXPECT_EQ(MatchDisplayOffer(settings, adapter, offer).size(), c.lines);
    EXPECT_EQ(adapter, c.wantAdapter);
    EXPECT_EQ(settings.m_width, c.wantWidth);
    EXPECT_EQ(settings.m_height, c.wantHeight);
    EXPECT_EQ(settings.m_fullScreen, c.fullScreen);
  }
  CGameDisplaySettings settings;
  settings.m_fullScreen = true;
  int32_t adapter = 0;
  // Adapter 0 is valid when there is one adapter, so the single message can only concern the empty
  // mode list.
  EXPECT_EQ(MatchDisplayOffer(settings, adapter, CGameDisplayOffer{1, {}}).size(), 1u);
  EXPECT_FALSE(settings.m_fullScreen) << "no full-screen mode at all: a window";
}

TEST(DisplaySettings, AWindowLargerThanTheScreenFallsBackToASizeThatFits) {
  // A size too large on either side is replaced as a whole: 16000 x 700 becomes 1280 x 720, not
  // 1280 x 700. If that default is too large as well, as on a 1000 x 700 screen, the result is 0 x
  // 0, which stands for the screen's own size. Full screen and an unknown screen size both skip
  // the check, so even 16000 x 16000 stays.
  const struct {
    const char* name;
    int32_t width, height;
    bool fullScreen;
    int32_t screenWidth, screenHeight;
    int32_t wantWidth, wantHeight;
    size_t lines;
  } cases[] = {
      {"fits", 1280, 1024, false, 1280, 1024, 1280, 1024, 0},
      {"too wide", 16000, 700, false, 1280, 1024, 1280, 720, 1},
      {"too tall", 1000, 1100, false, 1280, 1024, 1280, 720, 1},
      {"the default does not fit either", 1024, 768, false, 1000, 700, 0, 0, 1},
      {"the screen's size", 0, 0, false, 800, 600, 0, 0, 0},
      {"full screen takes a display mode instead", 16000, 16000, true, 1280, 1024, 16000, 16000, 0},
      {"no screen size known", 16000, 16000, false, 0, 0, 16000, 16000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CGameDisplaySettings settings;
    settings.m_width = c.width;
    settings.m_height = c.height;
    settings.m_fullScreen = c.fullScreen;
    const std::vector<std::string> said = FitWindowToScreen(settings, c.screenWidth, c.screenHeight);
    EXPECT_EQ(said.size(), c.lines);
    EXPECT_EQ(settings.m_width, c.wantWidth);
    EXPECT_EQ(settings.m_height, c.wantHeight);
  }
}

TEST(GameSettings, AreReadOverTheCurrentValuesAndWrittenBackInFull) {
  ScopedUserFolders folders;
  WriteSettings(folders,
                "; kept\n[gamesettings]\nmusic_volume=10\nshader_quality=dword:00000001\nbroken line\n"
                "disable_intro=1\n[display]\nresolution_w=800\n");
  FakeOptions options;
  options.m_values[3] = 0;  // not stored: keeps the current value
  ReadGameSettings("Kestrano", options);
  EXPECT_EQ(options.m_values, (std::array<int32_t, 8>{1, 1, 1, 0, 95, 10, 100, 65}));
  // Index 5, the music volume, went from 50 to 10. Shader quality was stored as the 1 it already
  // had, and the direct assignment to index 3 above bypassed SetOptionValue.
  EXPECT_EQ(options.m_changed, (std::array<bool, 8>{false, false, false, false, false, true, false, false}));
  EXPECT_EQ(ReadDisableIntro("Kestrano"), 1u);

  options.m_values[4] = 30;
  WriteGameSettings("Kestrano", options);
  // Existing lines keep their places, and the six options the file lacked are added at the end of
  // their section, before [display]. Settings are rewritten as quoted names with eight hex digits,
  // even one that is no game option: 800 in [display] becomes 0x320. The new sound volume of 30
  // appears as 1e.
  EXPECT_EQ(ReadSettings(folders),
            "; kept\n[gamesettings]\n\"music_volume\"=dword:0000000a\n\"shader_quality\"=dword:00000001\n"
            "broken line\n\"disable_intro\"=dword:00000001\n\"terrain_quality\"=dword:00000001\n"
            "\"texture_quality\"=dword:00000001\n\"reflection_quality\"=dword:00000000\n"
            "\"sound_volume\"=dword:0000001e\n\"speech_volume\"=dword:00000064\n"
            "\"interface_volume\"=dword:00000041\n[display]\n\"resolution_w\"=dword:00000320\n");

  // A new FakeOptions holds 2 and 95 at indexes 3 and 4, so reading back 0 and 30 proves that both
  // came from the file.
  FakeOptions reread;
  ReadGameSettings("Kestrano", reread);
  EXPECT_EQ(reread.m_values, options.m_values);
}

// A hand-edited option the game cannot use would stop it before its first
// frame (a terrain quality of 1000 asks for 20 020 terrain pages): each takes
// its default with a line, and the usable ones stand.
TEST(GameSettings, OptionsOutsideWhatTheOptionsScreenSetsTakeTheirDefaultsWithALine) {
  ScopedUserFolders folders;
  // The dword values are hexadecimal: 000003e8 is 1000 and 7fffffff is 2147483647. The ends of a
  // range are usable, so a volume of 0 or 100 stands while 101 falls back to 65.
  WriteSettings(folders,
                "[gamesettings]\nshader_quality=0\nterrain_quality=dword:000003e8\ntexture_quality=dword:7fffffff\n"
                "reflection_quality=3\nsound_volume=100\nmusic_volume=dword:ffffffff\nspeech_volume=0\n"
                "interface_volume=101\n");
  FakeOptions options;
  testing::internal::CaptureStderr();
  ReadGameSettings("Kestrano", options);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(options.m_values, (std::array<int32_t, 8>{0, 1, 1, 2, 100, 50, 0, 65}));
  for (const char* line : {"settings: game setting \"terrain_quality\" = 1000 is outside 0..1; using 1\n",
                           "settings: game setting \"texture_quality\" = 2147483647 is outside 0..1; using 1\n",
                           "settings: game setting \"reflection_quality\" = 3 is outside 0..2; using 2\n",
                           "settings: game setting \"music_volume\" = 4294967295 is outside 0..100; using 50\n",
                           "settings: game setting \"interface_volume\" = 101 is outside 0..100; using 65\n"}) {
    EXPECT_NE(printed.find(line), std::string::npos) << line << " in:\n" << printed;
  }
  // Five newlines for five unusable values mean that the three usable ones printed nothing.
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 5) << printed;
}

TEST(GameSettings, AFirstRunReadsTheDefaultsAndTheIntroPlays) {
  ScopedUserFolders folders;
  FakeOptions options;
  ReadGameSettings("Kestrano", options);
  EXPECT_EQ(options.m_values, (std::array<int32_t, 8>{1, 1, 1, 2, 95, 50, 100, 65}));
  EXPECT_EQ(ReadDisableIntro("Kestrano"), 0u);
}

// The player is told when the options could not be kept, and the file they
// were read from stays as it was.
TEST(GameSettings, OptionsThatCannotBeWrittenAreReportedAndTheOldFileKept) {
  ScopedUserFolders folders;
  const std::string before = "[gamesettings]\nsound_volume=40\n";
  WriteSettings(folders, before);
  // The new file is written beside the old one first; a folder in its place
  // makes that write fail, as a full disk would.
  std::filesystem::create_directories(SettingsFile(folders).string() + ".tmp" + std::to_string(getpid()));
  FakeOptions options;
  ReadGameSettings("Kestrano", options);
  // Differs from the 40 in the file, so a write that went through in spite of the error would show
  // in the comparison below.
  options.m_values[4] = 7;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(WriteGameSettings("Kestrano", options));
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("could not be saved"), std::string::npos) << printed;
  EXPECT_NE(printed.find(SettingsFile(folders).string()), std::string::npos) << printed;
  EXPECT_EQ(ReadSettings(folders), before);

  // With the folder gone, the same options are written without being set again: the failed write
  // neither altered them nor blocks a later try.
  std::filesystem::remove_all(SettingsFile(folders).string() + ".tmp" + std::to_string(getpid()));
  testing::internal::CaptureStderr();
  EXPECT_TRUE(WriteGameSettings("Kestrano", options));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  FakeOptions again;
  ReadGameSettings("Kestrano", again);
  EXPECT_EQ(again.m_values[4], 7);
}

TEST(RegistryKeyWrapper, AKeyThatCannotBeOpenedReadsDefaultsAndFailsWrites) {
  ScopedUserFolders folders;
  // A file where the settings folder should be makes every open fail.
  std::filesystem::create_directories(folders.ConfigRoot());
  std::ofstream(folders.ConfigRoot() / "Velbrook") << "not a folder";
  RegistryKey key;
  key.Open("Kestrano\\gamesettings");
  EXPECT_FALSE(key.IsOpen());
  EXPECT_EQ(key.ReadDword("sound_volume", 95), 95u);
  EXPECT_FALSE(key.WriteDword("sound_volume", 3));
  // Still 95 and not 3: a failed write leaves no value behind in the key object.
  EXPECT_EQ(key.ReadDword("sound_volume", 95), 95u);
  key.Close();
  EXPECT_TRUE(key.GetPath().empty());
}

}  // namespace

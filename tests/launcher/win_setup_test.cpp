/*
 * Tests the launcher from its settings dialog to the start of the game, mostly against the fake
 * Direct3D. A test shapes the fake adapters or stores settings first, then opens the dialog or
 * performs a whole run, and finally looks at the controls, the recorded message boxes and the
 * settings file. The run tests put fakes in place of Steam, the window and the game start, while
 * the start tests launch real child processes. Environment variables, the Direct3D factory, the
 * display object and the system information are shared by the whole process, so the fixtures set
 * them up afresh for each test.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/display_settings.h"
#include "code_shared/base/system_info.h"
#include "code_shared/base/text.h"
#include "code_shared/display/main.h"
#include "launcher/win_setup_app.h"
#include "launcher/win_setup_dlg.h"
#include "launcher/win_setup_game.h"
#include "platform/d3d9/d3d9.h"
#include "tests/launcher/fake_direct3d.h"

namespace {

namespace fs = std::filesystem;

// One message box as the code under test asked for it, kept as data instead of being shown.
struct Box {
  std::u16string text;
  std::u16string caption;
  uint32_t icon = 0;
};

std::vector<std::u16string> Texts(const CWinSetupComboBox& list) {
  std::vector<std::u16string> out;
  for (const auto& entry : list.GetEntries()) out.push_back(entry.m_text);
  return out;
}

std::vector<int32_t> Data(const CWinSetupComboBox& list) {
  std::vector<int32_t> out;
  for (const auto& entry : list.GetEntries()) out.push_back(entry.m_data);
  return out;
}

// An empty list has the selection -1, which must not be used as an index; it reads as an empty
// text.
std::u16string SelectedText(const CWinSetupComboBox& list) {
  return list.GetCurSel() < 0 ? u"" : list.GetEntries()[static_cast<size_t>(list.GetCurSel())].m_text;
}

// Every test gets its own settings folder and a display of one supported
// adapter with a few modes.
class Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the name it chose over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/launcher-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = pattern;
    // Settings are read and written below this folder, which keeps the tests away from the user's
    // own settings.
    setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
    SetDirect3DFactory(FakeDirect3DCreate9);
    // Replacing the whole setup also clears the recorded format checks and the object count of the
    // test before.
    FakeDirect3D() = FakeDirect3DSetup{};
    // 800 x 600 is too small to be offered and 1280 x 1024 comes with two refresh rates, so these
    // five modes give three entries: 1024 x 768, 1280 x 1024 and 1920 x 1080.
    FakeDirect3D().adapters = {FakeAdapter{"Fake GPU",
                                           D3DVS_VERSION(3, 0),
                                           D3DPS_VERSION(3, 0),
                                           true,
                                           {FakeMode(800, 600), FakeMode(1024, 768), FakeMode(1280, 1024, 60),
                                            FakeMode(1280, 1024, 75), FakeMode(1920, 1080)}}};
    m_app = std::make_unique<CWinSetupApp>();
    m_app->LoadStrings("ENG");
  }

  void TearDown() override {
    // The fixture's own references must go first, or the count below would report them as leaked.
    CloseDialog();
    EXPECT_EQ(FakeDirect3D().liveObjects, 0);
    SetDirect3DFactory(nullptr);
    // With an error code to fill, a failed removal does not throw out of the teardown.
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
  }

  // What a run does around the dialog: the display object and a Direct3D
  // object of the launcher's own.
  CWinSetupDlg& OpenDialog(int32_t screenWidth = 1280, int32_t screenHeight = 1024) {
    // The display object has to exist before the dialog, which receives CDspMain::Instance in its
    // constructor.
    CreateDspMain(0, nullptr, nullptr, false);
    m_direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    m_dialog = std::make_unique<CWinSetupDlg>(m_app->GetStrings(), m_app->GetProfile(), CDspMain::Instance, m_direct3D,
                                              screenWidth, screenHeight);
    m_dialog->SetMessageBox([this](const std::u16string& t, const std::u16string& c, uint32_t i) {
      m_boxes.push_back(Box{t, c, i});
    });
    return *m_dialog;
  }

  void CloseDialog() {
    // The dialog was given plain pointers to the Direct3D and display objects, so it is destroyed
    // before them. Clearing m_direct3D lets a test call this itself and TearDown call it again
    // without a second Release.
    m_dialog.reset();
    if (m_direct3D != nullptr) m_direct3D->Release();
    m_direct3D = nullptr;
    DestroyDspMain();
  }

  // A failed ASSERT here leaves this helper alone; the calling test is marked as failed but runs
  // on.
  void Store(const char* name, int32_t value) { ASSERT_TRUE(m_app->WriteSetting(name, value)); }
  std::string SettingsFile() const { return m_app->GetProfile().GetFilePath(); }

  std::string m_folder;
  std::unique_ptr<CWinSetupApp> m_app;
  std::unique_ptr<CWinSetupDlg> m_dialog;
  IDirect3D9* m_direct3D = nullptr;
  std::vector<Box> m_boxes;
};

TEST_F(Launcher, without_stored_values_the_dialog_offers_the_defaults) {
  CWinSetupDlg& dialog = OpenDialog();
  ASSERT_TRUE(dialog.OnInitDialog());

  EXPECT_EQ(Texts(dialog.m_adapterList), std::vector<std::u16string>{u"Fake GPU"});
  EXPECT_EQ(dialog.m_adapterList.GetCurSel(), 0);
  // With no stored size the dialog takes the screen size passed to OpenDialog, here 1280 x 1024,
  // which the adapter offers.
  EXPECT_EQ(SelectedText(dialog.m_resolutionList), u"1280 x 1024");
  EXPECT_TRUE(dialog.m_fullScreenCheck);
  EXPECT_TRUE(dialog.m_verticalSyncCheck);
  EXPECT_EQ(SelectedText(dialog.m_anisotropyList), u"x 2 ");
  EXPECT_EQ(SelectedText(dialog.m_multisamplingList), u"2x2 Samples");
  EXPECT_EQ(dialog.m_refreshRateText, u"100");
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(Launcher, a_screen_size_the_adapter_lacks_selects_the_first_listed_size) {
  CWinSetupDlg& dialog = OpenDialog(1366, 768);
  ASSERT_TRUE(dialog.OnInitDialog());
  // 1366 x 768 is not among the modes. The first mode, 800 x 600, is not listed, so the first
  // entry is 1024 x 768.
  EXPECT_EQ(SelectedText(dialog.m_resolutionList), u"1024 x 768");
}

TEST_F(Launcher, the_quality_lists_and_labels_read_as_the_english_table_says) {
  CWinSetupDlg& dialog = OpenDialog();
  ASSERT_TRUE(dialog.OnInitDialog());

  // Compared to the letter, including the blank that ends the entries x 2 and x 8.
  EXPECT_EQ(Texts(dialog.m_anisotropyList),
            (std::vector<std::u16string>{u"x 1 (fast, low quality)", u"x 2 ", u"x 4 (moderate quality)", u"x 8 ",
                                         u"x 16 (slow, high quality)"}));
  // The item data are the values that get stored: the factor itself for anisotropy, but the plain
  // steps 0 to 2 for multisampling.
  EXPECT_EQ(Data(dialog.m_anisotropyList), (std::vector<int32_t>{1, 2, 4, 8, 16}));
  EXPECT_EQ(Texts(dialog.m_multisamplingList), (std::vector<std::u16string>{u"<off>", u"2x2 Samples", u"4x4 Samples"}));
  EXPECT_EQ(Data(dialog.m_multisamplingList), (std::vector<int32_t>{0, 1, 2}));

  const std::pair<int32_t, std::u16string> labels[] = {
      {kWinSetupAdapterLabel, u"Available 3D Adapter"},
      {kWinSetupResolutionLabel, u"Screen resolution"},
      {kWinSetupMultisamplingLabel, u"Multisampling"},
      {kWinSetupAnisotropyLabel, u"Anisoptropic Filtering"},
      {kWinSetupFullScreenCheck, u"Fullscreen"},
      {kWinSetupVerticalSyncCheck, u"Vertical Sync"},
      {kWinSetupIdOk, u"Start game"},
      {kWinSetupIdCancel, u"Cancel"},
      {kWinSetupRefreshRateLabel, u"Max. Refresh rate"},
  };
  for (const auto& [id, text] : labels) EXPECT_EQ(dialog.GetControlText(id), text) << id;
}

TEST_F(Launcher, sizes_below_1024_by_768_are_left_out_and_each_size_is_offered_once_in_display_order) {
  // 1024 x 600 and 1280 x 720 are wide enough but too low, so both dimensions must reach the
  // limit. 1600 x 900 comes twice, differing only in refresh rate.
  FakeDirect3D().adapters[0].modes = {FakeMode(800, 600),  FakeMode(1024, 600),     FakeMode(1600, 900, 60),
                                      FakeMode(1024, 768), FakeMode(1600, 900, 75), FakeMode(1280, 720),
                                      FakeMode(1152, 864)};
  CWinSetupDlg& dialog = OpenDialog();
  ASSERT_TRUE(dialog.OnInitDialog());
  EXPECT_EQ(Texts(dialog.m_resolutionList), (std::vector<std::u16string>{u"1600 x 900", u"1024 x 768", u"1152 x 864"}));
  // Item data are positions in the mode list, which keeps the small sizes.
  EXPECT_EQ(Data(dialog.m_resolutionList), (std::vector<int32_t>{2, 3, 5}));
}

TEST_F(Launcher, stored_values_outside_the_choices_select_the_first_entries_and_ok_writes_them) {
  // None of these is a valid choice: the switches are neither 0 nor 1, 3 is no offered anisotropy
  // factor, 5 lies beyond the multisampling steps 0 to 2, and the adapter has no 1300 x 700 mode.
  Store("fullscreen", 2);
  Store("vsynch", 7);
  Store("anisotropy", 3);
  Store("multisampling", 5);
  Store("resolution_w", 1300);
  Store("resolution_h", 700);
  CWinSetupDlg& dialog = OpenDialog();
  ASSERT_TRUE(dialog.OnInitDialog());
  // A stored number other than 0 does not simply count as checked: 2 and 7 both leave the box
  // empty.
  EXPECT_FALSE(dialog.m_fullScreenCheck);
  EXPECT_FALSE(dialog.m_verticalSyncCheck);
  EXPECT_EQ(SelectedText(dialog.m_anisotropyList), u"x 1 (fast, low quality)");
  EXPECT_EQ(SelectedText(dialog.m_multisamplingList), u"<off>");
  EXPECT_EQ(SelectedText(dialog.m_resolutionList), u"1024 x 768");

  // OK stores what the controls show now, so the invalid numbers are replaced by the choices that
  // stood in for them.
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(m_app->ReadSetting("fullscreen", -1), 0);
  EXPECT_EQ(m_app->ReadSetting("vsynch", -1), 0);
  EXPECT_EQ(m_app->ReadSetting("anisotropy", -1), 1);
  EXPECT_EQ(m_app->ReadSetting("multisampling", -1), 0);
  EXPECT_EQ(m_app->ReadSetting("resolution_w", -1), 1024);
  EXPECT_EQ(m_app->ReadSetting("resolution_h", -1), 768);
}

TEST_F(Launcher, only_adapters_that_pass_the_test_are_listed_and_the_list_follows_the_chosen_one) {
  // Each rejected adapter misses exactly one requirement: pixel shader 3.0, float render targets
  // or vertex shader 3.0. A check that were dropped would therefore let one more name into the
  // list.
  FakeDirect3D().adapters = {
      FakeAdapter{"Old GPU", D3DVS_VERSION(3, 0), D3DPS_VERSION(2, 0), true, {FakeMode(1024, 768)}},
      FakeAdapter{
          "New GPU", D3DVS_VERSION(3, 0), D3DPS_VERSION(3, 0), true, {FakeMode(1920, 1200), FakeMode(1680, 1050)}},
      FakeAdapter{"No float targets", D3DVS_VERSION(3, 0), D3DPS_VERSION(3, 0), false, {FakeMode(1024, 768)}},
      FakeAdapter{"Old vertex shaders", D3DVS_VERSION(2, 0), D3DPS_VERSION(3, 0), true, {FakeMode(1024, 768)}},
  };
  CWinSetupDlg& dialog = OpenDialog();
  ASSERT_TRUE(dialog.OnInitDialog());
  EXPECT_EQ(Texts(dialog.m_adapterList), std::vector<std::u16string>{u"New GPU"});
  // The data hold the adapter's Direct3D number, 1, although its position in the list is 0. OK
  // must store the number, as checked below.
  EXPECT_EQ(Data(dialog.m_adapterList), std::vector<int32_t>{1});
  EXPECT_EQ(Texts(dialog.m_resolutionList), (std::vector<std::u16string>{u"1920 x 1200", u"1680 x 1050"}));
  // X8R8G8B8 (22), render target with vertex-texture query, texture (3), A32B32G32R32F (116).
  ASSERT_FALSE(FakeDirect3D().formatChecks.empty());
  // Adapter 0 already failed on its pixel shaders.
  EXPECT_EQ(FakeDirect3D().formatChecks[0], "1/22/1048577/3/116");

  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(m_app->ReadSetting("adapter", -1), 1);
  // The 1280 x 1024 screen matches neither of this adapter's modes, so the first one was selected
  // and stored.
  EXPECT_EQ(m_app->ReadSetting("resolution_w", -1), 1920);
}

TEST_F(Launcher, an_adapter_without_a_large_enough_mode_leaves_the_list_empty_and_ok_keeps_the_stored_size) {
  // The first mode fails on both dimensions, the second on its height alone.
  FakeDirect3D().adapters[0].modes = {FakeMode(800, 600), FakeMode(1024, 600)};
  Store("resolution_w", 1600);
  Store("resolution_h", 900);
  CWinSetupDlg& dialog = OpenDialog();
  ASSERT_TRUE(dialog.OnInitDialog());
  EXPECT_EQ(dialog.m_resolutionList.GetCount(), 0);
  EXPECT_EQ(dialog.m_resolutionList.GetCurSel(), -1);
  // With nothing selected there is no size to write. OK still succeeds and must leave the stored
  // 1600 x 900 as it was.
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(m_app->ReadSetting("resolution_w", -1), 1600);
  EXPECT_EQ(m_app->ReadSetting("resolution_h", -1), 900);
}

TEST_F(Launcher, a_stored_adapter_that_passes_is_selected) {
  FakeDirect3D().adapters.push_back(
      FakeAdapter{"Second GPU", D3DVS_VERSION(3, 0), D3DPS_VERSION(3, 0), true, {FakeMode(2560, 1440)}});
  // The stored number counts adapters from 0, so 1 means the one just added.
  Store("adapter", 1);
  CWinSetupDlg& dialog = OpenDialog();
  ASSERT_TRUE(dialog.OnInitDialog());
  EXPECT_EQ(SelectedText(dialog.m_adapterList), u"Second GPU");
  // The sizes must come from the selected adapter and not from adapter 0.
  EXPECT_EQ(Texts(dialog.m_resolutionList), std::vector<std::u16string>{u"2560 x 1440"});
}

TEST_F(Launcher, the_values_written_on_ok_are_the_ones_the_game_reads) {
  CWinSetupDlg& dialog = OpenDialog();
  ASSERT_TRUE(dialog.OnInitDialog());
  dialog.m_resolutionList.SetCurSel(2);  // 1920 x 1080
  dialog.m_fullScreenCheck = false;
  dialog.m_verticalSyncCheck = true;
  // List positions and stored values differ here: position 4 holds 16, and the game must read 16.
  // For multisampling, position 2 also holds the value 2.
  dialog.m_anisotropyList.SetCurSel(4);
  dialog.m_multisamplingList.SetCurSel(2);
  dialog.m_refreshRateText = u"75";
  ASSERT_TRUE(dialog.OnOK());

  // Reading back through the game's own function ties both sides to the same names and meanings; a
  // name changed on one side alone fails here.
  CGameDisplaySettings settings;
  int32_t adapter = -1;
  ReadDisplaySettings("Kestrano", settings, adapter);
  EXPECT_EQ(adapter, 0);
  EXPECT_EQ(settings.m_width, 1920);
  EXPECT_EQ(settings.m_height, 1080);
  EXPECT_FALSE(settings.m_fullScreen);
  EXPECT_TRUE(settings.m_verticalSync);
  EXPECT_EQ(settings.m_anisotropy, 16);
  EXPECT_EQ(settings.m_multisampling, 2);
  EXPECT_EQ(settings.m_refreshRate, 75);

  // The eight values, in the order they are written.
  std::ifstream in(SettingsFile());
  std::stringstream text;
  text << in.rdbuf();
  const char* names[] = {"adapter", "resolution_w", "resolution_h",  "fullscreen",
                         "vsynch",  "anisotropy",   "multisampling", "refreshrate"};
  size_t at = 0;
  for (const char* name : names) {
    // Each search starts where the last name was found, so a name written too early is missed and
    // fails the test. The quotes keep a name from matching inside a longer one.
    const size_t found = text.str().find(std::string("\"") + name + "\"", at);
    ASSERT_NE(found, std::string::npos) << name;
    at = found;
  }
}

TEST_F(Launcher, a_refresh_rate_text_counts_only_when_it_is_a_positive_number) {
  // Whatever is not a positive 32-bit number becomes the default of 100. The eleven digits of
  // 99999999999 exceed that range, and the last text is cut to fifteen zeros, which read as 0 and
  // not as 85.
  const std::pair<std::u16string, int32_t> cases[] = {
      {u"75", 75},
      {u"0", 100},
      {u"", 100},
      {u"-5", 100},
      {u"abc", 100},
      {u"99999999999", 100},
      {u"0000000000000000085", 100},  // only the first 15 characters are read
  };
  for (const auto& [text, expected] : cases) {
    CWinSetupDlg& dialog = OpenDialog();
    ASSERT_TRUE(dialog.OnInitDialog());
    dialog.m_refreshRateText = text;
    dialog.ReadControls();
    EXPECT_EQ(dialog.m_refreshRate, expected) << std::string(text.begin(), text.end());
    // Closing in each round releases this case's Direct3D object; the next OpenDialog overwrites
    // the pointer, and the reference would be lost.
    CloseDialog();
  }
}

TEST_F(Launcher, table_texts_used_as_formats_take_only_their_one_text_argument) {
  // Every %s takes the same text and %% becomes one percent sign, while other specifiers and a
  // lone % at the end stay as they are. Passed to printf, %d or %n in a table text would reach for
  // arguments that nobody supplied.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"<off>", u"<off>"},
      {u"2x2 %s", u"2x2 Samples"},
      {u"%d %n %x %s", u"%d %n %x Samples"},
      {u"100%% %s%s", u"100% SamplesSamples"},
      {u"trailing %", u"trailing %"},
  };
  for (const auto& [format, expected] : cases) EXPECT_EQ(WinSetupFormat(format, u"Samples"), expected);
}

TEST_F(Launcher, without_a_supported_adapter_the_dialog_says_so_and_writes_nothing) {
  FakeDirect3D().adapters[0].pixelShader = D3DPS_VERSION(2, 0);
  CWinSetupDlg& dialog = OpenDialog();
  // The callback would confirm the dialog, yet the result is a failure because no adapter passed.
  // No box function is handed over here, so the message arrives through the one OpenDialog set.
  EXPECT_EQ(WinSetupDoModal(
                dialog, [](CWinSetupDlg&) { return true; }, nullptr),
            kWinSetupResultFailed);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, u"This game requires a shader model 3.0 compatible graphics adapter.");
  EXPECT_EQ(m_boxes[0].caption, u"Error");
  EXPECT_EQ(m_boxes[0].icon, kWinSetupIconExclamation);
  EXPECT_FALSE(fs::exists(SettingsFile()));
}

TEST_F(Launcher, without_a_display_object_the_dialog_reports_no_adapter) {
  // Both the display object and the Direct3D object are null, and initialising must still end in
  // one message and a plain false.
  CWinSetupDlg dialog(m_app->GetStrings(), m_app->GetProfile(), nullptr, nullptr, 1280, 1024);
  std::vector<Box> boxes;
  dialog.SetMessageBox([&](const std::u16string& t, const std::u16string& c, uint32_t i) {
    boxes.push_back({t, c, i});
  });
  EXPECT_FALSE(dialog.OnInitDialog());
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(Launcher, a_malformed_settings_file_is_reported_and_its_other_lines_survive_ok) {
  // Opening a file for writing does not create its folders.
  fs::create_directories(fs::path(SettingsFile()).parent_path());
  {
    std::ofstream out(SettingsFile());
    // The lines cover three cases: a known name with text instead of a number, a line that is no
    // value at all, and a valid 8.
    out << "[display]\n\"resolution_w\"=\"wide\"\nthis line is no value\n\"anisotropy\"=dword:00000008\n";
  }
  CWinSetupDlg& dialog = OpenDialog();
  std::vector<Box> boxes;
  const auto record = [&](const std::u16string& t, const std::u16string& c, uint32_t i) { boxes.push_back({t, c, i}); };
  // The problem with the file is reported but does not stop the dialog, which still ends with OK.
  EXPECT_EQ(WinSetupDoModal(
                dialog, [](CWinSetupDlg&) { return true; }, record),
            kWinSetupResultOk);
  ASSERT_EQ(boxes.size(), 1u);
  const std::string text(boxes[0].text.begin(), boxes[0].text.end());
  EXPECT_NE(text.find("The value \"resolution_w\" in the settings file is not a 32-bit number"), std::string::npos)
      << text;
  EXPECT_NE(text.find(SettingsFile()), std::string::npos) << text;
  EXPECT_EQ(boxes[0].icon, kWinSetupIconExclamation);
  EXPECT_EQ(m_app->ReadSetting("anisotropy", -1), 8);
  // The unreadable width counts as not stored, so the screen size was selected and its 1280
  // replaced the text, while the valid anisotropy above kept its 8.
  EXPECT_EQ(m_app->ReadSetting("resolution_w", -1), 1280);

  std::ifstream in(SettingsFile());
  std::stringstream saved;
  saved << in.rdbuf();
  EXPECT_NE(saved.str().find("this line is no value"), std::string::npos);
}

TEST_F(Launcher, steam_language_names_map_to_language_ids_exactly) {
  // The match is exact, and -1 means no such language. Russian and Czech are known with a small
  // and a capital first letter, but English with a capital is not, nor is korean without its final
  // a.
  const std::pair<const char*, int32_t> cases[] = {
      {"english", 0},  {"german", 2},   {"french", 3},  {"italian", 6},     {"spanish", 4},
      {"japanese", 1}, {"koreana", 11}, {"russian", 8}, {"Russian", 8},     {"czech", 12},
      {"Czech", 12},   {"English", -1}, {"korean", -1}, {"portuguese", -1}, {"", -1},
  };
  for (const auto& [name, language] : cases) EXPECT_EQ(WinSetupLanguageFromSteam(name), language) << name;
}

TEST_F(Launcher, the_string_table_holds_its_languages_in_order_with_every_text) {
  size_t size = 0;
  const uint8_t* bytes = WinSetupStringResourceBytes(size);
  ASSERT_GT(size, 12u);
  const auto u32 = [&](size_t at) {
    // Puts four bytes together with the lowest first. The highest is widened to unsigned before
    // the shift, because from 0x80 on it would overflow a signed int.
    return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24);
  };
  std::vector<std::string> codes;
  // The language count lies at byte 8 and the entries start at byte 12. An entry is a four-byte
  // length, the code itself and four more bytes that are passed over here. Three-letter codes take
  // 11 bytes each, so the entries lie at 12, 23, 34 and so on.
  size_t at = 12;
  for (uint32_t i = 0; i < u32(8); ++i) {
    const uint32_t length = u32(at);
    codes.emplace_back(reinterpret_cast<const char*>(bytes + at + 4), length);
    at += 8 + length;
  }
  EXPECT_EQ(codes, (std::vector<std::string>{"ger", "eng", "fra", "ita", "spa", "jap", "kor"}));
  for (const char* code : {"GER", "ENG", "FRA", "ITA", "SPA", "JAP", "KOR"}) {
    // The table spells its codes in small letters, so finding them by capitals also shows that the
    // lookup ignores case.
    ASSERT_TRUE(m_app->LoadStrings(code)) << code;
    for (uint32_t index :
         {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 18u, 19u, 20u, 21u, 22u, 23u}) {
      EXPECT_FALSE(m_app->GetStrings()->GetString(index).empty()) << code << " " << index;
    }
  }
}

// A whole run with a host of fakes.
class LauncherRun : public Launcher {
 protected:
  void SetUp() override {
    Launcher::SetUp();
    // LC_ALL and LC_MESSAGES take precedence over LANG, so they must be gone for LANG to decide
    // the system language.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "en_US.UTF-8", 1);
    // Drops the system information kept from earlier, so that the run works out the language from
    // the environment set here.
    CBaseSystemInfo::Destroy();
    m_host.m_screenWidth = 1280;
    m_host.m_screenHeight = 1024;
    m_host.m_steamInit = [] { return true; };
    // Reads the member when the launcher asks, so a test can still change the language after
    // SetUp.
    m_host.m_steamLanguage = [this] { return m_steamLanguage; };
    m_host.m_messageBox = [this](const std::u16string& t, const std::u16string& c, uint32_t i) {
      m_boxes.push_back(Box{t, c, i});
    };
    // Takes the place of the window but runs the real dialog logic. The inner callback plays the
    // user: it notes a label that shows the language in use, then returns true for OK or false for
    // Cancel.
    m_host.m_runDialog = [this](CWinSetupDlg& dialog) {
      ++m_dialogs;
      return WinSetupDoModal(
          dialog,
          [this](CWinSetupDlg& d) {
            m_labelShown = d.GetControlText(kWinSetupAdapterLabel);
            return m_pressOk;
          },
          m_host.m_messageBox);
    };
    // An empty m_startError means the game started; any other text makes the start fail with that
    // text as the reason.
    m_host.m_startGame = [this](std::string& error) {
      ++m_gameStarts;
      error = m_startError;
      return m_startError.empty();
    };
  }
  void TearDown() override {
    // Keeps the language of this run from reaching later tests.
    CBaseSystemInfo::Destroy();
    Launcher::TearDown();
  }

  void Run() {
    CWinSetupApp app;
    // InitInstance returns false after a good run as well as after a failed one, so only the exit
    // status tells them apart.
    EXPECT_FALSE(app.InitInstance(m_host));
    m_exitStatus = app.GetExitStatus();
  }

  CWinSetupHost m_host;
  std::string m_steamLanguage = "english";
  bool m_pressOk = true;
  std::string m_startError;
  int32_t m_dialogs = 0;
  int32_t m_gameStarts = 0;
  // Starts at -1, which is neither the success nor the failure status the tests expect, so a run
  // that never took place is noticed.
  int32_t m_exitStatus = -1;
  std::u16string m_labelShown;
};

TEST_F(LauncherRun, ok_writes_the_settings_and_starts_the_game) {
  Run();
  EXPECT_EQ(m_dialogs, 1);
  EXPECT_EQ(m_gameStarts, 1);
  // Run used an application object of its own, so m_app finds the value through the settings file.
  EXPECT_EQ(m_app->ReadSetting("refreshrate", -1), 100);
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_EQ(m_labelShown, u"Available 3D Adapter");
  EXPECT_EQ(m_exitStatus, 0);
}

TEST_F(LauncherRun, cancel_writes_nothing_and_starts_nothing) {
  m_pressOk = false;
  Run();
  EXPECT_EQ(m_dialogs, 1);
  EXPECT_EQ(m_gameStarts, 0);
  // Not even a file of defaults may appear after Cancel.
  EXPECT_FALSE(fs::exists(SettingsFile()));
}

TEST_F(LauncherRun, a_steam_failure_is_shown_and_ends_the_run) {
  m_host.m_steamInit = [] { return false; };
  Run();
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, u"Failed to initialize Steam API. Make sure Steam client is running.");
  EXPECT_EQ(m_boxes[0].caption, u"Error");
  EXPECT_EQ(m_boxes[0].icon, kWinSetupIconError);
  // Steam is asked first: after its failure neither the dialog nor the game is reached.
  EXPECT_EQ(m_dialogs, 0);
  EXPECT_EQ(m_gameStarts, 0);
  EXPECT_EQ(m_exitStatus, 1);
  EXPECT_FALSE(fs::exists(SettingsFile()));
}

TEST_F(LauncherRun, a_game_that_cannot_start_is_reported_in_the_users_language) {
  m_startError = "/opt/x/Game: No such file or directory";
  const struct {
    const char* steam;
    std::u16string text;
    std::u16string caption;
  } cases[] = {
      {"english", u"The game could not be started: /opt/x/Game: No such file or directory", u"Error"},
      {"german", u"Das Spiel konnte nicht gestartet werden: /opt/x/Game: No such file or directory", u"Fehler"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steam);
    m_steamLanguage = c.steam;
    // Both cases record into the same list, so the box of the case before has to go for the count
    // of one to hold.
    m_boxes.clear();
    Run();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, c.text);
    EXPECT_EQ(m_boxes[0].caption, c.caption);
    EXPECT_EQ(m_boxes[0].icon, kWinSetupIconError);
    EXPECT_EQ(m_exitStatus, 1);
  }
}

TEST_F(LauncherRun, settings_that_cannot_be_stored_are_reported_in_the_users_language) {
  // The settings folder lies below a file: nothing can be stored there.
  const std::string file = m_folder + "/file";
  { std::ofstream(file) << "x"; }
  // The variable now names a regular file, and no folder can be created below that.
  setenv("XDG_CONFIG_HOME", file.c_str(), 1);
  m_steamLanguage = "french";
  Run();
  // Only the first box is checked, so further messages do not fail the test.
  ASSERT_GE(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, u"Les param\u00E8tres d'affichage n'ont pas pu \u00EAtre enregistr\u00E9s.");
  EXPECT_EQ(m_boxes[0].caption, u"Erreur");
  EXPECT_EQ(m_gameStarts, 1) << "the game still starts with the values stored before";
  setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
}

TEST_F(LauncherRun, no_supported_adapter_writes_nothing_starts_nothing_and_ends_the_run_as_failed) {
  // The adapter keeps its other abilities, so the old vertex shader version alone must end the
  // run.
  FakeDirect3D().adapters[0].vertexShader = D3DVS_VERSION(2, 0);
  Run();
  EXPECT_EQ(m_gameStarts, 0);
  EXPECT_EQ(m_exitStatus, 1);
  EXPECT_FALSE(fs::exists(SettingsFile()));
  // A single box: the dialog has already told the user, and the run must not add a second message
  // about its failure.
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].icon, kWinSetupIconExclamation);
}

TEST_F(LauncherRun, the_steam_language_chooses_the_texts_and_languages_without_a_section_fall_back_to_german) {
  const std::pair<const char*, std::u16string> cases[] = {
      {"english", u"Available 3D Adapter"},    {"german", u"Verfügbarer 3D-Adapter"},
      {"french", u"Adaptateur 3D disponible"}, {"russian", u"Verfügbarer 3D-Adapter"},
      {"Czech", u"Verfügbarer 3D-Adapter"},
  };
  for (const auto& [language, label] : cases) {
    m_steamLanguage = language;
    // Without this the language of the case before would still be in the system information when
    // the next run starts.
    CBaseSystemInfo::Destroy();
    Run();
    EXPECT_EQ(m_labelShown, label) << language;
  }
  // The last case was Czech. Its texts came from the German section, but the system information
  // keeps the language as 12, so the fallback concerns the texts alone.
  EXPECT_EQ(CBaseSystemInfo::Instance()->m_language, 12);
}

TEST_F(LauncherRun, an_unknown_steam_language_keeps_the_system_language) {
  // SetUp chose English, so French texts can come only from this variable and not from a default.
  setenv("LANG", "fr_FR.UTF-8", 1);
  m_steamLanguage = "klingon";
  Run();
  EXPECT_EQ(m_labelShown, u"Adaptateur 3D disponible");
}

// The game program: started by its path, without shell or arguments.
class GameStart : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/launcher-game-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
  }
  void WriteProgram(const std::string& name, const std::string& body, bool executable) {
    std::ofstream out(m_folder + "/" + name);
    out << body;
    // Closed before the program is started: the text must be on file, and Linux refuses to execute
    // a file that is still open for writing.
    out.close();
    fs::permissions(m_folder + "/" + name,
                    executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
  }
  std::string m_folder;
};

TEST_F(GameStart, the_game_beside_the_launcher_is_its_own_folder_s_game) {
  std::string path;
  std::string error;
  ASSERT_TRUE(WinSetupGamePath(path, error)) << error;
  // The link leads to the running test program, which takes the launcher's place here, so the game
  // is expected in the test program's folder.
  const fs::path self = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(fs::path(path), self.parent_path() / "Game");
}

TEST_F(GameStart, the_program_runs_without_arguments_in_the_launcher_s_folder) {
  const std::string marker = m_folder + "/marker";
  // The script leaves its argument count and working folder in the marker file. Both echo and pwd
  // are built into the shell, so it works although PATH leads nowhere below.
  WriteProgram("Game", "#!/bin/sh\necho \"$# $(pwd)\" > '" + marker + "'\n", true);
  // Nothing in the environment decides which program runs.
  const char* path = std::getenv("PATH");
  const std::string oldPath = path != nullptr ? path : "";
  setenv("PATH", "/nonexistent", 1);
  pid_t pid = 0;
  std::string error;
  const bool started = WinSetupStartProgram(m_folder + "/Game", pid, error);
  // Put back before the result is checked, because a failing ASSERT leaves the test at once and
  // would pass the broken PATH on to later tests.
  setenv("PATH", oldPath.c_str(), 1);
  ASSERT_TRUE(started) << error;
  int status = 0;
  // The start returns while the child may still be running, so the marker can be read only after
  // this wait, which also clears up the ended child.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  std::ifstream in(marker);
  std::string line;
  std::getline(in, line);
  // No arguments were passed, and the child has the same working folder as this process.
  EXPECT_EQ(line, "0 " + fs::current_path().string());
}

TEST_F(GameStart, a_missing_or_unrunnable_game_is_reported_with_its_path) {
  WriteProgram("NotExecutable", "#!/bin/sh\n", false);
  fs::create_directory(m_folder + "/Folder");
  // Three different reasons to fail: no such file, a file without execute permission and a folder.
  // In each case the error has to name the full path.
  for (const char* name : {"Missing", "NotExecutable", "Folder"}) {
    pid_t pid = 0;
    std::string error;
    const std::string path = m_folder + "/" + name;
    EXPECT_FALSE(WinSetupStartProgram(path, pid, error)) << name;
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
}

}  // namespace

TEST(WinSetupText, narrow_names_widen_through_the_code_page_not_by_sign_extension) {
  // In code page 1252 the byte E9 is é and 80 is the euro sign, U+20AC. Copying a signed char
  // straight into a UTF-16 unit would give FFE9 and FF80 instead.
  EXPECT_EQ(WinSetupWiden("Caf\xE9 \x80"), u"Caf\u00E9 \u20AC");
  EXPECT_EQ(WinSetupWiden("GPU 1"), u"GPU 1");
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "launcher/win_setup_profile.h"

class CBaseText;
class CWinSetupDlg;

// Dialog results.
inline constexpr int32_t kWinSetupResultOk = 1;
inline constexpr int32_t kWinSetupResultCancel = 2;
// The dialog could not start (no supported adapter): the run has failed.
inline constexpr int32_t kWinSetupResultFailed = 3;

// What a run of the launcher needs around its own logic. The program fills it
// with the Steam layer, GTK and the process start; tests with fakes.
struct CWinSetupHost {
  using MessageBoxFunction =
      std::function<void(const std::u16string& text, const std::u16string& caption, uint32_t icon)>;

  std::function<bool()> m_steamInit;
  // The Steam client's game language name ("english", "german", ...).
  std::function<std::string()> m_steamLanguage;
  // A message box without an owner window.
  MessageBoxFunction m_messageBox;
  // Shows the dialog modally (see WinSetupDoModal) and answers
  // kWinSetupResultOk, kWinSetupResultCancel or kWinSetupResultFailed.
  std::function<int32_t(CWinSetupDlg&)> m_runDialog;
  // Starts the game; false with a message when it cannot.
  std::function<bool(std::string& error)> m_startGame;
  // The size of the primary screen: the default resolution.
  int32_t m_screenWidth = 1024;
  int32_t m_screenHeight = 768;
};

// The launcher application: language, Steam check, the settings dialog over
// the display's adapters, and the start of the game.
class CWinSetupApp {
 public:
  CWinSetupApp();
  ~CWinSetupApp();
  CWinSetupApp(const CWinSetupApp&) = delete;
  CWinSetupApp& operator=(const CWinSetupApp&) = delete;

  // The whole run. Answers false: the launcher keeps no main window and ends
  // when this returns.
  bool InitInstance(CWinSetupHost& host);

  // Replaces the string table with the section of `languageCode` (upper
  // case, compared lower-cased) of the launcher's own table; false when the
  // table is damaged (the texts read before the damage are kept).
  bool LoadStrings(const std::string& languageCode);
  const CBaseText* GetStrings() const { return m_strings.get(); }

  int32_t ReadSetting(const char* valueName, int32_t defaultValue) {
    return m_profile.ReadSetting(valueName, defaultValue);
  }
  bool WriteSetting(const char* valueName, int32_t value) { return m_profile.WriteSetting(valueName, value); }
  CWinSetupProfile& GetProfile() { return m_profile; }

  // The result of the last dialog, 0 before one ran.
  int32_t GetDialogResult() const { return m_dialogResult; }
  // The program's exit status after InitInstance: 1 when the Steam interface
  // could not start or the game could not be started, else 0.
  int32_t GetExitStatus() const { return m_failed ? 1 : 0; }

 private:
  std::string m_profileName = "display";
  std::unique_ptr<CBaseText> m_strings;
  CWinSetupProfile m_profile;
  int32_t m_dialogResult = 0;
  bool m_failed = false;
};

// The language id of a Steam language name (exact, case matters); -1 when the
// name is not one the launcher knows.
int32_t WinSetupLanguageFromSteam(const std::string& name);

// Runs the dialog the way a modal dialog does: OnInitDialog (false ends it
// without OK), then `interact` shows it and lets the user choose, answering
// true for OK; OK writes the values (OnOK). A failed write is reported in a
// box through `messageBox` and the dialog still ends with OK.
int32_t WinSetupDoModal(CWinSetupDlg& dialog, const std::function<bool(CWinSetupDlg&)>& interact,
                        const CWinSetupHost::MessageBoxFunction& messageBox);

// The launcher's localisation table (built from its text source and carried
// inside the program).
const uint8_t* WinSetupStringResourceBytes(size_t& size);
// The dialog's banner and the window icon, PNG files drawn by the content
// kit and carried inside the program.
const uint8_t* WinSetupBannerPngBytes(size_t& size);
const uint8_t* WinSetupIconPngBytes(size_t& size);

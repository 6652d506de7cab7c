/*
 * Runs the launcher from start to end, with the steps that depend on the platform supplied by a
 * CWinSetupHost. InitInstance loads the texts, starts Steam, loads the texts again in Steam's
 * language, runs the dialog and, after OK, starts the game. WinSetupDoModal is the dialog's own
 * sequence, which a host can use for its m_runDialog: initialise, report replaced settings, let
 * the user choose, store. The result and the failure flag stay in the app object for its caller.
 */
#include "launcher/win_setup_app.h"

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/system_info.h"
#include "code_shared/base/text.h"
#include "code_shared/display/main.h"
#include "launcher/win_setup_dlg.h"
#include "platform/d3d9/d3d9.h"

namespace win_setup_app {

struct SteamLanguage {
  const char* m_name;
  int32_t m_language;
};
// Names are compared exactly, including case, which is why two languages are listed in both
// spellings.
constexpr SteamLanguage kSteamLanguages[] = {
    {"english", 0},  {"german", 2},  {"french", 3},  {"italian", 6}, {"spanish", 4}, {"japanese", 1},
    {"koreana", 11}, {"russian", 8}, {"Russian", 8}, {"czech", 12},  {"Czech", 12},
};

// Messages from the system (paths, reasons) are UTF-8; a byte that starts
// no valid sequence shows as U+FFFD.
std::u16string FromUtf8(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const uint8_t lead = static_cast<uint8_t>(text[i]);
    // The lead byte's top bits give the length, and 0 marks a byte that cannot start a sequence.
    // For example, 0xC3 0xA9 has length 2 and gives (0x03 << 6) | 0x29 = 0xE9.
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    uint32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1Fu) : length == 3 ? (lead & 0x0Fu) : (lead & 0x07u);
    bool valid = length != 0 && i + length <= text.size();
    for (size_t k = 1; valid && k < length; ++k) {
      const uint8_t next = static_cast<uint8_t>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3Fu);
    }
    // Surrogate values and values past 0x10FFFF are refused too. Only one byte is skipped, so a
    // valid sequence that starts right after the bad byte is still read.
    if (!valid || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    if (code >= 0x10000) {
      // Values past 16 bits become a surrogate pair: 0x1F600 leaves 0xF600, whose upper part 0x3D
      // gives 0xD83D and whose lower ten bits 0x200 give 0xDE00.
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
    i += length;
  }
  return out;
}

// A language number outside the table falls back to English instead of indexing past its end.
const char* UpperCodeOf(int32_t language) {
  return (language >= 0 && language < kBaseLanguageCount) ? kBaseLanguages[language].m_upperCode : "ENG";
}

}  // namespace win_setup_app

namespace wsa = win_setup_app;

CWinSetupApp::CWinSetupApp() = default;
CWinSetupApp::~CWinSetupApp() = default;

int32_t WinSetupLanguageFromSteam(const std::string& name) {
  for (const auto& entry : wsa::kSteamLanguages) {
    if (name == entry.m_name) return entry.m_language;
  }
  return -1;
}

// Replaces the previous text table, so pointers to the old one end here. The table is kept even
// when it is incomplete and false is returned.
bool CWinSetupApp::LoadStrings(const std::string& languageCode) {
  size_t size = 0;
  const uint8_t* bytes = WinSetupStringResourceBytes(size);
  CBaseMemoryStreamIn stream(bytes, static_cast<uint32_t>(size), false, false);
  m_strings = std::make_unique<CBaseText>(stream, languageCode);
  return m_strings->IsComplete();
}

bool CWinSetupApp::InitInstance(CWinSetupHost& host) {
  CBaseSystemInfo::Create();
  CBaseSystemInfo* system = CBaseSystemInfo::Instance();
  // Loaded before Steam starts, so the message about a failed start already has its texts.
  LoadStrings(wsa::UpperCodeOf(system->m_language));

  if (!host.m_steamInit || !host.m_steamInit()) {
    if (host.m_messageBox) host.m_messageBox(m_strings->GetString(15), m_strings->GetString(14), kWinSetupIconError);
    m_failed = true;
    return false;
  }
  if (host.m_steamLanguage) {
    const int32_t language = WinSetupLanguageFromSteam(host.m_steamLanguage());
    // A name that is not in the table gives -1 and leaves the system's language in place.
    if (language >= 0) system->m_language = language;
  }
  LoadStrings(wsa::UpperCodeOf(system->m_language));

  // The display object names the adapters; a Direct3D object of our own
  // answers the capability, format and mode queries for any adapter.
  const bool createdDisplay = CreateDspMain(0, nullptr, nullptr, false);
  IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
  int32_t result = kWinSetupResultCancel;
  {
    // The inner block ends the dialog's life before the Direct3D object is released and the
    // display destroyed, as it was given access to both.
    CWinSetupDlg dialog(m_strings.get(), m_profile, CDspMain::Instance, direct3D, host.m_screenWidth,
                        host.m_screenHeight);
    dialog.SetMessageBox(host.m_messageBox);
    if (host.m_runDialog) result = host.m_runDialog(dialog);
  }
  if (direct3D != nullptr) direct3D->Release();
  // A display that this call did not create is left alone.
  if (createdDisplay) DestroyDspMain();
  m_dialogResult = result;
  if (result == kWinSetupResultFailed) m_failed = true;

  if (result == kWinSetupResultOk && host.m_startGame) {
    std::string error;
    if (!host.m_startGame(error)) m_failed = true;
    if (m_failed && host.m_messageBox) {
      host.m_messageBox(WinSetupFormat(m_strings->GetString(kWinSetupTextGameNotStarted), wsa::FromUtf8(error)),
                        m_strings->GetString(14), kWinSetupIconError);
    }
  }
  // False is returned on success as well; the outcome is in m_dialogResult and m_failed.
  return false;
}

int32_t WinSetupDoModal(CWinSetupDlg& dialog, const std::function<bool(CWinSetupDlg&)>& interact,
                        const CWinSetupHost::MessageBoxFunction& messageBox) {
  // The dialog has said why it cannot start; the user cancelled nothing.
  if (!dialog.OnInitDialog()) return kWinSetupResultFailed;
  // Values of the wrong kind in a hand-edited settings file were replaced by
  // their defaults; say so before the user stores over them.
  const auto& problems = dialog.GetProfile().GetProblems();
  if (!problems.empty() && messageBox) {
    std::u16string text;
    for (const auto& problem : problems) {
      text += WinSetupFormat(dialog.GetText(problem.m_text), wsa::FromUtf8(problem.m_valueName)) + u"\n";
    }
    text += wsa::FromUtf8(dialog.GetProfile().GetFilePath());
    messageBox(text, dialog.GetText(14), kWinSetupIconExclamation);
  }
  // Without an interact function the result is a cancel, and OnOK does not run.
  if (!interact || !interact(dialog)) return kWinSetupResultCancel;
  if (!dialog.OnOK()) {
    // The game still starts, with the values stored before.
    if (messageBox) messageBox(dialog.GetText(kWinSetupTextNotStored), dialog.GetText(14), kWinSetupIconError);
  }
  return kWinSetupResultOk;
}

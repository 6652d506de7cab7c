#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class CBaseText;
class CDspMain;
class CWinSetupProfile;
class IDirect3D9;

// Control ids of the settings dialog.
inline constexpr int32_t kWinSetupIdOk = 1;
inline constexpr int32_t kWinSetupIdCancel = 2;
inline constexpr int32_t kWinSetupFullScreenCheck = 1000;
inline constexpr int32_t kWinSetupResolutionList = 1001;
inline constexpr int32_t kWinSetupMultisamplingList = 1002;
inline constexpr int32_t kWinSetupAnisotropyList = 1003;
inline constexpr int32_t kWinSetupAdapterList = 1004;
inline constexpr int32_t kWinSetupVerticalSyncCheck = 1005;
inline constexpr int32_t kWinSetupAdapterLabel = 1006;
inline constexpr int32_t kWinSetupResolutionLabel = 1007;
inline constexpr int32_t kWinSetupMultisamplingLabel = 1008;
inline constexpr int32_t kWinSetupAnisotropyLabel = 1009;
inline constexpr int32_t kWinSetupRefreshRateLabel = 1010;
inline constexpr int32_t kWinSetupRefreshRateEdit = 1012;

// String-table texts of the two failures after OK: the settings not stored,
// and the game not started (a format taking the reason).
inline constexpr uint32_t kWinSetupTextNotStored = 19;
inline constexpr uint32_t kWinSetupTextGameNotStarted = 20;

// Message box kinds the dialog asks for.
inline constexpr uint32_t kWinSetupIconError = 0x10;
inline constexpr uint32_t kWinSetupIconExclamation = 0x30;

// A drop-down list's contents: entries in the order added (never sorted),
// each with its item data, and the selected position (-1 for none).
class CWinSetupComboBox {
 public:
  struct Entry {
    std::u16string m_text;
    int32_t m_data = 0;
  };

  void ResetContent();
  // Appends an entry with item data 0; returns its position.
  int32_t AddString(const std::u16string& text);
  void SetItemData(int32_t index, int32_t data);
  // The entry's item data; -1 for a position outside the list.
  int32_t GetItemData(int32_t index) const;
  // A position outside the list clears the selection.
  void SetCurSel(int32_t index);
  int32_t GetCurSel() const { return m_selection; }
  int32_t GetCount() const { return static_cast<int32_t>(m_entries.size()); }
  const std::vector<Entry>& GetEntries() const { return m_entries; }

 private:
  std::vector<Entry> m_entries;
  int32_t m_selection = -1;
};

// The settings dialog, free of any window toolkit: it fills its controls'
// contents from the stored values and the display's adapters, and writes the
// values back on OK. A view (the GTK window of the program, or a test) shows
// the controls after OnInitDialog and copies the user's choices back into
// them before OnOK.
class CWinSetupDlg {
 public:
  // A message box owned by the dialog: text, caption, icon kind.
  using MessageBoxFunction = std::function<void(const std::u16string&, const std::u16string&, uint32_t)>;

  // `strings`, `profile`, `display` and `direct3D` are borrowed; `display`
  // names and counts the adapters, `direct3D` answers the capability, format
  // and mode queries. The screen size is the default resolution.
  CWinSetupDlg(const CBaseText* strings, CWinSetupProfile& profile, CDspMain* display, IDirect3D9* direct3D,
               int32_t screenWidth, int32_t screenHeight);

  void SetMessageBox(MessageBoxFunction messageBox) { m_messageBox = std::move(messageBox); }

  // Reads the stored values and fills every control. False after the
  // no-adapter message: the dialog must then close without OK.
  bool OnInitDialog();
  // Vertex and pixel shader 3.0 and 32-bit float render-target textures
  // readable by vertex shaders.
  bool IsAdapterSupported(int32_t adapter) const;
  void FillResolutionList();
  void ApplyTexts();
  void ReadControls();
  // Reads the controls and writes the eight values; false when a value
  // could not be stored.
  bool OnOK();

  CWinSetupProfile& GetProfile() { return m_profile; }

  // The text a label, check box or button shows; "" for other ids.
  std::u16string GetControlText(int32_t id) const;
  // The string table's entry, or "" without a table.
  std::u16string GetText(uint32_t index) const;

  // Controls.
  CWinSetupComboBox m_adapterList;
  CWinSetupComboBox m_resolutionList;
  CWinSetupComboBox m_multisamplingList;
  CWinSetupComboBox m_anisotropyList;
  bool m_fullScreenCheck = false;
  bool m_verticalSyncCheck = false;
  std::u16string m_refreshRateText;

  // Current values.
  int32_t m_adapter = -1;
  int32_t m_width = 0;
  int32_t m_height = 0;
  bool m_fullScreen = false;
  bool m_verticalSync = false;
  int32_t m_multisampling = 0;
  int32_t m_anisotropy = 0;
  int32_t m_refreshRate = 0;
  int32_t m_colorFormat = 1;
  // The chosen adapter's sizes, each once, in the display's order.
  std::vector<std::pair<int32_t, int32_t>> m_modes;

 private:
  const CBaseText* m_strings;
  CWinSetupProfile& m_profile;
  CDspMain* m_display;
  IDirect3D9* m_direct3D;
  int32_t m_screenWidth;
  int32_t m_screenHeight;
  MessageBoxFunction m_messageBox;
  std::vector<std::pair<int32_t, uint32_t>> m_controlTexts;  // control id, text index
};

// Replaces each "%s" of a table text by `argument` and "%%" by "%"; any other
// '%' stays as it stands. Table texts are data, so they never reach printf.
std::u16string WinSetupFormat(const std::u16string& format, const std::u16string& argument);
// Narrow text as UTF-16 through the program's code page (Windows-1252), like
// every other widening of the engine.
std::u16string WinSetupWiden(const std::string& text);
// The value of a refresh-rate text as the edit box holds it (at most its
// first 15 characters): optional blanks and sign, then decimal digits; false
// for no digits or a value outside 32 bits.
bool WinSetupParseInteger(const std::u16string& text, int32_t& value);

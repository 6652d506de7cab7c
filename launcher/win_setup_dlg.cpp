/*
 * Turns stored settings and the display's adapters into the contents of the dialog's controls, and
 * turns the user's choices back into stored settings. OnInitDialog has to run first: it loads the
 * values, lists the adapters that pass the capability test, and then builds the size list for the
 * chosen one. Each combo box entry carries its real value as item data, because list positions
 * shift when unsuitable adapters or sizes are left out. OnOK pulls the controls into the current
 * values through ReadControls before it writes them.
 */
#include "launcher/win_setup_dlg.h"

#include <algorithm>
#include <cstdio>

#include "code_shared/base/text.h"
#include "code_shared/base/text_util.h"
#include "code_shared/display/main.h"
#include "launcher/win_setup_profile.h"
#include "platform/d3d9/d3d9.h"

namespace win_setup_dlg {

// Render target together with "query vertex texture": the float textures the
// game renders into must be readable by vertex shaders.
constexpr uint32_t kFloatTargetUsage = 1048577;
// A Direct3D 9 shader version keeps the major number in bits 8 to 15 and the minor in bits 0 to 7,
// so 3.0 is 0x300.
constexpr uint32_t kShaderModel3 = 0x300;
constexpr int32_t kMinimumWidth = 1024;
constexpr int32_t kMinimumHeight = 768;
constexpr size_t kRefreshTextLimit = 15;

// OnInitDialog sets code 1, so its adapter test and mode queries ask for X8R8G8B8.
D3DFORMAT DisplayFormatOfCode(int32_t code) { return code == 1 ? D3DFMT_X8R8G8B8 : D3DFMT_UNKNOWN; }

// `b` is passed even when the format has one conversion, since printf ignores surplus arguments.
// Two full-length numbers in "%d x %d" take 25 characters, well inside the buffer.
std::u16string Printed(const char* format, int32_t a, int32_t b = 0) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), format, a, b);
  return WinSetupWiden(buffer);
}

}  // namespace win_setup_dlg

namespace wsd = win_setup_dlg;

// The selection goes with the entries, otherwise it would point into a list that no longer exists.
void CWinSetupComboBox::ResetContent() {
  m_entries.clear();
  m_selection = -1;
}

int32_t CWinSetupComboBox::AddString(const std::u16string& text) {
  m_entries.push_back(Entry{text, 0});
  return GetCount() - 1;
}

void CWinSetupComboBox::SetItemData(int32_t index, int32_t data) {
  if (index >= 0 && index < GetCount()) m_entries[static_cast<size_t>(index)].m_data = data;
}

// The -1 also covers a list without a selection: ReadControls passes GetCurSel() straight in and
// treats the negative answer as no choice.
int32_t CWinSetupComboBox::GetItemData(int32_t index) const {
  if (index < 0 || index >= GetCount()) return -1;
  return m_entries[static_cast<size_t>(index)].m_data;
}

void CWinSetupComboBox::SetCurSel(int32_t index) { m_selection = (index >= 0 && index < GetCount()) ? index : -1; }

CWinSetupDlg::CWinSetupDlg(const CBaseText* strings, CWinSetupProfile& profile, CDspMain* display, IDirect3D9* direct3D,
                           int32_t screenWidth, int32_t screenHeight)
    : m_strings(strings), m_profile(profile), m_display(display), m_direct3D(direct3D), m_screenWidth(screenWidth),
      m_screenHeight(screenHeight) {}

std::u16string CWinSetupDlg::GetText(uint32_t index) const {
  return m_strings != nullptr ? m_strings->GetString(index) : std::u16string();
}

// Goes from control id to text index to string, so every id gives an empty text until ApplyTexts
// has filled the table.
std::u16string CWinSetupDlg::GetControlText(int32_t id) const {
  for (const auto& [control, text] : m_controlTexts) {
    if (control == id) return GetText(text);
  }
  return {};
}

bool CWinSetupDlg::OnInitDialog() {
  m_adapter = m_profile.ReadSetting("adapter", 0);
  m_width = m_profile.ReadSetting("resolution_w", m_screenWidth);
  m_height = m_profile.ReadSetting("resolution_h", m_screenHeight);
  // Only a stored 1 means on; a stored 2 reads as off, and OnOK would then write 0 unless the box
  // is ticked.
  m_fullScreen = m_profile.ReadSetting("fullscreen", 1) == 1;
  m_verticalSync = m_profile.ReadSetting("vsynch", 1) == 1;
  m_anisotropy = m_profile.ReadSetting("anisotropy", 2);
  m_multisampling = m_profile.ReadSetting("multisampling", 1);
  m_refreshRate = m_profile.ReadSetting("refreshrate", 100);
  // Set before the adapter loop because IsAdapterSupported, and later FillResolutionList, derive
  // the display format from it.
  m_colorFormat = 1;

  // The view changes these control copies; the current values follow only when ReadControls runs.
  m_fullScreenCheck = m_fullScreen;
  m_verticalSyncCheck = m_verticalSync;
  m_refreshRateText = wsd::Printed("%d", m_refreshRate);

  m_adapterList.ResetContent();
  int32_t selected = -1;
  // Without a display object there is no adapter to offer: the same answer
  // as when none passes the test.
  const int32_t count = (m_display != nullptr && m_direct3D != nullptr) ? m_display->GetAdapterCount() : 0;
  for (int32_t adapter = 0; adapter < count; ++adapter) {
    if (!IsAdapterSupported(adapter)) continue;
    std::string name;
    m_display->GetAdapterName(name, adapter);
    const int32_t entry = m_adapterList.AddString(WinSetupWiden(name));
    // The entry keeps the adapter's number: if adapter 0 fails the test and adapter 1 passes,
    // entry 0 carries 1.
    m_adapterList.SetItemData(entry, adapter);
    // The first supported adapter is the fallback until the stored one turns up. With adapters 0
    // and 2 supported and 2 stored, the selection moves from entry 0 to entry 1.
    if (selected < 0 || adapter == m_adapter) selected = entry;
  }
  m_adapterList.SetCurSel(selected);
  if (selected < 0) {
    if (m_messageBox) m_messageBox(GetText(8), GetText(14), kWinSetupIconExclamation);
    return false;
  }
  // The stored adapter may not be in the list, so the number is taken from the selection before
  // FillResolutionList asks for that adapter's modes.
  m_adapter = m_adapterList.GetItemData(selected);
  FillResolutionList();
  ApplyTexts();
  return true;
}

bool CWinSetupDlg::IsAdapterSupported(int32_t adapter) const {
  if (m_direct3D == nullptr || adapter < 0) return false;
  const uint32_t index = static_cast<uint32_t>(adapter);
  D3DCAPS9 caps;
  if (D3DFailed(m_direct3D->GetDeviceCaps(index, D3DDEVTYPE_HAL, &caps))) return false;
  // The upper word of the version marks the shader type and is masked off: 0xFFFE0300 becomes
  // 0x300 and passes.
  if ((caps.VertexShaderVersion & 0xFFFF) < wsd::kShaderModel3) return false;
  if ((caps.PixelShaderVersion & 0xFFFF) < wsd::kShaderModel3) return false;
  return !D3DFailed(m_direct3D->CheckDeviceFormat(index, D3DDEVTYPE_HAL, wsd::DisplayFormatOfCode(m_colorFormat),
                                                  wsd::kFloatTargetUsage, D3DRTYPE_TEXTURE, D3DFMT_A32B32G32R32F));
}

void CWinSetupDlg::FillResolutionList() {
  m_modes.clear();
  m_resolutionList.ResetContent();
  // The chosen adapter's own modes: the display object enumerates those of
  // the first adapter only, which would leave another adapter's list wrong.
  if (m_direct3D != nullptr && m_adapter >= 0) {
    const uint32_t adapter = static_cast<uint32_t>(m_adapter);
    const D3DFORMAT format = wsd::DisplayFormatOfCode(m_colorFormat);
    const uint32_t count = m_direct3D->GetAdapterModeCount(adapter, format);
    for (uint32_t m = 0; m < count; ++m) {
      D3DDISPLAYMODE mode;
      if (D3DFailed(m_direct3D->EnumAdapterModes(adapter, format, m, &mode))) continue;
      const std::pair<int32_t, int32_t> size{static_cast<int32_t>(mode.Width), static_cast<int32_t>(mode.Height)};
      // A display reports the same size once per refresh rate; only its first appearance is kept.
      if (std::find(m_modes.begin(), m_modes.end(), size) == m_modes.end()) m_modes.push_back(size);
    }
  }
  int32_t selected = -1;
  for (size_t k = 0; k < m_modes.size(); ++k) {
    const auto [width, height] = m_modes[k];
    // Smaller sizes stay in m_modes but get no entry, so the item data is the index into m_modes.
    // With 800 x 600 followed by 1024 x 768, the first entry carries 1.
    if (width < wsd::kMinimumWidth || height < wsd::kMinimumHeight) continue;
    const int32_t entry = m_resolutionList.AddString(wsd::Printed("%d x %d", width, height));
    m_resolutionList.SetItemData(entry, static_cast<int32_t>(k));
    // A stored size the adapter lacks leaves the first listed size selected.
    if (selected < 0 || (width == m_width && height == m_height)) selected = entry;
  }
  m_resolutionList.SetCurSel(selected);
}

void CWinSetupDlg::ApplyTexts() {
  m_controlTexts = {{kWinSetupAdapterLabel, 0},
                    {kWinSetupResolutionLabel, 1},
                    {kWinSetupMultisamplingLabel, 2},
                    {kWinSetupAnisotropyLabel, 3},
                    {kWinSetupFullScreenCheck, 4},
                    {kWinSetupVerticalSyncCheck, 5},
                    {kWinSetupIdOk, 6},
                    {kWinSetupIdCancel, 7},
                    {kWinSetupRefreshRateLabel, 18}};

  m_anisotropyList.ResetContent();
  int32_t selected = -1;
  for (int32_t n = 0; n < 5; ++n) {
    // Gives the factors 1, 2, 4, 8 and 16. A stored value outside these, such as 3, leaves x 1
    // selected.
    const int32_t factor = 1 << n;
    std::u16string text = wsd::Printed("x %d ", factor);
    if (factor == 1) text += GetText(10);
    if (factor == 4) text += GetText(12);
    if (factor == 16) text += GetText(11);
    const int32_t entry = m_anisotropyList.AddString(text);
    m_anisotropyList.SetItemData(entry, factor);
    if (selected < 0 || factor == m_anisotropy) selected = entry;
  }
  m_anisotropyList.SetCurSel(selected);

  m_multisamplingList.ResetContent();
  selected = -1;
  const std::u16string samples = GetText(13);
  const std::u16string formats[3] = {GetText(9), u"2x2 %s", u"4x4 %s"};
  for (int32_t i = 0; i < 3; ++i) {
    // The first format comes from the string table and the other two are fixed, but all take the
    // sample text through the same replacement.
    const int32_t entry = m_multisamplingList.AddString(WinSetupFormat(formats[i], samples));
    m_multisamplingList.SetItemData(entry, i);
    if (selected < 0 || i == m_multisampling) selected = entry;
  }
  m_multisamplingList.SetCurSel(selected);
}

void CWinSetupDlg::ReadControls() {
  // An empty list has no selection; the value read at the start stays then.
  if (m_adapterList.GetCurSel() >= 0) m_adapter = m_adapterList.GetItemData(m_adapterList.GetCurSel());
  m_fullScreen = m_fullScreenCheck;
  m_verticalSync = m_verticalSyncCheck;
  // With no size selected this is -1, and the width and height read at the start remain.
  const int32_t mode = m_resolutionList.GetItemData(m_resolutionList.GetCurSel());
  if (mode >= 0 && static_cast<size_t>(mode) < m_modes.size()) {
    m_width = m_modes[static_cast<size_t>(mode)].first;
    m_height = m_modes[static_cast<size_t>(mode)].second;
  }
  if (m_multisamplingList.GetCurSel() >= 0)
    m_multisampling = m_multisamplingList.GetItemData(m_multisamplingList.GetCurSel());
  if (m_anisotropyList.GetCurSel() >= 0) m_anisotropy = m_anisotropyList.GetItemData(m_anisotropyList.GetCurSel());
  int32_t rate = 0;
  // Parsing stops at the first character after the digits, so "75 Hz" gives 75. Texts such as
  // "abc", "0" or "-60" keep the previous rate.
  if (WinSetupParseInteger(m_refreshRateText.substr(0, wsd::kRefreshTextLimit), rate) && rate > 0) m_refreshRate = rate;
}

bool CWinSetupDlg::OnOK() {
  ReadControls();
  bool ok = m_profile.WriteSetting("adapter", m_adapter);
  // The write stands left of `&& ok` so that it runs even after an earlier failure; the other way
  // round, one failed value would skip all those after it.
  ok = m_profile.WriteSetting("resolution_w", m_width) && ok;
  ok = m_profile.WriteSetting("resolution_h", m_height) && ok;
  ok = m_profile.WriteSetting("fullscreen", m_fullScreen ? 1 : 0) && ok;
  ok = m_profile.WriteSetting("vsynch", m_verticalSync ? 1 : 0) && ok;
  ok = m_profile.WriteSetting("anisotropy", m_anisotropy) && ok;
  ok = m_profile.WriteSetting("multisampling", m_multisampling) && ok;
  ok = m_profile.WriteSetting("refreshrate", m_refreshRate) && ok;
  return ok;
}

// The inserted argument is not scanned again, so a "%s" inside it survives. "%%s" comes out as
// "%s", and a '%' at the very end is copied.
std::u16string WinSetupFormat(const std::u16string& format, const std::u16string& argument) {
  std::u16string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size()) {
      if (format[i + 1] == u's') {
        out += argument;
        ++i;
        continue;
      }
      if (format[i + 1] == u'%') {
        out += u'%';
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

std::u16string WinSetupWiden(const std::string& text) {
  std::u16string out;
  WidenString(text, out);
  return out;
}

// `value` is written only on success, so a caller's number survives a failed parse.
bool WinSetupParseInteger(const std::u16string& text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  int64_t result = 0;
  size_t digits = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits) {
    result = result * 10 + (text[i] - u'0');
    // The bound is one above INT32_MAX so that the digits of -2147483648 get through; the range
    // test after the sign rejects a positive 2147483648. Testing at each digit also keeps the
    // 64-bit sum from overflowing on long input.
    if (result > INT32_MAX + int64_t{1}) return false;
  }
  if (digits == 0) return false;
  if (negative) result = -result;
  if (result > INT32_MAX || result < INT32_MIN) return false;
  value = static_cast<int32_t>(result);
  return true;
}

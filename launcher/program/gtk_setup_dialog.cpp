#include "launcher/program/gtk_setup_dialog.h"

#include <gtk/gtk.h>

#include <string>

#include "launcher/win_setup_dlg.h"

namespace gtk_setup_dialog {

// Dialog units of an 8-point dialog font, in pixels.
constexpr double kUnitX = 1.5;
constexpr double kUnitY = 1.625;
constexpr int32_t kRefreshTextLimit = 15;

std::string Utf8(const std::u16string& text) {
  gchar* bytes = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(text.data()), static_cast<glong>(text.size()),
                                 nullptr, nullptr, nullptr);
  std::string out = bytes != nullptr ? bytes : "";
  g_free(bytes);
  return out;
}

void Place(GtkWidget* fixed, GtkWidget* widget, int32_t left, int32_t top, int32_t width, int32_t height) {
  gtk_widget_set_size_request(widget, static_cast<int>(width * kUnitX), static_cast<int>(height * kUnitY));
  gtk_fixed_put(GTK_FIXED(fixed), widget, static_cast<int>(left * kUnitX), static_cast<int>(top * kUnitY));
}

GtkWidget* Label(const std::u16string& text) {
  GtkWidget* label = gtk_label_new(Utf8(text).c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  return label;
}

GtkWidget* List(const CWinSetupComboBox& list) {
  GtkWidget* combo = gtk_combo_box_text_new();
  for (const auto& entry : list.GetEntries()) {
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), Utf8(entry.m_text).c_str());
  }
  gtk_combo_box_set_active(GTK_COMBO_BOX(combo), list.GetCurSel());
  return combo;
}

void ReadList(GtkWidget* combo, CWinSetupComboBox& list) {
  list.SetCurSel(gtk_combo_box_get_active(GTK_COMBO_BOX(combo)));
}

// The refresh-rate box takes digits only.
void KeepDigits(GtkEditable* editable, const gchar* text, gint length, gint* position, gpointer) {
  std::string digits;
  const size_t size = length < 0 ? std::char_traits<char>::length(text) : static_cast<size_t>(length);
  for (size_t i = 0; i < size; ++i) {
    if (text[i] >= '0' && text[i] <= '9') digits += text[i];
  }
  if (digits.size() == size) return;
  g_signal_handlers_block_by_func(editable, reinterpret_cast<gpointer>(KeepDigits), nullptr);
  gtk_editable_insert_text(editable, digits.c_str(), static_cast<gint>(digits.size()), position);
  g_signal_handlers_unblock_by_func(editable, reinterpret_cast<gpointer>(KeepDigits), nullptr);
  g_signal_stop_emission_by_name(editable, "insert-text");
}

std::u16string FromUtf8(const char* text) {
  glong written = 0;
  gunichar2* units = g_utf8_to_utf16(text, -1, nullptr, &written, nullptr);
  std::u16string out;
  if (units != nullptr) out.assign(reinterpret_cast<const char16_t*>(units), static_cast<size_t>(written));
  g_free(units);
  return out;
}

}  // namespace gtk_setup_dialog

namespace gsd = gtk_setup_dialog;

bool GtkSetupRunDialog(CWinSetupDlg& dialog) {
  GtkWidget* window = gtk_dialog_new();
  gtk_window_set_title(GTK_WINDOW(window), "Kestrano");
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, static_cast<int>(357 * gsd::kUnitX), static_cast<int>(189 * gsd::kUnitY));
  gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(window))), fixed);

  gsd::Place(fixed, gsd::Label(dialog.GetControlText(kWinSetupAdapterLabel)), 7, 108, 223, 8);
  GtkWidget* adapters = gsd::List(dialog.m_adapterList);
  gtk_widget_set_sensitive(adapters, FALSE);
  gsd::Place(fixed, adapters, 7, 118, 255, 12);
  GtkWidget* fullScreen =
      gtk_check_button_new_with_label(gsd::Utf8(dialog.GetControlText(kWinSetupFullScreenCheck)).c_str());
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(fullScreen), dialog.m_fullScreenCheck);
  gsd::Place(fixed, fullScreen, 266, 119, 84, 10);
  gsd::Place(fixed, gsd::Label(dialog.GetControlText(kWinSetupResolutionLabel)), 8, 133, 70, 8);
  GtkWidget* resolutions = gsd::List(dialog.m_resolutionList);
  gsd::Place(fixed, resolutions, 7, 143, 65, 12);
  gsd::Place(fixed, gsd::Label(dialog.GetControlText(kWinSetupMultisamplingLabel)), 76, 133, 85, 8);
  GtkWidget* multisampling = gsd::List(dialog.m_multisamplingList);
  gsd::Place(fixed, multisampling, 74, 143, 81, 12);
  gsd::Place(fixed, gsd::Label(dialog.GetControlText(kWinSetupAnisotropyLabel)), 158, 133, 104, 8);
  GtkWidget* anisotropy = gsd::List(dialog.m_anisotropyList);
  gsd::Place(fixed, anisotropy, 157, 143, 105, 12);
  GtkWidget* verticalSync =
      gtk_check_button_new_with_label(gsd::Utf8(dialog.GetControlText(kWinSetupVerticalSyncCheck)).c_str());
  gtk_label_set_line_wrap(GTK_LABEL(gtk_bin_get_child(GTK_BIN(verticalSync))), TRUE);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(verticalSync), dialog.m_verticalSyncCheck);
  gsd::Place(fixed, verticalSync, 266, 135, 84, 17);
  gsd::Place(fixed, gsd::Label(dialog.GetControlText(kWinSetupRefreshRateLabel)), 7, 158, 144, 8);
  GtkWidget* refreshRate = gtk_entry_new();
  gtk_entry_set_max_length(GTK_ENTRY(refreshRate), gsd::kRefreshTextLimit);
  gtk_entry_set_width_chars(GTK_ENTRY(refreshRate), 4);
  gtk_entry_set_text(GTK_ENTRY(refreshRate), gsd::Utf8(dialog.m_refreshRateText).c_str());
  g_signal_connect(refreshRate, "insert-text", G_CALLBACK(gsd::KeepDigits), nullptr);
  gsd::Place(fixed, refreshRate, 7, 168, 40, 14);
  gsd::Place(fixed, gsd::Label(u"Hz"), 50, 170, 9, 8);

  GtkWidget* cancel = gtk_button_new_with_label(gsd::Utf8(dialog.GetControlText(kWinSetupIdCancel)).c_str());
  g_signal_connect_swapped(
      cancel, "clicked", G_CALLBACK(+[](GtkDialog* d) { gtk_dialog_response(d, GTK_RESPONSE_CANCEL); }), window);
  gsd::Place(fixed, cancel, 165, 163, 90, 19);
  GtkWidget* ok = gtk_button_new_with_label(gsd::Utf8(dialog.GetControlText(kWinSetupIdOk)).c_str());
  g_signal_connect_swapped(
      ok, "clicked", G_CALLBACK(+[](GtkDialog* d) { gtk_dialog_response(d, GTK_RESPONSE_OK); }), window);
  gsd::Place(fixed, ok, 260, 163, 90, 19);
  gtk_widget_set_can_default(ok, TRUE);
  gtk_window_set_default(GTK_WINDOW(window), ok);

  gtk_widget_show_all(window);
  const bool accepted = gtk_dialog_run(GTK_DIALOG(window)) == GTK_RESPONSE_OK;
  if (accepted) {
    gsd::ReadList(adapters, dialog.m_adapterList);
    gsd::ReadList(resolutions, dialog.m_resolutionList);
    gsd::ReadList(multisampling, dialog.m_multisamplingList);
    gsd::ReadList(anisotropy, dialog.m_anisotropyList);
    dialog.m_fullScreenCheck = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(fullScreen));
    dialog.m_verticalSyncCheck = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(verticalSync));
    dialog.m_refreshRateText = gsd::FromUtf8(gtk_entry_get_text(GTK_ENTRY(refreshRate)));
  }
  gtk_widget_destroy(window);
  while (gtk_events_pending()) gtk_main_iteration();
  return accepted;
}

void GtkSetupMessageBox(const std::u16string& text, const std::u16string& caption, uint32_t icon) {
  const GtkMessageType type = icon == kWinSetupIconError ? GTK_MESSAGE_ERROR : GTK_MESSAGE_WARNING;
  GtkWidget* box =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s", gsd::Utf8(text).c_str());
  gtk_window_set_title(GTK_WINDOW(box), gsd::Utf8(caption).c_str());
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  while (gtk_events_pending()) gtk_main_iteration();
}

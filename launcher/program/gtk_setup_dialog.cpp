/*
 * Shows the launcher's settings dialog and message boxes with GTK. GtkSetupRunDialog builds
 * widgets from the texts, lists and check states of a CWinSetupDlg, runs a modal loop, and on OK
 * copies the widgets' state back into the same object. Text is UTF-16 on the dialog's side and
 * UTF-8 on GTK's, and passes through Utf8 and FromUtf8. List selections pass as row indexes, so a
 * combo box has to keep the order of its source list. While the dialog runs, CDialogReport can
 * publish the controls' places and choices for a test.
 */
#include "launcher/program/gtk_setup_dialog.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "code_shared/base/state_report.h"
#include "launcher/win_setup_app.h"
#include "launcher/win_setup_dlg.h"

namespace gtk_setup_dialog {

// Counted in characters, as GTK limits an entry's text; longer text is cut.
constexpr int32_t kRefreshTextLimit = 15;
// Spacing between controls and around the dialog's contents, in pixels.
constexpr int kGap = 6;
constexpr int kColumnGap = 12;
constexpr int kMargin = 10;

// The length is passed in 16-bit units. Text that is not valid UTF-16, such as a lone surrogate,
// makes GLib return null, which becomes an empty string here.
std::string Utf8(const std::u16string& text) {
  gchar* bytes = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(text.data()), static_cast<glong>(text.size()),
                                 nullptr, nullptr, nullptr);
  std::string out = bytes != nullptr ? bytes : "";
  g_free(bytes);
  return out;
}

// GTK centres a label's text by default; an alignment of 0 puts it at the left edge, in line with
// the control below.
GtkWidget* Label(const std::u16string& text) {
  GtkWidget* label = gtk_label_new(Utf8(text).c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  return label;
}

// Rows are appended in the order of the entries, so a row's index in the combo box equals its
// index in the list; ReadList depends on this. A current selection of -1 leaves no row active.
GtkWidget* List(const CWinSetupComboBox& list) {
  GtkWidget* combo = gtk_combo_box_text_new();
  for (const auto& entry : list.GetEntries()) {
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), Utf8(entry.m_text).c_str());
  }
  gtk_combo_box_set_active(GTK_COMBO_BOX(combo), list.GetCurSel());
  return combo;
}

// GTK gives -1 when no row is active, and that value is passed on to the list as it is.
void ReadList(GtkWidget* combo, CWinSetupComboBox& list) {
  list.SetCurSel(gtk_combo_box_get_active(GTK_COMBO_BOX(combo)));
}

// The refresh-rate box takes digits only.
void KeepDigits(GtkEditable* editable, const gchar* text, gint length, gint* position, gpointer) {
  std::string digits;
  // GTK passes a negative length for text that ends at its null character.
  const size_t size = length < 0 ? std::char_traits<char>::length(text) : static_cast<size_t>(length);
  for (size_t i = 0; i < size; ++i) {
    if (text[i] >= '0' && text[i] <= '9') digits += text[i];
  }
  // When nothing was dropped, GTK's default handler inserts the text itself.
  if (digits.size() == size) return;
  // The insertion below emits "insert-text" again, so this handler is blocked to keep it from
  // running on its own output. Pasting "7x5" thus inserts "75" once, and GTK moves the position
  // past those two digits.
  g_signal_handlers_block_by_func(editable, reinterpret_cast<gpointer>(KeepDigits), nullptr);
  gtk_editable_insert_text(editable, digits.c_str(), static_cast<gint>(digits.size()), position);
  g_signal_handlers_unblock_by_func(editable, reinterpret_cast<gpointer>(KeepDigits), nullptr);
  // Without this the default handler would go on to insert the unfiltered text as well.
  g_signal_stop_emission_by_name(editable, "insert-text");
}

// A picture the program carries (PNG bytes); null when it cannot be read.
GdkPixbuf* Picture(const uint8_t* (*bytesOf)(size_t&)) {
  size_t size = 0;
  const uint8_t* bytes = bytesOf(size);
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return nullptr;
  GdkPixbuf* picture = nullptr;
  if (gdk_pixbuf_loader_write(loader, bytes, size, nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
    picture = gdk_pixbuf_loader_get_pixbuf(loader);
    // The loader owns the picture and drops it when released below, so the caller gets a reference
    // of its own and has to release it.
    if (picture != nullptr) g_object_ref(picture);
  } else {
    // A failed write skips the close in the condition above, and a loader has to be closed before
    // its last reference goes.
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return picture;
}

// What a test driving the dialog through its window reads (KST_STATE_FILE):
// each control by name with its place inside the dialog, and the choices
// shown. Reported every 50 ms while the dialog runs; nothing when the
// variable is not set.
class CDialogReport {
 public:
  // When reporting is off, nothing is registered and no timer starts, so m_timer stays 0.
  // Otherwise the registered callback supplies the lines and the timer, run by the GTK main loop,
  // drives the report's OnFrameEnd.
  CDialogReport(GtkWidget* window, std::vector<std::pair<const char*, GtkWidget*>> controls)
      : m_window(window), m_controls(std::move(controls)) {
    CBaseStateReport& report = CBaseStateReport::Instance();
    if (!report.IsEnabled()) return;
    report.Register(this, "launcher", [this](CBaseStateReport::CLines& lines) { Describe(lines); });
    m_timer = g_timeout_add(
        50,
        +[](gpointer) -> gboolean {
          CBaseStateReport::Instance().OnFrameEnd();
          return G_SOURCE_CONTINUE;
        },
        nullptr);
  }
  ~CDialogReport() {
    if (m_timer != 0) g_source_remove(m_timer);
    CBaseStateReport::Instance().Unregister(this);
  }
  // The registered callback holds this object's address and the destructor removes the timer by
  // its id, so a copy would try to remove the same timer a second time.
  CDialogReport(const CDialogReport&) = delete;
  CDialogReport& operator=(const CDialogReport&) = delete;

 private:
  void Describe(CBaseStateReport::CLines& lines) const {
    lines.Add("program", "launcher");
    for (const auto& [name, widget] : m_controls) {
      // Widgets that are not on screen are left out.
      if (!gtk_widget_get_mapped(widget)) continue;
      int x = 0;
      int y = 0;
      // Turns the widget's own top left corner (0, 0) into a position relative to the window.
      gtk_widget_translate_coordinates(widget, m_window, 0, 0, &x, &y);
      lines.Add("window", name, x, y, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget),
                gtk_widget_is_sensitive(widget));
      // Besides its "window" line, a control that holds a value gets a "choice" line: index and
      // text for a list, 1 or 0 for a check box, the text for an entry. Cancel and OK match none
      // of these tests and get the "window" line alone.
      if (GTK_IS_COMBO_BOX_TEXT(widget)) {
        // GTK returns a newly allocated string, or null when no row is active; the index reported
        // is then -1 and the text empty.
        gchar* text = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(widget));
        lines.Add("choice", name, gtk_combo_box_get_active(GTK_COMBO_BOX(widget)), text != nullptr ? text : "");
        g_free(text);
      } else if (GTK_IS_TOGGLE_BUTTON(widget)) {
        lines.Add("choice", name, gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget)) ? 1 : 0);
      } else if (GTK_IS_ENTRY(widget)) {
        lines.Add("choice", name, gtk_entry_get_text(GTK_ENTRY(widget)));
      }
    }
  }

  GtkWidget* m_window;
  std::vector<std::pair<const char*, GtkWidget*>> m_controls;
  // GLib's source ids are greater than 0, so 0 can stand for no timer.
  guint m_timer = 0;
};

// Reads up to the null character; the count GLib returns is in 16-bit units, with a surrogate pair
// counting as two. Invalid UTF-8 gives null and so an empty string.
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

// Changes the dialog's controls only after OK; on any other response they keep the values they
// came with. The grid has four columns, and the attach calls give column, row, width and height in
// that order.
bool GtkSetupRunDialog(CWinSetupDlg& dialog) {
  GtkWidget* window = gtk_dialog_new();
  gtk_window_set_title(GTK_WINDOW(window), "Kestrano");
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  if (GdkPixbuf* icon = gsd::Picture(WinSetupIconPngBytes)) {
    gtk_window_set_icon(GTK_WINDOW(window), icon);
    // The window holds its own reference to the icon, so the one Picture handed out is released
    // here.
    g_object_unref(icon);
  }

  // The banner on top, the controls below it in a grid: rows and columns
  // take the size their contents ask for, so no text is cut and no two
  // controls meet, whatever the language.
  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, gsd::kGap);
  gtk_container_set_border_width(GTK_CONTAINER(content), gsd::kMargin);
  gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(window))), content);
  if (GdkPixbuf* banner = gsd::Picture(WinSetupBannerPngBytes)) {
    GtkWidget* image = gtk_image_new_from_pixbuf(banner);
    g_object_unref(banner);
    gtk_box_pack_start(GTK_BOX(content), image, FALSE, FALSE, 0);
  }
  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), gsd::kGap);
  gtk_grid_set_column_spacing(GTK_GRID(grid), gsd::kColumnGap);
  gtk_box_pack_start(GTK_BOX(content), grid, FALSE, FALSE, 0);

  gtk_grid_attach(GTK_GRID(grid), gsd::Label(dialog.GetControlText(kWinSetupAdapterLabel)), 0, 0, 3, 1);
  GtkWidget* adapters = gsd::List(dialog.m_adapterList);
  // The adapter is shown but cannot be changed, so reading the list back after OK returns the row
  // that was set here.
  gtk_widget_set_sensitive(adapters, FALSE);
  gtk_grid_attach(GTK_GRID(grid), adapters, 0, 1, 3, 1);
  GtkWidget* fullScreen =
      gtk_check_button_new_with_label(gsd::Utf8(dialog.GetControlText(kWinSetupFullScreenCheck)).c_str());
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(fullScreen), dialog.m_fullScreenCheck);
  gtk_grid_attach(GTK_GRID(grid), fullScreen, 3, 1, 1, 1);

  gtk_grid_attach(GTK_GRID(grid), gsd::Label(dialog.GetControlText(kWinSetupResolutionLabel)), 0, 2, 1, 1);
  GtkWidget* resolutions = gsd::List(dialog.m_resolutionList);
  gtk_grid_attach(GTK_GRID(grid), resolutions, 0, 3, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), gsd::Label(dialog.GetControlText(kWinSetupMultisamplingLabel)), 1, 2, 1, 1);
  GtkWidget* multisampling = gsd::List(dialog.m_multisamplingList);
  gtk_grid_attach(GTK_GRID(grid), multisampling, 1, 3, 1, 1);
  gtk_grid_attach(GTK_GRID(grid), gsd::Label(dialog.GetControlText(kWinSetupAnisotropyLabel)), 2, 2, 1, 1);
  GtkWidget* anisotropy = gsd::List(dialog.m_anisotropyList);
  gtk_grid_attach(GTK_GRID(grid), anisotropy, 2, 3, 1, 1);
  GtkWidget* verticalSync =
      gtk_check_button_new_with_label(gsd::Utf8(dialog.GetControlText(kWinSetupVerticalSyncCheck)).c_str());
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(verticalSync), dialog.m_verticalSyncCheck);
  // The check box spans the label row and the list row; aligning it to the end places it level
  // with the lists.
  gtk_widget_set_valign(verticalSync, GTK_ALIGN_END);
  gtk_grid_attach(GTK_GRID(grid), verticalSync, 3, 2, 1, 2);

  gtk_grid_attach(GTK_GRID(grid), gsd::Label(dialog.GetControlText(kWinSetupRefreshRateLabel)), 0, 4, 3, 1);
  GtkWidget* refreshRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, gsd::kGap);
  GtkWidget* refreshRate = gtk_entry_new();
  gtk_entry_set_max_length(GTK_ENTRY(refreshRate), gsd::kRefreshTextLimit);
  gtk_entry_set_width_chars(GTK_ENTRY(refreshRate), 5);
  gtk_entry_set_text(GTK_ENTRY(refreshRate), gsd::Utf8(dialog.m_refreshRateText).c_str());
  // Connected after the stored text has been set, so KeepDigits filters what is inserted from now
  // on and not the initial text. The length limit was set earlier and does apply to that text.
  g_signal_connect(refreshRate, "insert-text", G_CALLBACK(gsd::KeepDigits), nullptr);
  gtk_box_pack_start(GTK_BOX(refreshRow), refreshRate, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(refreshRow), gsd::Label(u"Hz"), FALSE, FALSE, 0);
  gtk_widget_set_valign(refreshRow, GTK_ALIGN_CENTER);
  gtk_grid_attach(GTK_GRID(grid), refreshRow, 0, 5, 1, 1);

  GtkWidget* buttons = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
  gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_END);
  gtk_box_set_spacing(GTK_BOX(buttons), gsd::kGap);
  GtkWidget* cancel = gtk_button_new_with_label(gsd::Utf8(dialog.GetControlText(kWinSetupIdCancel)).c_str());
  // The buttons sit in the grid, not in the dialog's action area, so each has to send its response
  // itself. The swapped connection passes the window as the handler's first argument, and the
  // response ends gtk_dialog_run.
  g_signal_connect_swapped(cancel, "clicked",
                           G_CALLBACK(+[](GtkDialog* d) { gtk_dialog_response(d, GTK_RESPONSE_CANCEL); }), window);
  GtkWidget* ok = gtk_button_new_with_label(gsd::Utf8(dialog.GetControlText(kWinSetupIdOk)).c_str());
  g_signal_connect_swapped(ok, "clicked", G_CALLBACK(+[](GtkDialog* d) { gtk_dialog_response(d, GTK_RESPONSE_OK); }),
                           window);
  gtk_container_add(GTK_CONTAINER(buttons), cancel);
  gtk_container_add(GTK_CONTAINER(buttons), ok);
  gtk_widget_set_hexpand(buttons, TRUE);
  gtk_grid_attach(GTK_GRID(grid), buttons, 1, 5, 3, 1);
  // GTK requires a widget to be able to be the default before the window can make it so.
  gtk_widget_set_can_default(ok, TRUE);
  gtk_window_set_default(GTK_WINDOW(window), ok);

  gtk_widget_show_all(window);
  gsd::CDialogReport report(window, {{"LAUNCH_Adapter", adapters},
                                     {"LAUNCH_FullScreen", fullScreen},
                                     {"LAUNCH_Resolution", resolutions},
                                     {"LAUNCH_Multisampling", multisampling},
                                     {"LAUNCH_Anisotropy", anisotropy},
                                     {"LAUNCH_VerticalSync", verticalSync},
                                     {"LAUNCH_RefreshRate", refreshRate},
                                     {"LAUNCH_Cancel", cancel},
                                     {"LAUNCH_Ok", ok}});
  // Escape and closing the window give a response other than OK, so they count as a cancel.
  const bool accepted = gtk_dialog_run(GTK_DIALOG(window)) == GTK_RESPONSE_OK;
  if (accepted) {
    // The choices have to be read here, while the widgets still exist.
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
  // Also where no one looks at the screen: the box may never be seen.
  std::fprintf(stderr, "Kestrano: %s: %s\n", gsd::Utf8(caption).c_str(), gsd::Utf8(text).c_str());
  std::fflush(stderr);
  // Any icon kind other than the error one is shown as a warning.
  const GtkMessageType type = icon == kWinSetupIconError ? GTK_MESSAGE_ERROR : GTK_MESSAGE_WARNING;
  // The text goes in as an argument to "%s", so a percent sign in a path or message is not taken
  // as a format.
  GtkWidget* box =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s", gsd::Utf8(text).c_str());
  gtk_window_set_title(GTK_WINDOW(box), gsd::Utf8(caption).c_str());
  gtk_dialog_run(GTK_DIALOG(box));
  // The modal loop has ended by now, so the pending events are worked off afterwards to let the
  // box leave the screen before the caller goes on.
  gtk_widget_destroy(box);
  while (gtk_events_pending()) gtk_main_iteration();
}

// The GTK view of the settings dialog: it shows what the dialog logic filled
// and hands the user's choices back. Needs a display (xvfb-run); skipped
// without one.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/program/gtk_setup_dialog.h"
#include "launcher/win_setup_app.h"
#include "launcher/win_setup_dlg.h"

// GTK and the libraries below it keep caches for the life of the process;
// under the leak checker they must not count against the code tested here.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\n"
         "leak:libgtk-3.so\nleak:libgdk-3.so\nleak:libpango\nleak:libcairo.so\n";
}

namespace {

struct Found {
  std::vector<GtkWidget*> combos;
  std::vector<GtkWidget*> checks;
  std::vector<GtkWidget*> buttons;
  GtkWidget* entry = nullptr;
};

void Collect(GtkWidget* widget, Found& found) {
  if (GTK_IS_COMBO_BOX(widget)) {
    found.combos.push_back(widget);
    return;
  }
  if (GTK_IS_CHECK_BUTTON(widget)) {
    found.checks.push_back(widget);
    return;
  }
  if (GTK_IS_BUTTON(widget)) found.buttons.push_back(widget);
  if (GTK_IS_ENTRY(widget)) found.entry = widget;
  if (GTK_IS_CONTAINER(widget)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child != nullptr; child = child->next) Collect(GTK_WIDGET(child->data), found);
    g_list_free(children);
  }
}

struct Script {
  bool sawWindow = false;
  std::string okLabel;
  int32_t resolutionEntries = -1;
};

gboolean ChooseAndConfirm(gpointer data) {
  auto* script = static_cast<Script*>(data);
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    GtkWidget* window = GTK_WIDGET(item->data);
    if (!GTK_IS_DIALOG(window) || !gtk_widget_get_visible(window)) continue;
    Found found;
    Collect(window, found);
    if (found.combos.size() != 4 || found.checks.size() != 2 || found.entry == nullptr) continue;
    script->sawWindow = true;
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(found.combos[1]));
    script->resolutionEntries = gtk_tree_model_iter_n_children(model, nullptr);
    gtk_combo_box_set_active(GTK_COMBO_BOX(found.combos[1]), 1);
    gtk_combo_box_set_active(GTK_COMBO_BOX(found.combos[3]), 4);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(found.checks[0]), FALSE);
    gtk_entry_set_text(GTK_ENTRY(found.entry), "");
    gint position = 0;
    // Letters never reach the refresh-rate box.
    gtk_editable_insert_text(GTK_EDITABLE(found.entry), "8x5", -1, &position);
    for (GtkWidget* button : found.buttons) {
      const gchar* label = gtk_button_get_label(GTK_BUTTON(button));
      if (label != nullptr && std::string(label) == "Start game") {
        script->okLabel = label;
        gtk_button_clicked(GTK_BUTTON(button));
      }
    }
  }
  g_list_free(windows);
  return G_SOURCE_REMOVE;
}

TEST(GtkSetupDialog, shows_the_filled_controls_and_hands_back_the_choices_on_ok) {
  if (!gtk_init_check(nullptr, nullptr)) {
    // scripts/test runs the tests under a virtual X server and says so.
    if (getenv("KST_REQUIRE_DISPLAY") != nullptr) FAIL() << "no display";
    GTEST_SKIP() << "no display";
  }
  CWinSetupApp app;
  ASSERT_TRUE(app.LoadStrings("ENG"));
  CWinSetupDlg dialog(app.GetStrings(), app.GetProfile(), nullptr, nullptr, 1280, 1024);
  dialog.ApplyTexts();
  for (const char16_t* size : {u"1024 x 768", u"1280 x 1024"}) dialog.m_resolutionList.AddString(size);
  dialog.m_resolutionList.SetCurSel(0);
  dialog.m_adapterList.AddString(u"Adapter");
  dialog.m_adapterList.SetCurSel(0);
  dialog.m_fullScreenCheck = true;
  dialog.m_refreshRateText = u"100";

  // The script runs inside the dialog's loop; a second timer ends a dialog
  // that the script failed to confirm.
  Script script;
  g_timeout_add(200, ChooseAndConfirm, &script);
  g_timeout_add(5000, +[](gpointer) -> gboolean {
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
      if (GTK_IS_DIALOG(item->data)) gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_CANCEL);
    }
    g_list_free(windows);
    return G_SOURCE_REMOVE;
  }, nullptr);
  const bool accepted = GtkSetupRunDialog(dialog);

  ASSERT_TRUE(script.sawWindow);
  EXPECT_EQ(script.resolutionEntries, 2);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(dialog.m_resolutionList.GetCurSel(), 1);
  EXPECT_EQ(dialog.m_anisotropyList.GetCurSel(), 4);
  EXPECT_FALSE(dialog.m_fullScreenCheck);
  EXPECT_EQ(dialog.m_refreshRateText, u"85");
}

}  // namespace

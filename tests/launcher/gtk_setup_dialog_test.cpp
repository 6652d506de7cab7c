// The GTK view of the settings dialog: it shows what the dialog logic filled
// and hands the user's choices back. Needs a display (xvfb-run); skipped
// without one.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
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
    if (!GTK_IS_DIALOG(window) || !gtk_widget_get_mapped(window)) continue;
    Found found;
    Collect(window, found);
    // In reading order, as the user meets them: top to bottom, left to right.
    const auto readingOrder = [window](GtkWidget* a, GtkWidget* b) {
      int ax = 0, ay = 0, bx = 0, by = 0;
      gtk_widget_translate_coordinates(a, window, 0, 0, &ax, &ay);
      gtk_widget_translate_coordinates(b, window, 0, 0, &bx, &by);
      return ay != by ? ay < by : ax < bx;
    };
    std::sort(found.combos.begin(), found.combos.end(), readingOrder);
    std::sort(found.checks.begin(), found.checks.end(), readingOrder);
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
  // Not on screen yet (a loaded machine maps it late): look again.
  return script->sawWindow ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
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
  const guint guard = g_timeout_add(
      20000,
      +[](gpointer) -> gboolean {
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item != nullptr; item = item->next) {
          if (GTK_IS_DIALOG(item->data)) gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_CANCEL);
        }
        g_list_free(windows);
        return G_SOURCE_REMOVE;
      },
      nullptr);
  const bool accepted = GtkSetupRunDialog(dialog);
  // Left behind, the guard would end a later test's dialog.
  g_source_remove(guard);

  ASSERT_TRUE(script.sawWindow);
  EXPECT_EQ(script.resolutionEntries, 2);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(dialog.m_resolutionList.GetCurSel(), 1);
  EXPECT_EQ(dialog.m_anisotropyList.GetCurSel(), 4);
  EXPECT_FALSE(dialog.m_fullScreenCheck);
  EXPECT_EQ(dialog.m_refreshRateText, u"85");
}

// Where each control lies in the dialog, and what it asks for.
struct Placed {
  GtkWidget* widget;
  GdkRectangle area;
};

struct Layout {
  std::vector<Placed> controls;  // what the user sees as one thing each
  std::vector<Placed> labels;    // every text, also those on buttons
  GtkWidget* banner = nullptr;
};

void Measure(GtkWidget* widget, GtkWidget* top, Layout& layout, bool insideControl) {
  if (!gtk_widget_get_visible(widget)) return;
  Placed placed{widget, {}};
  gtk_widget_translate_coordinates(widget, top, 0, 0, &placed.area.x, &placed.area.y);
  placed.area.width = gtk_widget_get_allocated_width(widget);
  placed.area.height = gtk_widget_get_allocated_height(widget);
  if (GTK_IS_LABEL(widget)) layout.labels.push_back(placed);
  const bool control = GTK_IS_COMBO_BOX(widget) || GTK_IS_BUTTON(widget) || GTK_IS_ENTRY(widget) ||
                       GTK_IS_IMAGE(widget) || GTK_IS_LABEL(widget);
  if (control && !insideControl) layout.controls.push_back(placed);
  if (GTK_IS_IMAGE(widget)) layout.banner = widget;
  // A combo box's own parts are its business; a button's label is checked
  // for being whole.
  if (GTK_IS_COMBO_BOX(widget) || !GTK_IS_CONTAINER(widget)) return;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* child = children; child != nullptr; child = child->next) {
    Measure(GTK_WIDGET(child->data), top, layout, insideControl || control);
  }
  g_list_free(children);
}

std::string Describe(const Placed& placed) {
  std::string name = G_OBJECT_TYPE_NAME(placed.widget);
  if (GTK_IS_LABEL(placed.widget)) name += std::string(" \"") + gtk_label_get_text(GTK_LABEL(placed.widget)) + "\"";
  if (GTK_IS_BUTTON(placed.widget) && gtk_button_get_label(GTK_BUTTON(placed.widget)) != nullptr) {
    name += std::string(" \"") + gtk_button_get_label(GTK_BUTTON(placed.widget)) + "\"";
  }
  return name + " at " + std::to_string(placed.area.x) + "," + std::to_string(placed.area.y) + " " +
         std::to_string(placed.area.width) + "x" + std::to_string(placed.area.height);
}

struct LayoutCheck {
  std::string language;
  bool checked = false;
  std::vector<std::string> faults;
  bool hasIcon = false;
  int bannerWidth = 0;
  int bannerHeight = 0;
  int ticksShown = 0;
};

// Runs every 100 ms inside the dialog's loop until the dialog has been on
// screen for a few ticks (a loaded machine maps it late), then checks it.
gboolean CheckLayoutAndClose(gpointer data) {
  auto* check = static_cast<LayoutCheck*>(data);
  GList* windows = gtk_window_list_toplevels();
  bool done = false;
  for (GList* item = windows; item != nullptr; item = item->next) {
    GtkWidget* window = GTK_WIDGET(item->data);
    if (!GTK_IS_DIALOG(window) || !gtk_widget_get_mapped(window)) continue;
    if (++check->ticksShown < 3) break;
    done = true;
    check->checked = true;
    check->hasIcon = gtk_window_get_icon(GTK_WINDOW(window)) != nullptr;
    Layout layout;
    Measure(window, window, layout, false);
    const int width = gtk_widget_get_allocated_width(window);
    const int height = gtk_widget_get_allocated_height(window);
    for (size_t i = 0; i < layout.controls.size(); ++i) {
      const GdkRectangle& a = layout.controls[i].area;
      if (a.x < 0 || a.y < 0 || a.x + a.width > width || a.y + a.height > height) {
        check->faults.push_back("outside the dialog: " + Describe(layout.controls[i]));
      }
      for (size_t j = i + 1; j < layout.controls.size(); ++j) {
        if (gdk_rectangle_intersect(&a, &layout.controls[j].area, nullptr)) {
          check->faults.push_back("overlap: " + Describe(layout.controls[i]) + " and " + Describe(layout.controls[j]));
        }
      }
    }
    for (const Placed& label : layout.labels) {
      int minimum = 0, natural = 0, minimumHeight = 0, naturalHeight = 0;
      gtk_widget_get_preferred_width(label.widget, &minimum, &natural);
      gtk_widget_get_preferred_height_for_width(label.widget, label.area.width, &minimumHeight, &naturalHeight);
      if (label.area.width < natural || label.area.height < naturalHeight) {
        check->faults.push_back("cut: " + Describe(label) + " wants " + std::to_string(natural) + "x" +
                                std::to_string(naturalHeight));
      }
    }
    if (layout.banner != nullptr) {
      GdkPixbuf* banner = gtk_image_get_pixbuf(GTK_IMAGE(layout.banner));
      if (banner != nullptr) {
        check->bannerWidth = gdk_pixbuf_get_width(banner);
        check->bannerHeight = gdk_pixbuf_get_height(banner);
      }
    }
    // For review by eye: the dialog as the X server shows it.
    if (GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(window), 0, 0, width, height)) {
      const std::string file = "launcher_dialog_" + check->language + ".png";
      gdk_pixbuf_save(shot, file.c_str(), "png", nullptr, nullptr);
      g_object_unref(shot);
    }
    gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_CANCEL);
  }
  g_list_free(windows);
  return done ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

// In every language the controls lie apart, inside the dialog, each text is
// shown whole, and the banner and the icon are there.
TEST(GtkSetupDialog, lays_out_every_control_apart_and_shows_every_text_whole_in_each_language) {
  if (!gtk_init_check(nullptr, nullptr)) {
    if (getenv("KST_REQUIRE_DISPLAY") != nullptr) FAIL() << "no display";
    GTEST_SKIP() << "no display";
  }
  for (const char* language : {"ENG", "GER", "FRA", "ITA", "SPA", "JAP", "KOR"}) {
    SCOPED_TRACE(language);
    CWinSetupApp app;
    ASSERT_TRUE(app.LoadStrings(language));
    CWinSetupDlg dialog(app.GetStrings(), app.GetProfile(), nullptr, nullptr, 1920, 1080);
    dialog.ApplyTexts();
    for (const char16_t* size : {u"1024 x 768", u"1280 x 1024", u"1920 x 1080"}) {
      dialog.m_resolutionList.AddString(size);
    }
    dialog.m_resolutionList.SetCurSel(2);
    dialog.m_adapterList.AddString(u"llvmpipe (LLVM 15.0.6, 256 bits)");
    dialog.m_adapterList.SetCurSel(0);
    dialog.m_refreshRateText = u"100";

    LayoutCheck check;
    check.language = language;
    g_timeout_add(100, CheckLayoutAndClose, &check);
    // Ends a dialog that never came on screen, so the run cannot hang.
    const guint guard = g_timeout_add(
        20000,
        +[](gpointer) -> gboolean {
          GList* windows = gtk_window_list_toplevels();
          for (GList* item = windows; item != nullptr; item = item->next) {
            if (GTK_IS_DIALOG(item->data)) gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_CANCEL);
          }
          g_list_free(windows);
          return G_SOURCE_REMOVE;
        },
        nullptr);
    EXPECT_FALSE(GtkSetupRunDialog(dialog));
    g_source_remove(guard);
    ASSERT_TRUE(check.checked);
    for (const std::string& fault : check.faults) ADD_FAILURE() << fault;
    EXPECT_TRUE(check.hasIcon);
    EXPECT_EQ(check.bannerWidth, 515);
    EXPECT_EQ(check.bannerHeight, 159);
  }
}

}  // namespace

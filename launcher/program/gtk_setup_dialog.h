#pragma once

#include <cstdint>
#include <string>

class CWinSetupDlg;

// Shows the filled dialog as a modal GTK window and copies the user's choices
// back into its controls; true for OK, false for Cancel, Escape or closing.
bool GtkSetupRunDialog(CWinSetupDlg& dialog);
// A modal message box with one OK button (icon kinds of win_setup_dlg.h).
void GtkSetupMessageBox(const std::u16string& text, const std::u16string& caption, uint32_t icon);

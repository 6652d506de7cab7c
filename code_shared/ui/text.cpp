/*
 * Loads the table through a temporary file input that lives until the base constructor returns.
 */
#include "code_shared/ui/text.h"

#include "code_shared/fs/file_input.h"

namespace ui_text {
CFsFileInput& Open(CFsFileInput&& input) { return input; }
}  // namespace ui_text

CUIText::CUIText(const std::string& path, const std::string& language)
    : CBaseText(ui_text::Open(CFsFileInput(path, 1)), language) {}

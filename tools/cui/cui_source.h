#pragma once
// The text source of interface template files. One entry per line, '#'
// starts a comment, blocks nest with '{' at the end of a line and '}' alone:
//
//   name ID NAME [SECOND]
//   sound ID FILE
//   gradient ID MODE AARRGGBB AARRGGBB
//   font ID NAME FILE
//   texture ID NAME FILE
//   image ID TEXTURE_ID LEFT TOP RIGHT BOTTOM
//   style ID NAME FONT_ID [key=value...] {
//     state STATE AARRGGBB AARRGGBB MODE
//     image SLOT IMAGE_ID
//     sound SLOT SOUND_ID
//   }
//   layout ID NAME {
//     element NAME [key=value...] [{ ...child elements... }]
//     hotkey MESSAGE PARAMETER KEY [KEY2 KEY3]
//   }
//
// Style keys: size, spacing, align=H,V, shadow=MODE,X,Y, border=X,Y.
// Element keys: kind, style, image, layer, options, align, anchor=H,V,
// rect=X,Y,W,H, text=ID,TABLE, message, parameter, tooltip=ID,TABLE,
// alttooltip=ID,TABLE, sound=SLOT,ID (repeatable).

#include <string>

#include "tools/cui/cui_writer.h"

namespace Kit {

// False with "line N: problem" in error for a malformed source.
bool ParseCuiSource(const std::string& source, CuiFile& file, std::string& error);
// Appends every entry of `part` after those of `file`, so that screens can
// keep their templates in sources of their own.
void AppendCui(CuiFile& file, CuiFile&& part);

}  // namespace Kit

#pragma once
// Renders interface fonts from TrueType fonts through FreeType: the glyphs
// of the printable characters of Windows-1252 at each size, their coverage
// packed into one page, and the font's own kerning as kerning pairs.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/jff/jff_writer.h"

namespace Kit {

struct JffPage {
  static constexpr int kSize = 1024;
  std::vector<uint8_t> alpha = std::vector<uint8_t>(static_cast<size_t>(kSize) * kSize, 0);
  int x = 1;
  int y = 1;
  int rowHeight = 0;

  // The rows in use, rounded up to a power of two (at least 16).
  int UsedHeight() const;
};

// Renders the sizes (1 to 200 pixels) of the TrueType font at `fontPath` into
// `font`, whose one page is named `pageName`, and their coverage into `page`.
// False with the reason in `error`.
bool RenderJffFont(const std::string& fontPath, const std::string& pageName, const std::vector<int>& sizes,
                   JffFont& font, JffPage& page, std::string& error);

// The page as a 32-bit TGA, white with the coverage in its alpha channel.
std::vector<uint8_t> JffPageTga(const JffPage& page);

}  // namespace Kit

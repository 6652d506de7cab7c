// jff_font FONT.ttf OUTPUT.jff PAGE_NAME PAGE.tga SIZE [SIZE...]
//
// Renders the printable characters of Windows-1252 (as Unicode) from a
// TrueType font at each size through FreeType, with the font's kerning, packs
// their coverage into the alpha channel of one page (a 32-bit TGA, white),
// and writes the font file that names the page PAGE_NAME (the name the game
// looks it up by).

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/jff/jff_font.h"
#include "tools/kit_files/kit_files.h"

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: jff_font FONT.ttf OUTPUT.jff PAGE_NAME PAGE.tga SIZE [SIZE...]\n");
    return 2;
  }
  std::vector<int> sizes;
  for (int a = 5; a < argc; ++a) sizes.push_back(std::atoi(argv[a]));
  Kit::JffFont font;
  Kit::JffPage page;
  std::string error;
  if (!Kit::RenderJffFont(argv[1], argv[3], sizes, font, page, error)) {
    std::fprintf(stderr, "jff_font: %s\n", error.c_str());
    return 1;
  }
  if (!Kit::WriteOutputFile(argv[2], Kit::WriteJff(font), error) ||
      !Kit::WriteOutputFile(argv[4], Kit::JffPageTga(page), error)) {
    std::fprintf(stderr, "jff_font: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

// Draws a picture from the kit's text source and writes it as PNG:
//   kst-picture SOURCE OUTPUT.png
#include "tools/kit_files/kit_files.h"
#include "tools/picture/picture_source.h"

int main(int argc, char** argv) {
  return Kit::RunSourceProgram(argc, argv, "kst-picture", "SOURCE OUTPUT.png",
                               [](const std::string& source, const std::string&, std::vector<uint8_t>& bytes,
                                  std::string& error) {
                                 Kit::Picture picture;
                                 if (!Kit::DrawPictureSource(source, picture, error)) return false;
                                 bytes = Kit::PicturePngBytes(picture);
                                 if (bytes.empty()) error = "the picture cannot be encoded as PNG";
                                 return !bytes.empty();
                               });
}

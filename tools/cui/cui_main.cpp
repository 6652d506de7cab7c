// kst-cui SOURCE.txt OUTPUT.cui: builds an interface template file from its
// text source (see cui_source.h).
#include "tools/cui/cui_source.h"
#include "tools/kit_files/kit_files.h"

int main(int argc, char** argv) {
  return Kit::RunSourceProgram(argc, argv, "kst-cui", "SOURCE.txt OUTPUT.cui",
                               [](const std::string& source, const std::string&, std::vector<uint8_t>& bytes,
                                  std::string& error) {
                                 Kit::CuiFile file;
                                 if (!Kit::ParseCuiSource(source, file, error)) return false;
                                 bytes = Kit::WriteCui(file);
                                 return true;
                               });
}

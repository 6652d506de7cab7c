// kst-pfx SOURCE OUTPUT: writes a post-effect sequence file from its text source.

#include "tools/kit_files/kit_files.h"
#include "tools/pfx/pfx_writer.h"

int main(int argc, char** argv) {
  return Kit::RunSourceProgram(
      argc, argv, "kst-pfx", "SOURCE OUTPUT",
      [](const std::string& source, const std::string&, std::vector<uint8_t>& bytes, std::string& error) {
        Kit::Pfx::Sequence sequence;
        if (!Kit::Pfx::ParseSequenceSource(source, sequence, error)) return false;
        bytes = Kit::Pfx::WriteSequence(sequence);
        return true;
      });
}

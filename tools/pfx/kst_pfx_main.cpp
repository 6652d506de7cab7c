// kst-pfx SOURCE OUTPUT: writes a post-effect sequence file from its text source.

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "tools/pfx/pfx_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: kst-pfx SOURCE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "kst-pfx: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  Kit::Pfx::Sequence sequence;
  std::string error;
  if (!Kit::Pfx::ParseSequenceSource(text.str(), sequence, error)) {
    std::cerr << "kst-pfx: " << argv[1] << ": " << error << "\n";
    return 1;
  }
  const std::vector<uint8_t> bytes = Kit::Pfx::WriteSequence(sequence);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) {
    std::cerr << "kst-pfx: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}

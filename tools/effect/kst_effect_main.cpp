// kst-effect SOURCE OUTPUT: writes an effect file from its text source.

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "tools/effect/effect_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: kst-effect SOURCE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "kst-effect: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  Smx::EffectDescription effect;
  std::string error;
  if (!Kit::Effect::ParseEffectSource(text.str(), effect, error)) {
    std::cerr << "kst-effect: " << argv[1] << ": " << error << "\n";
    return 1;
  }
  const std::vector<uint8_t> bytes = Kit::Effect::WriteEffect(effect);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) {
    std::cerr << "kst-effect: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}

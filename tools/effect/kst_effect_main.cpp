// kst-effect SOURCE OUTPUT: writes an effect file from its text source.

#include "tools/effect/effect_writer.h"
#include "tools/kit_files/kit_files.h"

int main(int argc, char** argv) {
  return Kit::RunSourceProgram(
      argc, argv, "kst-effect", "SOURCE OUTPUT",
      [](const std::string& source, const std::string&, std::vector<uint8_t>& bytes, std::string& error) {
        Smx::EffectDescription effect;
        if (!Kit::Effect::ParseEffectSource(source, effect, error)) return false;
        bytes = Kit::Effect::WriteEffect(effect);
        return true;
      });
}

#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Small configuration texts in the shapes the game's readers meet: keywords,
// argument lists, bodies, comments, quotes and numbers of every form.
inline std::vector<std::string> ConfigTextSeeds() {
  return {
      "",
      "12 -7 + 3 4294967295 2147483648",
      "1.5 .5 1e 1e5 -2.5E-1 +-3 1.5.3 3-4 e5",
      "'abc\" \"unterminated",
      "Gr\xE4n =value _id 3d",
      "material(0) { friction 0.5 restitution 0.25 }\n",
      "// shapes\nbox(3) {\n  name \"lid\" /* editor */\n  size 1 2 3\n  mass 40\n}\nsphere(1)\n{ name 'ball' }\n",
      "/* a *//b\nc /* a */*b*/ c x / y {a/b} {a / b}",
      "sector(4, 5) { containers { crate(\"x\", 1) { } } doors 1,2,3 }\r\n",
      "a, (b)) c { a { b } c } d\n \r\n6 \n6",
      "/* a *",
  };
}

// Each text behind a leading byte that chooses the order of operations.
inline std::vector<std::vector<uint8_t>> ConfigSeedsWithProgram() {
  std::vector<std::vector<uint8_t>> seeds;
  uint8_t program = 0;
  for (const std::string& text : ConfigTextSeeds()) {
    std::vector<uint8_t> seed{program, static_cast<uint8_t>(program * 37 + 11)};
    seed.insert(seed.end(), text.begin(), text.end());
    seeds.push_back(std::move(seed));
    program = static_cast<uint8_t>(program + 23);
  }
  return seeds;
}

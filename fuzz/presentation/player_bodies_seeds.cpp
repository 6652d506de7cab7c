#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The demo's bodies file, and the corners of the format: every part kind,
// both genders, a resource named twice, comments, lines cut short.
std::vector<std::vector<uint8_t>> KstFuzzSeeds() {
  std::vector<std::string> texts = {
      "Resource 1 \"m_head_01.crf\"\nResource 1 \"again.crf\"\n"
      "Head 1m 1 \"c\" \"n\" \"x\" \"\"\nHead 1f 1 \"c\" \"n\" \"x\" \"t\"\n"
      "Torso 2m 1 \"a\" \"b\" \"c\"\nLegs 3m 1 \"a\" \"b\" \"c\"\nFeet 4m 1 \"a\" \"b\" \"c\"\n"
      "Cap 5f 1 \"a\" \"b\" \"c\"\nVest 6m 1 \"a\" \"b\" \"c\"\nGlasses 7m 1 \"a\" \"b\" \"c\"\n"
      "Attachment 8m 1 \"a\"\nGloves 9m 1 \"a\" \"b\" \"c\"\n",
      "/* block\n comment */ Resource -2147483648 \"x.crf\"\nHead 2147483647f -1 \"c\" \"n\"\n"
      "Head -2147483648f 1 \"c\" \"n\" \"x\" \"\"\nResource 3\nTorso\n// end",
  };
  std::ifstream demo(std::string(KST_DEMO_SOURCE) + "/packages/data/configs/playerbodies.txt", std::ios::binary);
  if (demo) texts.emplace_back(std::istreambuf_iterator<char>(demo), std::istreambuf_iterator<char>());
  std::vector<std::vector<uint8_t>> seeds;
  for (const std::string& text : texts) seeds.emplace_back(text.begin(), text.end());
  return seeds;
}

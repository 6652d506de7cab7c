// Builds a localised text table from the kit's text source:
//   text_table SOURCE OUTPUT
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tools/text_table/text_table_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: text_table SOURCE OUTPUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "text_table: cannot open %s\n", argv[1]);
    return 1;
  }
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Kit::TextTable table;
  std::string error;
  if (!Kit::ParseTextTableSource(source, table, error)) {
    std::fprintf(stderr, "text_table: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::vector<uint8_t> bytes = Kit::TextTableBytes(table);
  if (bytes.empty()) {
    std::fprintf(stderr, "text_table: %s: the table is too large\n", argv[1]);
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "text_table: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

// Builds a localised text table from the kit's text source:
//   text_table SOURCE OUTPUT
#include "tools/kit_files/kit_files.h"
#include "tools/text_table/text_table_writer.h"

int main(int argc, char** argv) {
  return Kit::RunSourceProgram(
      argc, argv, "text_table", "SOURCE OUTPUT",
      [](const std::string& source, const std::string&, std::vector<uint8_t>& bytes, std::string& error) {
        Kit::TextTable table;
        if (!Kit::ParseTextTableSource(source, table, error)) return false;
        bytes = Kit::TextTableBytes(table);
        if (bytes.empty()) error = "the table is too large";
        return !bytes.empty();
      });
}

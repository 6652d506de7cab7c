// Builds the logic part of a level file from the kit's text source:
//   level_stream SOURCE OUTPUT
#include "tools/kit_files/kit_files.h"
#include "tools/level_stream/level_stream_source.h"

int main(int argc, char** argv) {
  return Kit::RunSourceProgram(
      argc, argv, "level_stream", "SOURCE OUTPUT",
      [](const std::string& source, const std::string& sourcePath, std::vector<uint8_t>& bytes, std::string& error) {
        Kit::LevelStream::LogicPart part;
        if (!Kit::LevelStream::ParseLogicPartSource(source, part, error, Kit::FolderOfPath(sourcePath))) {
          return false;
        }
        bytes = Kit::LevelStream::WriteLogicPart(part);
        return true;
      });
}

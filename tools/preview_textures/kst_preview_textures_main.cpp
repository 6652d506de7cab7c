// kst-preview-textures FOLDER: writes the preview and fog-of-war textures
// into the folder.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/preview_textures/preview_textures.h"

// Builds the full set of textures before writing the first one, then stops at the first that
// fails; files written before it stay in the folder.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kst-preview-textures FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  std::error_code made;
  // A folder that already exists is no error here, so the tool can be run again over its own
  // output.
  std::filesystem::create_directories(folder, made);
  if (made) {
    std::fprintf(stderr, "kst-preview-textures: cannot make %s\n", folder.c_str());
    return 1;
  }
  for (const Kit::PreviewTextures::NamedTexture& named : Kit::PreviewTextures::AllTextures()) {
    const std::vector<uint8_t> bytes = Kit::Dds::WriteDds(named.texture);
    const std::string path = folder + "/" + named.fileName;
    std::ofstream out(path, std::ios::binary);
    // Empty bytes mean the texture could not be turned into DDS, and are reported as a failed
    // write.
    if (bytes.empty() ||
        !out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
      std::fprintf(stderr, "kst-preview-textures: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}

#pragma once
// What the preview and overlay tests share: a working folder holding the
// preview textures (level 0 only, so that the device and the reference
// sample the same texels), and the reference's view of those textures.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/presentation/preview_reference.h"
#include "tools/dds/dds_writer.h"
#include "tools/preview_textures/preview_textures.h"

namespace preview_test {

// A fully opaque texture that tells every place apart: red runs across u,
// green is periodic along v, so a misplaced vertex or a wrong texture
// coordinate shows.
inline Kit::Dds::Texture GradientTexture(uint32_t width, uint32_t height) {
  Kit::Dds::Texture texture;
  texture.width = width;
  texture.height = height;
  std::vector<uint8_t> pixels(4u * width * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* p = &pixels[4u * (y * width + x)];
      p[0] = 180;
      p[1] = static_cast<uint8_t>(127.5f +
                                  127.5f * std::cos(6.2831853f * static_cast<float>(y) / static_cast<float>(height)));
      p[2] = static_cast<uint8_t>(255u * x / (width - 1));
      p[3] = 255;
    }
  }
  texture.levels.push_back({pixels});
  return texture;
}

// The working folder of a test with the textures the previews load: the
// kit's own (`gradients` false) or gradient ones under the same names.
class TextureFolder {
 public:
  explicit TextureFolder(bool gradients = false) {
    char name[] = "/tmp/kst_previews_XXXXXX";
    if (::mkdtemp(name) == nullptr) {
      ADD_FAILURE() << "no temporary folder";
      return;
    }
    m_folder = name;
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(m_folder);
    for (Kit::PreviewTextures::NamedTexture named : Kit::PreviewTextures::AllTextures()) {
      named.texture.levels[0].resize(1);
      if (gradients) named.texture = GradientTexture(named.texture.width, named.texture.height);
      const std::vector<uint8_t> bytes = Kit::Dds::WriteDds(named.texture);
      std::ofstream(named.fileName, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
  }
  ~TextureFolder() {
    if (m_folder.empty()) return;
    std::filesystem::current_path(m_previous);
    std::filesystem::remove_all(m_folder);
  }
  TextureFolder(const TextureFolder&) = delete;
  TextureFolder& operator=(const TextureFolder&) = delete;

 private:
  std::filesystem::path m_folder;
  std::filesystem::path m_previous;
};

inline preview_reference::Texture ReferenceTexture(const Kit::Dds::Texture& texture, bool wrapU, bool wrapV) {
  preview_reference::Texture out;
  out.width = texture.width;
  out.height = texture.height;
  out.pixels = texture.levels[0][0];
  out.wrapU = wrapU;
  out.wrapV = wrapV;
  return out;
}

}  // namespace preview_test

#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/level_stream/level_stream_writer.h"

// Writer of a level's visual template pack (".vtp"), for tests, fuzz seeds
// and the demo content.
namespace Kit::TemplatePack {

struct Part {
  std::string name;
  uint8_t mode = 0;  // 0 all, 1 and 2 one by variant number
  std::vector<std::string> assets;
};

struct PartTransform {
  std::string part;
  std::array<float, 3> position{0, 0, 0};
  std::array<float, 9> axes{1, 0, 0, 0, 1, 0, 0, 0, 1};  // row by row
};

struct Shape {
  uint8_t type = 0;  // 0 box, 1 sphere, 2 capsule
  std::string material;
  std::array<float, 3> position{0, 0, 0};
  std::array<float, 3> size{1, 1, 1};
  std::array<float, 3> angles{0, 0, 0};
};

struct Template {
  uint32_t id = 0;
  uint8_t flag = 0;
  std::string name;
  std::vector<Part> parts;
  // Resource and shadow templates.
  std::vector<PartTransform> transforms;
  // Physic templates: 0 static, 1 dynamic, 2 kinematic.
  uint8_t actorKind = 0;
  std::vector<Shape> shapes;
};

struct Group {
  uint8_t kind = 0;  // 0 resource, 1 animation, 2 effect, 3 physic, 4 shadow
  std::vector<Template> templates;
};

// One template's id and body for a group of `kind`.
void WriteTemplate(LevelStream::CByteWriter& out, uint8_t kind, const Template& templ);
std::vector<uint8_t> WritePack(const std::vector<Group>& groups, uint8_t version = 1);

}  // namespace Kit::TemplatePack

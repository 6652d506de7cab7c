/*
 * Gathers a material kind's description in lists that grow in call order. The Add methods do not
 * look for duplicates, so a code added twice is listed twice. Only choices depend on the order
 * between different calls: AddChoice opens a group, and the AddChoiceOption calls after it fill
 * that group until the next AddChoice. The public fields without an Add method are written
 * directly.
 */
#pragma once
// What a material kind tells an editor about itself: its parameters, choice
// groups and flag options. Kinds only append; callers hand a fresh one.

#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/math/color.h"

class CDspMaterialDescription {
 public:
  // The Add methods fill these structs by position, so reordering members means reordering the
  // brace lists there.
  struct Texture {
    std::string name;
    uint32_t code = 0;
  };
  struct Color {
    std::string name;
    uint32_t code = 0;
    CMatColor value;
  };
  struct Float {
    std::string name;
    uint32_t code = 0;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float value = 0.0f;
  };
  struct ChoiceOption {
    std::string name;
    uint32_t value = 0;
  };
  struct Choice {
    std::string name;
    uint32_t code = 0;
    uint32_t values[2] = {0, 0};
    std::vector<ChoiceOption> options;
  };
  struct Flag {
    std::string name;
    uint32_t bit = 0;
    uint32_t value = 0;
  };

  void AddTexture(const std::string& name, uint32_t code) { Textures.push_back({name, code}); }
  void AddColorWhite(const std::string& name, uint32_t code) { Colors.push_back({name, code, CMatColor(1, 1, 1)}); }
  void AddColor(const std::string& name, uint32_t code, const CMatColor& color) {
    Colors.push_back({name, code, color});
  }
  // The value comes last, after both limits, and is stored without being held to them.
  void AddFloat(const std::string& name, uint32_t code, float minimum, float maximum, float value) {
    Floats.push_back({name, code, minimum, maximum, value});
  }
  void AddChoice(const std::string& name, uint32_t code, uint32_t first, uint32_t second) {
    Choices.push_back({name, code, {first, second}, {}});
  }
  // Appends to the last choice group; nothing without one.
  void AddChoiceOption(const std::string& name, uint32_t value) {
    if (!Choices.empty()) Choices.back().options.push_back({name, value});
  }
  void AddFlag(const std::string& name, uint32_t bit, uint32_t value) { Flags.push_back({name, bit, value}); }

  std::string Name;
  uint32_t VertexFormat = 0;
  uint32_t Value = 0;
  std::vector<Texture> Textures;
  std::vector<Color> Colors;
  std::vector<Float> Floats;
  std::vector<Choice> Choices;
  std::vector<Flag> Flags;
  std::string HelpText;
  uint32_t ExtraValues[2] = {0, 0};
};

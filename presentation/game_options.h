#pragma once

#include <cstdint>

// The game system's eight options as the settings see them (the game system
// implements it): signed 32-bit values by option index, whose setter marks
// an option changed when its value differs.
class CGameOptionValues {
 public:
  static constexpr int32_t kOptionCount = 8;
  virtual int32_t GetOptionValue(int32_t index) const = 0;
  virtual void SetOptionValue(int32_t index, int32_t value) = 0;

 protected:
  ~CGameOptionValues() = default;
};

// Value names of the options in index order, and their defaults.
inline constexpr const char* kGameOptionNames[CGameOptionValues::kOptionCount] = {
    "shader_quality", "terrain_quality", "texture_quality", "reflection_quality",
    "sound_volume",   "music_volume",    "speech_volume",   "interface_volume"};
inline constexpr int32_t kGameOptionDefaults[CGameOptionValues::kOptionCount] = {1, 1, 1, 2, 95, 50, 100, 65};

#pragma once

namespace Game {

// The game part of one loaded level: its entity, ground, water and
// move-effect managers.
class CLevel {
 public:
  CLevel() = default;
  CLevel(const CLevel&) = delete;
  CLevel& operator=(const CLevel&) = delete;
};

}  // namespace Game

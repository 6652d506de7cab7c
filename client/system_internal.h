#pragma once
// What the client system's own files share (see client/system.h); no other
// file includes this.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Logic::KS {
class CWorldMap;
}  // namespace Logic::KS

namespace client_system {

// The room for a notice's text with its detail filled in.
constexpr size_t kNoticeBuffer = 1024;
// The save keys of the autosaves taken when a location is entered and when
// a fight starts.
constexpr int32_t kLocationAutosave = 1;
constexpr int32_t kFightAutosave = 2;

// The world map names a sector's level by its map name, a save by its file:
// the name of the sector whose level the file is, when one is.
std::optional<int32_t> SectorOfLevel(const Logic::KS::CWorldMap& map, const std::string& levelName);

}  // namespace client_system

// A hostile save file, read end to end as the game reads one it loads: the
// slot's file through the save index's bounded read, the client's byte, the
// visual system's record, then the logic's stream (its world, the level it
// names). A refused file leaves the running world as it was; an accepted one
// without a level saves a world that loads again and saves to the same
// bytes. (A saved fight's records are read into their level: the level-state
// target takes them.)
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"
#include "code_shared/base/stream_in.h"
#include "fuzz/rules/campaign/campaign_saves_parts.h"
#include "rules/campaign/system.h"

namespace save_file_fuzz {

using namespace CampaignSavesParts;

// The campaign's logic system over the demo's texts, with a world running.
struct CGame {
  CGame() : logic("data\\", "u\\", &statistics, texts, saves) { logic.NewWorld(0); }
  WorldMapFixture::CFiles texts = WorldMapFixture::DemoFiles();
  Logic::KS::CNullNetwork statistics;
  CMemoryFiles saves;
  Logic::KS::CSystem logic;
};

// The world record of the logic's stream (after the marker and the seed).
std::vector<uint8_t> WorldBytes(Logic::KS::CSystem& logic) {
  CBaseMemoryStreamOut out;
  if (!logic.GetWorld()->Save(out)) std::abort();
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

// As the client reads a save: false when it is refused.
bool Load(Logic::KS::CSystem& logic, const std::string& bytes) {
  CBaseMemoryStreamIn in(bytes.data(), static_cast<uint32_t>(bytes.size()), false, false);
  uint8_t marker = 0;
  uint8_t visual = 0;
  StreamReadU8(in, marker);
  StreamReadU8(in, visual);
  std::string error;
  return !in.HasFailed() && logic.Load(in, error);
}

}  // namespace save_file_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace save_file_fuzz;
  if (size > (1u << 20)) return 0;
  static CGame* const game = new CGame();
  Logic::KS::CSystem& logic = game->logic;
  logic.NewWorld(0);
  const std::vector<uint8_t> running = WorldBytes(logic);
  game->saves.files["u\\savegame0000.dat"] = std::string(reinterpret_cast<const char*>(data), size);
  std::string bytes;
  std::string problem;
  if (!logic.GetSavegames().ReadSave(0, bytes, problem)) return 0;
  if (!Load(logic, bytes)) {
    if (WorldBytes(logic) != running) std::abort();
    return 0;
  }
  if (logic.HasLevelInStream()) return 0;
  // Saved as the client saves, and loaded into another game.
  CBaseMemoryStreamOut out;
  const uint8_t head[2] = {1, 1};
  out.Write(head, 2);
  if (!logic.Save(out)) std::abort();
  const std::vector<uint8_t> first = WorldBytes(logic);
  CGame other;
  if (!Load(other.logic, std::string(reinterpret_cast<const char*>(out.GetBuffer()), out.GetPosition())) ||
      WorldBytes(other.logic) != first) {
    std::abort();
  }
  return 0;
}

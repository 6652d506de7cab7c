// A hostile "playerbodies.txt", read as the bodies registry reads it at a
// level's start, over a data folder that holds none of the resources it
// names: no part is kept without its resource, and every lookup of what the
// text names is answered.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "presentation/player_bodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Game::KS::CPlayerBodies;
  if (size > (1u << 16)) return 0;
  CPlayerBodies bodies("kst-player-bodies-fuzz\\", nullptr);
  const std::string text(reinterpret_cast<const char*>(data), size);
  bodies.ReadBodiesText(text);
  for (int32_t kind = 0; kind < CPlayerBodies::kPartKinds; ++kind) {
    if (bodies.GetPartCount(kind) != 0) std::abort();
    for (const int32_t id : {0, 1, -1, INT32_MIN, INT32_MAX}) {
      for (int32_t body = 0; body < CPlayerBodies::kBodyKinds; ++body) {
        if (bodies.FindPart(kind, id, body) != nullptr) std::abort();
      }
    }
  }
  return 0;
}

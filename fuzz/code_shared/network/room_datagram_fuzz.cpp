// Whatever datagrams reach a room's host or client, in whatever state the
// room is, it reads them within their bounds and carries on.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/code_shared/network/room_datagram_input.h"
#include "tests/code_shared/network/room_fixture.h"

namespace {

using namespace RoomFixture;
using namespace RoomDatagramInput;

// The steps are cumulative: each call drives the rooms forward and returns once the requested
// state is reached. Failed and migrating clients branch off after the joining frames, and
// kMatchEnding is the one state that runs to the last line.
void Prepare(CMesh& mesh, uint8_t state) {
  if (state == kWaiting) return;
  mesh.Frame();
  if (state == kConnecting) return;
  mesh.Frames(5);
  if (state == kClientFailed) {
    mesh.Room(2).Leave(0);
    return;
  }
  if (state == kMigrating) {
    mesh.Room(1).Leave(0);
    mesh.Frame();
    mesh.Migrate(1, 2);
    mesh.Frame();
    return;
  }
  if (state == kJoined) return;
  mesh.Room(1).GetComm()->CreateMatch({1, 2, 3});
  mesh.Frames(2);
  if (state == kMatchCreated) return;
  mesh.Room(1).GetMatch()->SetLoaded();
  mesh.Room(2).GetMatch()->SetLoaded();
  mesh.Frames(2);
  if (state == kMatchLoaded) return;
  mesh.Room(3).GetMatch()->SetLoaded();
  mesh.Frames(3);
  if (state == kMatchStarted) return;
  mesh.Room(1).GetMatch()->End(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  CTestMain::Install();
  {
    CMesh mesh(3);
    // The modulo folds the first byte onto the nine states: 200 % 9 is 2, kJoined.
    Prepare(mesh, static_cast<uint8_t>(data[0] % kStates));
    static constexpr uint64_t kSenders[] = {1, 2, 3, 9};
    size_t at = 1;
    for (int count = 0; count < 256 && at < size; ++count) {
      const uint8_t flags = data[at++];
      CRoom& room = mesh.Room((flags & kToClient) != 0 ? 2 : 1);
      // Flags 0x06 give index 3, sender 9, which is none of the three machines.
      const uint64_t sender = kSenders[(flags >> 1) & 3];
      uint8_t channel = room.GetChannel();
      // kChannelRaw has both channel bits set, so it serves as the mask too. Management is zero
      // and keeps the room's own channel through the default case.
      switch (flags & kChannelRaw) {
        case kChannelMatch: channel = CMesh::kMatchChannel; break;
        case kChannelGame: channel = CMesh::kGameChannel; break;
        case kChannelRaw: channel = at < size ? data[at++] : 0; break;
        default: break;
      }
      if (at + 2 > size) break;
      size_t length = data[at] | (static_cast<size_t>(data[at + 1]) << 8);
      at += 2;
      // An overlong length is shortened, not rejected: 0xFFFF with 10 bytes left delivers 10.
      if (length > size - at) length = size - at;
      // An exact-size copy, so that a read past the datagram shows.
      const std::vector<uint8_t> datagram(data + at, data + at + length);
      at += length;
      Inject(room, sender, channel, datagram);
      if ((flags & kFrameAfter) != 0) mesh.Frame();
    }
    mesh.Frames(3);
  }
  // The inner block has already destroyed the mesh, so no room outlives the installed environment.
  CTestMain::Uninstall();
  return 0;
}

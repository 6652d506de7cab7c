#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "code_shared/base/memory_stream_in.h"
#include "code_shared/base/memory_stream_out.h"

// The room management protocol: packets of one type byte and their fields,
// little-endian, several of them back to back in one datagram.
namespace Network {

// A user's 8-byte profile record; only compared for equality.
using CProfileRecord = std::array<uint8_t, 8>;

// The identity of one player of a room (23 bytes on the wire).
struct CPlayerInfo {
  uint32_t playerId = 0;
  // 1 to 255, unique among the room's players.
  uint8_t playerNumber = 0;
  uint64_t peerId = 0;
  uint8_t localUserIndex = 0;
  uint8_t profileFlag = 0;
  CProfileRecord profileRecord{};

  bool operator==(const CPlayerInfo&) const = default;
};

struct CPlayerEntry {
  static constexpr uint8_t kReady = 1;

  CPlayerInfo info;
  std::u16string name;
  // Bit 0: ready.
  uint8_t readyFlags = 0;
};

// A client's description of one of its local users.
struct CLocalUserEntry {
  uint8_t localUserIndex = 0;
  uint8_t profileFlag = 0;
  CProfileRecord profileRecord{};
  std::u16string name;
};

// The room's 24-byte settings record.
using CRoomSettingsRecord = std::array<uint64_t, 3>;

// A set of player numbers: bit b of word w stands for number 32 w + b.
using CPlayerNumberSet = std::array<uint32_t, 8>;

namespace RoomPacket {

// The largest datagram the peers carry.
constexpr size_t kMaxDatagram = 65535;
// A client speaks for at most this many local users.
constexpr uint32_t kMaxUsersPerRequest = 4;
// A request names at most this many peers: more than a room of 255 players
// can hold.
constexpr uint32_t kMaxPeersPerRequest = 256;
// Entries of one list packet.
constexpr size_t kMaxEntriesPerPacket = 8;

class CBase {
 public:
  virtual ~CBase() = default;
  // Appends the type byte and the fields.
  virtual void Write(CBaseMemoryStreamOut& out) const = 0;
};

// Packets of one match id, of a player's removal and of its readiness,
// which both sides send with their own type.
template <uint8_t Type>
struct CMatchIdPacket : CBase {
  static constexpr uint8_t kType = Type;
  uint32_t matchId = 0;
  void Write(CBaseMemoryStreamOut& out) const override;
  bool Read(CBaseStreamIn& in);
};
template <uint8_t Type>
struct CRemovePlayerPacket : CBase {
  static constexpr uint8_t kType = Type;
  uint32_t playerId = 0;
  uint8_t reason = 0;
  void Write(CBaseMemoryStreamOut& out) const override;
  bool Read(CBaseStreamIn& in);
};
template <uint8_t Type>
struct CSetReadyPacket : CBase {
  static constexpr uint8_t kType = Type;
  uint32_t playerId = 0;
  bool ready = false;
  void Write(CBaseMemoryStreamOut& out) const override;
  bool Read(CBaseStreamIn& in);
};

namespace Host {

struct CPeerConnected : CBase {
  static constexpr uint8_t kType = 64;
  uint32_t ownerPlayerId = 0;
  void Write(CBaseMemoryStreamOut& out) const override;
  bool Read(CBaseStreamIn& in);
};
struct CPeerConnectingPlayers : CBase {
  static constexpr uint8_t kType = 65;
  std::vector<CPlayerEntry> entries;
  void Write(CBaseMemoryStreamOut& out) const override;
  bool Read(CBaseStreamIn& in);
};
struct CPeerInitialConnectionFailed : CBase {
  static constexpr uint8_t kType = 66;
  // 0 not now, 1 no room for the users, 2 closed to new members.
  uint8_t reason = 0;
  void Write(CBaseMemoryStreamOut& out) const override;
  bool Read(CBaseStreamIn& in);
};
struct CRoomData : CBase {
  static constexpr uint8_t kType = 67;
  std::vector<uint8_t> roomData;
  CRoomSettingsRecord roomSettings{};
  void Write(CBaseMemoryStreamOut& out) const override;
  bool Read(CBaseStreamIn& in);
};
struct CAddPlayer : CBase {
  static constexpr uint8_t kType = 68;
  CPlayerEntry entry;
  void Write(CBaseMemoryStreamOut& out) const override;
  bool Read(CBaseStreamIn& in);
};
using CRemovePlayer = CRemovePlayerPacket<69>;
struct CMigrationComplete : CBase {
  static constexpr uint8_t kType = 70;
  void Write(CBaseMemoryStreamOut& out) const override;
  bool Read(CBaseStreamIn& /*in*/) { return true; }
};
struct CAddPlayerFailed : CBase {
  static constexpr uint8_t kType = 71;
  uint8_t localUserIndex = 0;
  CProfileRecord profileRecord{};
  uint8_t reason = 0;
  void Write(CBaseMemoryStreamOut& out) const override;
  bool Read(CBaseStreamIn& in);
};
using CSetReady = CSetReadyPacket<72>;
struct CCreateMatch : CBase {
  static constexpr uint8_t kType = 73;
  uint32_t matchId = 0;
  std::vector<uint8_t> matchData;
  void Write(CBaseMemoryStreamOut& out) const override;
  bool Read(CBaseStreamIn& in);
};
using CStartMatch = CMatchIdPacket<74>;
using CMatchEnding = CMatchIdPacket<75>;

}  // namespace Host

namespace Client {

struct CInitialConnection : CBase {
  static constexpr uint8_t kType = 128;
  std::vector<CLocalUserEntry> users;
  std::vector<uint64_t> peers;
  void Write(CBaseMemoryStreamOut& out) const override;
  bool Read(CBaseStreamIn& in);
};
struct CMatchState : CBase {
  static constexpr uint8_t kType = 129;
  uint32_t matchId = 0;
  uint8_t matchState = 0;
  std::vector<uint8_t> matchData;
  CPlayerNumberSet playerNumberSet{};
  void Write(CBaseMemoryStreamOut& out) const override;
  bool Read(CBaseStreamIn& in);
};
struct CAddPlayer : CBase {
  static constexpr uint8_t kType = 130;
  uint8_t localUserIndex = 0;
  CProfileRecord profileRecord{};
  std::u16string name;
  void Write(CBaseMemoryStreamOut& out) const override;
  bool Read(CBaseStreamIn& in);
};
using CRemovePlayer = CRemovePlayerPacket<131>;
using CSetReady = CSetReadyPacket<132>;
using CLoadedMatch = CMatchIdPacket<133>;
using CStartedMatch = CMatchIdPacket<134>;
using CEndedMatch = CMatchIdPacket<135>;

}  // namespace Client

// Any one packet, as read from a datagram.
using CAny =
    std::variant<Host::CPeerConnected, Host::CPeerConnectingPlayers, Host::CPeerInitialConnectionFailed,
                 Host::CRoomData, Host::CAddPlayer, Host::CRemovePlayer, Host::CMigrationComplete,
                 Host::CAddPlayerFailed, Host::CSetReady, Host::CCreateMatch, Host::CStartMatch, Host::CMatchEnding,
                 Client::CInitialConnection, Client::CMatchState, Client::CAddPlayer, Client::CRemovePlayer,
                 Client::CSetReady, Client::CLoadedMatch, Client::CStartedMatch, Client::CEndedMatch>;

constexpr bool IsHostType(uint8_t type) { return type >= 64 && type <= 75; }
constexpr bool IsClientType(uint8_t type) { return type >= 128 && type <= 135; }

// Reads the fields of a packet of `type` whose type byte has been read.
// Nothing for an unassigned type, or when the fields run past the datagram
// or a count promises more than the bytes left.
std::optional<CAny> Read(uint8_t type, CBaseStreamIn& in);
uint8_t GetType(const CAny& packet);

}  // namespace RoomPacket

// Field encodings shared by the packets.
void WritePlayerEntry(CBaseMemoryStreamOut& out, const CPlayerEntry& entry);
bool ReadPlayerEntry(CBaseStreamIn& in, CPlayerEntry& entry);

}  // namespace Network

/*
 * Turns room management packets into bytes and back. Each packet's Write appends the type byte and
 * then its fields, while its Read starts after that byte, because the caller has already used it
 * to pick the packet through RoomPacket::Read. The two sides of a packet must handle the same
 * fields in the same order, as nothing on the wire names them. A field that cannot be read marks
 * the stream as failed, and this travels up as false and finally as an empty optional.
 */
#include "code_shared/network/room_packet.h"

#include "code_shared/base/stream_out.h"

namespace Network {

namespace {

// The least a player entry takes on the wire: the identity, an empty name
// and the flags.
constexpr uint64_t kMinPlayerEntrySize = 23 + 4 + 1;
constexpr uint64_t kMinLocalUserSize = 1 + 1 + 8 + 4;

void WriteRecord(CBaseStreamOut& out, const CProfileRecord& record) { out.Write(record.data(), 8); }
// The count goes out even for an empty vector, so the reader knows there is nothing to fetch; the
// data pointer of an empty vector may be null and is not passed on.
void WriteBytes(CBaseStreamOut& out, const std::vector<uint8_t>& bytes) {
  StreamWriteU32(out, static_cast<uint32_t>(bytes.size()));
  if (!bytes.empty()) out.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}
void WriteType(CBaseStreamOut& out, uint8_t type) { out.Write(&type, 1); }
void WriteByte(CBaseStreamOut& out, uint8_t value) { out.Write(&value, 1); }

// Marks the stream as failed as well as returning false, so that a later look at HasFailed gives
// the same answer.
bool ReadRecord(CBaseStreamIn& in, CProfileRecord& record) {
  if (in.Read(record.data(), 8)) return true;
  in.SetFailed();
  return false;
}
// The vector grows only after the stored count has been accepted, so a refused count fails before
// any memory is taken for it.
bool ReadBytes(CBaseStreamIn& in, std::vector<uint8_t>& bytes) {
  uint32_t count = 0;
  if (!BaseStreamDetail::ReadStoredCount(in, 1, count)) return false;
  bytes.resize(count);
  if (count != 0 && !in.Read(bytes.data(), count)) {
    in.SetFailed();
    return false;
  }
  return true;
}
// A stored count of elements of at least `minSize` bytes each, checked
// against the bytes left and against `limit`.
bool ReadCount(CBaseStreamIn& in, uint64_t minSize, uint32_t limit, uint32_t& count) {
  StreamReadU32(in, count);
  // Multiplying by the 64-bit minSize keeps the product from wrapping. With 28-byte entries and
  // 100 bytes left, a count of 3 needs 84 and passes, while 4 needs 112 and fails, before the
  // caller sizes a vector by it.
  if (in.HasFailed() || count > limit || count * minSize > in.Remaining()) {
    in.SetFailed();
    return false;
  }
  return true;
}

// Takes 4 + 1 + 8 + 1 + 1 + 8 = 23 bytes, the figure kMinPlayerEntrySize builds on; a changed
// field must change that sum too.
void WriteInfo(CBaseStreamOut& out, const CPlayerInfo& info) {
  StreamWriteU32(out, info.playerId);
  WriteByte(out, info.playerNumber);
  StreamWriteU64(out, info.peerId);
  WriteByte(out, info.localUserIndex);
  WriteByte(out, info.profileFlag);
  WriteRecord(out, info.profileRecord);
}
// The fields are read without a check in between, since one look at HasFailed afterwards covers
// them together.
bool ReadInfo(CBaseStreamIn& in, CPlayerInfo& info) {
  StreamReadU32(in, info.playerId);
  StreamReadU8(in, info.playerNumber);
  StreamReadU64(in, info.peerId);
  StreamReadU8(in, info.localUserIndex);
  StreamReadU8(in, info.profileFlag);
  return !in.HasFailed() && ReadRecord(in, info.profileRecord);
}

bool ReadU32Field(CBaseStreamIn& in, uint32_t& value) { return !StreamReadU32(in, value).HasFailed(); }
bool ReadU8Field(CBaseStreamIn& in, uint8_t& value) { return !StreamReadU8(in, value).HasFailed(); }
bool ReadBoolField(CBaseStreamIn& in, bool& value) { return !StreamReadBool(in, value).HasFailed(); }

void WriteU32Packet(CBaseStreamOut& out, uint8_t type, uint32_t value) {
  WriteType(out, type);
  StreamWriteU32(out, value);
}

}  // namespace

// Writes no type byte, which lets the list packet and the single-player packet share the format.
void WritePlayerEntry(CBaseMemoryStreamOut& out, const CPlayerEntry& entry) {
  WriteInfo(out, entry.info);
  StreamWriteWideString(out, entry.name);
  WriteByte(out, entry.readyFlags);
}

// On failure `entry` may be partly overwritten, so its content counts only when the result is
// true.
bool ReadPlayerEntry(CBaseStreamIn& in, CPlayerEntry& entry) {
  if (!ReadInfo(in, entry.info)) return false;
  StreamReadWideString(in, entry.name);
  StreamReadU8(in, entry.readyFlags);
  return !in.HasFailed();
}

namespace RoomPacket {

template <uint8_t Type>
void CMatchIdPacket<Type>::Write(CBaseMemoryStreamOut& out) const {
  WriteU32Packet(out, kType, matchId);
}
template <uint8_t Type>
bool CMatchIdPacket<Type>::Read(CBaseStreamIn& in) {
  return ReadU32Field(in, matchId);
}
template <uint8_t Type>
void CRemovePlayerPacket<Type>::Write(CBaseMemoryStreamOut& out) const {
  WriteU32Packet(out, kType, playerId);
  WriteByte(out, reason);
}
template <uint8_t Type>
bool CRemovePlayerPacket<Type>::Read(CBaseStreamIn& in) {
  return ReadU32Field(in, playerId) && ReadU8Field(in, reason);
}
template <uint8_t Type>
void CSetReadyPacket<Type>::Write(CBaseMemoryStreamOut& out) const {
  WriteU32Packet(out, kType, playerId);
  WriteByte(out, ready ? 1 : 0);
}
template <uint8_t Type>
bool CSetReadyPacket<Type>::Read(CBaseStreamIn& in) {
  return ReadU32Field(in, playerId) && ReadBoolField(in, ready);
}

// The template members are defined in this file alone, so each type number used by an alias in the
// header must be instantiated here; a new alias without its line would fail to link once used.
template struct CMatchIdPacket<74>;
template struct CMatchIdPacket<75>;
template struct CMatchIdPacket<133>;
template struct CMatchIdPacket<134>;
template struct CMatchIdPacket<135>;
template struct CRemovePlayerPacket<69>;
template struct CRemovePlayerPacket<131>;
template struct CSetReadyPacket<72>;
template struct CSetReadyPacket<132>;

namespace Host {

void CPeerConnected::Write(CBaseMemoryStreamOut& out) const { WriteU32Packet(out, kType, ownerPlayerId); }
bool CPeerConnected::Read(CBaseStreamIn& in) { return ReadU32Field(in, ownerPlayerId); }

void CPeerConnectingPlayers::Write(CBaseMemoryStreamOut& out) const {
  WriteType(out, kType);
  StreamWriteU32(out, static_cast<uint32_t>(entries.size()));
  for (const CPlayerEntry& entry : entries) WritePlayerEntry(out, entry);
}
bool CPeerConnectingPlayers::Read(CBaseStreamIn& in) {
  uint32_t count = 0;
  // The bytes left are the only bound on this list, at 28 or more per entry: a datagram of 65535
  // bytes holding just this packet has 65530 after type and count, enough for at most 2340
  // entries.
  if (!ReadCount(in, kMinPlayerEntrySize, UINT32_MAX, count)) return false;
  entries.resize(count);
  for (CPlayerEntry& entry : entries) {
    if (!ReadPlayerEntry(in, entry)) return false;
  }
  return true;
}

void CPeerInitialConnectionFailed::Write(CBaseMemoryStreamOut& out) const {
  WriteType(out, kType);
  WriteByte(out, reason);
}
bool CPeerInitialConnectionFailed::Read(CBaseStreamIn& in) { return ReadU8Field(in, reason); }

void CRoomData::Write(CBaseMemoryStreamOut& out) const {
  WriteType(out, kType);
  WriteBytes(out, roomData);
  // Each 64-bit value as two 32-bit words, low word first.
  for (uint64_t value : roomSettings) {
    StreamWriteU32(out, static_cast<uint32_t>(value));
    StreamWriteU32(out, static_cast<uint32_t>(value >> 32));
  }
}
bool CRoomData::Read(CBaseStreamIn& in) {
  if (!ReadBytes(in, roomData)) return false;
  for (uint64_t& value : roomSettings) {
    uint32_t low = 0, high = 0;
    if (!ReadU32Field(in, low) || !ReadU32Field(in, high)) return false;
    // Widening `high` first is essential, as shifting a 32-bit value by 32 is undefined. A low
    // word of 2 and a high word of 1 give 0x100000002.
    value = static_cast<uint64_t>(low) | (static_cast<uint64_t>(high) << 32);
  }
  return true;
}

void CAddPlayer::Write(CBaseMemoryStreamOut& out) const {
  WriteType(out, kType);
  WritePlayerEntry(out, entry);
}
bool CAddPlayer::Read(CBaseStreamIn& in) { return ReadPlayerEntry(in, entry); }

void CMigrationComplete::Write(CBaseMemoryStreamOut& out) const { WriteType(out, kType); }

void CAddPlayerFailed::Write(CBaseMemoryStreamOut& out) const {
  WriteType(out, kType);
  WriteByte(out, localUserIndex);
  WriteRecord(out, profileRecord);
  WriteByte(out, reason);
}
bool CAddPlayerFailed::Read(CBaseStreamIn& in) {
  return ReadU8Field(in, localUserIndex) && ReadRecord(in, profileRecord) && ReadU8Field(in, reason);
}

void CCreateMatch::Write(CBaseMemoryStreamOut& out) const {
  WriteU32Packet(out, kType, matchId);
  WriteBytes(out, matchData);
}
bool CCreateMatch::Read(CBaseStreamIn& in) { return ReadU32Field(in, matchId) && ReadBytes(in, matchData); }

}  // namespace Host

namespace Client {

void CInitialConnection::Write(CBaseMemoryStreamOut& out) const {
  WriteType(out, kType);
  StreamWriteU32(out, static_cast<uint32_t>(users.size()));
  for (const CLocalUserEntry& user : users) {
    WriteByte(out, user.localUserIndex);
    WriteByte(out, user.profileFlag);
    WriteRecord(out, user.profileRecord);
    StreamWriteWideString(out, user.name);
  }
  StreamWriteU32(out, static_cast<uint32_t>(peers.size()));
  for (uint64_t peer : peers) StreamWriteU64(out, peer);
}
bool CInitialConnection::Read(CBaseStreamIn& in) {
  uint32_t count = 0;
  // More than kMaxUsersPerRequest users fail the whole packet instead of being cut to the limit.
  if (!ReadCount(in, kMinLocalUserSize, kMaxUsersPerRequest, count)) return false;
  users.resize(count);
  for (CLocalUserEntry& user : users) {
    if (!ReadU8Field(in, user.localUserIndex) || !ReadU8Field(in, user.profileFlag) ||
        !ReadRecord(in, user.profileRecord) || StreamReadWideString(in, user.name).HasFailed()) {
      return false;
    }
  }
  // An id takes exactly 8 bytes, so a count of 256 needs 2048 bytes left, and 257 is refused
  // whatever follows.
  if (!ReadCount(in, 8, kMaxPeersPerRequest, count)) return false;
  peers.resize(count);
  for (uint64_t& peer : peers) {
    if (StreamReadU64(in, peer).HasFailed()) return false;
  }
  return true;
}

void CMatchState::Write(CBaseMemoryStreamOut& out) const {
  WriteU32Packet(out, kType, matchId);
  WriteByte(out, matchState);
  WriteBytes(out, matchData);
  // The set has a fixed size, so its 8 words go out without a count, 32 bytes in all. Player
  // number 37, for example, is bit 5 of the second word.
  for (uint32_t word : playerNumberSet) StreamWriteU32(out, word);
}
bool CMatchState::Read(CBaseStreamIn& in) {
  if (!ReadU32Field(in, matchId) || !ReadU8Field(in, matchState) || !ReadBytes(in, matchData)) return false;
  for (uint32_t& word : playerNumberSet) {
    if (!ReadU32Field(in, word)) return false;
  }
  return true;
}

void CAddPlayer::Write(CBaseMemoryStreamOut& out) const {
  WriteType(out, kType);
  WriteByte(out, localUserIndex);
  WriteRecord(out, profileRecord);
  StreamWriteWideString(out, name);
}
bool CAddPlayer::Read(CBaseStreamIn& in) {
  return ReadU8Field(in, localUserIndex) && ReadRecord(in, profileRecord) &&
         !StreamReadWideString(in, name).HasFailed();
}

}  // namespace Client

namespace {

// Builds the packet locally and gives it up on failure, so a partly filled one does not reach the
// caller.
template <class Packet>
std::optional<CAny> ReadAs(CBaseStreamIn& in) {
  Packet packet;
  if (!packet.Read(in)) return std::nullopt;
  return CAny(std::move(packet));
}

}  // namespace

// A packet carries no length of its own, so after an empty result the stream need not stand at the
// start of a next packet, and the rest of the datagram cannot be split further. A new packet type
// needs a case here as well as a place in CAny.
std::optional<CAny> Read(uint8_t type, CBaseStreamIn& in) {
  switch (type) {
    case Host::CPeerConnected::kType: return ReadAs<Host::CPeerConnected>(in);
    case Host::CPeerConnectingPlayers::kType: return ReadAs<Host::CPeerConnectingPlayers>(in);
    case Host::CPeerInitialConnectionFailed::kType: return ReadAs<Host::CPeerInitialConnectionFailed>(in);
    case Host::CRoomData::kType: return ReadAs<Host::CRoomData>(in);
    case Host::CAddPlayer::kType: return ReadAs<Host::CAddPlayer>(in);
    case Host::CRemovePlayer::kType: return ReadAs<Host::CRemovePlayer>(in);
    case Host::CMigrationComplete::kType: return ReadAs<Host::CMigrationComplete>(in);
    case Host::CAddPlayerFailed::kType: return ReadAs<Host::CAddPlayerFailed>(in);
    case Host::CSetReady::kType: return ReadAs<Host::CSetReady>(in);
    case Host::CCreateMatch::kType: return ReadAs<Host::CCreateMatch>(in);
    case Host::CStartMatch::kType: return ReadAs<Host::CStartMatch>(in);
    case Host::CMatchEnding::kType: return ReadAs<Host::CMatchEnding>(in);
    case Client::CInitialConnection::kType: return ReadAs<Client::CInitialConnection>(in);
    case Client::CMatchState::kType: return ReadAs<Client::CMatchState>(in);
    case Client::CAddPlayer::kType: return ReadAs<Client::CAddPlayer>(in);
    case Client::CRemovePlayer::kType: return ReadAs<Client::CRemovePlayer>(in);
    case Client::CSetReady::kType: return ReadAs<Client::CSetReady>(in);
    case Client::CLoadedMatch::kType: return ReadAs<Client::CLoadedMatch>(in);
    case Client::CStartedMatch::kType: return ReadAs<Client::CStartedMatch>(in);
    case Client::CEndedMatch::kType: return ReadAs<Client::CEndedMatch>(in);
    default: return std::nullopt;
  }
}

// The type comes from the alternative the variant holds, not from a stored byte, so it cannot
// disagree with the fields.
uint8_t GetType(const CAny& packet) {
  return std::visit([](const auto& typed) { return std::decay_t<decltype(typed)>::kType; }, packet);
}

}  // namespace RoomPacket
}  // namespace Network

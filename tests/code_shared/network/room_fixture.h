#pragma once

// Rooms of several machines in one process: a loop-back transport for the
// peer sockets (each machine at its own address 127.0.0.N), an online layer
// whose four local users are signed in, and rooms whose peer ids the test
// chooses. Shared by the room tests and the room fuzz target.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "code_shared/base/memory_stream_out.h"
#include "code_shared/network/community_manager_win32.h"
#include "code_shared/network/main.h"
#include "code_shared/network/managers.h"
#include "code_shared/network/matchmaking.h"
#include "code_shared/network/peer_manager.h"
#include "code_shared/network/room_comm.h"
#include "code_shared/network/room_packet.h"
#include "code_shared/network/room_win32.h"
#include "code_shared/network/signal_values.h"

namespace RoomFixture {

using Network::CObserver;
using Network::COwner;
using Network::CRoom;
using Address = std::array<uint8_t, 4>;

inline Address AddressOf(uint64_t peerId) { return {127, 0, 0, static_cast<uint8_t>(peerId)}; }

class CLoopbackSocket;

// Pairs the sockets of two machines that open towards each other with the
// same connection id; a datagram arrives at its partner's next update.
class CLoopbackNetwork {
 public:
  using Key = std::tuple<Address, Address, uint32_t>;
  void Register(const Key& key, CLoopbackSocket* socket) { m_sockets[key] = socket; }
  void Unregister(const Key& key, const CLoopbackSocket* socket) {
    auto found = m_sockets.find(key);
    if (found != m_sockets.end() && found->second == socket) m_sockets.erase(found);
  }
  CLoopbackSocket* Find(const Key& key) const {
    auto found = m_sockets.find(key);
    return found != m_sockets.end() ? found->second : nullptr;
  }
  // Datagrams sent, for tests that count traffic.
  size_t sent = 0;

 private:
  std::map<Key, CLoopbackSocket*> m_sockets;
};

class CLoopbackSocket : public Network::CP2PSocket {
 public:
  CLoopbackSocket(CLoopbackNetwork& network, const Address& owner, uint8_t flags)
      : CP2PSocket(flags), m_network(network), m_owner(owner) {}
  ~CLoopbackSocket() override { Unregister(); }

  void OnOrphaned() override { Close(); }
  void Update(float /*seconds*/) override {
    CLoopbackSocket* partner = Partner();
    if (GetState() == kOpening && partner != nullptr) SetState(kOpen);
    if (GetState() == kOpen && partner == nullptr) SetState(kClosed);
    std::vector<std::vector<uint8_t>> inbox;
    inbox.swap(m_inbox);
    for (const std::vector<uint8_t>& datagram : inbox) {
      if (GetState() == kOpen) Deliver(datagram.data(), static_cast<uint16_t>(datagram.size()));
    }
  }

 protected:
  int32_t OpenImpl(const Network::CEndpoint& endpoint, uint32_t connectionId) override {
    m_key = {m_owner, static_cast<const Network::CEndpointIp&>(endpoint).GetAddress(), connectionId};
    m_registered = true;
    m_network.Register(m_key, this);
    return kOk;
  }
  void CloseImpl() override { Unregister(); }
  int32_t SendImpl(const uint8_t* data, uint16_t length, uint32_t /*flags*/) override {
    CLoopbackSocket* partner = Partner();
    if (partner == nullptr) return kNotOpen;
    partner->m_inbox.emplace_back(data, data + length);
    ++m_network.sent;
    return kOk;
  }

 private:
  CLoopbackSocket* Partner() const {
    if (!m_registered) return nullptr;
    return m_network.Find({std::get<1>(m_key), std::get<0>(m_key), std::get<2>(m_key)});
  }
  void Unregister() {
    if (m_registered) m_network.Unregister(m_key, this);
    m_registered = false;
  }

  CLoopbackNetwork& m_network;
  Address m_owner;
  CLoopbackNetwork::Key m_key{};
  bool m_registered = false;
  std::vector<std::vector<uint8_t>> m_inbox;
};

class CLoopbackSocketManager : public Network::CSocketManager {
 public:
  CLoopbackSocketManager(CLoopbackNetwork& network, const Address& owner) : m_network(network), m_owner(owner) {}

 protected:
  Network::CP2PSocket* MakeSocket(uint8_t flags) override { return new CLoopbackSocket(m_network, m_owner, flags); }

 private:
  CLoopbackNetwork& m_network;
  Address m_owner;
};

// A local user: signed in with its input flag unless told otherwise.
class CTestProfile : public Network::CProfile {
 public:
  explicit CTestProfile(int32_t index) : m_index(index) {}
  int32_t GetLocalIndex() const override { return m_index; }
  bool IsSignedIn() const override { return signedIn; }
  bool GetInputFlag() const override { return inputFlag; }
  std::array<uint8_t, 8> GetRecord() const override { return {static_cast<uint8_t>(m_index + 1), 0x5A}; }
  std::u16string GetName() const override {
    return u"User " + std::u16string(1, static_cast<char16_t>(u'1' + m_index));
  }

  bool signedIn = true;
  bool inputFlag = true;

 private:
  int32_t m_index;
};

class CTestProfiles : public Network::CProfileManager {
 public:
  CTestProfiles() {
    for (int32_t i = 0; i < kLocalProfileCount; ++i) {
      profiles[i] = new CTestProfile(i);
      profiles[i]->AddReference();
    }
    // Only the primary user plays unless a test signs in more.
    for (int32_t i = 1; i < kLocalProfileCount; ++i) profiles[i]->signedIn = false;
  }
  ~CTestProfiles() override {
    for (CTestProfile* profile : profiles) profile->ReleaseReference();
  }
  Network::CProfile* GetPrimaryProfile() override { return profiles[0]; }
  Network::CProfile* GetProfile(int32_t index) override {
    return index >= 0 && index < kLocalProfileCount ? profiles[index] : nullptr;
  }
  bool IsProfileBusy(int32_t /*index*/) override { return false; }
  int32_t GetPrimaryProfileListenerCount() const override { return 0; }
  void AddPrimaryProfileListener(const void*, std::function<void()>) override {}

  std::array<CTestProfile*, kLocalProfileCount> profiles{};
};

class CTestCommunity : public Network::CCommunityManager {
 public:
  int32_t OnPlayerMet(Network::CProfile* /*profile*/, const std::array<uint8_t, 8>& /*record*/) override {
    ++met;
    return 0;
  }
  int32_t met = 0;
};

class CTestMain : public Network::CMain {
 public:
  // Makes and starts the process-wide instance; channel 1 carries match
  // messages and channel 2 other game messages (the management takes 0).
  static CTestMain& Install() {
    Network::CMain::DestroyInstance();
    Network::CMain::SetCreator([]() -> Network::CMain* { return new CTestMain; });
    Network::CMain* main = Network::CMain::GetInstance();
    main->GetChannels().Set(1, Network::CChannelTable::kMatchChannel);
    main->GetChannels().Set(2, 0);
    Network::InitializeMain(Network::CMainSettings{});
    return static_cast<CTestMain&>(*main);
  }
  static CTestMain& Get() { return static_cast<CTestMain&>(*Network::CMain::GetInstance()); }
  static void Uninstall() {
    Network::CMain::DestroyInstance();
    Network::CMain::SetCreator(nullptr);
  }

  CTestProfiles profiles;
  CTestCommunity community;
  Network::CMatchmakingWin32 matchmaking;

 protected:
  bool Start(Network::CManagerTable& managers) override {
    managers.profiles = &profiles;
    managers.community = &community;
    managers.matchmaking = &matchmaking;
    return true;
  }
  void UpdateImpl(float seconds) override { matchmaking.Update(seconds); }
  bool Shutdown() override { return true; }
};

// A room on machine `localPeerId` of a room hosted by `hostPeerId`.
class CTestRoom : public Network::CRoomWin32 {
 public:
  CTestRoom(CLoopbackNetwork& network, uint64_t localPeerId, uint64_t hostPeerId, int* deletions = nullptr)
      : CRoomWin32(&CTestMain::Get().matchmaking,
                   std::make_unique<CLoopbackSocketManager>(network, AddressOf(localPeerId))),
        m_deletions(deletions) {
    m_localPeerId = localPeerId;
    m_hostPeerId = hostPeerId;
  }
  ~CTestRoom() override {
    if (m_deletions != nullptr) ++*m_deletions;
  }
  void SetHostPeerId(uint64_t host) { m_hostPeerId = host; }

 private:
  int* m_deletions;
};

// A datagram of `bytes` arriving at `room` from `sender` on `channel`.
inline void Inject(CRoom& room, uint64_t sender, uint8_t channel, const std::vector<uint8_t>& bytes) {
  Network::CReceivedPacket packet{bytes.data(), static_cast<uint16_t>(bytes.size()), sender, channel};
  room.OnDatagram(nullptr, Network::SignalValue(&packet));
}

template <class... Packets>
std::vector<uint8_t> Datagram(const Packets&... packets) {
  CBaseMemoryStreamOut out(0);
  (packets.Write(out), ...);
  return std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + out.GetPosition());
}

// A game datagram: sender number, addressed numbers, payload.
inline std::vector<uint8_t> GameDatagram(uint8_t sender, const std::vector<uint8_t>& addressed,
                                         const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> bytes{sender, static_cast<uint8_t>(addressed.size())};
  bytes.insert(bytes.end(), addressed.begin(), addressed.end());
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

// One host (machine 1) and clients (machines 2, 3, ...), all in one room
// over the loop-back transport; every machine knows every other.
class CMesh {
 public:
  static constexpr uint8_t kMatchChannel = 1;
  static constexpr uint8_t kGameChannel = 2;
  static constexpr float kFrame = 0.1f;

  explicit CMesh(size_t machines, uint32_t firstSlotCount = 8, uint32_t flags = CRoom::kFlagOnline) {
    Network::CRoomSettings settings;
    settings.flags = flags;
    settings.firstSlotCount = firstSlotCount;
    for (size_t i = 0; i < machines; ++i) {
      auto* room = new CTestRoom(network, i + 1, 1);
      rooms.emplace_back(room);
      room->Host(*CTestMain::Get().profiles.GetPrimaryProfile(), settings);
    }
    Frame();
    for (COwner<CRoom>& room : rooms) {
      for (size_t peer = 1; peer <= machines; ++peer) {
        room->GetPeerManager()->AddPeer(peer, Network::CEndpointIp(AddressOf(peer)));
      }
    }
  }

  // Rooms nobody owns any more leave; a few updates close them, and they go.
  ~CMesh() {
    std::vector<CObserver<CRoom>> held;
    for (COwner<CRoom>& room : rooms) {
      if (room) held.emplace_back(room.Get());
    }
    rooms.clear();
    for (int frame = 0; frame < 3; ++frame) {
      for (CObserver<CRoom>& room : held) room->UpdateRoom(kFrame);
    }
  }

  void Frame(float seconds = kFrame) {
    for (COwner<CRoom>& room : rooms) {
      if (room) room->UpdateRoom(seconds);
    }
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Frame();
  }
  CRoom& Room(size_t machine) { return *rooms[machine - 1]; }
  CTestRoom& TestRoom(size_t machine) { return static_cast<CTestRoom&>(*rooms[machine - 1]); }
  // The player ids of a room, in list order.
  std::vector<uint32_t> PlayerIds(size_t machine) {
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < Room(machine).GetPlayerCount(); ++i) ids.push_back(Room(machine).GetPlayer(i)->GetId());
    return ids;
  }
  // Machine `newHost` takes over after the host left: every remaining room
  // forgets the old host's machine and turns to the new one.
  void Migrate(uint64_t oldHost, uint64_t newHost) {
    for (COwner<CRoom>& room : rooms) {
      if (!room || room->GetState() == CRoom::kClosed || room->GetPeerManager() == nullptr) continue;
      auto& test = static_cast<CTestRoom&>(*room);
      room->GetPeerManager()->RemovePeer(oldHost);
      test.SetHostPeerId(newHost);
      room->SelectEndpoint();
      room->GetComm()->OnHostChanged(oldHost, newHost);
    }
  }

  CLoopbackNetwork network;
  std::vector<COwner<CRoom>> rooms;
};

}  // namespace RoomFixture

/*
 * Checks the peer manager over two kinds of sockets: those of the platform, which do not open to
 * another machine, and recording ones, which accept every open. Connections and received packets
 * come out as signals while the manager is updated, and CManagerLog turns them into strings so
 * that a test compares their order and content in one step. The remaining tests cover addresses
 * and a single platform socket.
 */
#include "code_shared/network/peer_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "code_shared/network/signal_values.h"

namespace peer_manager_test {

using namespace Network;

// What the manager's signals said, in order.
struct CManagerLog {
  // The signals keep the address of this log as their receiver, so it has to stay where it is and
  // must not be copied or moved while they may fire.
  explicit CManagerLog(CPeerManager& manager) {
    manager.peerConnectedSignal.Connect(this, &CManagerLog::OnConnected);
    manager.peerDisconnectedSignal.Connect(this, &CManagerLog::OnDisconnected);
    manager.packetSignal.Connect(this, &CManagerLog::OnPacket);
  }
  static void OnConnected(void* self, void*, uint64_t id) {
    static_cast<CManagerLog*>(self)->events.push_back("connected " + std::to_string(id));
  }
  static void OnDisconnected(void* self, void*, uint64_t id) {
    static_cast<CManagerLog*>(self)->events.push_back("disconnected " + std::to_string(id));
  }
  static void OnPacket(void* self, void*, uint64_t value) {
    const CReceivedPacket& packet = *SignalObject<CReceivedPacket>(value);
    // The payload has a length and no terminating zero, hence the range constructor. The bytes are
    // copied at once, so the log does not need the packet after the callback.
    static_cast<CManagerLog*>(self)->events.push_back("packet " + std::to_string(packet.sender) + " " +
                                                      std::to_string(packet.channel) + " " +
                                                      std::string(packet.data, packet.data + packet.length));
  }
  std::vector<std::string> events;
};

// Sockets that remember how they were made and opened.
class CRecordingSockets : public CSocketManager {
 public:
  std::vector<std::tuple<uint8_t, uint32_t>> opened;  // flags, connection id

 protected:
  // Answers kOk to opening and sending without any traffic. Opening goes through the base class,
  // so its own handling of Open is part of what is tested.
  class CSocket : public CP2PSocket {
   public:
    CSocket(CRecordingSockets& owner, uint8_t flags) : CP2PSocket(flags), m_owner(owner) {}
    void OnOrphaned() override {}
    void Update(float) override {}

   protected:
    int32_t OpenImpl(const CEndpoint&, uint32_t id) override {
      m_owner.opened.emplace_back(GetFlags(), id);
      return kOk;
    }
    void CloseImpl() override {}
    int32_t SendImpl(const uint8_t*, uint16_t, uint32_t) override { return kOk; }

   private:
    CRecordingSockets& m_owner;
  };
  CP2PSocket* MakeSocket(uint8_t flags) override { return new CSocket(*this, flags); }
};

const CEndpointIp kLoopback = CEndpointIp::Loopback();
const CEndpointIp kOther({10, 1, 2, 3});

TEST(PeerManagerTest, TheLocalPeerConnectsAtOnceAndHearsItself) {
  CSocketManagerWin32 sockets;
  CPeerManager manager(sockets, CChannelTable(), 7, kLoopback);
  CManagerLog log(manager);
  const std::string text = "hi";
  // Sending is accepted before the local peer has connected. The packet waits for an update and
  // then follows the connected event.
  EXPECT_TRUE(manager.SendToPeers({7}, 4, reinterpret_cast<const uint8_t*>(text.data()), 2));
  EXPECT_TRUE(log.events.empty());
  manager.Update(0.1f);
  // The second update must add nothing: the peer connects once and the packet is delivered once.
  manager.Update(0.1f);
  EXPECT_EQ(log.events, (std::vector<std::string>{"connected 7", "packet 7 4 hi"}));
  std::vector<uint64_t> ids;
  manager.GetPeerIds(ids);
  EXPECT_EQ(ids, std::vector<uint64_t>{7});
  EXPECT_TRUE(manager.AreAllPeersConnected());
}

TEST(PeerManagerTest, PeersOfOtherMachinesNeverConnectOverThePlatformSockets) {
  CSocketManagerWin32 sockets;
  CPeerManager manager(sockets, CChannelTable(), 7, kLoopback);
  EXPECT_TRUE(manager.AddPeer(9, kOther));
  // Adding a known peer with the same address succeeds again and changes nothing.
  EXPECT_TRUE(manager.AddPeer(9, kOther));
  EXPECT_FALSE(manager.AddPeer(9, kLoopback));  // a known peer keeps its address
  manager.Update(0.1f);
  EXPECT_TRUE(manager.HasPeer(9));
  EXPECT_FALSE(manager.IsPeerConnected(9));
  EXPECT_FALSE(manager.AreAllPeersConnected());
  const uint8_t byte = 1;
  // The local peer 7 is in the list too, but one peer that cannot be reached is enough for a false
  // result.
  EXPECT_FALSE(manager.SendToPeers({9, 7}, 0, &byte, 1));
  EXPECT_FALSE(manager.SendToPeers({12}, 0, &byte, 1));
  EXPECT_TRUE(manager.RemovePeer(9));
  // The local peer cannot be removed, unlike peer 9 above.
  EXPECT_FALSE(manager.RemovePeer(7));
  EXPECT_FALSE(manager.HasPeer(9));
  // After this update the socket manager must hold none of the sockets that were made for peer 9.
  sockets.Update(0.1f);
  EXPECT_EQ(sockets.GetSocketCount(), 0u);
}

TEST(PeerManagerTest, ARemotePeerOpensAControlSocketAndOneSocketPerChannel) {
  CChannelTable channels;
  channels.Set(0, 0x0D);  // bit 3 marks match channels; sockets take bits 0 to 2
  channels.Set(2, 2);
  CRecordingSockets sockets;
  CPeerManager manager(sockets, channels, 7, kLoopback);
  manager.AddPeer(9, kOther);
  // The control socket comes first, with flags 3 and id 1. Channel 0 follows with 0x0D & 7 = 5 and
  // id 100 + 0, then channel 2 with flags 2 and id 100 + 2. Channels that were not set open
  // nothing.
  EXPECT_EQ(sockets.opened, (std::vector<std::tuple<uint8_t, uint32_t>>{{3, 1}, {5, 100}, {2, 102}}));
}

TEST(EndpointTest, AddressesPrintAndCompareByTheirFourBytes) {
  EXPECT_EQ(kLoopback.ToString(), "127.0.0.1");
  EXPECT_EQ(CEndpointIp({255, 0, 10, 200}).ToString(), "255.0.10.200");
  // Compared with a clone, a separate object, so equality has to come from the bytes and not from
  // identity.
  EXPECT_TRUE(kLoopback.Equals(*kLoopback.Clone()));
  EXPECT_FALSE(kLoopback.Equals(kOther));
}

TEST(SocketTest, SocketsOpenOnceAndSendOnlyWhileOpen) {
  CP2PSocketWin32 socket(3);
  const uint8_t byte = 1;
  EXPECT_EQ(socket.Send(&byte, 1, 0), CP2PSocket::kNotOpen);
  // A failed open leaves the socket idle, and closing an idle socket changes nothing.
  EXPECT_EQ(socket.Open(kOther, 1), CP2PSocket::kNotSupported);
  EXPECT_EQ(socket.GetState(), CP2PSocket::kIdle);
  socket.Close();
  EXPECT_EQ(socket.GetState(), CP2PSocket::kIdle);
}

}  // namespace peer_manager_test

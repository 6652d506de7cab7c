/*
 * Checks a signal that keeps an ordered list of receiver and handler pairs and calls them with an
 * emitter and a 64-bit value. Most tests log the calls in a recorder and compare the log after an
 * emission. The later tests change or delete the signal from inside a handler, which is where the
 * order of connection decides the outcome.
 */
#include "code_shared/base/signal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Logs a handler letter and the value for each call, so a single vector shows both which handlers
// ran and in what order.
struct CRecorder {
  std::vector<std::string> calls;
  void OnA(void* /*emitter*/, uint64_t value) { calls.push_back("a" + std::to_string(value)); }
  void OnB(void* /*emitter*/, uint64_t value) { calls.push_back("b" + std::to_string(value)); }
};

// Member wraps a member function as a plain Handler, which takes its receiver as an untyped
// pointer. The receiver connected with it must therefore be a CRecorder.
constexpr CBaseSignal::Handler kA = &CBaseSignal::Member<CRecorder, &CRecorder::OnA>;
constexpr CBaseSignal::Handler kB = &CBaseSignal::Member<CRecorder, &CRecorder::OnB>;

TEST(SignalTest, ConnectAddsEachPairOnceAndEmitsInOrder) {
  CBaseSignal signal;
  CRecorder first, second;
  signal.Connect(&first, kB);
  signal.Connect(&first, kA);
  signal.Connect(&first, kB);  // already there
  signal.Connect(&second, kA);
  // Four Connect calls leave three pairs, since a pair counts as equal only when both receiver and
  // handler match.
  EXPECT_EQ(signal.GetCount(), 3u);
  EXPECT_FALSE(signal.LacksListener(&first, kA));
  EXPECT_TRUE(signal.LacksListener(&second, kB));
  signal.Emit(nullptr, 7);
  EXPECT_EQ(first.calls, (std::vector<std::string>{"b7", "a7"}));
  EXPECT_EQ(second.calls, (std::vector<std::string>{"a7"}));
}

TEST(SignalTest, DisconnectRemovesOnlyTheLastOfTwoEqualPairs) {
  CBaseSignal signal;
  CRecorder receiver;
  // Append does not look for duplicates as Connect does, so the list really holds two equal pairs
  // before the Disconnect.
  signal.Append(&receiver, kA);
  signal.Append(&receiver, kA);
  signal.Disconnect(&receiver, kA);
  EXPECT_EQ(signal.GetCount(), 1u);
  signal.Emit(nullptr, 1);
  EXPECT_EQ(receiver.calls.size(), 1u);
}

TEST(SignalTest, TwoHalvesTravelLowFirst) {
  CBaseSignal signal;
  uint64_t seen = 0;
  // The lambda captures nothing, as it must to become a plain function pointer; its state comes in
  // through the receiver.
  signal.Connect(&seen, [](void* receiver, void*, uint64_t value) { *static_cast<uint64_t*>(receiver) = value; });
  signal.Emit(nullptr, 0x11223344u, 0x55667788u);
  EXPECT_EQ(seen, 0x5566778811223344ull);
}

// A listener removed by an earlier handler of the same emission is not called.
TEST(SignalTest, HandlerThatDisconnectsALaterListenerStopsItsCall) {
  struct CContext {
    CBaseSignal signal;
    CRecorder later;
  } context;
  // This handler has to be connected first, so that it runs while the later listener is still
  // waiting for its turn.
  context.signal.Connect(&context, [](void* receiver, void*, uint64_t) {
    auto* self = static_cast<CContext*>(receiver);
    self->signal.Disconnect(&self->later, kA);
  });
  context.signal.Connect(&context.later, kA);
  context.signal.Emit(nullptr, 3);
  EXPECT_TRUE(context.later.calls.empty());
  EXPECT_EQ(context.signal.GetCount(), 1u);
}

// The emitter may be destroyed by a handler; the emission ends without
// touching it or calling the listeners it held.
TEST(SignalTest, HandlerThatDestroysTheSignalEndsTheEmissionSafely) {
  struct CContext {
    // Held by pointer so that the handler can delete it in the middle of Emit.
    CBaseSignal* signal;
    CRecorder after;
  } context{new CBaseSignal, {}};
  context.signal->Connect(&context, [](void* receiver, void*, uint64_t) {
    auto* self = static_cast<CContext*>(receiver);
    delete self->signal;
    self->signal = nullptr;
  });
  context.signal->Connect(&context.after, kA);
  context.signal->Emit(nullptr, 1);
  EXPECT_EQ(context.signal, nullptr);
  EXPECT_TRUE(context.after.calls.empty());
}

TEST(SignalTest, ListenerConnectedDuringEmissionWaitsForTheNext) {
  struct CContext {
    CBaseSignal signal;
    CRecorder added;
  } context;
  context.signal.Connect(&context, [](void* receiver, void*, uint64_t) {
    auto* self = static_cast<CContext*>(receiver);
    self->signal.Connect(&self->added, kA);
  });
  context.signal.Emit(nullptr, 1);
  EXPECT_TRUE(context.added.calls.empty());
  // The second emission tries to connect the same pair again, which adds nothing, so "a2" is
  // logged once.
  context.signal.Emit(nullptr, 2);
  EXPECT_EQ(context.added.calls, (std::vector<std::string>{"a2"}));
}

}  // namespace

/*
 * Checks that posting an event stamps it with the current time of a clock the log shares with the
 * test, keeps it in order, and also adds a message to the communication object passed at
 * construction.
 */
#include "rules/campaign/world_event_log.h"

#include <gtest/gtest.h>

#include "code_shared/base/random.h"
#include "rules/campaign/message_log.h"

namespace world_event_log_test {

using Logic::KS::CGameTime;
using Logic::KS::CWorldCommunication;
using Logic::KS::CWorldEvent;
using Logic::KS::CWorldEventLog;

TEST(WorldEventLogTest, EventsAreStampedWithTheLiveClockAndKeptInPostingOrder) {
  CGameTime clock(54000);
  CBaseRandom random(1);
  CWorldCommunication messages(nullptr, random);
  CWorldEventLog events(clock, messages);
  events.Post(3, 7);
  events.Post(1, 2);
  // Ticking between posts shows the time is read at each post: 54000 for the first two events,
  // 54001 for the third.
  clock.Tick();
  events.Post(9, -1);
  const std::vector<CWorldEvent> expected = {
      {CGameTime(54000), 3, 7}, {CGameTime(54000), 1, 2}, {CGameTime(54001), 9, -1}};
  EXPECT_EQ(events.GetEntries(), expected);
}

TEST(WorldEventLogTest, EveryPostReachesTheMessageLog) {
  CGameTime clock(3 * 86400);
  CBaseRandom random(1);
  CWorldCommunication messages(nullptr, random);
  CWorldEventLog events(clock, messages);
  events.Post(13, 40);
  ASSERT_EQ(messages.GetMessages().size(), 1u);
  EXPECT_EQ(messages.GetMessages()[0].kind, 27);
  EXPECT_EQ(messages.GetMessages()[0].time, clock);
  EXPECT_EQ(messages.GetCounters()[2], 3);
}

}  // namespace world_event_log_test

/*
 * Checks the campaign clock, a plain 32-bit count of seconds from which minute, hour, day, night
 * and text are all derived, at the values where one of them changes.
 */
#include <gtest/gtest.h>

#include "rules/campaign/game_time.h"

namespace {

using Logic::KS::CGameTime;

// The bits are 1 for a new minute, 2 hour, 4 day and 8 year. 31535999 + 1 is 365 full days, so all
// four are set: 15.
TEST(GameTime, tick_reports_the_boundaries_the_new_value_lies_on) {
  struct Case {
    uint32_t before;
    uint32_t bits;
  };
  for (const Case& c :
       {Case{0, 0}, Case{58, 0}, Case{59, 1}, Case{3599, 1 | 2}, Case{86399, 1 | 2 | 4}, Case{31535999, 15}}) {
    CGameTime time(c.before);
    EXPECT_EQ(time.Tick(), c.bits) << c.before;
    EXPECT_EQ(time.GetSeconds(), c.before + 1);
  }
  CGameTime last(0xFFFFFFFFu);
  last.Tick();
  EXPECT_EQ(last.GetSeconds(), 0u) << "the clock wraps unguarded";
}

TEST(GameTime, night_runs_from_23_to_just_before_6) {
  struct Case {
    uint32_t hour, minute, second;
    bool night;
  };
  for (const Case& c : {Case{23, 0, 0, true}, Case{5, 59, 59, true}, Case{0, 0, 0, true}, Case{6, 0, 0, false},
                        Case{22, 59, 59, false}, Case{15, 0, 0, false}}) {
    // Five whole days are added to show that only the time of day counts.
    const uint32_t seconds = 5 * 86400 + c.hour * 3600 + c.minute * 60 + c.second;
    EXPECT_EQ(CGameTime(seconds).IsNight(), c.night) << c.hour << ":" << c.minute << ":" << c.second;
  }
}

TEST(GameTime, formats_time_of_day_and_day_of_year_without_seconds) {
  struct Case {
    uint32_t seconds;
    bool shortForm;
    const char* text;
  };
  // The long form pads the day of the year to two places. The largest value is day 49710, and
  // 49710 % 365 = 70.
  for (const Case& c :
       {Case{54000, true, "15:00"}, Case{54000, false, " 0:15:00"},
        Case{3 * 86400 + 7 * 3600 + 5 * 60 + 59, false, " 3:07:05"},
        Case{3 * 86400 + 7 * 3600 + 5 * 60 + 59, true, "07:05"}, Case{365 * 86400 + 60, false, " 0:00:01"},
        Case{123 * 86400, false, "123:00:00"}, Case{0xFFFFFFFFu, false, "70:06:28"}}) {
    EXPECT_EQ(CGameTime(c.seconds).Format(c.shortForm), c.text) << c.seconds;
  }
}

TEST(GameTime, derived_quantities_use_integer_division) {
  // The odd 30 seconds are dropped, and the day counts on across years: 2 * 365 + 40 = 770.
  const CGameTime time(2 * 31536000u + 40 * 86400 + 13 * 3600 + 27 * 60 + 30);
  EXPECT_EQ(time.GetMinuteOfHour(), 27u);
  EXPECT_EQ(time.GetHourOfDay(), 13u);
  EXPECT_EQ(time.GetDay(), 2u * 365 + 40);
  EXPECT_EQ(time.GetDayOfYear(), 40u);
  EXPECT_EQ(CGameTime().GetSeconds(), 0u);
  EXPECT_EQ(CGameTime::kCampaignStart, 54000u);
}

}  // namespace

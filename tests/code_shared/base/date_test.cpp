/*
 * Tests calendar dates and the date-time stamp built on them. Setting a date repairs an impossible
 * day or month, and the day difference then works on the repaired values and also serves as a sort
 * order. The stamp is checked through its stored bytes and back, and the current time is checked
 * only for plausible ranges.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "code_shared/base/date.h"

namespace date_test {

CBaseDate Make(uint8_t day, uint8_t month, uint16_t year) {
  CBaseDate d;
  d.Set(day, month, year);
  return d;
}

TEST(Date, set_repairs_day_and_month) {
  struct Case {
    uint8_t day, month;
    uint16_t year;
    uint8_t wantDay, wantMonth;
  };
  // Out-of-range values move to the nearest valid one, and the day limit follows the repaired
  // month. So 40.200.2011 becomes 31.12.2011, while 29.2 survives in 2000 but not in 1900.
  const Case cases[] = {
      {31, 4, 2011, 30, 4}, {29, 2, 1900, 28, 2},   {29, 2, 2000, 29, 2},    {29, 2, 2012, 29, 2},
      {0, 0, 2011, 1, 1},   {31, 13, 2011, 31, 12}, {40, 200, 2011, 31, 12}, {255, 2, 2011, 28, 2},
  };
  for (const Case& c : cases) {
    const CBaseDate d = Make(c.day, c.month, c.year);
    EXPECT_EQ(d.day, c.wantDay) << int(c.day) << "." << int(c.month) << "." << c.year;
    EXPECT_EQ(d.month, c.wantMonth);
    EXPECT_EQ(d.year, c.year);
  }
}

TEST(Date, days_between_counts_leap_years) {
  struct Case {
    CBaseDate a, b;
    int32_t days;
  };
  // The result is a minus b, so it is negative when a is earlier. From 2010 to 2020 there are ten
  // years of 365 days plus the leap days of 2012 and 2016, giving 3652.
  const Case cases[] = {
      {Make(1, 3, 2012), Make(28, 2, 2012), 2},   {Make(1, 3, 2011), Make(28, 2, 2011), 1},
      {Make(1, 1, 2012), Make(31, 12, 2011), 1},  {Make(1, 1, 2013), Make(31, 12, 2012), 1},
      {Make(1, 1, 2001), Make(1, 1, 2000), 366},  {Make(1, 1, 1901), Make(1, 1, 1900), 365},
      {Make(1, 1, 2020), Make(1, 1, 2010), 3652}, {Make(31, 12, 2012), Make(1, 1, 2013), -1},
      {Make(5, 6, 2014), Make(5, 6, 2014), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.DaysBetween(c.b), c.days) << int(c.a.day) << "." << int(c.a.month) << "." << c.a.year;
  }
}

TEST(Date, sorting_by_days_between_gives_calendar_order) {
  std::vector<CBaseDate> dates;
  for (uint16_t year : {2013, 2011, 2012, 2000}) {
    for (uint8_t month : {12, 1, 2, 3}) {
      // Days 31 and 29 are repaired in February, so the list holds duplicates. That is why
      // neighbours are compared with less-or-equal below.
      for (uint8_t day : {31, 1, 29, 28}) dates.push_back(Make(day, month, year));
    }
  }
  std::sort(dates.begin(), dates.end(), [](const CBaseDate& a, const CBaseDate& b) { return a.DaysBetween(b) < 0; });
  for (size_t i = 1; i < dates.size(); ++i) {
    const CBaseDate& p = dates[i - 1];
    const CBaseDate& q = dates[i];
    const auto key = [](const CBaseDate& d) { return d.year * 10000 + d.month * 100 + d.day; };
    EXPECT_LE(key(p), key(q));
  }
}

TEST(DateTime, stored_form_is_ten_little_endian_bytes) {
  CBaseDateTime t;
  t.second = 5;
  t.minute = 6;
  t.hour = 7;
  t.dayOfWeek = 3;
  t.dayOfYear = 300;
  t.date = Make(27, 10, 2011);
  uint8_t bytes[CBaseDateTime::kStoredSize];
  t.ToBytes(bytes);
  // The two-byte fields put their low byte first: 300 is 0x012C and 2011 is 0x07DB.
  const uint8_t expected[10] = {5, 6, 7, 3, 0x2C, 0x01, 27, 10, 0xDB, 0x07};
  EXPECT_TRUE(std::equal(bytes, bytes + 10, expected));
  const CBaseDateTime back = CBaseDateTime::FromBytes(bytes);
  EXPECT_EQ(back.dayOfYear, 300);
  EXPECT_EQ(back.date.year, 2011);
  EXPECT_EQ(back.date.day, 27);
  EXPECT_EQ(back.second, 5);
}

TEST(DateTime, current_date_is_a_valid_stamp) {
  const CBaseDateTime now = GetCurrentDate();
  EXPECT_GE(now.date.year, 2024);
  EXPECT_GE(now.date.month, 1);
  EXPECT_LE(now.date.month, 12);
  EXPECT_GE(now.date.day, 1);
  EXPECT_LE(now.date.day, CBaseDate::DaysInMonth(now.date.month, now.date.year));
  EXPECT_LT(now.dayOfWeek, 7);
  // The day of the year counts from zero, so 31 December of a leap year is 365.
  EXPECT_LT(now.dayOfYear, 366);
  EXPECT_LT(now.hour, 24);
}

}  // namespace date_test

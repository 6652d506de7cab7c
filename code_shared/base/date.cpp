/*
 * Does calendar arithmetic on dates and converts date-time stamps to and from their ten stored
 * bytes and from the system clock. Differences between dates come from turning each into a running
 * day number and subtracting. Dates read from the clock go through the repairing setter, while
 * stored bytes are taken as they are, so the day count has to accept months and days outside their
 * ranges.
 */
#include "code_shared/base/date.h"

#include <ctime>

namespace date_cpp {

// Indexed by month minus 1; February's 29th day is added in DaysInMonth.
constexpr uint8_t kMonthLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Days from 1 January of year 0 (proleptic Gregorian) to the given date,
// counting leap years.
int64_t DayNumber(const CBaseDate& date) {
  const int64_t y = static_cast<int64_t>(date.year) - 1;
  // Year 0 is a leap year of 366 days, and y counts the full years after it. For year 5, y is 4:
  // 366 + 1460 + 1 - 0 + 0 = 1827 days before its 1 January.
  int64_t days = date.year == 0 ? 0 : 366 + y * 365 + y / 4 - y / 100 + y / 400;
  // A stored month of 0 adds nothing, like January, and one above 12 adds the whole year.
  for (uint8_t m = 1; m < date.month && m <= 12; ++m) days += CBaseDate::DaysInMonth(m, date.year);
  return days + date.day;
}

}  // namespace date_cpp

// Century years need divisibility by 400: 2000 is a leap year, 1900 is not.
bool CBaseDate::IsLeapYear(uint16_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

uint8_t CBaseDate::DaysInMonth(uint8_t month, uint16_t year) {
  if (month < 1 || month > 12) return 0;
  if (month == 2 && IsLeapYear(year)) return 29;
  return date_cpp::kMonthLength[month - 1];
}

void CBaseDate::Set(uint8_t newDay, uint8_t newMonth, uint16_t newYear) {
  year = newYear;
  month = newMonth == 0 ? 1 : (newMonth > 12 ? 12 : newMonth);
  // The day's limit depends on the repaired month and the year, so both are settled first: 31
  // February 2023 becomes 28 February.
  const uint8_t length = DaysInMonth(month, year);
  day = newDay == 0 ? 1 : (newDay > length ? length : newDay);
}

int32_t CBaseDate::DaysBetween(const CBaseDate& other) const {
  // Day numbers for 16-bit years stay below 24 million, so the difference fits. From 28 February
  // to 1 March 2024 it is 2.
  return static_cast<int32_t>(date_cpp::DayNumber(*this) - date_cpp::DayNumber(other));
}

void CBaseDateTime::ToBytes(uint8_t (&bytes)[kStoredSize]) const {
  bytes[0] = second;
  bytes[1] = minute;
  bytes[2] = hour;
  bytes[3] = dayOfWeek;
  // Low byte first: day 300 is 0x012C and is stored as 0x2C, 0x01.
  bytes[4] = static_cast<uint8_t>(dayOfYear & 0xFF);
  bytes[5] = static_cast<uint8_t>(dayOfYear >> 8);
  bytes[6] = date.day;
  bytes[7] = date.month;
  bytes[8] = static_cast<uint8_t>(date.year & 0xFF);
  bytes[9] = static_cast<uint8_t>(date.year >> 8);
}

CBaseDateTime CBaseDateTime::FromBytes(const uint8_t (&bytes)[kStoredSize]) {
  // Stored verbatim: the fields come back exactly as written, even if a file
  // holds values outside their ranges; DaysBetween copes with any of them.
  CBaseDateTime t;
  t.second = bytes[0];
  t.minute = bytes[1];
  t.hour = bytes[2];
  t.dayOfWeek = bytes[3];
  t.dayOfYear = static_cast<uint16_t>(bytes[4] | (bytes[5] << 8));
  t.date.day = bytes[6];
  t.date.month = bytes[7];
  t.date.year = static_cast<uint16_t>(bytes[8] | (bytes[9] << 8));
  return t;
}

CBaseDateTime GetCurrentDate() { return GetLocalDate(static_cast<int64_t>(std::time(nullptr))); }

CBaseDateTime GetLocalDate(int64_t secondsSince1970) {
  CBaseDateTime t;
  const auto moment = static_cast<std::time_t>(secondsSince1970);
  std::tm local{};
  // A moment that cannot be converted gives the default stamp, midnight on 1 January of year 0.
  if (localtime_r(&moment, &local) == nullptr) return t;
  t.second = static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);  // no leap second in the stamp
  t.minute = static_cast<uint8_t>(local.tm_min);
  t.hour = static_cast<uint8_t>(local.tm_hour);
  t.dayOfWeek = static_cast<uint8_t>(local.tm_wday);
  t.dayOfYear = static_cast<uint16_t>(local.tm_yday);
  // The C library counts months from 0 and years from 1900, so tm_mon 1 and tm_year 124 mean
  // February 2024.
  t.date.Set(static_cast<uint8_t>(local.tm_mday), static_cast<uint8_t>(local.tm_mon + 1),
             static_cast<uint16_t>(local.tm_year + 1900));
  return t;
}

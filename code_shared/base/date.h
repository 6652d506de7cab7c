#pragma once

#include <cstdint>

// A day of the Gregorian calendar, kept valid by Set.
struct CBaseDate {
  uint8_t day = 1;    // 1 to the month's length
  uint8_t month = 1;  // 1 to 12
  uint16_t year = 0;  // the full year number

  // 29 for February of a leap year, otherwise the month's usual length; 0 for
  // a month outside 1 to 12.
  static uint8_t DaysInMonth(uint8_t month, uint16_t year);
  static bool IsLeapYear(uint16_t year);

  // Stores the values, then repairs them: the month into 1 to 12, the day
  // into 1 to the month's length.
  void Set(uint8_t day, uint8_t month, uint16_t year);

  // This date's day number minus `other`'s, counting the true length of every
  // year between them, so that the sign always orders the two dates.
  int32_t DaysBetween(const CBaseDate& other) const;
};

// The 10-byte local date-time stamp stored verbatim in the save-slot index.
// Use ToBytes and FromBytes for the stored form.
struct CBaseDateTime {
  static constexpr uint32_t kStoredSize = 10;

  uint8_t second = 0;      // 0-59
  uint8_t minute = 0;      // 0-59
  uint8_t hour = 0;        // 0-23
  uint8_t dayOfWeek = 0;   // 0 = Sunday
  uint16_t dayOfYear = 0;  // 0 = 1 January
  CBaseDate date;

  // Little-endian: second, minute, hour, day of week, day of year (u16), day,
  // month, year (u16).
  void ToBytes(uint8_t (&bytes)[kStoredSize]) const;
  static CBaseDateTime FromBytes(const uint8_t (&bytes)[kStoredSize]);
};

// The in-memory layout is the stored one on a little-endian host.
static_assert(sizeof(CBaseDate) == 4);
static_assert(sizeof(CBaseDateTime) == CBaseDateTime::kStoredSize);

// The current local date and time.
CBaseDateTime GetCurrentDate();
// The local date and time of a moment in seconds since 1970.
CBaseDateTime GetLocalDate(int64_t secondsSince1970);

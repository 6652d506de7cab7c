/*
 * Advances the campaign clock and derives the night test and the display text from its single
 * count of seconds.
 */
#include "rules/campaign/game_time.h"

#include <cstdio>

namespace Logic::KS {

uint32_t CGameTime::Tick() {
  ++m_seconds;
  uint32_t bits = 0;
  // Each test is independent: second 86400 ends a minute, an hour and a day, giving 1 + 2 + 4 = 7.
  if (m_seconds % kSecondsPerMinute == 0) bits |= kMinuteBegan;
  if (m_seconds % kSecondsPerHour == 0) bits |= kHourBegan;
  if (m_seconds % kSecondsPerDay == 0) bits |= kDayBegan;
  if (m_seconds % kSecondsPerYear == 0) bits |= kYearBegan;
  return bits;
}

bool CGameTime::IsNight() const {
  const uint32_t hour = GetHourOfDay();
  return hour < 6 || hour > 22;
}

std::string CGameTime::Format(bool shortForm) const {
  char text[100];
  const int hour = static_cast<int>(GetHourOfDay());
  const int minute = static_cast<int>(GetMinuteOfHour());
  if (shortForm) {
    // The .2 precision adds the leading zero, as in 09:05.
    std::snprintf(text, sizeof(text), "%2.2d:%2.2d", hour, minute);
  } else {
    std::snprintf(text, sizeof(text), "%2d:%2.2d:%2.2d", static_cast<int>(GetDayOfYear()), hour, minute);
  }
  return text;
}

}  // namespace Logic::KS

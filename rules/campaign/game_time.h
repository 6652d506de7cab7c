#pragma once

#include <cstdint>
#include <string>

namespace Logic::KS {

// The campaign clock value: game seconds since the campaign began. Holders keep
// copies; only the world state advances the running clock. There are no leap
// years and no guard against the 32-bit wrap (about 136 years of play).
class CGameTime {
 public:
  // Bits returned by Tick, tested on the new value (several may be set).
  static constexpr uint32_t kMinuteBegan = 1;
  static constexpr uint32_t kHourBegan = 2;
  static constexpr uint32_t kDayBegan = 4;
  static constexpr uint32_t kYearBegan = 8;

  static constexpr uint32_t kSecondsPerMinute = 60;
  static constexpr uint32_t kSecondsPerHour = 3600;
  static constexpr uint32_t kSecondsPerDay = 86400;
  static constexpr uint32_t kSecondsPerYear = 31536000;
  // A new campaign starts at 15:00 on day 0.
  static constexpr uint32_t kCampaignStart = 54000;

  CGameTime() = default;
  explicit CGameTime(uint32_t seconds) : m_seconds(seconds) {}

  uint32_t GetSeconds() const { return m_seconds; }
  void SetSeconds(uint32_t seconds) { m_seconds = seconds; }

  uint32_t GetMinuteOfHour() const { return (m_seconds / kSecondsPerMinute) % 60; }
  uint32_t GetHourOfDay() const { return (m_seconds / kSecondsPerHour) % 24; }
  uint32_t GetDay() const { return m_seconds / kSecondsPerDay; }
  uint32_t GetDayOfYear() const { return (m_seconds / kSecondsPerDay) % 365; }

  // Adds one second and answers which boundaries the new value lies on.
  uint32_t Tick();
  // Night runs from 23:00:00 to 05:59:59.
  bool IsNight() const;
  // Short form "HH:MM"; long form "%2d:%2.2d:%2.2d" with the day of the year,
  // hour and minute. Seconds are never shown.
  std::string Format(bool shortForm) const;

  friend bool operator==(const CGameTime&, const CGameTime&) = default;

 private:
  uint32_t m_seconds = 0;
};

}  // namespace Logic::KS

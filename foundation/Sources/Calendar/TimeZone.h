// `TimeZone`: a fixed offset from GMT, or a named zone of the tz database
// whose offset changes with daylight-saving time. Every default that is taken
// from the user's system zone is read through the `TimeZoneKey` dependency.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Coding/Date.h"

namespace pelora {

class TimeZone {
 public:
  // Offsets are accepted within 18 hours either side of GMT.
  static constexpr std::int64_t maximumSecondsFromGMT = 18 * 3600;

  // A fixed offset, east of GMT positive; nothing outside ±18 h.
  static std::optional<TimeZone> fromSecondsFromGMT(std::int64_t seconds);
  // A zone of the tz database ("Europe/Berlin"); nothing for an unknown name.
  static std::optional<TimeZone> named(std::string_view identifier);
  // Zero seconds from GMT.
  static TimeZone gmt();
  // The host's zone (TZ, then /etc/localtime); GMT when it cannot be told.
  static TimeZone system();

  // "GMT", "GMT+0200", "GMT-0530" for fixed offsets; the tz name otherwise.
  const std::string& identifier() const { return identifier_; }
  // The offset of a fixed zone; nothing for a named zone.
  std::optional<std::int64_t> fixedSecondsFromGMT() const;
  // The offset in effect at an instant.
  std::int64_t secondsFromGMT(Date at) const;
  // The identifier, followed by " (fixed)" for a fixed offset.
  std::string description() const;

  // Fixed zones are equal when their offsets are; named zones when their
  // identifiers are. A fixed zone never equals a named one.
  friend bool operator==(const TimeZone& a, const TimeZone& b) {
    return a.isFixed() == b.isFixed() && a.identifier_ == b.identifier_ && a.fixedOffset_ == b.fixedOffset_;
  }

  // Of a named zone: the offset at the local wall clock `localSeconds`
  // (seconds since 1970 read as if at GMT). A wall clock skipped by a
  // daylight-saving change takes the offset before the change (so 02:30 on
  // a spring-forward night is 03:30); a repeated one takes its first pass.
  std::int64_t secondsFromGMTAtWallClock(double localSeconds) const;

 private:
  struct Rules;
  TimeZone() = default;
  bool isFixed() const { return rules_ == nullptr; }

  std::string identifier_;
  std::int64_t fixedOffset_ = 0;
  std::shared_ptr<const Rules> rules_;  // null for a fixed offset
};

// The user's time zone. Live: the system zone. Test: GMT.
struct TimeZoneKey {
  using Value = TimeZone;
  static constexpr std::string_view dependencyName = "timeZone";
  static TimeZone liveValue() { return TimeZone::system(); }
  static TimeZone testValue() { return TimeZone::gmt(); }
};

}  // namespace pelora

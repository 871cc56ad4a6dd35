/*
 * Answers offsets in two ways, chosen by whether `rules_` is set: a fixed zone returns its stored
 * number, a named one asks the ICU zone it holds, which copies of the `TimeZone` share. ICU counts
 * in milliseconds, so times are multiplied by 1000 on the way in and offsets divided by 1000 on
 * the way out.
 */
#include "Calendar/TimeZone.h"

#include <unicode/basictz.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pelora {

// The rules of a named zone. ICU's zone objects answer their const queries
// from immutable, lazily built tables, so one object serves every thread.
struct TimeZone::Rules {
  std::unique_ptr<icu::TimeZone> zone;
};

namespace {

std::string fixedIdentifier(std::int64_t seconds) {
  if (seconds == 0) return "GMT";
  // The sign is taken off first so that division and remainder give plain digits: -19800 becomes
  // 19800, 5 hours and 30 minutes, written "GMT-0530".
  std::int64_t magnitude = seconds < 0 ? -seconds : seconds;
  char buffer[32];
  if (magnitude % 60 == 0)
    std::snprintf(buffer, sizeof buffer, "GMT%c%02d%02d", seconds < 0 ? '-' : '+', static_cast<int>(magnitude / 3600),
                  static_cast<int>(magnitude / 60 % 60));
  else
    std::snprintf(buffer, sizeof buffer, "GMT%c%02d%02d%02d", seconds < 0 ? '-' : '+',
                  static_cast<int>(magnitude / 3600), static_cast<int>(magnitude / 60 % 60),
                  static_cast<int>(magnitude % 60));
  return buffer;
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

std::optional<TimeZone> TimeZone::fromSecondsFromGMT(std::int64_t seconds) {
  // The bound also keeps the hours in the identifier to two digits and the negation there from
  // overflowing.
  if (seconds > maximumSecondsFromGMT || seconds < -maximumSecondsFromGMT) return std::nullopt;
  TimeZone zone;
  zone.fixedOffset_ = seconds;
  zone.identifier_ = fixedIdentifier(seconds);
  return zone;
}

TimeZone TimeZone::gmt() { return *fromSecondsFromGMT(0); }

std::optional<TimeZone> TimeZone::named(std::string_view identifier) {
  icu::UnicodeString id = icu::UnicodeString::fromUTF8(icu::StringPiece(identifier.data(), static_cast<int32_t>(identifier.size())));
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(id));
  icu::UnicodeString found;
  // ICU answers an unknown name with a zone called "Etc/Unknown" instead of failing, so the name
  // has to be compared. The same call fills `found`, which becomes the identifier.
  if (!zone || zone->getID(found) == icu::UnicodeString(u"Etc/Unknown")) return std::nullopt;
  TimeZone out;
  out.identifier_ = utf8(found);
  out.rules_ = std::make_shared<const Rules>(Rules{std::move(zone)});
  return out;
}

TimeZone TimeZone::system() {
  std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
  if (!host) return gmt();
  icu::UnicodeString id;
  host->getID(id);
  if (id == icu::UnicodeString(u"Etc/Unknown")) return gmt();
  if (auto zone = named(utf8(id))) return *zone;
  // A host zone without a tz name (a bare TZ offset): keep its raw offset.
  return fromSecondsFromGMT(host->getRawOffset() / 1000).value_or(gmt());
}

std::optional<std::int64_t> TimeZone::fixedSecondsFromGMT() const {
  if (rules_) return std::nullopt;
  return fixedOffset_;
}

std::int64_t TimeZone::secondsFromGMT(Date at) const {
  if (!rules_) return fixedOffset_;
  double millis = at.secondsSince1970() * 1000.0;
  // An infinite or NaN instant has no place in the zone's rules; it gets the standard offset,
  // without daylight saving.
  if (!std::isfinite(millis)) return rules_->zone->getRawOffset() / 1000;
  int32_t raw = 0, dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  rules_->zone->getOffset(millis, false, raw, dst, status);
  if (U_FAILURE(status)) return rules_->zone->getRawOffset() / 1000;
  return (static_cast<std::int64_t>(raw) + dst) / 1000;
}

std::int64_t TimeZone::secondsFromGMTAtWallClock(double localSeconds) const {
  if (!rules_) return fixedOffset_;
  int32_t raw = 0, dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  // FORMER picks the offset before the change in both odd cases. In Berlin a skipped 02:30 in
  // spring gets 3600, and a repeated 02:30 in autumn gets 7200, its first pass.
  if (auto* basic = dynamic_cast<const icu::BasicTimeZone*>(rules_->zone.get())) {
    basic->getOffsetFromLocal(localSeconds * 1000.0, UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_FORMER, raw, dst, status);
  } else {
    rules_->zone->getOffset(localSeconds * 1000.0, true, raw, dst, status);
  }
  if (U_FAILURE(status)) return rules_->zone->getRawOffset() / 1000;
  return (static_cast<std::int64_t>(raw) + dst) / 1000;
}

std::string TimeZone::description() const { return rules_ ? identifier_ : identifier_ + " (fixed)"; }

}  // namespace pelora

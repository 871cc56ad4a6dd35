/*
 * Tests time zones, the conversion between instants and wall clocks, and date text. An instant
 * with a zone gives components, and components with a zone give back an instant, or nothing when
 * the result is out of range. Many expected instants come from a UTC helper that itself goes
 * through the calendar, so the table of seconds since 1970 is the independent check of the
 * arithmetic. The last test formats instants by pattern and by skeleton in several zones and two
 * locales.
 */
#include "Calendar/Calendar.h"
#include "Calendar/Locale.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Dependencies/Dependencies.h"

namespace pelora {
namespace {

// The result is dereferenced unchecked, so the fields must give a representable instant. They need
// not be in range: month 13 or second -1 carries over.
Date utc(std::int64_t y, std::int64_t mo, std::int64_t d, std::int64_t h, std::int64_t mi, std::int64_t s) {
  return *GregorianCalendar::date({y, mo, d, h, mi, s}, TimeZone::gmt());
}

// The bound is inclusive on both sides: 18 hours are 64800 s, and one second more gives no zone.
// Seconds enter the identifier only when they are not zero, as in 3601 s, which is one hour and
// one second.
TEST(TimeZone, FixedOffsetsWithinEighteenHours) {
  struct Case {
    std::int64_t seconds;
    std::optional<std::string> identifier;
  } cases[] = {{0, "GMT"},         {7200, "GMT+0200"},       {-19800, "GMT-0530"}, {3601, "GMT+010001"},
               {64800, "GMT+1800"}, {-64800, "GMT-1800"}, {64801, std::nullopt}, {-64801, std::nullopt}};
  for (const auto& c : cases) {
    auto zone = TimeZone::fromSecondsFromGMT(c.seconds);
    // Both sides are optionals, so a refused offset matches the nullopt of its row and a zone is
    // never dereferenced when absent.
    EXPECT_EQ(zone ? std::optional(zone->identifier()) : std::nullopt, c.identifier) << c.seconds;
    if (zone) {
      EXPECT_EQ(zone->secondsFromGMT(Date()), c.seconds);
    }
  }
  EXPECT_EQ(TimeZone::fromSecondsFromGMT(7200)->description(), "GMT+0200 (fixed)");
  EXPECT_EQ(TimeZone::fromSecondsFromGMT(7200), TimeZone::fromSecondsFromGMT(7200));
  EXPECT_NE(TimeZone::fromSecondsFromGMT(7200), TimeZone::fromSecondsFromGMT(3600));
}

TEST(TimeZone, NamedZonesFollowDaylightSaving) {
  auto berlin = TimeZone::named("Europe/Berlin");
  ASSERT_TRUE(berlin);
  EXPECT_EQ(berlin->identifier(), "Europe/Berlin");
  EXPECT_EQ(berlin->description(), "Europe/Berlin");
  // The offset belongs to the instant, not to the zone alone: one hour in January and two in July.
  EXPECT_EQ(berlin->secondsFromGMT(utc(2024, 1, 15, 12, 0, 0)), 3600);
  EXPECT_EQ(berlin->secondsFromGMT(utc(2024, 7, 15, 12, 0, 0)), 7200);
  EXPECT_FALSE(TimeZone::named("Nowhere/Atlantis"));
  EXPECT_NE(*berlin, TimeZone::gmt());
}

TEST(TimeZone, DependencyIsGMTInTests) { EXPECT_EQ(dependency<TimeZoneKey>(), TimeZone::gmt()); }

TEST(GregorianCalendar, ComponentsOfInstants) {
  struct Case {
    double secondsSince1970;
    std::int64_t offset;
    DateComponents expected;
  } cases[] = {
      {0, 0, {1970, 1, 1, 0, 0, 0}},
      {1710000000, 0, {2024, 3, 9, 16, 0, 0}},
      {1710000000, 7200, {2024, 3, 9, 18, 0, 0}},
      {1710000000, -19800, {2024, 3, 9, 10, 30, 0}},
      {-0.5, 0, {1969, 12, 31, 23, 59, 59}},  // fractions drop toward the past
      {951782400, 0, {2000, 2, 29, 0, 0, 0}},
      {-62135596800.0 - 86400, 0, {0, 12, 31, 0, 0, 0}},  // proleptic: the day before 0001-01-01
  };
  // The offset is added before the split into fields: 1710000000 is 16:00 UTC, so 7200 s more read
  // 18:00 and 19800 s less read 10:30.
  for (const auto& c : cases) {
    auto components =
        GregorianCalendar::components(Date::fromSecondsSince1970(c.secondsSince1970), *TimeZone::fromSecondsFromGMT(c.offset));
    EXPECT_EQ(components, c.expected) << c.secondsSince1970;
  }
  // NaN and instants far beyond the calendar's range give no components instead of a meaningless
  // date.
  EXPECT_FALSE(GregorianCalendar::components(Date(NAN), TimeZone::gmt()));
  EXPECT_FALSE(GregorianCalendar::components(Date(1e300), TimeZone::gmt()));
}

TEST(GregorianCalendar, WallClocksRoundTripInEveryKindOfZone) {
  std::vector<TimeZone> zones = {TimeZone::gmt(), *TimeZone::fromSecondsFromGMT(7200),
                                 *TimeZone::fromSecondsFromGMT(-34200), *TimeZone::named("Europe/Berlin"),
                                 *TimeZone::named("America/New_York")};
  // None of these may fall into a skipped or repeated hour, or the round trip would not be exact.
  // 01:59:59 and 03:00 on 31 March are the two edges of Berlin's gap, and 03:00 on 27 October
  // follows its repeated hour. Year 99 must stay 99 and not become 1999.
  std::vector<DateComponents> wallClocks = {{2024, 3, 9, 7, 5, 3},   {2024, 3, 31, 1, 59, 59}, {2024, 3, 31, 3, 0, 0},
                                            {2024, 10, 27, 3, 0, 0}, {1900, 1, 1, 0, 0, 0},    {99, 3, 9, 7, 5, 3},
                                            {2400, 2, 29, 23, 59, 59}};
  for (const auto& zone : zones)
    for (const auto& wallClock : wallClocks) {
      auto instant = GregorianCalendar::date(wallClock, zone);
      ASSERT_TRUE(instant) << zone.identifier();
      EXPECT_EQ(GregorianCalendar::components(*instant, zone), wallClock) << zone.identifier();
    }
}

TEST(GregorianCalendar, SkippedAndRepeatedWallClocks) {
  auto berlin = *TimeZone::named("Europe/Berlin");
  // 02:30 does not happen on 31 March 2024 in Berlin: it is read with the
  // offset before the change and lands on 03:30 summer time.
  auto skipped = GregorianCalendar::date({2024, 3, 31, 2, 30, 0}, berlin);
  // 02:30 less the winter offset of one hour is 01:30 UTC. Summer time has begun by then, so the
  // same instant reads 03:30.
  EXPECT_EQ(skipped, utc(2024, 3, 31, 1, 30, 0));
  EXPECT_EQ(GregorianCalendar::components(*skipped, berlin), (DateComponents{2024, 3, 31, 3, 30, 0}));
  // 02:30 happens twice on 27 October 2024: the first pass, in summer time.
  EXPECT_EQ(GregorianCalendar::date({2024, 10, 27, 2, 30, 0}, berlin), utc(2024, 10, 27, 0, 30, 0));
}

TEST(GregorianCalendar, FieldsOutOfRangeCarry) {
  EXPECT_EQ(utc(2024, 13, 1, 0, 0, 0), utc(2025, 1, 1, 0, 0, 0));
  EXPECT_EQ(utc(2024, 0, 1, 0, 0, 0), utc(2023, 12, 1, 0, 0, 0));
  // Carries add up across fields: 30 February 2024 is 1 March, hour 24 makes it 2 March, and 75
  // seconds become 00:01:15.
  EXPECT_EQ(utc(2024, 2, 30, 24, 0, 75), utc(2024, 3, 2, 0, 1, 15));
  EXPECT_EQ(utc(2024, 3, 1, 0, 0, -1), utc(2024, 2, 29, 23, 59, 59));
  // Fields whose sum would overflow, or whose year is too far off, give nothing rather than a
  // wrapped date.
  EXPECT_FALSE(GregorianCalendar::date({INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX, 0, 0}, TimeZone::gmt()));
  EXPECT_FALSE(GregorianCalendar::date({300000000, 1, 1, 0, 0, 0}, TimeZone::gmt()));
  EXPECT_FALSE(GregorianCalendar::date({2024, 1, 1, INT64_MIN, 0, 0}, TimeZone::gmt()));
}

// Formats are kept between calls: each locale, pattern and zone must still
// get its own, asked in any order and again.
TEST(DateFormatting, EachLocalePatternAndZoneFormatsItsOwnWay) {
  // New York enters summer time on 10 March 2024, so noon UTC reads 07:00 on the first date and
  // 08:00 on the second. A format that kept the offset of its first use would fail one of them.
  const Date winter = utc(2024, 3, 9, 12, 0, 0), summer = utc(2024, 3, 10, 12, 0, 0);
  const TimeZone newYork = *TimeZone::named("America/New_York");
  const TimeZone tokyo = *TimeZone::fromSecondsFromGMT(9 * 3600);
  struct Case {
    Date date;
    const char* pattern;  // or, when `skeleton`, a skeleton
    bool skeleton;
    const char* locale;
    TimeZone zone;
    const char* expected;
  } cases[] = {
      {winter, "yyyy-MM-dd HH:mm", false, "en_US", TimeZone::gmt(), "2024-03-09 12:00"},
      {winter, "yyyy-MM-dd HH:mm", false, "en_US", tokyo, "2024-03-09 21:00"},
      {winter, "yyyy-MM-dd HH:mm", false, "en_US", newYork, "2024-03-09 07:00"},
      {summer, "yyyy-MM-dd HH:mm", false, "en_US", newYork, "2024-03-10 08:00"},
      {summer, "yyyy-MM-dd", false, "en_US", newYork, "2024-03-10"},
      {summer, "yMMMd", true, "en_US", TimeZone::gmt(), "Mar 10, 2024"},
      {summer, "yMMMd", true, "de_DE", TimeZone::gmt(), "10. M\u00e4rz 2024"},
      {utc(1500, 3, 1, 12, 0, 0), "yyyy-MM-dd", false, "en_US", TimeZone::gmt(), "1500-03-01"},
  };
  // In the second round each combination has been asked for before, so a kept format that was
  // mixed up with another or altered by use would show here.
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) {
      const Locale locale{c.locale};
      EXPECT_EQ(c.skeleton ? formatDateWithSkeleton(c.date, c.pattern, locale, c.zone)
                           : formatDateWithPattern(c.date, c.pattern, locale, c.zone),
                c.expected)
          << c.pattern << " " << c.locale << " " << c.zone.description() << " round " << round;
    }
  }
}

}  // namespace
}  // namespace pelora

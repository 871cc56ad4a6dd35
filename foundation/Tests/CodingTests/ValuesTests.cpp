/*
 * Checks the value types that get written out as text: UUIDs, dates and Base64 data. The tests
 * mostly pair a formatter with its parser, so a value must survive the trip in both directions,
 * and then feed the parser near misses that it has to reject. No state is shared between tests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <cstdio>
#include <set>

#include "Coding/Data.h"
#include "Coding/Date.h"
#include "Coding/UUID.h"

namespace pelora {
namespace {

TEST(UUIDValue, RandomIsVersion4AndDistinct) {
  std::set<UUID> seen;
  for (int i = 0; i < 1000; ++i) {
    UUID id = UUID::random();
    // In an RFC 4122 UUID the high four bits of byte 6 carry the version, and the top two bits of
    // byte 8 are binary 10 for the variant.
    EXPECT_EQ(id.bytes()[6] >> 4, 4);
    EXPECT_EQ(id.bytes()[8] >> 6, 2);
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(UUIDValue, TextForms) {
  auto id = UUID::fromString("00112233-4455-6677-8899-aAbBcCdDeEfF");
  ASSERT_TRUE(id);
  EXPECT_EQ(id->uuidString(), "00112233-4455-6677-8899-AABBCCDDEEFF");
  EXPECT_EQ(id->lowercaseString(), "00112233-4455-6677-8899-aabbccddeeff");
  for (const char* bad : {"", "00112233-4455-6677-8899-aabbccddeef", "00112233x4455-6677-8899-aabbccddeeff",
                          "0011223g-4455-6677-8899-aabbccddeeff"})
    EXPECT_FALSE(UUID::fromString(bad)) << bad;
}

TEST(DateText, FormatsAndParsesTheStoredForm) {
  struct Case {
    double seconds;
    const char* text;
  };
  // The two nextafter rows pin rounding to the nearest millisecond. Cutting off would print
  // 00:00:01.000 for the first, and the second must carry through seconds into the minute.
  const Case cases[] = {
      {0, "2001-01-01 00:00:00.000"},
      {725857445.3, "2024-01-02 03:04:05.300"},
      {0.001, "2001-01-01 00:00:00.001"},
      {-1, "2000-12-31 23:59:59.000"},
      {86400.5, "2001-01-02 00:00:00.500"},
      {std::nextafter(1.001, 0.0), "2001-01-01 00:00:01.001"},  // a hair below a millisecond
      {std::nextafter(60.0, 0.0), "2001-01-01 00:01:00.000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatDateText(Date(c.seconds)), c.text) << c.seconds;
    auto parsed = parseDateText(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_NEAR(parsed->secondsSinceReferenceDate, c.seconds, 1e-6);
  }
  for (const char* bad : {"2024-01-02T03:04:05Z", "725857445", "2024-01-02", "2024-01-02 03:04:05.3"})
    EXPECT_FALSE(parseDateText(bad)) << bad;
}

TEST(DateText, EveryMillisecondReadsBackAsItself) {
  for (const char* second : {"2026-12-16 20:05:03", "1999-07-01 23:59:59", "2001-01-01 00:00:00"}) {
    for (int millis = 0; millis < 1000; ++millis) {
      // The longest text is 23 characters plus the terminator, so 32 bytes are enough.
      char text[32];
      std::snprintf(text, sizeof text, "%s.%03d", second, millis);
      auto date = parseDateText(text);
      ASSERT_TRUE(date) << text;
      EXPECT_EQ(formatDateText(*date), text);
    }
  }
}

TEST(DateText, ISO8601) {
  Date date = Date::fromSecondsSince1970(1740821400);  // 2025-03-01 09:30:00 UTC
  EXPECT_EQ(formatISO8601(date), "2025-03-01T09:30:00Z");
  EXPECT_EQ(parseISO8601("2025-03-01T09:30:00Z"), date);
  EXPECT_EQ(parseISO8601("2025-03-01T10:30:00+01:00"), date);
  EXPECT_FALSE(parseISO8601("2025-03-01 09:30:00"));
}

TEST(Base64, RoundTripsEveryLength) {
  Data bytes;
  for (int n = 0; n < 10; ++n) {
    EXPECT_EQ(base64Decode(base64Encode(bytes)), bytes);
    // Appending after the check makes the tested lengths 0 to 9, which covers all three padding
    // cases. The cast wraps from n = 7 on, where 259 becomes 3.
    bytes.push_back(static_cast<std::uint8_t>(n * 37));
  }
  EXPECT_FALSE(base64Decode("QQ"));
  EXPECT_FALSE(base64Decode("QR=="));  // non-zero padding bits
}

}  // namespace
}  // namespace pelora

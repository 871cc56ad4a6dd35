/*
 * Checks the exact text of formatted byte counts over a table in both unit styles, which differ in
 * their step: 10'737'418'240 bytes read as 10.74 GB in steps of 1000 and as 10 GB in steps of
 * 1024.
 */
#include <gtest/gtest.h>

#include "ByteCountFormatting/ByteCountFormatting.h"

namespace pelora {
namespace {

TEST(ByteCountFormattingTests, FileAndMemoryStyles) {
  struct Case {
    std::int64_t bytes;
    ByteCountStyle style;
    const char* text;
  };
  // Rounding can carry into the next unit: 999'600 is 999.6 KB, which would round to 1000 KB and
  // so reads 1 MB. KB takes no decimals, MB up to one and GB up to two, with trailing zeros
  // dropped.
  const Case cases[] = {
      {0, ByteCountStyle::file, "Zero KB"},
      {1, ByteCountStyle::file, "1 byte"},
      {999, ByteCountStyle::file, "999 bytes"},
      {1000, ByteCountStyle::file, "1 KB"},
      {1499, ByteCountStyle::file, "1 KB"},
      {999'600, ByteCountStyle::file, "1 MB"},
      {1'260'000, ByteCountStyle::file, "1.3 MB"},
      {1'500'000'000, ByteCountStyle::file, "1.5 GB"},
      {10'737'418'240, ByteCountStyle::file, "10.74 GB"},
      {2'000'000'000'000, ByteCountStyle::file, "2 TB"},
      {-3'000'000, ByteCountStyle::file, "-3 MB"},
      {1000, ByteCountStyle::memory, "1000 bytes"},
      {524'288, ByteCountStyle::memory, "512 KB"},
      {1'073'741'824, ByteCountStyle::memory, "1 GB"},
      {10'737'418'240, ByteCountStyle::memory, "10 GB"},
      {1'610'612'736, ByteCountStyle::memory, "1.5 GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatByteCount(c.bytes, c.style), c.text) << c.bytes;
}

TEST(ByteCountFormattingTests, ZeroInDigitsWhenWordsAreOff) {
  EXPECT_EQ(formatByteCount(0, ByteCountStyle::memory, false), "0 bytes");
  EXPECT_EQ(formatByteCount(1'073'741'824, ByteCountStyle::memory, false), "1 GB");
}

}  // namespace
}  // namespace pelora

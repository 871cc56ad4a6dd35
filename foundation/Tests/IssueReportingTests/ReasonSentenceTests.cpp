/*
 * Checks, by a table of inputs and results, how sentenceWithReason joins a lead and an error text.
 */
#include "IssueReporting/ReasonSentence.h"

#include <gtest/gtest.h>

#include <string>

namespace pelora {
namespace {

TEST(ReasonSentenceTests, MakesOneSentenceOfTheLeadAndTheReason) {
  struct Case {
    const char* reason;
    const char* expected;
  };
  // An ordinary capitalised first word is lowered, while JPEG, LibRaw, I/O and a lone A stay. Runs
  // of white space become one space, and trailing dots give way to a single full stop.
  const Case cases[] = {
      {"file is not a database", "Lead: file is not a database."},
      {"Not a JPEG file: starts with 0x6e 0x6f", "Lead: not a JPEG file: starts with 0x6e 0x6f."},
      {"Premature end of JPEG file.", "Lead: premature end of JPEG file."},
      {"JPEG datastream contains no image", "Lead: JPEG datastream contains no image."},
      {"LibRaw cannot open it", "Lead: LibRaw cannot open it."},
      {"I/O error", "Lead: I/O error."},
      {"Adobe_images is missing", "Lead: Adobe_images is missing."},
      {"  Read Error\n  at byte 12 ...  ", "Lead: read Error at byte 12."},
      {"A", "Lead: A."},
      {"", "Lead."},
      {" . ", "Lead."},
  };
  for (const Case& c : cases) EXPECT_EQ(sentenceWithReason("Lead", c.reason), c.expected) << c.reason;
}

}  // namespace
}  // namespace pelora

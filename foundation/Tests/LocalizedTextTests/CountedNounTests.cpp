/*
 * Checks that countedNoun puts a number before a noun in the form that fits it.
 */
#include <gtest/gtest.h>

#include "LocalizedText/CountedNoun.h"

namespace pelora {
namespace {

TEST(CountedNounTests, NounsAgreeWithTheirCount) {
  struct Case {
    std::int64_t count;
    const char* singular;
    const char* plural;
    const char* expected;
  };
  // An empty plural asks for one to be derived from the ending: copy becomes copies, but day, with
  // a vowel before the y, becomes days. Only a count of exactly 1 takes the singular, so 0 and -1
  // do not.
  const Case cases[] = {
      {1, "file", "", "1 file"},
      {2, "file", "", "2 files"},
      {0, "photo", "", "0 photos"},
      {1, "photo", "", "1 photo"},
      {-1, "image", "", "-1 images"},
      {12345, "image", "", "12345 images"},
      {4, "Photo", "", "4 Photos"},
      {3, "other photo", "", "3 other photos"},
      {2, "offline file", "", "2 offline files"},
      {5, "Previous Transfer", "", "5 Previous Transfers"},
      {2, "box", "", "2 boxes"},
      {2, "lens", "", "2 lenses"},
      {2, "match", "", "2 matches"},
      {2, "brush", "", "2 brushes"},
      {2, "copy", "", "2 copies"},
      {2, "day", "", "2 days"},
      {2, "RAW", "", "2 RAWs"},
      {2, "child", "children", "2 children"},
      {1, "child", "children", "1 child"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(countedNoun(c.count, c.singular, c.plural), c.expected) << c.count << " " << c.singular;
  }
}

}  // namespace
}  // namespace pelora

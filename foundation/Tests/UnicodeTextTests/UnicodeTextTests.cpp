#include <gtest/gtest.h>

#include <string>

#include "UnicodeText/UnicodeText.h"

namespace pelora {
namespace {

TEST(CaseFolding, FoldsWithoutALocaleAndAcrossCanonicalSpellings) {
  struct Case {
    std::string a;
    std::string b;
    bool same;
  };
  const Case cases[] = {
      {"DSC_0001.NEF", "dsc_0001.nef", true},
      {"Straße", "STRASSE", true},
      {"\xc3\x89t\xc3\xa9.jpg", "E\xcc\x81TE\xcc\x81.JPG", true},  // precomposed and combining accents
      {"I.jpg", "\xc4\xb1.jpg", false},                            // dotless i folds only in Turkish
      {"a.jpg", "b.jpg", false},
      {"\xff\xfe" "A", "\xff\xfe" "a", true},                      // not UTF-8: ASCII letters still fold
  };
  for (const Case& c : cases) EXPECT_EQ(caseFolded(c.a) == caseFolded(c.b), c.same) << c.a << " / " << c.b;
  EXPECT_EQ(caseFolded("ABC"), "abc");
}

}  // namespace
}  // namespace pelora

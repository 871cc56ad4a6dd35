/*
 * Checks the order that a file manager gives to names, in three forms that must agree: a full
 * comparison, one that ignores ties, and sort keys. The full comparison falls back on the bytes
 * when the collator finds two names equal, so different spellings still have a fixed order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LocalizedText/LocalizedStandardOrder.h"

namespace pelora {
namespace {

struct OrderCase {
  const char* locale;
  const char* before;
  const char* after;
};

TEST(LocalizedStandardOrder, OrdersNamesAsAFileManagerDoes) {
  const std::vector<OrderCase> cases = {
      {"en_US", "Zoom 9mm", "Zoom 10mm"},       // digits by value, not by character
      {"en_US", "IMG_2", "IMG_0010"},            // leading zeros do not count
      {"en_US", "apple", "Banana"},              // case plays no part in the order
      {"en_US", "Acme 7", "acme 8"},
      {"en_US", "cote", "côte"},                 // accents still do
      {"sv_SE", "zebra", "ö"},                   // Swedish puts ö after z
      {"de_DE", "ö", "zebra"},                   // German does not
      {"en_US", "A", "a"},                       // equal to the collator: the bytes decide
      {"no_SUCH_locale", "Zoom 9mm", "Zoom 10mm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + ": " + c.before + " < " + c.after);
    const LocalizedStandardOrder order(Locale{c.locale});
    // Each pair is compared both ways round, through compare and through the call operator, which
    // serves as the less-than test for std::sort.
    EXPECT_LT(order.compare(c.before, c.after), 0);
    EXPECT_GT(order.compare(c.after, c.before), 0);
    EXPECT_TRUE(order(c.before, c.after));
    EXPECT_FALSE(order(c.after, c.before));
  }
  EXPECT_EQ(localizedStandardCompare("Zoom 9mm", "Zoom 9mm", Locale::enUS()), 0);
}

TEST(LocalizedStandardOrder, SortsTheSameWhateverTheInputOrder) {
  std::vector<std::string> names = {"é", "B 10", "A", "b 2", "a"};
  const LocalizedStandardOrder order(Locale::enUS());
  std::sort(names.begin(), names.end(), order);
  // "A" and "a" are equal to the collator; their bytes put "A" first.
  EXPECT_EQ(names, (std::vector<std::string>{"A", "a", "b 2", "B 10", "é"}));
  // Starts from the opposite order. Without the tie-break, "A" and "a" would be equal and
  // std::sort, which is not stable, could leave them either way round.
  std::reverse(names.begin(), names.end());
  std::sort(names.begin(), names.end(), order);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "a", "b 2", "B 10", "é"}));
}

TEST(LocalizedStandardOrder, WithoutItsTieBreakNamesOfOneSpellingCompareEqual) {
  const LocalizedStandardOrder order(Locale::enUS());
  EXPECT_EQ(order.compareIgnoringTies("IMG_2", "img_2"), 0);
  EXPECT_LT(order.compareIgnoringTies("img_2", "IMG_10"), 0);
  EXPECT_LT(order.compareIgnoringTies("cote", "côte"), 0);
  EXPECT_GT(order.compareIgnoringTies("Zoom 10mm", "zoom 9mm"), 0);
}

TEST(LocalizedStandardOrder, SortKeysOrderAsTheComparisonWithoutTies) {
  const LocalizedStandardOrder order(Locale::enUS());
  // Includes names that tie, such as IMG_10 and IMG_0010, and the empty string, so equal keys are
  // tested as well as ordered ones.
  const std::vector<std::string> names = {"IMG_2",  "img_2", "IMG_10", "IMG_0010", "apple", "Banana",
                                          "cote",   "côte",  "Zoom 9mm", "zoom 10mm", "", "a"};
  for (const auto& a : names) {
    for (const auto& b : names) {
      const int byKeys = order.sortKeyIgnoringTies(a).compare(order.sortKeyIgnoringTies(b));
      const int byTexts = order.compareIgnoringTies(a, b);
      // string::compare may return any positive or negative number, so it is reduced to -1, 0 or
      // 1. The other side is not, so compareIgnoringTies has to return exactly those values.
      EXPECT_EQ((byKeys > 0) - (byKeys < 0), byTexts) << a << " / " << b;
    }
  }
}

}  // namespace
}  // namespace pelora

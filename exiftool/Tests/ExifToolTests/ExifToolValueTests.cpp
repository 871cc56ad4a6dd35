/*
 * Checks how a parsed JSON value becomes an ExifToolValue and how plain text is read as a number.
 * A table pairs JSON literals with the forms expected of them, and a row names only the forms that
 * should be set, the rest staying at their defaults. The other tests cover base64 that cannot be
 * decoded, which throws, and the printed number texts that can be handed in beside the parsed
 * JSON.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Coding/CodingErrors.h"
#include "ExifTool/ExifToolValue.h"

namespace pelora {
namespace {

ExifToolValue decoded(const char* json) { return ExifToolValue::fromJSON(nlohmann::json::parse(json)); }

TEST(ExifToolValue, DecodesEveryFormAReaderMayWant) {
  struct Case {
    const char* json;
    ExifToolValue expected;
  };
  // Integers are kept apart from doubles because 9007199254740993 (2^53 + 1) has no exact double
  // and rounds to ...992. A fraction is cut towards zero, so -0.5 gives 0. 2^63 is one more than
  // INT64_MAX and so has no integer form, while -2^63 still fits. Text has a number if a space
  // parts it from its unit: "50.0 mm" gives 50, "50mm" nothing.
  const Case cases[] = {
      {"3", {.doubleValue = 3.0, .intValue = 3}},
      {"2.5", {.doubleValue = 2.5, .intValue = 2}},
      {"-0.5", {.doubleValue = -0.5, .intValue = 0}},
      {"-7", {.doubleValue = -7.0, .intValue = -7}},
      {"9007199254740993", {.doubleValue = 9007199254740992.0, .intValue = 9007199254740993}},
      {"1e19", {.doubleValue = 1e19}},
      {"18446744073709551615", {.doubleValue = 18446744073709551615.0}},
      {"-9223372036854775808.0", {.doubleValue = -9223372036854775808.0, .intValue = INT64_MIN}},
      {"9223372036854775808.0", {.doubleValue = 9223372036854775808.0}},
      {R"("12")", {.doubleValue = 12.0, .string = "12"}},
      {R"("50.0 mm")", {.doubleValue = 50.0, .string = "50.0 mm"}},
      {R"("1.2 m")", {.doubleValue = 1.2, .string = "1.2 m"}},
      {R"("50mm")", {.string = "50mm"}},
      {R"("1/250")", {.string = "1/250"}},
      {R"(" 5")", {.string = " 5"}},
      {R"("5 ")", {.string = "5 "}},
      {R"("inf")", {.string = "inf"}},
      {R"("")", {.string = ""}},
      {R"("base64:AAEC")", {.data = Data{0, 1, 2}}},
      {R"("base64:")", {.data = Data{}}},
      {"true", {}},
      {"false", {}},
      {"null", {}},
      {R"({"a": 1})", {}},
      // A tag of several values: its items, each decoded as one value is.
      {"[1, 2.5]", {.list = std::vector<ExifToolValue>{{.doubleValue = 1.0, .intValue = 1},
                                                        {.doubleValue = 2.5, .intValue = 2}}}},
      {R"(["0001", "Sea", 12])", {.list = std::vector<ExifToolValue>{{.doubleValue = 1.0, .string = "0001"},
                                                                      {.string = "Sea"},
                                                                      {.doubleValue = 12.0, .intValue = 12}}}},
      {R"([["a"], {"b": 1}, null, "base64:AAEC"])",
       {.list = std::vector<ExifToolValue>{{.list = std::vector<ExifToolValue>{{.string = "a"}}},
                                           {},
                                           {},
                                           {.data = Data{0, 1, 2}}}}},
      {"[]", {.list = std::vector<ExifToolValue>{}}},
  };
  for (const auto& c : cases) EXPECT_EQ(decoded(c.json), c.expected) << c.json;
}

TEST(ExifToolValue, Base64TextThatIsNotBase64FailsToDecode) {
  // The inputs hold a space, three characters where base64 groups four, and a line feed (the JSON
  // parser turns the escape into one). The last shows that one bad item fails its whole list.
  for (const char* json : {R"("base64:AA EC")", R"("base64:AAE")", R"("base64:AA\nEC")", R"(["a", "base64:AAE"])"})
    EXPECT_THROW(decoded(json), DecodingError) << json;
}

// The printed texts of a value's numbers are taken in the order printed: a
// list's items each keep their own; the numbers of a structure, whose keys
// the parsed value no longer keeps in that order, are passed over.
TEST(ExifToolValue, NumbersKeepTheTextsTheyWerePrintedWithInAList) {
  // 7 and 8 belong to the structure and must still be used up; otherwise 2.50 would be paired with
  // "7".
  const std::string_view printed[] = {"1", "7", "8", "2.50", "-0", "1e3"};
  const auto value = ExifToolValue::fromJSON(nlohmann::json::parse(R"([1, {"b": 7, "a": 8}, 2.50, [-0], 1e3])"),
                                             printed);
  ASSERT_TRUE(value.list);
  ASSERT_EQ(value.list->size(), 5u);
  EXPECT_EQ(value.numberText, std::nullopt);
  EXPECT_EQ((*value.list)[0].numberText, "1");
  EXPECT_EQ((*value.list)[1], ExifToolValue{});
  EXPECT_EQ((*value.list)[2].numberText, "2.50");
  // Asserted, since the next line dereferences the nested list.
  ASSERT_TRUE((*value.list)[3].list);
  EXPECT_EQ((*value.list)[3].list->at(0).numberText, "-0");
  EXPECT_EQ((*value.list)[4].numberText, "1e3");
  EXPECT_EQ((*value.list)[4].doubleValue, 1000.0);
  // Without the texts, the numbers are all there is.
  EXPECT_EQ(ExifToolValue::fromJSON(nlohmann::json::parse("[1.50]")).list->at(0).numberText, std::nullopt);
}

TEST(ExifToolValue, NumbersInTextReadInTheCLocaleWhateverTheProcessLocale) {
  // Hexadecimal is accepted, and "1,5" gives no value rather than the 1 ahead of its comma.
  EXPECT_EQ(numberInText("1.5"), 1.5);
  EXPECT_EQ(numberInText("0x10"), 16.0);
  EXPECT_EQ(numberInText("1,5"), std::nullopt);
  EXPECT_EQ(numberInText(""), std::nullopt);
}

}  // namespace
}  // namespace pelora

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
      {"[1, 2]", {}},
      {R"({"a": 1})", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(decoded(c.json), c.expected) << c.json;
}

TEST(ExifToolValue, Base64TextThatIsNotBase64FailsToDecode) {
  for (const char* json : {R"("base64:AA EC")", R"("base64:AAE")", R"("base64:AA\nEC")"})
    EXPECT_THROW(decoded(json), DecodingError) << json;
}

TEST(ExifToolValue, NumbersInTextReadInTheCLocaleWhateverTheProcessLocale) {
  EXPECT_EQ(numberInText("1.5"), 1.5);
  EXPECT_EQ(numberInText("0x10"), 16.0);
  EXPECT_EQ(numberInText("1,5"), std::nullopt);
  EXPECT_EQ(numberInText(""), std::nullopt);
}

}  // namespace
}  // namespace pelora

/*
 * Checks the ways a BalanceContext is made: from a pipeline input type with a rendering config,
 * from separate optional columns, and from JSON. Absent data is reported differently by each: the
 * config route throws MissingImageRenderingConfigForInputType, the column route answers nullopt,
 * and JSON throws a DecodingError.
 */
#include <gtest/gtest.h>

#include "BalanceModel/BalanceContext.h"
#include "Coding/JSON.h"
#include "Coding/Hashing.h"

namespace pelora {
namespace {

struct Part {
  double defaultTemperature;
  double defaultTint;
};
// BalanceContext::make accepts these local types, so it relies on member names and not on one
// config class; renaming a member here can stop the test from compiling.
struct Config {
  std::optional<Part> ciImage;
  std::optional<Part> ciRAW;
  std::optional<Part> libRAW;
};

TEST(BalanceContextTests, MadeFromInputTypeAndRenderingConfig) {
  struct Case {
    const char* name;
    PipelineInputType input;
    Config config;
    std::optional<BalanceContext> expected;  // none: the config lacks the input's part
  };
  // The two rows that expect an error fill other parts of the config, which shows that make does
  // not fall back on them.
  const Case cases[] = {
      {"display, empty config", PipelineInputType::displayDomainInput(), {}, BalanceContext::display(0, 0)},
      {"display ignores RAW parts", PipelineInputType::displayDomainInput(), {{}, Part{5000, 3}, Part{5100, 4}},
       BalanceContext::display(0, 0)},
      {"ciRAW", PipelineInputType::usingCIRAW(), {{}, Part{5000, 3}, {}}, BalanceContext::ciRAW(5000, 3)},
      {"libRAW unclamped", PipelineInputType::usingLibRAW(), {{}, {}, Part{25000, 10}},
       BalanceContext::libRAW(25000, 10)},
      {"ciRAW without its part", PipelineInputType::usingCIRAW(), {{}, {}, Part{5000, 3}}, std::nullopt},
      {"libRAW without its part", PipelineInputType::usingLibRAW(), {Part{1, 1}, Part{5000, 3}, {}}, std::nullopt},
  };
  for (const auto& c : cases) {
    // Names the row in failure messages, since all rows run through the same assertions.
    SCOPED_TRACE(c.name);
    if (c.expected) {
      EXPECT_EQ(BalanceContext::make(c.input, c.config), *c.expected);
    } else {
      EXPECT_THROW(BalanceContext::make(c.input, c.config), MissingImageRenderingConfigForInputType);
    }
  }
}

TEST(BalanceContextTests, DerivedPropertiesAndEquality) {
  const auto ci = BalanceContext::ciRAW(5000, 3);
  const auto lib = BalanceContext::libRAW(5000, 3);
  // Equal numbers are not enough: the kind is part of equality.
  EXPECT_NE(ci, lib);
  // The next double above 5000 is only about 9e-13 away, so this shows that equality is exact,
  // with no tolerance.
  EXPECT_NE(ci, BalanceContext::ciRAW(std::nextafter(5000.0, 6000.0), 3));
  EXPECT_EQ(ci.type(), BalanceContextType::ciRAW);
  EXPECT_EQ(lib.defaultTemperature(), 5000);
  EXPECT_EQ(lib.defaultTint(), 3);
  EXPECT_EQ(ci.whiteBalanceUnit(), BalanceContext::WhiteBalanceUnit::kelvin);
  EXPECT_EQ(lib.whiteBalanceUnit(), BalanceContext::WhiteBalanceUnit::kelvin);
  EXPECT_EQ(BalanceContext::display().whiteBalanceUnit(), BalanceContext::WhiteBalanceUnit::display);
  // 0.0 and -0.0 compare equal but differ in their bits, so a hash over the raw bytes would give
  // equal contexts different hashes.
  EXPECT_EQ(hashValue(BalanceContext::display(0.0, 0.0)), hashValue(BalanceContext::display(-0.0, 0.0)));
}

TEST(BalanceContextTests, FromStoredColumns) {
  EXPECT_EQ(BalanceContext::make(BalanceContextType::libRAW, 5200.0, 8.0), BalanceContext::libRAW(5200, 8));
  // One absent column is enough to give no context; no default value is filled in.
  EXPECT_EQ(BalanceContext::make(BalanceContextType::libRAW, 5200.0, std::nullopt), std::nullopt);
  EXPECT_EQ(BalanceContext::make(std::nullopt, 5200.0, 8.0), std::nullopt);
  EXPECT_EQ(enumFromText<BalanceContextType>("CIRAW"), std::nullopt);
  EXPECT_EQ(enumFromText<BalanceContextType>("ciRAW"), BalanceContextType::ciRAW);
}

TEST(BalanceContextTests, JSON) {
  const std::string libRAW = R"({"libRAW":{"_0":{"defaultTemperature":5000,"defaultTint":3}}})";
  EXPECT_EQ(decodeJSON<BalanceContext>(libRAW), BalanceContext::libRAW(5000, 3));
  // Compared as parsed values and not as text, so spacing in the encoder's output cannot fail the
  // test.
  EXPECT_EQ(Json::parse(encodeJSON(decodeJSON<BalanceContext>(libRAW))), Json::parse(libRAW));
  for (const auto ctx : {BalanceContext::ciRAW(4800.5, -2), BalanceContext::display(0.1, -0.2)})
    EXPECT_EQ(decodeJSON<BalanceContext>(encodeJSON(ctx)), ctx);

  // Other keys beside the one case are ignored.
  EXPECT_EQ(decodeJSON<BalanceContext>(R"({"x":1,"display":{"_0":{"defaultTemperature":0,"defaultTint":0}}})"),
            BalanceContext::display());

  struct Bad {
    const char* json;
    DecodingError::Kind kind;
    const char* description;  // empty: not checked
  };
  // The first two rows fail on the number of known cases, two and none. The last two name exactly
  // one case and fail inside it, on the absent _0 or defaultTint, hence keyNotFound.
  const Bad bad[] = {
      {R"({"ciRAW":{"_0":{"defaultTemperature":1,"defaultTint":2}},"display":{"_0":{"defaultTemperature":0,"defaultTint":0}}})",
       DecodingError::Kind::typeMismatch, "Invalid number of keys found, expected one."},
      {R"({})", DecodingError::Kind::typeMismatch, "Invalid number of keys found, expected one."},
      {R"({"ciRAW":{}})", DecodingError::Kind::keyNotFound, ""},
      {R"({"ciRAW":{"_0":{"defaultTemperature":1}}})", DecodingError::Kind::keyNotFound, ""},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.json);
    try {
      decodeJSON<BalanceContext>(b.json);
      // Reached only if decoding returns; an exception of another type is not caught here and
      // fails the test through GoogleTest.
      ADD_FAILURE() << "decoded";
    } catch (const DecodingError& e) {
      EXPECT_EQ(e.kind(), b.kind);
      if (*b.description) {
        EXPECT_EQ(e.description(), b.description);
      }
    }
  }
}

}  // namespace
}  // namespace pelora

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "BalanceModel/BalanceConfigs.h"
#include "Coding/JSON.h"
#include "Logging/Logger.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

constexpr double kThird = 0.3333333333333333;

TEST(BalanceConfigsTests, BuiltInDefaults) {
  const auto& c = BalanceConfigs::defaultValue();
  EXPECT_EQ(c.exposure, (BalanceConfig{kThird, kThird, 3.0}));
  EXPECT_EQ(c.config(BalanceID::temperature, BalanceContext::libRAW(5000, 0)), (BalanceConfig{0.04, kThird, 3.0}));
  EXPECT_EQ(c.config(BalanceID::temperature, BalanceContext::display()), (BalanceConfig{0.05, kThird, 3.0}));
  EXPECT_EQ(c.config(BalanceID::tint, BalanceContext::ciRAW(5000, 0)), (BalanceConfig{7.0, kThird, 3.0}));
  // The kind decides, not the as-shot values.
  EXPECT_EQ(&c.tint.config(BalanceContext::display(0, 0.4)), &c.tint.display);
  EXPECT_EQ(c.shadows.step, 0.005);
}

TEST(BalanceConfigsTests, ModifierFactor) {
  const BalanceConfig config{0.05, kThird, 3.0};
  EXPECT_EQ(config.modifierFactor(BalanceModifier::normal), 1.0);
  EXPECT_EQ(config.modifierFactor(BalanceModifier::large), 3.0);
  EXPECT_EQ(config.modifierFactor(BalanceModifier::small), kThird);
}

TEST(BalanceConfigsTests, ModifierFromKeys) {
  using enum ModifierKey;
  EXPECT_EQ(balanceModifier({}), BalanceModifier::normal);
  EXPECT_EQ(balanceModifier({shift}), BalanceModifier::large);
  EXPECT_EQ(balanceModifier({option}), BalanceModifier::small);
  EXPECT_EQ(balanceModifier({shift, option}), BalanceModifier::normal);
  EXPECT_EQ(balanceModifier({command, shift}), BalanceModifier::normal);
  EXPECT_EQ(balanceModifier({control}), BalanceModifier::normal);
  EXPECT_EQ(balanceModifier(std::set<ModifierKey>{option}), BalanceModifier::small);
}

TEST(BalanceConfigsTests, IdentifiersAndDirections) {
  EXPECT_EQ(enumFromText<BalanceID>("Temperature"), std::nullopt);
  EXPECT_EQ(enumFromText<BalanceID>("temperature"), BalanceID::temperature);
  EXPECT_EQ(allCases<BalanceID>().size(), 7u);
  try {
    decodeJSON<BalanceID>(R"("Tint")");
    ADD_FAILURE();
  } catch (const DecodingError& e) {
    EXPECT_EQ(e.kind(), DecodingError::Kind::dataCorrupted);
  }

  EXPECT_EQ(encodeJSON(BalanceDirection::down), R"({"down":{}})");
  EXPECT_EQ(decodeJSON<BalanceDirection>(R"({"down":{}})"), BalanceDirection::down);
  EXPECT_EQ(encodeJSON(BalanceModifier::small), R"({"small":{}})");
  EXPECT_EQ(decodeJSON<BalanceModifier>(R"({"large":{},"other":1})"), BalanceModifier::large);
  for (const char* bad : {R"({"up":{},"down":{}})", "{}"}) {
    try {
      decodeJSON<BalanceDirection>(bad);
      ADD_FAILURE() << bad;
    } catch (const DecodingError& e) {
      EXPECT_EQ(e.description(), "Invalid number of keys found, expected one.");
    }
  }
}

class BalanceConfigsFileTests : public ::testing::Test {
 protected:
  URL file() const { return balanceConfigsFileURL(URL::fileURL(directory.path().string(), true)); }
  void write(const std::string& text) const { std::ofstream(file().fileSystemPath()) << text; }
  testing::TemporaryDirectory directory;
};

TEST_F(BalanceConfigsFileTests, MissingFileGivesDefaultsAndLogs) {
  LogCapture capture;
  EXPECT_EQ(file().lastPathComponent(), "balance.json");
  EXPECT_EQ(loadBalanceConfigs(file()), BalanceConfigs::defaultValue());
  EXPECT_EQ(capture.messages("PhotoEditor", "BalanceConfigs").size(), 1u);
}

TEST_F(BalanceConfigsFileTests, FileReplacesTheWholeConfiguration) {
  BalanceConfigs custom = BalanceConfigs::defaultValue();
  custom.exposure = {0.5, 0.25, 2.0};
  custom.tint.display = {0.01, 0.5, 4.0};
  write(encodeJSON(custom));
  EXPECT_EQ(loadBalanceConfigs(file()), custom);
}

TEST_F(BalanceConfigsFileTests, UndecodableFileGivesDefaultsAndLogs) {
  // A "tint" without "display" does not decode: there is no merging.
  Json partial = toJson(BalanceConfigs::defaultValue());
  partial["tint"].erase("display");
  const std::string json = partial.dump();
  EXPECT_THROW(decodeJSON<BalanceConfigs>(json), DecodingError);
  for (const std::string& text : {json, std::string("not json")}) {
    write(text);
    LogCapture capture;
    EXPECT_EQ(loadBalanceConfigs(file()), BalanceConfigs::defaultValue());
    EXPECT_EQ(capture.messages("PhotoEditor", "BalanceConfigs").size(), 1u);
  }
}

TEST(BalanceConfigsSharedTests, ApplicationValueFallsBackToDefaults) {
  // The test application-support folder holds no balance.json.
  EXPECT_EQ(balanceConfigs(), BalanceConfigs::defaultValue());
  EXPECT_EQ(&balanceConfigs(), &balanceConfigs());
}

}  // namespace
}  // namespace pelora

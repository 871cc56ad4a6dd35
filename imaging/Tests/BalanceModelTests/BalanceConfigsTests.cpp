/*
 * Checks the balance step configuration: its built-in values, how held keys choose a step factor,
 * the JSON forms of the enums, and reading balance.json. The file tests run inside
 * withSupportFolder, which puts a temporary folder behind the ApplicationDirectories dependency,
 * so balanceConfigs() reads what the test wrote. The value read first is kept within such a scope,
 * so each scenario needs a withSupportFolder call of its own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "BalanceModel/BalanceConfigs.h"
#include "Coding/JSON.h"
#include "ApplicationDirectories/ApplicationDirectoryAccessors.h"
#include "Dependencies/Dependencies.h"
#include "Logging/Logger.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

// These digits round to the same double as 1.0 / 3, which matters because the tests compare with
// exact equality.
constexpr double kThird = 0.3333333333333333;

TEST(BalanceConfigsTests, BuiltInDefaults) {
  const auto& c = BalanceConfigs::defaultValue();
  EXPECT_EQ(c.exposure, (BalanceConfig{kThird, kThird, 3.0}));
  // The step depends on the kind of context: 0.04 for libRAW here, 0.05 for display below.
  EXPECT_EQ(c.config(BalanceID::temperature, BalanceContext::libRAW(5000, 0)), (BalanceConfig{0.04, kThird, 3.0}));
  EXPECT_EQ(c.config(BalanceID::temperature, BalanceContext::display()), (BalanceConfig{0.05, kThird, 3.0}));
  EXPECT_EQ(c.config(BalanceID::tint, BalanceContext::ciRAW(5000, 0)), (BalanceConfig{7.0, kThird, 3.0}));
  // The kind decides, not the as-shot values.
  EXPECT_EQ(&c.tint.config(BalanceContext::display(0, 0.4)), &c.tint.display);
  EXPECT_EQ(c.shadows.step, 0.005);
}

TEST(BalanceConfigsTests, ModifierFactor) {
  const BalanceConfig config{0.05, kThird, 3.0};
  // Normal reads no field and gives 1; large gives the third value of the config and small the
  // second.
  EXPECT_EQ(config.modifierFactor(BalanceModifier::normal), 1.0);
  EXPECT_EQ(config.modifierFactor(BalanceModifier::large), 3.0);
  EXPECT_EQ(config.modifierFactor(BalanceModifier::small), kThird);
}

TEST(BalanceConfigsTests, ModifierFromKeys) {
  using enum ModifierKey;
  EXPECT_EQ(balanceModifier({}), BalanceModifier::normal);
  EXPECT_EQ(balanceModifier({shift}), BalanceModifier::large);
  EXPECT_EQ(balanceModifier({option}), BalanceModifier::small);
  // Shift and option work only alone: together, or with command added to shift, they fall back to
  // normal.
  EXPECT_EQ(balanceModifier({shift, option}), BalanceModifier::normal);
  EXPECT_EQ(balanceModifier({command, shift}), BalanceModifier::normal);
  EXPECT_EQ(balanceModifier({control}), BalanceModifier::normal);
  EXPECT_EQ(balanceModifier(std::set<ModifierKey>{option}), BalanceModifier::small);
}

TEST(BalanceConfigsTests, IdentifiersAndDirections) {
  // The lookup is case-sensitive and answers nullopt for unknown text; decoding the same kind of
  // mistake from JSON, below, throws instead.
  EXPECT_EQ(enumFromText<BalanceID>("Temperature"), std::nullopt);
  EXPECT_EQ(enumFromText<BalanceID>("temperature"), BalanceID::temperature);
  EXPECT_EQ(allCases<BalanceID>().size(), 7u);
  try {
    decodeJSON<BalanceID>(R"("Tint")");
    // Reached only if decoding returns, so a missing exception fails the test.
    ADD_FAILURE();
  } catch (const DecodingError& e) {
    EXPECT_EQ(e.kind(), DecodingError::Kind::dataCorrupted);
  }

  // A case is coded as an object whose single key is the case name, with an empty object as its
  // value.
  EXPECT_EQ(encodeJSON(BalanceDirection::down), R"({"down":{}})");
  EXPECT_EQ(decodeJSON<BalanceDirection>(R"({"down":{}})"), BalanceDirection::down);
  EXPECT_EQ(encodeJSON(BalanceModifier::small), R"({"small":{}})");
  // Only known case names are counted, so the extra key does not make this two cases.
  EXPECT_EQ(decodeJSON<BalanceModifier>(R"({"large":{},"other":1})"), BalanceModifier::large);
  // Two known cases and no case at all are refused with the same message.
  for (const char* bad : {R"({"up":{},"down":{}})", "{}"}) {
    try {
      decodeJSON<BalanceDirection>(bad);
      ADD_FAILURE() << bad;
    } catch (const DecodingError& e) {
      EXPECT_EQ(e.description(), "Invalid number of keys found, expected one.");
    }
  }
}

// Runs `body` with the application-support folder in a fresh temporary
// folder holding `contents` as balance.json (no file when absent).
template <class F>
void withSupportFolder(const std::optional<std::string>& contents, F&& body) {
  // Declared first so that the folder outlives the body, which runs before this function returns.
  testing::TemporaryDirectory directory;
  const URL folder = URL::fileURL(directory.path().string(), true);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the body can read the file.
  if (contents) std::ofstream(balanceConfigsFileURL(folder).fileSystemPath(), std::ios::binary) << *contents;
  withDependencies(
      [&](DependencyValues& values) {
        // Both directory entries answer the same folder, and each closure holds its own copy of
        // the URL.
        values.set<ApplicationDirectories>(ApplicationDirectories{[folder] { return folder; }, [folder] { return folder; }});
      },
      [&] { body(balanceConfigsFileURL(folder)); });
}

TEST(BalanceConfigsFileTests, MissingFileGivesDefaultsAndLogs) {
  withSupportFolder(std::nullopt, [](const URL& file) {
    // The capture must exist before the first balanceConfigs() call, since that call does the
    // logging.
    LogCapture capture;
    EXPECT_EQ(file.lastPathComponent(), "balance.json");
    EXPECT_EQ(balanceConfigs().get(), BalanceConfigs::defaultValue());
    EXPECT_EQ(balanceConfigs().get(), BalanceConfigs::defaultValue());
    // One message after two calls: the second call does not report the missing file again.
    EXPECT_EQ(capture.messages("PhotoEditor", "BalanceConfigs").size(), 1u);
    // Reading never writes the file.
    EXPECT_FALSE(std::filesystem::exists(file.fileSystemPath()));
  });
}

TEST(BalanceConfigsFileTests, FileReplacesTheWholeConfigurationForEveryHolder) {
  BalanceConfigs custom = BalanceConfigs::defaultValue();
  // Two values differ from the defaults, so a silent fallback to the defaults would fail the
  // comparison below.
  custom.exposure = {0.5, 0.25, 2.0};
  custom.tint.display = {0.01, 0.5, 4.0};
  withSupportFolder(encodeJSON(custom), [&](const URL& file) {
    const auto first = balanceConfigs();
    EXPECT_EQ(first.get(), custom);
    // Holders share the value read first, whatever the file says later.
    std::ofstream(file.fileSystemPath(), std::ios::trunc) << encodeJSON(BalanceConfigs::defaultValue());
    EXPECT_EQ(balanceConfigs().get(), custom);
  });
}

TEST(BalanceConfigsFileTests, UndecodableFileGivesDefaultsAndLogs) {
  // A "tint" without "display" does not decode: there is no merging.
  Json partial = toJson(BalanceConfigs::defaultValue());
  partial["tint"].erase("display");
  // Proves the premise first: this text really fails to decode, so the defaults seen below come
  // from the fallback.
  EXPECT_THROW(fromJson<BalanceConfigs>(partial), DecodingError);
  // One text is valid JSON of the wrong shape, the other is no JSON; each gets a fresh folder, so
  // neither reuses the other's result.
  for (const std::string& text : {partial.dump(), std::string("not json")}) {
    SCOPED_TRACE(text);
    withSupportFolder(text, [](const URL&) {
      LogCapture capture;
      EXPECT_EQ(balanceConfigs().get(), BalanceConfigs::defaultValue());
      EXPECT_FALSE(capture.records().empty());
    });
  }
}

}  // namespace
}  // namespace pelora

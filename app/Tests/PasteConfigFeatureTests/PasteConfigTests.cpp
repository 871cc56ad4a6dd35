/*
 * Checks how the shared paste configuration is decoded from its JSON file, held in memory and
 * written back. The tests read and change it under the fixture's `values`, and flush() brings
 * pending changes to disk. A fresh cache over the same folder has only the file to go by, so it
 * shows what was really stored.
 */
#include <gtest/gtest.h>

#include "PasteFixture.h"

namespace pelora {
namespace {

class PasteConfigFile : public testing::PasteFixture {};

TEST_F(PasteConfigFile, WithoutAFileEverythingButTheInputTypeIsPasted) {
  const PasteConfig config = run([] { return sharedPasteConfig().get(); });
  // The count catches an extra scope, which the containment checks below would miss.
  EXPECT_EQ(config.scope.size(), 11u);
  EXPECT_EQ(config, PasteConfig::defaultValue());
  for (const EditingScope& scope : EditingScope::allBalanceCases()) EXPECT_TRUE(config.scope.contains(scope));
  for (const EditingScope& scope : {EditingScope::crop(), EditingScope::imageStack(), EditingScope::input(),
                                    EditingScope::lensCorrections()})
    EXPECT_TRUE(config.scope.contains(scope));
  EXPECT_FALSE(config.scope.contains(EditingScope::inputType()));
  EXPECT_TRUE(PasteConfig::empty().scope.empty());
  // Flushed first, since a write still pending would not show as a file yet.
  flush();
  EXPECT_FALSE(std::filesystem::exists(file())) << "reading writes nothing";
}

// Any fault rejects the whole file, which then stays as it was; extra keys
// inside a scope's object and at the top are not read.
TEST_F(PasteConfigFile, DecodesTheFileOrFallsBackToTheDefault) {
  struct Case {
    const char* text;
    std::optional<EditingScopes> decoded;  // none: rejected
  };
  const Case cases[] = {
      {R"({"scope": []})", EditingScopes{}},
      {R"({"scope": [{"crop": {"x": 1}}, {"balance": {"_0": "tint"}}], "other": 3})",
       EditingScopes{EditingScope::crop(), EditingScope::balance(BalanceID::tint)}},
      {R"({"scope": [{"inputType": {}}, {"inputType": {}}]})", EditingScopes{EditingScope::inputType()}},
      {R"({"scope": [{"crop": true}]})", std::nullopt},
      {R"({"scope": [{"sharpen": {}}]})", std::nullopt},
      {R"({"scope": [{"balance": {"_0": "Exposure"}}]})", std::nullopt},
      {R"({"scope": [{"crop": {}, "input": {}}]})", std::nullopt},
      {R"({"scope": {}})", std::nullopt},
      {R"({"scope": [)", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    writeFile(c.text);
    // Replaces `values` itself, so that the previous case's configuration is not reused and the
    // flush below acts on the cache that did this read.
    values = valuesWithFreshCache();
    const PasteConfig config = run([] { return sharedPasteConfig().get(); });
    // An empty list decodes to no scopes, while a rejected text such as {"crop": true} gives the
    // default ones.
    EXPECT_EQ(config.scope, c.decoded.value_or(EditingScope::defaultScopes()));
    flush();
    // Compared byte for byte: a rewrite would lose the spaces, as the compact text in the next
    // test shows.
    EXPECT_EQ(fileText(), c.text);
  }
}

TEST_F(PasteConfigFile, AChangeReachesEveryHolderAndTheFile) {
  writeFile(R"({"scope": [{"crop": true}]})");
  Shared<PasteConfig> window = run([] { return sharedPasteConfig(); });
  Shared<PasteConfig> otherWindow = run([] { return sharedPasteConfig(); });
  run([&] { window.withLock([](PasteConfig& c) { c.scope = {EditingScope::balance(BalanceID::exposure)}; }); });
  // Checked before the flush, so the change came through the shared cache and not the file.
  EXPECT_EQ(otherWindow.get().scope, EditingScopes{EditingScope::balance(BalanceID::exposure)});
  flush();
  EXPECT_EQ(fileText(), R"({"scope":[{"balance":{"_0":"exposure"}}]})");
  EXPECT_EQ(readAgain(), otherWindow.get());

  // The default, in whatever order its elements were written, reads back.
  run([&] { window.set(PasteConfig::defaultValue()); });
  flush();
  EXPECT_EQ(readAgain(), PasteConfig::defaultValue());
}

}  // namespace
}  // namespace pelora

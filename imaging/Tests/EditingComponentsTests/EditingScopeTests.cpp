/*
 * Pins down the scope collections, their order, and the JSON form of a scope and of a set of
 * scopes. A scope is written as an object with one recognised key, and a balance scope carries its
 * id under "_0". Decoding ignores unknown keys but insists on exactly one known key.
 */
#include <gtest/gtest.h>

#include "EditingComponents/EditingScope.h"

namespace pelora {
namespace {

TEST(EditingScopeTests, Collections) {
  EXPECT_EQ(EditingScope::defaultScopes().size(), 11u);
  // The default set has 11 members: the 12 cases without inputType.
  EXPECT_FALSE(EditingScope::defaultScopes().contains(EditingScope::inputType()));
  EXPECT_EQ(EditingScope::balanceScopes().size(), 7u);
  const auto& all = EditingScope::allCases();
  // Seven balance cases followed by five others make 12. A wrong size ends the test here, before
  // the indexing and iterator arithmetic below could run out of bounds.
  ASSERT_EQ(all.size(), 12u);
  EXPECT_EQ(all.front(), EditingScope::balance(BalanceID::contrast));
  EXPECT_EQ(all[6], EditingScope::balance(BalanceID::tint));
  const std::vector<EditingScope> tail(all.end() - 5, all.end());
  EXPECT_EQ(tail, (std::vector<EditingScope>{EditingScope::crop(), EditingScope::imageStack(), EditingScope::input(),
                                             EditingScope::inputType(), EditingScope::lensCorrections()}));
  EXPECT_EQ(EditingScope::allBalanceCases(), std::vector<EditingScope>(all.begin(), all.begin() + 7));
  EXPECT_NE(EditingScope::balance(BalanceID::tint), EditingScope::balance(BalanceID::exposure));
  EXPECT_EQ(EditingScope::balance(BalanceID::tint).balanceID(), BalanceID::tint);
  EXPECT_EQ(EditingScope::crop().balanceID(), std::nullopt);
}

TEST(EditingScopeTests, JSON) {
  EXPECT_EQ(encodeJSON(EditingScope::balance(BalanceID::exposure)), R"({"balance":{"_0":"exposure"}})");
  EXPECT_EQ(decodeJSON<EditingScope>(R"({"balance":{"_0":"exposure"}})"), EditingScope::balance(BalanceID::exposure));
  EXPECT_EQ(decodeJSON<EditingScope>(R"({"crop":{}})"), EditingScope::crop());
  // The unknown key does not count towards the single key that is required.
  EXPECT_EQ(decodeJSON<EditingScope>(R"({"crop":{},"note":"x"})"), EditingScope::crop());
  EXPECT_EQ(decodeJSON<EditingScope>(R"({"lensCorrections":{"extra":1}})"), EditingScope::lensCorrections());
  for (const auto& scope : EditingScope::allCases()) EXPECT_EQ(decodeJSON<EditingScope>(encodeJSON(scope)), scope);

  struct Bad {
    const char* json;
    std::string_view description;  // empty: not checked
  };
  // Having no known key and having two give the same message. The last row shows that ids are
  // matched with regard to case.
  const Bad bad[] = {
      {"{}", "Invalid number of keys found, expected one."},
      {R"({"crop":{},"input":{}})", "Invalid number of keys found, expected one."},
      {R"({"crop":true})", ""},
      {R"({"balance":{}})", ""},
      {R"({"balance":{"_0":"Exposure"}})", ""},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.json);
    try {
      decodeJSON<EditingScope>(b.json);
      ADD_FAILURE() << "decoded";
    } catch (const DecodingError& e) {
      // Without a description the kind goes unchecked as well; throwing a DecodingError is enough.
      if (!b.description.empty()) {
        EXPECT_EQ(e.kind(), DecodingError::Kind::typeMismatch);
        EXPECT_EQ(e.description(), b.description);
      }
    }
  }
}

TEST(EditingScopeTests, SetsAsArrays) {
  const EditingScopes scopes = EditingScope::defaultScopes();
  const std::string json = encodeJSON(scopes);
  EXPECT_EQ(decodeJSON<EditingScopes>(json), scopes);
  // Equal text, not just equal sets, means the array order also survives a round trip.
  EXPECT_EQ(encodeJSON(decodeJSON<EditingScopes>(json)), json);
  // The repeated input scope collapses, so three elements give a set of two.
  EXPECT_EQ(decodeJSON<EditingScopes>(R"([{"input":{}},{"crop":{}},{"input":{}}])"),
            (EditingScopes{EditingScope::crop(), EditingScope::input()}));
  // One bad element fails the whole array and is not skipped.
  EXPECT_THROW(decodeJSON<EditingScopes>(R"([{"crop":{}},{}])"), DecodingError);
}

}  // namespace
}  // namespace pelora

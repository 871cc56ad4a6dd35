/*
 * Pins how a lens correction choice is written to JSON, read back, compared and hashed. The
 * written form is an object whose single key names the case, with the Lensfun profile's id under
 * `_0`. Reading is more lenient than writing: an unusable id inside `lensfun` falls back to `dng`,
 * while a wrong outer shape throws.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "Coding/Hashing.h"
#include "LensCorrectionsModel/LensCorrectionType.h"

namespace pelora {
namespace {

using LCT = LensCorrectionType;
const UUID kTypeProfile = *UUID::fromString("6F1C2D3E-4A5B-4C6D-8E7F-901A2B3C4D5E");

TEST(LensCorrectionType, WrittenForms) {
  EXPECT_EQ(encodeJSON(LCT::dng()), R"({"dng":{}})");
  EXPECT_EQ(encodeJSON(LCT::embedded()), R"({"embedded":{}})");
  EXPECT_EQ(encodeJSON(LCT::lensfun(kTypeProfile)), R"({"lensfun":{"_0":"6F1C2D3E-4A5B-4C6D-8E7F-901A2B3C4D5E"}})");
  for (const LCT& t : {LCT::dng(), LCT::embedded(), LCT::lensfun(kTypeProfile)})
    EXPECT_EQ(decodeJSON<LCT>(encodeJSON(t)), t);
}

TEST(LensCorrectionType, LenientReading) {
  // With several known keys `dng` wins over `embedded`, and both win over `lensfun`; unknown keys
  // are passed over. The value under `dng` or `embedded` is not examined, so null and `[]` will
  // do. An id may be in lower case.
  const std::pair<const char*, LCT> cases[] = {
      {R"({"dng":null})", LCT::dng()},
      {R"({"dng":{},"lensfun":{"_0":"6F1C2D3E-4A5B-4C6D-8E7F-901A2B3C4D5E"}})", LCT::dng()},
      {R"({"embedded":{},"lensfun":{"_0":"6F1C2D3E-4A5B-4C6D-8E7F-901A2B3C4D5E"}})", LCT::embedded()},
      {R"({"lensfun":{}})", LCT::dng()},
      {R"({"lensfun":{"_0":null}})", LCT::dng()},
      {R"({"lensfun":{"_0":"not an id"}})", LCT::dng()},
      {R"({"lensfun":{"_0":42}})", LCT::dng()},
      {R"({"lensfun":{"_0":"6f1c2d3e-4a5b-4c6d-8e7f-901a2b3c4d5e"}})", LCT::lensfun(kTypeProfile)},
      {R"({"other":1,"embedded":[]})", LCT::embedded()},
  };
  for (const auto& [json, expected] : cases) EXPECT_EQ(decodeJSON<LCT>(json), expected) << json;
}

TEST(LensCorrectionType, ReadingErrors) {
  struct Case {
    const char* json;
    DecodingError::Kind kind;
    // Null where the wording is left open; then only the kind is compared.
    const char* description;
  };
  // No known key means corrupted data. A `lensfun` value must be an object: a string there is a
  // type mismatch and null a missing value, though a bad `_0` inside the object is forgiven.
  const Case cases[] = {
      {R"({})", DecodingError::Kind::dataCorrupted, "unknown LensCorrectionType case"},
      {R"({"other":{}})", DecodingError::Kind::dataCorrupted, "unknown LensCorrectionType case"},
      {R"({"lensfun":"6F1C2D3E-4A5B-4C6D-8E7F-901A2B3C4D5E"})", DecodingError::Kind::typeMismatch, nullptr},
      {R"({"lensfun":null})", DecodingError::Kind::valueNotFound, nullptr},
      {R"("dng")", DecodingError::Kind::typeMismatch, nullptr},
  };
  for (const auto& c : cases) {
    try {
      decodeJSON<LCT>(c.json);
      // Reached only if decoding succeeded. It records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << c.json;
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), c.kind) << c.json;
      if (c.description) {
        EXPECT_EQ(error.description(), c.description);
      }
    }
  }
}

TEST(LensCorrectionType, EqualityAndHashing) {
  EXPECT_EQ(LCT::lensfun(kTypeProfile), LCT::lensfun(kTypeProfile));
  EXPECT_NE(LCT::lensfun(kTypeProfile), LCT::lensfun(UUID::fromInteger(1)));
  EXPECT_NE(LCT::dng(), LCT::embedded());
  EXPECT_EQ(hashValue(LCT::lensfun(kTypeProfile)), hashValue(LCT::lensfun(kTypeProfile)));
  EXPECT_NE(hashValue(LCT::dng()), hashValue(LCT::embedded()));
  // Three values go in and two stay, which needs the hash and the equality to agree on the
  // repeated `dng`.
  std::unordered_set<LCT> options{LCT::dng(), LCT::dng(), LCT::lensfun(kTypeProfile)};
  EXPECT_EQ(options.size(), 2u);
  EXPECT_EQ(LCT::lensfun(kTypeProfile).lensfunProfile(), kTypeProfile);
  EXPECT_EQ(LCT::embedded().lensfunProfile(), std::nullopt);
}

}  // namespace
}  // namespace pelora

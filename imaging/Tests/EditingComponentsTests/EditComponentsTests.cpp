/*
 * Exercises the input, geometry, intermediate and balance components on their own, before they are
 * combined into edits. JSON round trips are paired with documents that lack one key, which
 * separates required keys from optional ones. The last test drives changeContext through a table,
 * comparing the whole component after each move to a new context.
 */
#include <gtest/gtest.h>

#include "Coding/Hashing.h"
#include "Coding/JSON.h"
#include "EditingComponents/EditComponents.h"

namespace pelora {
namespace {

TEST(EditComponentsTests, InputComponentJSON) {
  const InputComponent input{PipelineInputType::usingLibRAW(), EditInputs::defaultValue(), std::nullopt,
                             EditLensCorrections::defaultValue()};
  const Json json = toJson(input);
  // An unset optional leaves its key out.
  EXPECT_FALSE(json.contains("lensCorrectionType"));
  EXPECT_EQ(json["inputType"], Json::parse(R"({"openDomain":"usingLibRAW"})"));
  EXPECT_EQ(fromJson<InputComponent>(json), input);

  InputComponent withType = input;
  withType.lensCorrectionType = LensCorrectionType::dng();
  EXPECT_EQ(fromJson<InputComponent>(toJson(withType)), withType);
  EXPECT_NE(withType, input);
  // The hash has to take in the optional field too, since equality does.
  EXPECT_NE(hashValue(withType), hashValue(input));

  Json withoutInputType = json;
  withoutInputType.erase("inputType");
  EXPECT_THROW(fromJson<InputComponent>(withoutInputType), DecodingError);
}

TEST(EditComponentsTests, GeometryComponentJSONAndEquality) {
  GeometryComponent geometry;
  Json json = toJson(geometry);
  EXPECT_EQ(fromJson<GeometryComponent>(json), geometry);
  json.erase("isAutoCrop");
  EXPECT_THROW(fromJson<GeometryComponent>(json), DecodingError);

  GeometryComponent cropOff = geometry;
  cropOff.crop.settings.isEnabled = false;
  EXPECT_NE(cropOff, geometry);
  EXPECT_NE(hashValue(cropOff), hashValue(geometry));

  IntermediateComponent intermediate;
  EXPECT_EQ(fromJson<IntermediateComponent>(toJson(intermediate)), intermediate);
  // Only preLookGraph is present, so decoding fails instead of filling the other graph with a
  // default.
  EXPECT_THROW(decodeJSON<IntermediateComponent>(R"({"preLookGraph":{"nodes":[],"isEnabled":true}})"),
               DecodingError);
}

TEST(EditComponentsTests, BalanceComponentJSON) {
  const auto empty = decodeJSON<BalanceComponent>("{}");
  EXPECT_FALSE(empty.context);
  EXPECT_FALSE(empty.values);
  // Both members are optional, and unset ones are omitted, so the empty object survives a round
  // trip.
  EXPECT_EQ(encodeJSON(empty), "{}");

  const auto context = BalanceContext::libRAW(5000, 3);
  const BalanceComponent full{context, BalanceValues::defaultValue(context)};
  EXPECT_EQ(decodeJSON<BalanceComponent>(encodeJSON(full)), full);
}

TEST(EditComponentsTests, BalanceComponentChangeContext) {
  const auto ciRAW = BalanceContext::ciRAW(5000, 5);
  const auto libRAW = BalanceContext::libRAW(5200, 3);
  struct Case {
    const char* name;
    BalanceComponent component;
    BalanceContext target;
    BalanceComponent expected;
  };
  BalanceValues values = BalanceValues::defaultValue(ciRAW);
  // Tint 8 is an edited value that should outlive the change of context.
  values.tint.value = 8;
  BalanceValues adapted = values;
  // Moving from 5000 to 5200 shifts the temperature to the target's, while tint stays at 8 and is
  // not reset from the target.
  adapted.temperature.value = 5200;
  BalanceValues outOfRange = values;
  outOfRange.contrast.value = 4;  // kept: equal contexts change nothing
  // Context and values are only useful as a pair: when either is absent, changeContext clears
  // both, hence the empty expected component in the first two rows.
  const Case cases[] = {
      {"context without values", {ciRAW, std::nullopt}, libRAW, {}},
      {"values without context", {std::nullopt, values}, libRAW, {}},
      {"adapted to the new context", {ciRAW, values}, libRAW, {libRAW, adapted}},
      {"equal context", {ciRAW, outOfRange}, ciRAW, {ciRAW, outOfRange}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BalanceComponent component = c.component;
    component.changeContext(c.target);
    EXPECT_EQ(component, c.expected);
  }
}

}  // namespace
}  // namespace pelora

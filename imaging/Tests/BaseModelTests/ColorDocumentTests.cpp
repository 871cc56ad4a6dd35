/*
 * Checks the colour stored in documents, which is one of three cases: a grey, an RGB colour or
 * clear. The tests cover its exact JSON, the kind of error for each malformed form, an order that
 * exists only within a case, and equality with hashing. A short test at the end holds LUTInput to
 * the same rule that equality and hash look at every part.
 */
#include <gtest/gtest.h>

#include "BaseModel/ColorDocument.h"
#include "BaseModel/LUTInput.h"
#include "Coding/Hashing.h"

namespace pelora {
namespace {

using CD = ColorDocument;

// Returns the error so that a test can look at its kind and text. When decoding succeeds, the
// failure is recorded and a placeholder error returned, so the caller carries on. An exception of
// another type is not caught and fails the test by itself.
template <class T>
DecodingError decodeFailure(std::string_view text) {
  try {
    decodeJSON<T>(text);
  } catch (const DecodingError& error) {
    return error;
  }
  ADD_FAILURE() << "decoded " << text;
  return DecodingError(DecodingError::Kind::dataCorrupted, "", "");
}

TEST(ColorDocument, JSONForms) {
  const std::pair<CD, const char*> cases[] = {
      {CD::darkGray(), R"({"grayf":{"_0":{"colorSpace":"gamma22","white":0.18,"alpha":1.0}}})"},
      {CD::red(), R"({"rgbaf":{"_0":{"colorSpace":"sRGB","red":1.0,"green":0.0,"blue":0.0,"alpha":1.0}}})"},
      {CD::clear(), R"({"clear":{}})"},
      {CD::rgbaf({CD::RGBColorSpace::displayP3, 2.0, -0.5, 0.25, 0.5}),
       R"({"rgbaf":{"_0":{"colorSpace":"displayP3","red":2.0,"green":-0.5,"blue":0.25,"alpha":0.5}}})"},
  };
  // The text is matched exactly in one direction and decoded in the other. Components outside 0 to
  // 1, such as 2.0 and -0.5, must survive both.
  for (const auto& [color, json] : cases) {
    EXPECT_EQ(encodeJSON(color), json);
    EXPECT_EQ(decodeJSON<CD>(json), color) << json;
  }
  EXPECT_EQ(decodeJSON<CD>(R"({"clear":{},"tint":{"_0":1}})"), CD::clear()) << "other keys are not cases";
}

// The kind of error tells what went wrong: a wrong number of case keys or a wrong JSON type is a
// mismatch, an unknown colour space is corrupted data, and an absent field is a missing key.
TEST(ColorDocument, DecodingErrors) {
  struct Case {
    const char* json;
    DecodingError::Kind kind;
  };
  // In the first row the RGB payload is empty too, yet the error is about having two cases, so the
  // keys are counted before a payload is decoded.
  const Case cases[] = {
      {R"({"grayf":{"_0":{"colorSpace":"gamma22","white":0.1,"alpha":1}},"rgbaf":{"_0":{}}})",
       DecodingError::Kind::typeMismatch},
      {R"({})", DecodingError::Kind::typeMismatch},
      {R"({"rgbaf":{"_0":{"colorSpace":"adobeRGB","red":1,"green":0,"blue":0,"alpha":1}}})",
       DecodingError::Kind::dataCorrupted},
      {R"({"grayf":{"_0":{"colorSpace":"gamma22","white":0.1}}})", DecodingError::Kind::keyNotFound},
      {R"({"grayf":{}})", DecodingError::Kind::keyNotFound},
      {R"({"grayf":[]})", DecodingError::Kind::typeMismatch},
      {R"("clear")", DecodingError::Kind::typeMismatch},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeFailure<CD>(c.json).kind(), c.kind) << c.json;
  EXPECT_EQ(decodeFailure<CD>("{}").description(), "Invalid number of keys found, expected one.");
}

// The first colour has more red (0.5 against 0.0) and is still the lesser one, so the order is not
// decided by red first.
TEST(ColorDocument, OrderingWithinACase) {
  const CD dim = CD::rgbaf({CD::RGBColorSpace::sRGB, 0.5, 0.0, 0.0, 1.0});
  const CD bright = CD::rgbaf({CD::RGBColorSpace::displayP3, 0.0, 0.0, 0.6, 0.1});
  EXPECT_TRUE(CD::black().isLessThan(CD::white()));
  EXPECT_TRUE(CD::white().isGreaterThan(CD::black()));
  EXPECT_TRUE(dim.isLessThan(bright)) << "alpha and space play no part";
  EXPECT_FALSE(bright.isLessThan(dim));
  // Different cases are neither less nor greater, and each is at most the other.
  EXPECT_FALSE(CD::red().isLessThan(CD::white()));
  EXPECT_FALSE(CD::red().isGreaterThan(CD::white()));
  // Being at most each other therefore does not mean that two colours are equal, so these
  // functions do not give an order for sorting mixed cases.
  EXPECT_TRUE(CD::red().isAtMost(CD::white()));
  EXPECT_TRUE(CD::white().isAtMost(CD::red()));
  EXPECT_TRUE(CD::red().isAtLeast(CD::white()));
  EXPECT_FALSE(CD::clear().isLessThan(CD::clear()));
  EXPECT_TRUE(CD::white().isAtLeast(CD::white()));
}

TEST(ColorDocument, EqualityAndHashing) {
  EXPECT_EQ(CD::white(), CD::grayf({CD::GrayColorSpace::gamma22, 1.0, 1.0}));
  EXPECT_NE(CD::white(), CD::middleGray());
  // The colour space counts for equality, although it is ignored by the order.
  EXPECT_NE(CD::red(), CD::rgbaf({CD::RGBColorSpace::displayP3, 1, 0, 0, 1}));
  EXPECT_EQ(CD::clear(), CD());
  EXPECT_EQ(hashValue(CD::red()), hashValue(CD::rgbaf({CD::RGBColorSpace::sRGB, 1, 0, 0, 1})));
  // Unequal values may share a hash in general. For this pair a difference is expected, which
  // shows that the two do not collapse into one hash.
  EXPECT_NE(hashValue(CD::black()), hashValue(CD::clear()));
  EXPECT_EQ(CD::middleGray().gray()->white, 0.46);
  // The accessor gives a pointer to the payload, which is null for another case, so check it
  // before use where the case is not known.
  EXPECT_EQ(CD::red().gray(), nullptr);
}

TEST(LUTInput, EqualityTakesBytesAndDimension) {
  // Three bytes are no table of dimension 33, but neither construction nor comparison looks at
  // that, so short data is enough here.
  const LUTInput a{Data(std::string_view("abc")), 33};
  EXPECT_EQ(a, (LUTInput{Data(std::string_view("abc")), 33}));
  EXPECT_NE(a, (LUTInput{Data(std::string_view("abc")), 65}));
  EXPECT_NE(a, (LUTInput{Data(std::string_view("abd")), 33}));
  EXPECT_NE(hashValue(a), hashValue(LUTInput{Data(std::string_view("abc")), 65}));
}

}  // namespace
}  // namespace pelora

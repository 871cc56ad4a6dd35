/*
 * Checks the value types that describe an imaging pipeline and the document that offers a choice
 * of them. A descriptor pairs an input with a formation, and the tests pin its JSON form, the
 * pairs it can be built from and how changing one side affects the other. The document holds a
 * list of options, each with a size and an input, plus an optional current descriptor that
 * selecting an input or a formation moves along. The rule behind many cases is that a current
 * descriptor's input should be offered by one of the options, and the later tests cover what
 * happens when it is not.
 */
#include <gtest/gtest.h>

#include "Coding/Hashing.h"
#include "IssueReporting/IssueReporting.h"
#include "PipelineModel/PipelineDocument.h"

namespace pelora {
namespace {

using D = PipelineDescriptor;
using I = PipelineInputType;
using F = PipelineFormationType;

// Returns the DecodingError that decoding the text throws, so that a test can inspect its kind and
// description. If decoding succeeds, ADD_FAILURE marks the test failed without ending it, and the
// error returned is just a filler. That mark matters because the filler has the kind
// dataCorrupted, which one caller expects. An exception of another type passes through to the
// test.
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

TEST(PipelineDescriptor, JSONHoldsThePayloadUnderTheDomainKey) {
  // The single outer key names the domain and the payload sits below it. An input or a formation
  // encoded alone keeps the same outer key, with a plain string in place of the object.
  EXPECT_EQ(encodeJSON(D::libRAW2499()), R"({"openDomain":{"input":"usingLibRAW","formation":"using2499"}})");
  EXPECT_EQ(encodeJSON(D::displayDomain()), R"({"displayDomain":{"input":"usingCIImage","formation":"nothing"}})");
  EXPECT_EQ(encodeJSON(I::usingCIRAW()), R"({"openDomain":"usingCIRAW"})");
  EXPECT_EQ(encodeJSON(F::nothing()), R"({"displayDomain":"nothing"})");
  for (const auto& d : D::allValues()) EXPECT_EQ(decodeJSON<D>(encodeJSON(d)), d);
  for (const auto& i : I::allValues()) EXPECT_EQ(decodeJSON<I>(encodeJSON(i)), i);
  for (const auto& f : F::allValues()) EXPECT_EQ(decodeJSON<F>(encodeJSON(f)), f);

  // The first two literals join into one JSON object with both domain keys, and the third has
  // neither. Two and zero recognised keys give the same error.
  for (const char* bad : {R"({"openDomain":{"input":"usingLibRAW","formation":"using2499"},)"
                          R"("displayDomain":{"input":"usingCIImage","formation":"nothing"}})",
                          R"({"other":1})"}) {
    auto error = decodeFailure<D>(bad);
    EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch);
    EXPECT_EQ(error.description(), "Invalid number of keys found, expected one.");
  }
  // With the right key count the payload decides the error: an unknown name is corrupted data,
  // while a missing formation is a missing key.
  EXPECT_EQ(decodeFailure<I>(R"({"openDomain":"usingRAW"})").kind(), DecodingError::Kind::dataCorrupted);
  EXPECT_EQ(decodeFailure<D>(R"({"openDomain":{"input":"usingLibRAW"}})").kind(), DecodingError::Kind::keyNotFound);
  // Unrecognised keys do not enter the count, so the extra "note" leaves one domain key and
  // decoding succeeds.
  EXPECT_EQ(decodeJSON<I>(R"({"openDomain":"usingLibRAW","note":1})"), I::usingLibRAW());
}

TEST(PipelineDescriptor, BuiltFromInputAndFormation) {
  // An open-domain input always needs a formation, so both a missing one and "nothing" fall back
  // to using2499. The display domain has no formation to choose and drops the LUT it is handed.
  // Without an input there is nothing to build, and the result is empty.
  EXPECT_EQ(D::make(I::usingLibRAW(), std::nullopt), D::libRAW2499());
  EXPECT_EQ(D::make(I::usingLibRAW(), F::nothing()), D::libRAW2499());
  EXPECT_EQ(D::make(I::usingCIRAW(), F::usingLUT()), D::ciRAWLUT());
  EXPECT_EQ(D::make(I::displayDomainInput(), F::usingLUT()), D::displayDomain());
  EXPECT_EQ(D::make(std::nullopt, F::usingLUT()), std::nullopt);
  EXPECT_EQ(D::libRAWLUT().inputType(), I::usingLibRAW());
  EXPECT_EQ(D::libRAWLUT().formationType(), F::usingLUT());
  EXPECT_EQ(D::displayDomain().formationType(), F::nothing());
}

// Each case sets just one side, so the expected value shows what the setter did to the other side.
TEST(PipelineDescriptor, SettingOneSideRebuildsTheDescriptor) {
  struct Case {
    D start;
    std::optional<I> input;
    std::optional<F> formation;
    D expected;
  };
  for (const Case& c : {
           // Changing between the two RAW inputs keeps the LUT, but the display domain holds no
           // formation to carry over, so leaving it lands on using2499. Asking the display domain
           // for a LUT changes nothing.
           Case{D::libRAWLUT(), I::usingCIRAW(), std::nullopt, D::ciRAWLUT()},
           Case{D::displayDomain(), I::usingCIRAW(), std::nullopt, D::ciRAW2499()},
           Case{D::libRAWLUT(), I::displayDomainInput(), std::nullopt, D::displayDomain()},
           Case{D::displayDomain(), std::nullopt, F::usingLUT(), D::displayDomain()},
           Case{D::libRAWLUT(), std::nullopt, F::nothing(), D::libRAW2499()},
           Case{D::libRAW2499(), std::nullopt, F::usingLUT(), D::libRAWLUT()},
       }) {
    D d = c.start;
    if (c.input) d.setInputType(*c.input);
    if (c.formation) d.setFormationType(*c.formation);
    EXPECT_EQ(d, c.expected) << encodeJSON(c.start);
  }
}

TEST(PipelineTypes, PartialOrdering) {
  // Neither direction holds between the display domain and a RAW input: the two are incomparable,
  // not equal. Code that sorts inputs therefore can't rely on this relation alone to place them.
  EXPECT_FALSE(isOrderedBefore(I::displayDomainInput(), I::usingCIRAW()));
  EXPECT_FALSE(isOrderedBefore(I::usingCIRAW(), I::displayDomainInput()));
  EXPECT_TRUE(isOrderedBefore(I::usingCIRAW(), I::usingLibRAW()));
  EXPECT_FALSE(isOrderedBefore(I::usingLibRAW(), I::usingCIRAW()));
  EXPECT_TRUE(isOrderedBefore(F::using2499(), F::usingLUT()));
  // The relation is strict, so a value is not ordered before itself.
  EXPECT_FALSE(isOrderedBefore(F::nothing(), F::nothing()));
  EXPECT_FALSE(isOrderedBefore(I::usingCIRAW(), I::usingCIRAW()));
}

TEST(PipelineTypes, SupportedFormations) {
  EXPECT_EQ(F::supported(I::displayDomainInput()), std::vector<F>{F::nothing()});
  EXPECT_EQ(F::supported(I::usingLibRAW()), (std::vector<F>{F::using2499(), F::usingLUT()}));
  EXPECT_TRUE(F::supported(std::nullopt).empty());
}

// Builds an option of height 10. The width is the part tests vary to tell apart two options with
// the same input.
PipelineOption option(const I& input, std::int64_t width = 10) { return {{width, 10}, input}; }

TEST(PipelineDocument, EmptyForm) {
  // An absent current is left out when encoding, yet an explicit null is accepted when decoding.
  // The options key is required even when the list would be empty.
  EXPECT_EQ(encodeJSON(PipelineDocument::empty()), R"({"options":[]})");
  EXPECT_EQ(decodeJSON<PipelineDocument>(R"({"current":null,"options":[]})"), PipelineDocument::empty());
  EXPECT_EQ(PipelineDocument(std::vector<PipelineOption>{}), PipelineDocument::empty());
  EXPECT_THROW(decodeJSON<PipelineDocument>(R"({"current":null})"), DecodingError);
  PipelineDocument document = PipelineDocument::sampleOpenDomain();
  EXPECT_EQ(decodeJSON<PipelineDocument>(encodeJSON(document)), document);
  EXPECT_EQ(encodeJSON(option(I::usingLibRAW())),
            R"({"orientedNativeSize":{"width":10,"height":10},"pipelineInput":{"openDomain":"usingLibRAW"}})");
}

TEST(PipelineDocument, FromOptionsTakesTheFirstInput) {
  // Built from options alone, the document takes the first option's input with its default
  // formation, hence ciRAW2499 although LibRAW is offered too.
  PipelineDocument document({option(I::usingCIRAW()), option(I::usingLibRAW())});
  EXPECT_EQ(document.current, D::ciRAW2499());
  EXPECT_EQ(PipelineDocument({option(I::displayDomainInput())}).current, D::displayDomain());
}

TEST(PipelineDocument, SelectInput) {
  PipelineDocument display({option(I::displayDomainInput())});
  try {
    // A refused input throws an error carrying both the request and what was on offer, and the
    // current descriptor stays as it was.
    display.selectInput(I::usingLibRAW());
    FAIL();
  } catch (const UnsupportedPipelineInputError& error) {
    EXPECT_EQ(error.input, I::usingLibRAW());
    EXPECT_EQ(error.supportedInputs, std::vector<I>{I::displayDomainInput()});
  }
  EXPECT_EQ(display.current, D::displayDomain());

  PipelineDocument raw({option(I::usingLibRAW()), option(I::usingCIRAW()), option(I::displayDomainInput())});
  raw.selectFormation(F::usingLUT());
  EXPECT_EQ(raw.current, D::libRAWLUT());
  raw.selectInput(I::usingCIRAW());
  EXPECT_EQ(raw.current, D::ciRAWLUT()) << "keeps the formation";
  // The LUT is lost on the way through the display domain and not remembered: returning to LibRAW
  // below gives libRAW2499, not libRAWLUT.
  raw.selectInput(I::displayDomainInput());
  EXPECT_EQ(raw.current, D::displayDomain());
  raw.selectFormation(F::usingLUT());
  EXPECT_EQ(raw.current, D::displayDomain());
  raw.selectInput(I::usingLibRAW());
  EXPECT_EQ(raw.current, D::libRAW2499());
  raw.selectFormation(F::nothing());
  EXPECT_EQ(raw.current, D::libRAW2499());
  // The inputs come back in an order of their own, not in that of the options, which were given as
  // LibRAW, CIRAW, display domain.
  EXPECT_EQ(raw.supportedInputs(), (std::vector<I>{I::displayDomainInput(), I::usingCIRAW(), I::usingLibRAW()}));
}

TEST(PipelineDocument, SelectFormationWithoutCurrentDoesNothing) {
  PipelineDocument document = PipelineDocument::empty();
  // Pushing straight into options skips the constructor that derives current, so the document has
  // an option but no current descriptor for the formation to change.
  document.options.push_back(option(I::usingLibRAW()));
  document.selectFormation(F::usingLUT());
  EXPECT_FALSE(document.current.has_value());
}

TEST(PipelineDocument, CurrentOptionIsTheFirstMatch) {
  // Both options match the current input, and the width of 1 proves that the earlier one is
  // returned.
  PipelineDocument document({option(I::usingLibRAW(), 1), option(I::usingLibRAW(), 2)});
  EXPECT_EQ(document.currentOption()->orientedNativeSize.width(), 1);
  auto decoded = decodeJSON<PipelineDocument>(
      R"({"current":{"openDomain":{"input":"usingCIRAW","formation":"usingLUT"}},"options":[]})");
  EXPECT_FALSE(decoded.currentOption().has_value()) << "a decoded document may break the invariant";
}

TEST(PipelineDocument, BrokenInvariantIsReported) {
  ExpectedIssues expected("none of its options offers");
  // The constructor reports the mismatch once but still keeps the descriptor it was given.
  PipelineDocument document(D::ciRAW2499(), {option(I::usingLibRAW())});
  EXPECT_EQ(expected.matched(), 1);
  EXPECT_EQ(document.current, D::ciRAW2499());
}

TEST(PipelineDocument, Samples) {
  for (const auto& d : D::allValues()) {
    auto sample = PipelineDocument::sample(d);
    EXPECT_EQ(sample.current, d);
    EXPECT_EQ(sample.currentOption()->orientedNativeSize, (PixelSize{100, 100}));
  }
  EXPECT_EQ(PipelineDocument::sampleDisplayDomain().options.front().orientedNativeSize.description(), "2000x1333");
  EXPECT_EQ(PipelineDocument::sampleOpenDomain().options.size(), 2u);
}

TEST(UnsupportedPipelineInputError, ValueSemantics) {
  UnsupportedPipelineInputError error(I::usingCIRAW(), {I::usingLibRAW()});
  EXPECT_EQ(decodeJSON<UnsupportedPipelineInputError>(encodeJSON(error)), error);
  // Two errors built separately from equal parts must hash alike, as equal values have to in a
  // hashed container.
  EXPECT_EQ(hashValue(error), hashValue(UnsupportedPipelineInputError(I::usingCIRAW(), {I::usingLibRAW()})));
}

}  // namespace
}  // namespace pelora

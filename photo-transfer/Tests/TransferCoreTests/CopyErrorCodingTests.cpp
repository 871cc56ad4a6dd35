// The keyed JSON forms of the copy engine's stored errors.
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "Coding/CodingErrors.h"
#include "TransferCore/DestinationFileWriterError.h"
#include "TransferCore/FileCopyError.h"
#include "TransferCore/SourceFileReaderError.h"

namespace pelora {
namespace {

using Verification = DestinationFileWriterError::Verification;

// The escaped space must come through coding as %20, neither decoded nor escaped a second time.
// The dereference relies on the text being a valid URL.
const URL kSource = *URL::fromString("file:///media/u/CARD/DCIM/100/A%20B.JPG");

// Decodes `json` as T and checks the error's kind, the key it points at and its wording. T appears
// in no parameter, so callers must name it. An error of another type is not caught and fails the
// calling test.
template <class T>
void expectDecodingFailure(const std::string& json, const std::string& path, const std::string& description) {
  try {
    decodeJSON<T>(json);
    ADD_FAILURE() << json << ": decoded";
  } catch (const DecodingError& error) {
    EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted) << json;
    EXPECT_EQ(error.codingPath(), path) << json;
    EXPECT_EQ(error.description(), description) << json;
  }
}

TEST(DestinationFileWriterErrorCoding, EveryCaseHasItsKeyedFormAndReadsBack) {
  struct Case {
    DestinationFileWriterError error;
    const char* json;
  };
  // The JSON is compared as text, so key order counts: `kind` comes first and the payload follows.
  // A case without payload writes no empty keys, and a nested verification puts its own name
  // beside the kind, with a message only when it is unreadable.
  const Case cases[] = {
      {DestinationFileWriterError::abandoned(), R"({"kind":"abandoned"})"},
      {DestinationFileWriterError::unexpectedFileAppeared(), R"({"kind":"unexpectedFileAppeared"})"},
      {DestinationFileWriterError::closeFailed("Input/output error"),
       R"({"kind":"closeFailed","message":"Input/output error"})"},
      {DestinationFileWriterError::flushFailed(5), R"({"kind":"flushFailed","code":5})"},
      {DestinationFileWriterError::promoteFailed(-2), R"({"kind":"promoteFailed","code":-2})"},
      {DestinationFileWriterError::verificationFailed(Verification::mismatch()),
       R"({"kind":"verificationFailed","verification":"mismatch"})"},
      {DestinationFileWriterError::verificationFailed(Verification::unreadable("Permission denied")),
       R"({"kind":"verificationFailed","verification":"unreadable","message":"Permission denied"})"},
      {DestinationFileWriterError::writeFailed("No space left on device"),
       R"({"kind":"writeFailed","message":"No space left on device"})"},
  };
  // Collects one hash per case. The set keeps equal hashes once, so its size matches the number of
  // cases only if no two of them collide.
  std::unordered_set<std::size_t> hashes;
  for (const auto& c : cases) {
    EXPECT_EQ(encodeJSON(c.error), c.json);
    EXPECT_EQ(decodeJSON<DestinationFileWriterError>(c.json), c.error) << c.json;
    hashes.insert(hashValue(c.error));
  }
  EXPECT_EQ(hashes.size(), std::size(cases));
  // Two separately made equal values must hash alike; the set above shows only that different ones
  // differ.
  EXPECT_EQ(hashValue(DestinationFileWriterError::flushFailed(5)),
            hashValue(DestinationFileWriterError::flushFailed(5)));
}

TEST(DestinationFileWriterErrorCoding, UnknownNamesAndMissingPayloadsFail) {
  // The path names the key whose value was refused: `verification` here, as the kind itself is
  // known, and `kind` in the next check. Names are matched with their case, so "Abandoned" is not
  // "abandoned".
  expectDecodingFailure<DestinationFileWriterError>(R"({"kind":"verificationFailed","verification":"other"})",
                                                    "verification", "No verification failure is named other");
  expectDecodingFailure<DestinationFileWriterError>(R"({"kind":"Abandoned"})", "kind",
                                                    "No DestinationFileWriterError is named Abandoned");
  // Keys a case does not use are ignored.
  EXPECT_EQ(decodeJSON<DestinationFileWriterError>(R"({"kind":"abandoned","code":3})"),
            DestinationFileWriterError::abandoned());
  // Each entry lacks or spoils one thing its kind needs: no code, a code given as a string,
  // 4294967296, which is one more than 32 bits can hold and must not wrap to 0, no message for a
  // write failure or an unreadable verification, and no kind at all.
  for (const char* json : {R"({"kind":"flushFailed"})", R"({"kind":"flushFailed","code":"5"})",
                           R"({"kind":"promoteFailed","code":4294967296})", R"({"kind":"writeFailed"})",
                           R"({"kind":"verificationFailed","verification":"unreadable"})", R"({"code":5})"})
    EXPECT_THROW(decodeJSON<DestinationFileWriterError>(json), DecodingError) << json;
}

TEST(FileCopyErrorCoding, EveryCaseHasItsKeyedFormAndReadsBack) {
  struct Case {
    FileCopyError error;
    // Owns its text, because the expected JSON is joined from pieces at run time; a plain pointer
    // into such a temporary would dangle.
    std::string json;
  };
  // The shared URL member, without commas of its own: each case adds those it needs on either
  // side.
  const std::string url = R"("url":"file:///media/u/CARD/DCIM/100/A%20B.JPG")";
  const Case cases[] = {
      {FileCopyError::cancelled(), R"({"kind":"cancelled"})"},
      {FileCopyError::sourceTruncated(kSource, 10, 7),
       R"({"kind":"sourceTruncated",)" + url + R"(,"expected":10,"read":7})"},
      {FileCopyError::sourceUnreadable(kSource, "Input/output error"),
       R"({"kind":"sourceUnreadable",)" + url + R"(,"message":"Input/output error"})"},
      {FileCopyError::sourceUnstable(kSource), R"({"kind":"sourceUnstable",)" + url + "}"},
      {FileCopyError::templateInputsFailed(kSource, "No capture date"),
       R"({"kind":"templateInputsFailed",)" + url + R"(,"message":"No capture date"})"},
      {FileCopyError::templateRefused(kSource, "The path template is not valid: Unknown token 'tgas'"),
       R"({"kind":"templateRefused",)" + url + R"(,"message":"The path template is not valid: Unknown token 'tgas'"})"},
  };
  std::unordered_set<std::size_t> hashes;
  for (const auto& c : cases) {
    // Encoding is held against the fixed text and decoding starts from that same text, so a
    // mistake made alike in both directions would still show.
    EXPECT_EQ(encodeJSON(c.error), c.json);
    EXPECT_EQ(decodeJSON<FileCopyError>(c.json), c.error) << c.json;
    hashes.insert(hashValue(c.error));
  }
  EXPECT_EQ(hashes.size(), std::size(cases));
}

TEST(FileCopyErrorCoding, UnknownKindsAndMissingPayloadsFail) {
  expectDecodingFailure<FileCopyError>(R"({"kind":"Cancelled"})", "kind", "No FileCopyError is named Cancelled");
  // In order: no message, no `read` count, no URL, no kind, and a bare string where an object is
  // expected. The line break within the second entry is ordinary JSON white space, so the missing
  // count is what makes it fail.
  for (const char* json : {R"({"kind":"sourceUnreadable","url":"file:///a"})", R"({"kind":"sourceTruncated",
      "url":"file:///a","expected":10})",
                           R"({"kind":"sourceUnstable"})", R"({"url":"file:///a"})", R"("cancelled")"})
    EXPECT_THROW(decodeJSON<FileCopyError>(json), DecodingError) << json;
}

TEST(FileCopyError, ComesFromTheReadersErrorWithTheFilesURL) {
  // The reader's error does not know which file it concerns; the conversion adds the URL and keeps
  // the message.
  EXPECT_EQ(FileCopyError(SourceFileReaderError::unreadable("gone"), kSource),
            FileCopyError::sourceUnreadable(kSource, "gone"));
  // The order of the two counts is kept: 100 bytes expected, 90 read. Swapped, the error would
  // claim more bytes than were announced.
  EXPECT_EQ(FileCopyError(SourceFileReaderError::truncated(100, 90), kSource),
            FileCopyError::sourceTruncated(kSource, 100, 90));
  EXPECT_EQ(FileCopyError(SourceFileReaderError::unstable(), kSource), FileCopyError::sourceUnstable(kSource));
  // Cancelling is not about one file, so the URL passed in is dropped and the result equals the
  // plain cancelled error.
  EXPECT_EQ(FileCopyError(SourceFileReaderError::cancelled(), kSource), FileCopyError::cancelled());
}

}  // namespace
}  // namespace pelora

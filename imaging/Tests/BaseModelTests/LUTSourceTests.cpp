/*
 * Checks LUTSource, which refers to a lookup table through a bookmarked file URL. Equality and
 * hash go by the file that the current URL leads to, not by the bookmark's bytes, so two bookmarks
 * of one file are the same source. The fixture supplies a real file and a link to it, since
 * bookmarking and resolving work on the file system; the tests of malformed JSON need neither.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "BaseModel/LUTSource.h"
#include "Dumping/Dump.h"
#include "Coding/Hashing.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so every test gets its own directory, file and
// link.
class LUTSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = directory_.path() / "My LUT.cube";
    // The unnamed stream is closed at the end of the statement, so the file is complete before it
    // is linked or bookmarked. One header line is enough, as the table is not parsed here.
    std::ofstream(file_) << "LUT_3D_SIZE 2\n";
    fs::create_symlink(file_, directory_.path() / "link.cube");
  }
  URL urlOf(const fs::path& path) const { return URL::fileURL(path.string()); }

  testing::TemporaryDirectory directory_;
  fs::path file_;
};

TEST_F(LUTSourceTest, RoundTripsThroughJSON) {
  const LUTSource source = LUTSource::fromLocalFile(LocalFileLUTSource::fromURL(urlOf(file_)));
  const std::string json = encodeJSON(source);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  // What follows the prefix is bookmark data, which differs with the file.
  EXPECT_EQ(json.rfind(R"({"localFile":{"_0":{"bookmarkedUrl":{"bookmarkData":)", 0), 0u) << json;
  const LUTSource decoded = decodeJSON<LUTSource>(json);
  EXPECT_EQ(decoded, source);
  // Compared separately, because equality of the sources ignores these bytes and would not notice
  // if they were lost.
  EXPECT_EQ(decoded.localFile.bookmarkedUrl.bookmarkData(), source.localFile.bookmarkedUrl.bookmarkData());
  EXPECT_EQ(decoded.localFileCase(), source.localFile);
}

// The bookmark data is chosen to mislead: "one" and "two" lead to the same file and are equal,
// while "one" and "one" lead to different files and are not.
TEST_F(LUTSourceTest, EqualWhenCurrentURLsLeadToTheSameFile) {
  const LocalFileLUTSource direct(BookmarkedURL(Data(std::string_view("one")), urlOf(file_), std::nullopt));
  const LocalFileLUTSource viaLink(
      BookmarkedURL(Data(std::string_view("two")), urlOf(directory_.path() / "link.cube"), std::nullopt));
  EXPECT_EQ(LUTSource::fromLocalFile(direct), LUTSource::fromLocalFile(viaLink));
  // Equal values must have equal hashes, so the hash has to follow the link as well and leave the
  // bookmark bytes out.
  EXPECT_EQ(hashValue(LUTSource::fromLocalFile(direct)), hashValue(LUTSource::fromLocalFile(viaLink)));
  // No file exists at this path, and the comparison still has to give an answer.
  const LocalFileLUTSource other(
      BookmarkedURL(Data(std::string_view("one")), urlOf(directory_.path() / "other.cube"), std::nullopt));
  EXPECT_NE(LUTSource::fromLocalFile(direct), LUTSource::fromLocalFile(other));
}

TEST_F(LUTSourceTest, DescriptionIsTheQuotedFileName) {
  EXPECT_EQ(LUTSource::fromLocalFile(LocalFileLUTSource::fromURL(urlOf(file_))).description(), "\"My LUT.cube\"");
  EXPECT_EQ(quotedTextLiteral("a\"b\\c\nd\x01"), R"("a\"b\\c\nd\u{1}")");
}

// Making a bookmark from a URL needs the file to exist, unlike building a BookmarkedURL from ready
// parts as above.
TEST_F(LUTSourceTest, BookmarkingAMissingFileFails) {
  EXPECT_THROW(LocalFileLUTSource::fromURL(urlOf(directory_.path() / "missing.cube")), FileError);
}

TEST(LUTSourceCoding, Errors) {
  struct Case {
    const char* json;
    DecodingError::Kind kind;
  };
  // An unknown case such as "remote" counts as no case at all and gives the same mismatch as an
  // empty object. Once the case is known, an absent payload or an absent field in it is a missing
  // key.
  const Case cases[] = {
      {R"({})", DecodingError::Kind::typeMismatch},
      {R"({"remote":{"_0":{}}})", DecodingError::Kind::typeMismatch},
      {R"({"localFile":{}})", DecodingError::Kind::keyNotFound},
      {R"({"localFile":{"_0":{}}})", DecodingError::Kind::keyNotFound},
      {R"({"localFile":[]})", DecodingError::Kind::typeMismatch},
  };
  for (const auto& c : cases) {
    try {
      decodeJSON<LUTSource>(c.json);
      ADD_FAILURE() << c.json;
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), c.kind) << c.json;
    }
  }
}

}  // namespace
}  // namespace pelora

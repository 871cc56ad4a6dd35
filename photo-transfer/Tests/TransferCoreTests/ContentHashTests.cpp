/*
 * Checks SHA-256 content hashes along three routes: over bytes in memory, over a file read in
 * chunks, and through a hasher fed step by step. The in-memory hash serves as the reference for
 * the other two, and is itself held against a known digest. The file tests use the progress
 * callback both to count chunks and to change the file in the middle of a read. Further tests
 * cover the hex and JSON forms, equality and cancellation, and the last one compares a large file
 * with the system's sha256sum.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stop_token>
#include <string>
#include <unordered_set>
#include <vector>

#include "Coding/CodingErrors.h"
#include "Concurrency/Cancellation.h"
#include "TestSupport/TestSupport.h"
#include "TransferCore/ContentHash.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// The SHA-256 digest of zero bytes of input.
constexpr const char* kEmptySHA256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Replaces any earlier contents. The temporary stream is destroyed at the end of the statement, so
// the data is flushed and the file closed before a test reads it.
void writeFile(const fs::path& path, const std::string& contents) { std::ofstream(path, std::ios::binary) << contents; }

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

ContentHash hashOfText(const std::string& text) { return ContentHash::of(bytesOf(text), makeSHA256Hasher()); }

TEST(ContentHash, AnEmptyFileHashesWithoutReportingProgress) {
  testing::TemporaryDirectory temporary;
  writeFile(temporary.path() / "empty", "");
  int reports = 0;
  ContentHash hash = ContentHash::ofFile(URL::fileURL((temporary.path() / "empty").string()), 4, makeSHA256Hasher(),
                                         [&](std::size_t) { ++reports; });
  EXPECT_EQ(hash.hex(), kEmptySHA256);
  EXPECT_EQ(hash.algorithm, ContentHash::Algorithm::sha256);
  // Progress is reported for chunks that hold data; the end of the file is not a chunk of zero
  // bytes.
  EXPECT_EQ(reports, 0);
}

TEST(ContentHash, AFileIsHashedChunkByChunkWithProgressPerChunk) {
  testing::TemporaryDirectory temporary;
  writeFile(temporary.path() / "f", "abcdefghij");
  std::vector<std::size_t> reports;
  ContentHash hash = ContentHash::ofFile(URL::fileURL((temporary.path() / "f").string()), 4, makeSHA256Hasher(),
                                         [&](std::size_t n) { reports.push_back(n); });
  EXPECT_EQ(hash, hashOfText("abcdefghij"));
  // Ten bytes in chunks of 4 are read as 4, 4 and 2: the last report gives the bytes really read,
  // not the chunk size.
  EXPECT_EQ(reports, (std::vector<std::size_t>{4, 4, 2}));
}

TEST(ContentHash, AFileThatGrowsOrShrinksWhileReadFailsWithItsSizes) {
  testing::TemporaryDirectory temporary;
  fs::path path = temporary.path() / "f";
  URL url = URL::fileURL(path.string());
  struct Case {
    const char* name;
    std::function<void()> change;
    // The total read by the end of the file. Growing adds 10 bytes to the 8, which gives 18;
    // shrinking to 5 after the first chunk of 4 leaves one more byte, which gives 5.
    std::int64_t read;
  };
  const Case cases[] = {
      {"grows", [&] { std::ofstream(path, std::ios::binary | std::ios::app) << "0123456789"; }, 18},
      {"shrinks", [&] { fs::resize_file(path, 5); }, 5},
  };
  for (const auto& c : cases) {
    // Restores the 8 bytes for each case, as the case before left the file at another size.
    writeFile(path, "abcdefgh");
    bool changed = false;
    try {
      // The change is made from the first progress report, so after the size was taken and while
      // data is still to be read. The flag limits it to one time; without it the growing file
      // would gain 10 bytes with every chunk and the read would never catch up.
      ContentHash::ofFile(url, 4, makeSHA256Hasher(), [&](std::size_t) {
        if (!changed) c.change();
        changed = true;
      });
      ADD_FAILURE() << c.name << ": no error";
    } catch (const ContentHashError& error) {
      EXPECT_EQ(error, ContentHashError::sizeChanged(url, 8, c.read)) << c.name << ": " << error.what();
    }
  }
}

TEST(ContentHash, AMissingFileFailsToBeRead) {
  testing::TemporaryDirectory temporary;
  URL url = URL::fileURL((temporary.path() / "missing").string());
  try {
    ContentHash::ofFile(url, 4, makeSHA256Hasher(), nullptr);
    FAIL() << "no error";
  } catch (const ContentHashError& error) {
    // The reason is the system's text for a missing file. No progress callback is needed: nullptr
    // is accepted here and in the calls below.
    EXPECT_EQ(error, ContentHashError::readFailed(url, "No such file or directory"));
  }
}

TEST(ContentHash, CancellationIsCheckedAfterEachChunkRead) {
  testing::TemporaryDirectory temporary;
  writeFile(temporary.path() / "empty", "");
  writeFile(temporary.path() / "f", "abcdefgh");
  std::stop_source stop;
  stop.request_stop();
  withStopToken(stop.get_token(), [&] {
    // The token is already stopped, yet the empty file gets its hash: no chunk is read, so the
    // check after a chunk is never reached.
    EXPECT_EQ(
        ContentHash::ofFile(URL::fileURL((temporary.path() / "empty").string()), 4, makeSHA256Hasher(), nullptr).hex(),
        kEmptySHA256);
    int reports = 0;
    try {
      ContentHash::ofFile(URL::fileURL((temporary.path() / "f").string()), 4, makeSHA256Hasher(),
                          [&](std::size_t) { ++reports; });
      ADD_FAILURE() << "no error";
    } catch (const ContentHashError& error) {
      EXPECT_EQ(error, ContentHashError::cancelled());
    }
    // The check comes between reading a chunk and reporting it, so the first chunk of 4 is read
    // but never announced.
    EXPECT_EQ(reports, 0);
  });
}

TEST(ContentHash, HexIsLowerCaseTwoDigitsPerByteAndReadsBack) {
  ContentHash hash = hashOfText("abc");
  EXPECT_EQ(hash.bytes.size(), 32u);
  EXPECT_EQ(hash.hex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(ContentHash::fromHex(hash.hex()), hash);
  // Reading accepts upper case although writing gives lower case. The cast to unsigned char is
  // what std::toupper requires, as a negative char would be undefined behaviour.
  std::string upper = hash.hex();
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(ContentHash::fromHex(upper), hash);

  EXPECT_EQ(ContentHash::fromHex(""), (ContentHash{ContentHash::Algorithm::sha256, {}}));
  EXPECT_EQ((ContentHash{ContentHash::Algorithm::sha256, {}}).hex(), "");
  EXPECT_EQ(ContentHash::fromHex("00ff0a")->bytes, (std::vector<std::uint8_t>{0x00, 0xff, 0x0a}));
  // These cover an odd number of digits, a wrong digit in the first or second place, a leading
  // space that the C number parsers would skip, and a two-byte UTF-8 letter whose even length
  // alone must not let it pass.
  for (const char* bad : {"ABC", "zz", "0g", "a", " 1", "\xc3\xa9"}) EXPECT_FALSE(ContentHash::fromHex(bad)) << bad;
}

TEST(ContentHash, EqualBytesAreEqualAndHashAlike) {
  std::unordered_set<ContentHash> set{hashOfText("a"), hashOfText("a"), hashOfText("b")};
  EXPECT_EQ(set.size(), 2u);
  // The second value was rebuilt from hex, so the hash must depend on the contents and not on how
  // the object was made.
  EXPECT_EQ(std::hash<ContentHash>()(hashOfText("a")), std::hash<ContentHash>()(*ContentHash::fromHex(hashOfText("a").hex())));
}

TEST(ContentHash, CodesItsBytesAsAnArrayOfNumbers) {
  ContentHash hash{ContentHash::Algorithm::sha256, {0, 1, 255}};
  EXPECT_EQ(encodeJSON(hash), R"({"algorithm":"sha256","bytes":[0,1,255]})");
  EXPECT_EQ(decodeJSON<ContentHash>(encodeJSON(hashOfText("x"))), hashOfText("x"));
  // An unknown algorithm, missing bytes and bytes given as a hex string are each refused with a
  // DecodingError; the hex form is not an alternative in JSON.
  EXPECT_THROW(decodeJSON<ContentHash>(R"({"algorithm":"md5","bytes":[1]})"), DecodingError);
  EXPECT_THROW(decodeJSON<ContentHash>(R"({"algorithm":"sha256"})"), DecodingError);
  EXPECT_THROW(decodeJSON<ContentHash>(R"({"algorithm":"sha256","bytes":"00ff"})"), DecodingError);
}

TEST(SHA256Hasher, FinalizingLeavesTheHasherRunningAndACopyCarriesTheState) {
  SHA256Hasher hasher;
  hasher.update(bytesOf("ab"));
  EXPECT_EQ(hasher.finalize(), hashOfText("ab"));
  // The copy is taken after "ab" and after a finalize(). Each side then goes on alone, to "abc"
  // and "abd", which would fail if finalize() closed the state or the copy shared it.
  SHA256Hasher copy = hasher;
  hasher.update(bytesOf("c"));
  copy.update(bytesOf("d"));
  EXPECT_EQ(hasher.finalize(), hashOfText("abc"));
  EXPECT_EQ(copy.finalize(), hashOfText("abd"));
  EXPECT_EQ(hasher.algorithm(), ContentHash::Algorithm::sha256);
}

// A sparse gibibyte with data at its start, across a chunk boundary and at
// its end, hashed as sha256sum hashes it.
TEST(ContentHash, AGibibyteFileHashesAsSha256sumDoes) {
  testing::TemporaryDirectory temporary;
  fs::path path = temporary.path() / "big";
  constexpr off_t kSize = off_t(1) << 30;
  {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, kSize), 0);
    // The second write starts 3 bytes before the 4 MiB mark, so 3 of its 5 bytes fall in the first
    // chunk and 2 in the next. The last one starts 5 bytes before the end and leaves the size
    // unchanged. The rest stays a hole that reads as zeros.
    for (off_t offset : {off_t(0), off_t(4 << 20) - 3, kSize - 5}) ASSERT_EQ(::pwrite(fd, "pelora", 5, offset), 5);
    ::close(fd);
  }
  FILE* pipe = ::popen(("sha256sum '" + path.string() + "'").c_str(), "r");
  if (!pipe) GTEST_SKIP() << "sha256sum cannot be run";
  char line[256] = {};
  bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  int status = ::pclose(pipe);
  // A missing command shows up here and not at popen(), which starts a shell successfully and
  // reports the shell's failure through pclose().
  if (!got || status != 0) GTEST_SKIP() << "sha256sum is not available";
  // sha256sum prints the 64 hex digits first, followed by the file name, which is cut off.
  std::string expected(line, 64);
  ContentHash hash = ContentHash::ofFile(URL::fileURL(path.string()), 4 << 20, makeSHA256Hasher(), nullptr);
  EXPECT_EQ(hash.hex(), expected);
}

}  // namespace
}  // namespace pelora

/*
 * Drives a writer that copies a file under a staging name beside its final name, checks it by
 * reading it back, and then moves it to the final name. A writer is used in a fixed order:
 * construction makes the folders and the staging file, chunks are written, finish closes it,
 * verify compares a hash, promote renames. The first failure stays in the writer's error and turns
 * the later calls into no-ops, so the tests go on calling after a failure and then list the folder
 * to prove that no staged file is left. The last test replaces the system calls behind promotion
 * to check each fallback and the order of calls.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stop_token>
#include <string>
#include <vector>

#include "Concurrency/Cancellation.h"
#include "ScratchVolumes/ScratchVolume.h"
#include "TestSupport/TestSupport.h"
#include "TransferCore/DestinationFileWriter.h"
#include "TransferWatching/StagingNames.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using Verification = DestinationFileWriterError::Verification;

void writeDestinationFile(const fs::path& path, const std::string& contents) { std::ofstream(path, std::ios::binary) << contents; }

// Gives an empty string for a missing file, because a stream that did not open delivers no
// characters. The promotion cases use this to check that nothing stands at the final name.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::uint8_t> bytesOfText(const std::string& text) { return {text.begin(), text.end()}; }

// Every name in a folder tree, relative to it, in order.
std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> names;
  // Folders are listed as well as files, so a leftover empty folder also shows up in a comparison.
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.push_back(fs::relative(entry.path(), folder).string());
  // Directory iteration has no defined order; without the sort the comparisons with fixed lists
  // could fail by chance.
  std::sort(names.begin(), names.end());
  return names;
}

// GoogleTest builds a new fixture for each test, so each one starts in its own temporary folder
// and can compare the whole listing, with no files from other tests in it.
class DestinationFileWriterTest : public ::testing::Test {
 protected:
  fs::path path(const std::string& name) const { return temporary_.path() / name; }
  URL url(const std::string& name) const { return URL::fileURL(path(name).string()); }

  // Writes `contents` in chunks of 3 bytes and finishes.
  static void copy(DestinationFileWriter& writer, const std::string& contents) {
    // The 20 bytes of "the bytes of a photo" go out as six chunks of 3 and one of 2, so content is
    // always spread over several writes. An empty string makes no write at all.
    for (std::size_t i = 0; i < contents.size(); i += 3) writer.write(bytesOfText(contents.substr(i, 3)));
    writer.finish();
  }
  static ContentHash hashOf(const std::string& contents) {
    return ContentHash::of(bytesOfText(contents), makeSHA256Hasher());
  }

 private:
  testing::TemporaryDirectory temporary_;
};

// The suffix comes after the extension, and the staging file shares the final file's folder, which
// keeps the later rename inside one folder.
TEST_F(DestinationFileWriterTest, TheStagingNameIsTheFinalNameWithEightLowerCaseHexDigitsBesideIt) {
  URL final = url("DCIM/IMG_0001.CR3");
  URL first = DestinationFileWriter::makeStagingURL(final);
  URL second = DestinationFileWriter::makeStagingURL(final);
  // regex_match has to match the whole name, so a longer suffix or upper-case digits would fail
  // here.
  EXPECT_TRUE(std::regex_match(first.lastPathComponent(), std::regex(R"(IMG_0001\.CR3\.partial-[0-9a-f]{8})")))
      << first.lastPathComponent();
  EXPECT_EQ(first.deletingLastPathComponent(), final.deletingLastPathComponent());
  // Two calls with the same final URL must differ, so the suffix cannot be derived from the final
  // name alone.
  EXPECT_NE(first, second);
  EXPECT_TRUE(isStagingFile(first));
  EXPECT_FALSE(first.hasDirectoryPath());
}

TEST_F(DestinationFileWriterTest, ACopyIsWrittenStagedVerifiedAndPromotedWithTheSourceDate) {
  DestinationFileWriter writer(url("2026/01/IMG_0001.JPG"));
  ASSERT_FALSE(writer.error()) << writer.error()->what();
  // The constructor has already made 2026/01 and the staging file, while the final name stays free
  // until promote.
  EXPECT_TRUE(fs::exists(writer.stagingURL().fileSystemPath()));
  EXPECT_FALSE(fs::exists(path("2026/01/IMG_0001.JPG")));
  copy(writer, "the bytes of a photo");
  ASSERT_TRUE(writer.writer()->closed());
  std::vector<std::size_t> readBack;
  // The 20 bytes are read back through a buffer of 8, which gives reports of 8, 8 and 4: the last
  // report is the number of bytes read, not the buffer size.
  writer.verify(hashOf("the bytes of a photo"), 8, makeSHA256Hasher(), [&](std::size_t n) { readBack.push_back(n); });
  EXPECT_EQ(readBack, (std::vector<std::size_t>{8, 8, 4}));
  // Half a second has an exact binary form, so the nanoseconds can be compared for equality below
  // without rounding error.
  writer.promote(Date::fromSecondsSince1970(1700000000.5));
  EXPECT_FALSE(writer.error());
  EXPECT_EQ(readFile(path("2026/01/IMG_0001.JPG")), "the bytes of a photo");
  // The exact listing also proves that the staging name is gone after promotion.
  EXPECT_EQ(listing(path("2026")), (std::vector<std::string>{"01", "01/IMG_0001.JPG"}));
  struct stat status {};
  ASSERT_EQ(::stat(path("2026/01/IMG_0001.JPG").c_str(), &status), 0);
  EXPECT_EQ(status.st_mtim.tv_sec, 1700000000);
  EXPECT_EQ(status.st_mtim.tv_nsec, 500000000);
}

// Without a single write, finish must still leave a file that verifies against the hash of no
// bytes. The read-back callback may be null and the date may be absent.
TEST_F(DestinationFileWriterTest, AnEmptySourceIsPromoted) {
  DestinationFileWriter writer(url("empty.JPG"));
  writer.finish();
  writer.verify(hashOf(""), 8, makeSHA256Hasher(), nullptr);
  writer.promote(std::nullopt);
  EXPECT_FALSE(writer.error());
  EXPECT_EQ(listing(path("")), (std::vector<std::string>{"empty.JPG"}));
  EXPECT_EQ(fs::file_size(path("empty.JPG")), 0u);
}

TEST_F(DestinationFileWriterTest, AFolderThatCannotBeCreatedFailsWithNoStagingFile) {
  // A regular file takes the place of a parent folder, so no folder can be created below it,
  // whatever the user's permissions.
  writeDestinationFile(path("blocker"), "a file where a folder would go");
  DestinationFileWriter writer(url("blocker/sub/IMG.JPG"));
  ASSERT_TRUE(writer.error());
  // Just the kind of error is checked, not its message.
  EXPECT_TRUE(std::holds_alternative<DestinationFileWriterError::WriteFailed>(writer.error()->value()));
  // With no staging file opened there is no inner writer, so callers must look at error before
  // they use it. The calls that follow must cope with that and do nothing.
  EXPECT_FALSE(writer.writer());
  writer.write(bytesOfText("ignored"));
  writer.finish();
  writer.promote(std::nullopt);
  EXPECT_EQ(listing(path("")), (std::vector<std::string>{"blocker"}));
}

TEST_F(DestinationFileWriterTest, AFileThatAppearsAtTheFinalNameIsKeptAndTheCopyRemoved) {
  DestinationFileWriter writer(url("IMG.JPG"));
  copy(writer, "the copy");
  // The other file arrives after the copy was finished and before promotion, the moment at which a
  // plain rename would silently replace it.
  writeDestinationFile(path("IMG.JPG"), "someone else's");
  writer.promote(std::nullopt);
  EXPECT_EQ(writer.error(), DestinationFileWriterError::unexpectedFileAppeared());
  EXPECT_EQ(readFile(path("IMG.JPG")), "someone else's");
  EXPECT_EQ(listing(path("")), (std::vector<std::string>{"IMG.JPG"}));
}

// Both kinds of damage happen after finish and before verify, so the write itself succeeds and the
// read-back alone can find them.
TEST_F(DestinationFileWriterTest, ReadBackThatDiffersIsAMismatchAndNothingIsPromoted) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& staging)> damage;
    DestinationFileWriterError error;
  };
  const Case cases[] = {
      {"one byte changed",
       [](const fs::path& staging) {
         // Opening for both reading and writing keeps the existing contents; opening for output
         // alone would cut the file to nothing.
         std::fstream file(staging, std::ios::binary | std::ios::in | std::ios::out);
         // Offset 5 is the "y" of "bytes". The length stays 20, so a check of the size would miss
         // the change and the hash has to find it.
         file.seekp(5);
         file.put('X');
       },
       DestinationFileWriterError::verificationFailed(Verification::mismatch())},
      {"removed", [](const fs::path& staging) { fs::remove(staging); },
       DestinationFileWriterError::verificationFailed(Verification::unreadable("No such file or directory"))},
  };
  // The cases share one name, which works because each must leave the folder empty for the next.
  for (const auto& c : cases) {
    DestinationFileWriter writer(url("IMG.JPG"));
    copy(writer, "the bytes of a photo");
    c.damage(writer.stagingURL().fileSystemPath());
    writer.verify(hashOf("the bytes of a photo"), 8, makeSHA256Hasher(), nullptr);
    EXPECT_EQ(writer.error(), c.error) << c.name;
    // Promotion after a failed check must neither create the final file nor leave the staged one.
    writer.promote(std::nullopt);
    EXPECT_EQ(listing(path("")), std::vector<std::string>{}) << c.name;
  }
}

TEST_F(DestinationFileWriterTest, ACopyThatChangesSizeWhileReadBackIsAMismatch) {
  DestinationFileWriter writer(url("IMG.JPG"));
  copy(writer, "the bytes of a photo");
  bool grown = false;
  // The callback appends 4 bytes once, after the first block of 8 was read, so the file grows from
  // 20 to 24 bytes under the reader. The flag keeps it from growing again at each report.
  writer.verify(hashOf("the bytes of a photo"), 8, makeSHA256Hasher(), [&](std::size_t) {
    if (!grown) std::ofstream(writer.stagingURL().fileSystemPath(), std::ios::binary | std::ios::app) << "more";
    grown = true;
  });
  EXPECT_EQ(writer.error(), DestinationFileWriterError::verificationFailed(Verification::mismatch()));
}

TEST_F(DestinationFileWriterTest, CancelledReadBackThrowsAndRecordsNothing) {
  DestinationFileWriter writer(url("IMG.JPG"));
  copy(writer, "the bytes of a photo");
  std::stop_source stop;
  stop.request_stop();
  // verify takes no stop token as an argument; it finds the one that withStopToken sets for the
  // duration of the call. The stop is requested beforehand, so the outcome does not depend on
  // timing.
  EXPECT_THROW(withStopToken(stop.get_token(),
                             [&] { writer.verify(hashOf("the bytes of a photo"), 8, makeSHA256Hasher(), nullptr); }),
               CancellationError);
  // A cancelled check is thrown and not recorded, so the writer still counts as healthy. The
  // caller has to abandon it to have the staged file removed.
  EXPECT_FALSE(writer.error());
  writer.abandon();
  EXPECT_EQ(writer.error(), DestinationFileWriterError::abandoned());
  EXPECT_EQ(listing(path("")), std::vector<std::string>{});
}

TEST_F(DestinationFileWriterTest, TheFirstFailureIsKeptAndLaterWorkIgnored) {
  DestinationFileWriter writer(url("IMG.JPG"));
  writer.write(bytesOfText("abc"));
  // This first error must outlast the second fail and the abandon below, so that the cause is
  // reported and not a consequence of it.
  writer.fail(DestinationFileWriterError::flushFailed(EIO));
  writer.fail(DestinationFileWriterError::writeFailed("later"));
  writer.abandon();
  EXPECT_EQ(writer.error(), DestinationFileWriterError::flushFailed(EIO));
  // A failure closes the file at once, without waiting for finish.
  EXPECT_TRUE(writer.writer()->closed());
  writer.write(bytesOfText("def"));
  writer.finish();
  writer.promote(std::nullopt);
  EXPECT_EQ(listing(path("")), std::vector<std::string>{});
}

TEST_F(DestinationFileWriterTest, AFullFileSystemFailsTheWriteAndRemovesTheCopy) {
  if (auto reason = testing::ScratchVolume::unavailable()) GTEST_SKIP() << "No scratch volume: " << *reason;
  testing::ScratchVolume volume(64 << 10);
  DestinationFileWriter writer(URL::fileURL((volume.path() / "DCIM" / "IMG.CR3").string()));
  ASSERT_FALSE(writer.error());
  std::vector<std::uint8_t> chunk(16 << 10, 0x5a);
  // Eight chunks of 16 KiB make 128 KiB, twice the volume's 64 KiB, so the space must run out
  // inside the loop, which ends at the first error.
  for (int i = 0; i < 8 && !writer.error(); ++i) writer.write(chunk);
  writer.finish();
  EXPECT_EQ(writer.error(), DestinationFileWriterError::writeFailed("No space left on device"));
  // The staged file is removed, but the folder made for it stays.
  EXPECT_EQ(listing(volume.path()), (std::vector<std::string>{"DCIM"}));
}

// Promotion on file systems that refuse some calls, played by a seam that
// records what was called and stands in for the refused calls.
class RefusingFileSystem {
 public:
  // A negative result passes the call on to the system; any other is returned as it is, as an
  // error number, without touching the disk.
  RefusingFileSystem(int renameExclusivelyResult, int linkResult) {
    calls_ = PromotionCalls::system();
    // A second set of the system calls, captured by value: the replacements must not go through
    // calls_, or they would call themselves.
    auto real = PromotionCalls::system();
    // The functions hold a pointer to this object to reach its log, so it must stay in place and
    // alive while its calls are in use.
    calls_.renameExclusively = [=, this](const char* from, const char* to) {
      log_.push_back("renameExclusively");
      return renameExclusivelyResult < 0 ? real.renameExclusively(from, to) : renameExclusivelyResult;
    };
    calls_.link = [=, this](const char* existing, const char* link) {
      log_.push_back("link");
      return linkResult < 0 ? real.link(existing, link) : linkResult;
    };
    calls_.unlink = [=, this](const char* path) {
      log_.push_back("unlink");
      return real.unlink(path);
    };
    calls_.rename = [=, this](const char* from, const char* to) {
      log_.push_back("rename");
      return real.rename(from, to);
    };
    calls_.lstat = [=, this](const char* path) {
      log_.push_back("lstat");
      return real.lstat(path);
    };
  }
  const PromotionCalls& calls() const { return calls_; }
  const std::vector<std::string>& log() const { return log_; }

 private:
  PromotionCalls calls_;
  std::vector<std::string> log_;
};

// Error numbers are positive, so -1 cannot be mistaken for one.
constexpr int kReal = -1;

TEST_F(DestinationFileWriterTest, PromotionFallsBackToALinkAndThenToACheckedRename) {
  struct Case {
    const char* name;
    // An error number to return, or kReal to make the system call; the same holds for link.
    int renameExclusively;
    int link;
    bool finalTaken;
    // The calls expected, in this order and with no others between them.
    std::vector<std::string> calls;
    std::optional<DestinationFileWriterError> error;
  };
  // EINVAL and ENOSYS mean that the exclusive rename is not supported, so a hard link is tried and
  // the staging name unlinked. EPERM and EOPNOTSUPP from link lead on to lstat and a plain rename,
  // which would overwrite, hence the look first. Other errors, such as EACCES from the rename or
  // EIO from the link, end the promotion with that number.
  const Case cases[] = {
      {"exclusive rename", kReal, kReal, false, {"renameExclusively"}, std::nullopt},
      {"rename refused (EINVAL)", EINVAL, kReal, false, {"renameExclusively", "link", "unlink"}, std::nullopt},
      {"rename refused (ENOSYS)", ENOSYS, kReal, false, {"renameExclusively", "link", "unlink"}, std::nullopt},
      {"rename refused, name taken",
       EINVAL,
       kReal,
       true,
       {"renameExclusively", "link"},
       DestinationFileWriterError::unexpectedFileAppeared()},
      {"links refused too", EINVAL, EPERM, false, {"renameExclusively", "link", "lstat", "rename"}, std::nullopt},
      {"links refused too, name taken",
       EINVAL,
       EOPNOTSUPP,
       true,
       {"renameExclusively", "link", "lstat"},
       DestinationFileWriterError::unexpectedFileAppeared()},
      {"link fails otherwise",
       EINVAL,
       EIO,
       false,
       {"renameExclusively", "link"},
       DestinationFileWriterError::promoteFailed(EIO)},
      {"rename fails otherwise",
       EACCES,
       kReal,
       false,
       {"renameExclusively"},
       DestinationFileWriterError::promoteFailed(EACCES)},
  };
  for (const auto& c : cases) {
    // The cases reuse one name, so each starts from an empty folder.
    fs::remove_all(path("out"));
    fs::create_directory(path("out"));
    if (c.finalTaken) writeDestinationFile(path("out/IMG.JPG"), "taken");
    DestinationFileWriter writer(url("out/IMG.JPG"));
    copy(writer, "copy");
    RefusingFileSystem fileSystem(c.renameExclusively, c.link);
    writer.promote(std::nullopt, fileSystem.calls());
    EXPECT_EQ(fileSystem.log(), c.calls) << c.name;
    EXPECT_EQ(writer.error(), c.error) << c.name;
    // For a failure with the name free, the empty string stands for no file at all.
    EXPECT_EQ(readFile(path("out/IMG.JPG")), c.finalTaken ? "taken" : (c.error ? "" : "copy")) << c.name;
    // The condition groups as (taken or no error): then one file remains, either the earlier one
    // or the copy. Otherwise the folder must be empty, the staging file included.
    EXPECT_EQ(listing(path("out")),
              c.finalTaken || !c.error ? std::vector<std::string>{"IMG.JPG"} : std::vector<std::string>{})
        << c.name;
  }
}

}  // namespace
}  // namespace pelora

// The plain-file reader and writer, and case folding of volumes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport/TestSupport.h"
#include "TransferCore/FileReader.h"
#include "TransferCore/FileWriter.h"
#include "TransferCore/VolumeCaseFolding.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the next line of a test opens it. An existing file is replaced.
void writeLocalFile(const fs::path& path, const std::string& contents) { std::ofstream(path, std::ios::binary) << contents; }

std::string readLocalFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The test framework builds a new fixture for each test, so names such as "f" can be used again
// without meeting another test's files.
class LocalFiles : public ::testing::Test {
 protected:
  fs::path path(const std::string& name) const { return temporary_.path() / name; }
  URL url(const std::string& name) const { return URL::fileURL(path(name).string()); }
  void raceForNames(const fs::path& folder) const;

 private:
  testing::TemporaryDirectory temporary_;
};

TEST_F(LocalFiles, AReaderReadsChunksAndTakesSizeAndDateAtOpening) {
  writeLocalFile(path("f"), "abcdefghij");
  // UTIME_OMIT leaves the access time alone. The modification time gets 250000000 nanoseconds, a
  // quarter of a second, which a double holds exactly beside the whole seconds, so the fraction
  // can be compared below.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 250000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path("f").c_str(), times, 0), 0);
  FileReader reader(url("f"));
  EXPECT_EQ(reader.byteCount(), 10);
  EXPECT_DOUBLE_EQ(reader.modified().secondsSince1970(), 1700000000.25);
  std::vector<std::string> chunks;
  while (auto chunk = reader.read(4)) chunks.push_back(text(*chunk));
  // Ten bytes read by four give 4, 4 and 2: the last chunk is short, not padded, and the end is an
  // empty optional rather than an empty chunk.
  EXPECT_EQ(chunks, (std::vector<std::string>{"abcd", "efgh", "ij"}));
  EXPECT_EQ(reader.bytesRead(), 10);
  EXPECT_FALSE(reader.read(4));  // the end stays the end
}

TEST_F(LocalFiles, AnEmptyFileEndsAtOnce) {
  writeLocalFile(path("empty"), "");
  FileReader reader(url("empty"));
  EXPECT_FALSE(reader.read(4));
}

TEST_F(LocalFiles, AFileThatGrowsAfterOpeningIsReadToItsNewEndAndThenReported) {
  writeLocalFile(path("f"), "abcdef");
  FileReader reader(url("f"));
  // The reader noted 6 bytes when it opened; these ten make 16. Reading goes on past the noted
  // size, and the read that meets the end compares the totals and throws.
  std::ofstream(path("f"), std::ios::binary | std::ios::app) << "0123456789";
  std::string read;
  try {
    while (auto chunk = reader.read(4)) read += text(*chunk);
    // FAIL records the failure and returns from the test; it is no FileReaderError, so the handler
    // below does not take it for the expected one.
    FAIL() << "no error";
  } catch (const FileReaderError& error) {
    EXPECT_EQ(error, FileReaderError::sizeChanged(url("f"), 6, 16));
  }
  // The bytes handed out before the error are whole, so a caller may already have passed on all 16
  // when it learns of the change.
  EXPECT_EQ(read, "abcdef0123456789");
}

TEST_F(LocalFiles, AFileTruncatedAfterOpeningEndsEarlyAndIsReported) {
  writeLocalFile(path("f"), "abcdef");
  FileReader reader(url("f"));
  fs::resize_file(path("f"), 2);
  // The short chunk comes back without complaint; the change from 6 to 2 bytes is reported by the
  // next read. A caller that stops at a short chunk would miss it.
  EXPECT_EQ(text(*reader.read(4)), "ab");
  try {
    reader.read(4);
    FAIL() << "no error";
  } catch (const FileReaderError& error) {
    EXPECT_EQ(error, FileReaderError::sizeChanged(url("f"), 6, 2));
  }
}

TEST_F(LocalFiles, OpeningAMissingFileFailsWithTheSystemsText) {
  try {
    FileReader reader(url("missing"));
    FAIL() << "no error";
  } catch (const FileReaderError& error) {
    // The whole error is compared, URL and text, and the text is the system's own message for a
    // missing file.
    EXPECT_EQ(error, FileReaderError::readFailed(url("missing"), "No such file or directory"));
  }
}

TEST_F(LocalFiles, ClosingTwiceDoesNothingTheSecondTime) {
  writeLocalFile(path("f"), "x");
  FileReader reader(url("f"));
  reader.close();
  EXPECT_TRUE(reader.closed());
  EXPECT_NO_THROW(reader.close());
  // This writer is closed with nothing written, so closing twice also has to hold for an empty
  // file.
  FileWriter writer(url("g"));
  writer.close();
  EXPECT_NO_THROW(writer.close());
}

TEST_F(LocalFiles, AWriterCreatesWritesAndFlushesANewFile) {
  {
    FileWriter writer(url("new"));
    std::vector<std::uint8_t> chunk(100000, 7);
    writer.write(chunk);
    writer.write(std::vector<std::uint8_t>{1, 2, 3});
    writer.flush();
    writer.close();
  }
  std::string contents = readLocalFile(path("new"));
  ASSERT_EQ(contents.size(), 100003u);
  // Position 99999 holds the last byte of the big chunk, followed by the three of the small one,
  // so this shows that the second write starts right where the first ended. The length is given
  // because the bytes are not meant as text.
  EXPECT_EQ(contents.substr(99999), std::string("\x07\x01\x02\x03", 4));
}

TEST_F(LocalFiles, AWriterNeverOpensWhatExistsAndLeavesItUntouched) {
  writeLocalFile(path("taken"), "keep");
  fs::create_directory(path("folder"));
  // A folder under the name is refused with the same error as a file, so callers cannot tell the
  // two apart by it.
  for (const char* name : {"taken", "folder"}) {
    try {
      FileWriter writer(url(name));
      // ADD_FAILURE does not return, so the loop still goes on to the next name.
      ADD_FAILURE() << name << ": no error";
    } catch (const FileWriterError& error) {
      EXPECT_EQ(error, FileWriterError::writeFailed(url(name), "File exists")) << name;
    }
  }
  EXPECT_EQ(readLocalFile(path("taken")), "keep");
  EXPECT_TRUE(fs::is_directory(path("folder")));
}

// Linux lists the open descriptors of a process in this folder. The listing itself holds one while
// it runs, and as every count includes it, two counts can be compared.
std::size_t openDescriptors() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// Writers racing for the same names in one folder, with files made one at a
// time and from batches made ahead: each name goes to one writer, every
// other one is told it exists, and the folder holds nothing but the named
// files, each with its winner's bytes.
TEST_F(LocalFiles, WritersRacingForANameLeaveOneFileAndNothingElse) {
  for (bool batched : {false, true}) {
    SCOPED_TRACE(batched);
    // The writers are never handed the batches: that the object is alive is what matters to them.
    // The optional keeps it alive for the whole round, or leaves it out in the first one.
    std::optional<FileCreationBatches> batches;
    if (batched) batches.emplace();
    const fs::path folder = path(batched ? "batched" : "single");
    fs::create_directory(folder);
    raceForNames(folder);
  }
}

// Files made ahead hold a bounded number of descriptors however many
// folders are written, and none once the last holder ends; the files made
// from them are whole and named, and nothing else is left in the folders.
TEST_F(LocalFiles, BatchesMadeAheadHoldFewDescriptorsAndLeaveNothing) {
  // Taken before the batches exist, so that descriptors the process holds anyway do not count
  // against the bound.
  const std::size_t before = openDescriptors();
  {
    FileCreationBatches batches;
    for (int n = 0; n < 6; ++n) {
      const fs::path folder = path("F" + std::to_string(n));
      fs::create_directory(folder);
      for (int i = 0; i < 3; ++i) {
        FileWriter writer(URL::fileURL((folder / ("IMG_" + std::to_string(i))).string()));
        writer.write(std::vector<std::uint8_t>{1, 2, 3});
        writer.close();
      }
      // Checked after each folder, so holding files for every folder written so far would show as
      // the folders add up.
      EXPECT_LE(openDescriptors(), before + FileCreationBatches::heldAtMost);
    }
  }
  // The batches ended with the block above, so the count has to be back exactly where it started.
  EXPECT_EQ(openDescriptors(), before);
  for (int n = 0; n < 6; ++n) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path("F" + std::to_string(n)))) {
      names.push_back(entry.path().filename().string());
      EXPECT_EQ(readLocalFile(entry.path()), std::string("\x01\x02\x03", 3));
    }
    // A folder is listed in no fixed order, so the names are sorted before they are compared. The
    // whole list is compared, so a leftover file fails the test too.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"IMG_0", "IMG_1", "IMG_2"}));
  }
}

// Files made ahead are few that go unused, whether folders are written in
// turn (RAW and JPEG apart, two destinations) or one after another (a folder
// for each day of a few photos): none is thrown away while folders take
// turns, and a folder of a few files makes few ahead.
TEST_F(LocalFiles, FoldersWrittenInTurnOrOneAfterAnotherMakeFewFilesAheadInVain) {
  auto write = [](const fs::path& file) {
    FileWriter writer(URL::fileURL(file.string()));
    writer.write(std::vector<std::uint8_t>{7});
    writer.close();
  };
  {
    // The counter is static and runs on across tests, so only its growth since this point says
    // something about the writes below.
    const std::int64_t before = FileCreationBatches::closedUnused();
    std::optional<std::int64_t> beforeTheEnd;
    {
      FileCreationBatches batches;
      std::vector<fs::path> folders;
      for (const char* name : {"RAW", "JPEG", "Second"}) {
        folders.push_back(path(name));
        fs::create_directory(folders.back());
      }
      // The inner loop goes over the folders, so each write goes to another folder than the one
      // before: IMG_0 in RAW, JPEG and Second, then IMG_1 in RAW.
      for (int i = 0; i < 40; ++i)
        for (const auto& folder : folders) write(folder / ("IMG_" + std::to_string(i)));
      // Read while the batches still live, because their end closes what is left over and would
      // hide whether a file was thrown away earlier.
      beforeTheEnd = FileCreationBatches::closedUnused();
    }
    EXPECT_EQ(*beforeTheEnd, before) << "folders taking turns threw away each other's files";
    // By now the batches have ended and their leftovers are counted, which can be no more than
    // they may hold at once.
    EXPECT_LE(FileCreationBatches::closedUnused() - before, FileCreationBatches::heldAtMost);
  }
  {
    const std::int64_t before = FileCreationBatches::closedUnused();
    {
      FileCreationBatches batches;
      for (int day = 0; day < 10; ++day) {
        const fs::path folder = path("day" + std::to_string(day));
        fs::create_directory(folder);
        for (int i = 0; i < 3; ++i) write(folder / ("IMG_" + std::to_string(i)));
      }
    }
    // Ten folders of three files allow 30 unused ones, at most one in vain for each file written.
    EXPECT_LE(FileCreationBatches::closedUnused() - before, 10 * 3);
    for (int day = 0; day < 10; ++day)
      EXPECT_EQ(std::distance(fs::directory_iterator(path("day" + std::to_string(day))), fs::directory_iterator()), 3);
  }
}

// The descriptors of the process open on something inside `folder`.
std::size_t descriptorsInside(const fs::path& folder) {
  // The slash at the end keeps a neighbour whose name merely starts the same from being counted,
  // and the folder itself as well.
  const std::string prefix = folder.string() + "/";
  std::size_t count = 0;
  // A descriptor can be gone before its link is read. With an error code that gives an empty path,
  // which does not match the prefix, instead of an exception.
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd"))
    if (fs::read_symlink(entry.path(), ignored).string().starts_with(prefix)) ++count;
  return count;
}

// A run that ends leaves no file open on its destination while another run
// goes on elsewhere, so that its volume can be ejected: the files made ahead
// for its folders go with it.
TEST_F(LocalFiles, BatchesEndingCloseTheirFoldersFilesThoughOthersLive) {
  const fs::path ended = path("ended");
  const fs::path going = path("going");
  fs::create_directory(ended);
  fs::create_directory(going);
  auto write = [](const fs::path& file) {
    FileWriter writer(URL::fileURL(file.string()));
    writer.write(std::vector<std::uint8_t>{1});
    writer.close();
  };
  // Declared outside the block, so it outlives the run inside. With a single holder the test would
  // only show that the last one to end closes everything.
  FileCreationBatches other;
  {
    FileCreationBatches run;
    write(ended / "A");
  }
  EXPECT_EQ(descriptorsInside(ended), 0u);
  write(going / "B");
  // Asked again after a write elsewhere, so that work of the remaining holder does not bring back
  // files for the ended folder.
  EXPECT_EQ(descriptorsInside(ended), 0u);
  EXPECT_EQ(readLocalFile(ended / "A"), "\x01");
  EXPECT_EQ(readLocalFile(going / "B"), "\x01");
}

// Starts four threads that each try the same 20 names in the same order, so they meet at nearly
// every name. The local url hides the fixture's and points into the given folder. Both tallies are
// atomic because all threads add to them.
void LocalFiles::raceForNames(const fs::path& folder) const {
  auto url = [&](const std::string& name) { return URL::fileURL((folder / name).string()); };
  constexpr int names = 20;
  constexpr int racers = 4;
  std::atomic<int> won{0};
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  for (int racer = 0; racer < racers; ++racer)
    threads.emplace_back([&, racer] {
      for (int n = 0; n < names; ++n) {
        try {
          FileWriter writer(url("IMG_" + std::to_string(n)));
          // Each racer writes its own letter three times, "aaa" for racer 0 and "bbb" for racer 1,
          // so a file mixed from two writers can be told from a whole one.
          writer.write(std::vector<std::uint8_t>(3, static_cast<std::uint8_t>('a' + racer)));
          writer.close();
          ++won;
        } catch (const FileWriterError& error) {
          // Losing is an expected result, but only with this very error. An exception of another
          // type would leave the thread's function and end the process.
          EXPECT_EQ(error, FileWriterError::writeFailed(url("IMG_" + std::to_string(n)), "File exists"));
          ++refused;
        }
      }
    });
  // The threads use locals of this function by reference, so they have to be joined before it
  // returns, and before the tallies and the folder are read.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(won.load(), names);
  // Four racers with 20 names make 80 attempts: 20 win and the other 60 are refused.
  EXPECT_EQ(refused.load(), names * (racers - 1));
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    found.push_back(entry.path().filename().string());
    const std::string contents = readLocalFile(entry.path());
    EXPECT_TRUE(contents.size() == 3 && contents[0] >= 'a' && contents[0] < 'a' + racers &&
                contents == std::string(3, contents[0]))
        << entry.path();
  }
  // The count covers everything in the folder, so a temporary file left by a losing writer would
  // make it more than 20.
  EXPECT_EQ(found.size(), static_cast<std::size_t>(names));
}

TEST_F(LocalFiles, ACreatedFileHas0644ReducedByTheUmask) {
  // Mask 077 leaves 0600 of 0644, while 022 takes nothing away. Mask 0 shows that the writer
  // itself asks for no more than 0644.
  for (mode_t mask : {mode_t(022), mode_t(077), mode_t(0)}) {
    // The mask belongs to the whole process, so it is put back as soon as the file is made, before
    // any check can end the test.
    mode_t previous = ::umask(mask);
    std::string name = "mode" + std::to_string(mask);
    { FileWriter writer(url(name)); }
    ::umask(previous);
    struct stat status {};
    // The writer above went away without a write or a close, and its file still has to be there
    // under its name.
    ASSERT_EQ(::stat(path(name).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644 & ~mask) << std::oct << mask;
  }
}

TEST_F(LocalFiles, WritingIntoAMissingFolderFails) {
  try {
    // The missing folders are not made along the way; whoever uses a writer has to create them
    // first.
    FileWriter writer(url("no/such/file"));
    FAIL() << "no error";
  } catch (const FileWriterError& error) {
    EXPECT_EQ(error, FileWriterError::writeFailed(url("no/such/file"), "No such file or directory"));
  }
}

TEST(VolumeCaseFolding, FileSystemsByTheirMountTableTypes) {
  struct Case {
    const char* type;
    FileSystemCaseFolding folding;
  };
  // Types are matched as exact texts, so "VFAT" falls to exact. The part after "fuse." counts:
  // exfat folds, sshfs does not, and a bare "fuse" says too little and is exact, while "fuseblk"
  // folds with or without a suffix.
  const Case cases[] = {
      {"vfat", FileSystemCaseFolding::folds},     {"msdos", FileSystemCaseFolding::folds},
      {"exfat", FileSystemCaseFolding::folds},    {"ntfs", FileSystemCaseFolding::folds},
      {"ntfs3", FileSystemCaseFolding::folds},    {"fuse.exfat", FileSystemCaseFolding::folds},
      {"fuseblk", FileSystemCaseFolding::folds},  {"fuseblk.ntfs-3g", FileSystemCaseFolding::folds},
      {"ext4", FileSystemCaseFolding::perFolder}, {"f2fs", FileSystemCaseFolding::perFolder},
      {"btrfs", FileSystemCaseFolding::exact},    {"xfs", FileSystemCaseFolding::exact},
      {"tmpfs", FileSystemCaseFolding::exact},    {"fuse.sshfs", FileSystemCaseFolding::exact},
      {"fuse", FileSystemCaseFolding::exact},     {"VFAT", FileSystemCaseFolding::exact},
  };
  for (const auto& c : cases) EXPECT_EQ(caseFoldingOfFileSystem(c.type), c.folding) << c.type;
}

TEST(VolumeCaseFolding, AFolderToBeIsJudgedByItsNearestExistingFolder) {
  testing::TemporaryDirectory temporary;
  // None of the three levels exists, so the answer has to come from walking up to the temporary
  // folder.
  fs::path missing = temporary.path() / "not" / "yet" / "there";
  bool folds = volumeFoldsCase(URL::fileURL(missing.string(), true));
  EXPECT_EQ(folds, volumeFoldsCase(URL::fileURL(temporary.path().string(), true)));
  // The build machines' temporary folders are on file systems that compare
  // names exactly; a volume of its own would be needed to see folding.
  EXPECT_FALSE(folds);
  // A camera URL names no folder on a mounted volume, and it is taken to fold case.
  EXPECT_TRUE(volumeFoldsCase(*URL::fromString("camera://0A1B/DCIM/")));
}

}  // namespace
}  // namespace pelora

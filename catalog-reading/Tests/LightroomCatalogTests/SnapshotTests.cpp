/*
 * Checks that a reader works on a private copy of a catalog: which files are copied, what a change
 * during the copy does, what stays on disk afterwards, and when a lock file counts as held. The
 * fixture gives each test a temporary catalog path, and its counting() swaps in a copy function
 * that records each source path, so tests can assert the exact sequence of copies. A hook run
 * after each copy lets a test alter the catalog in the middle of a snapshot. Snapshots sit in a
 * folder per process id, so failure tests compare that folder's listing before and after.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>

#include "CatalogTestSupport.h"
#include "Database/Connection.h"
#include "Database/DatabaseError.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using testing::afterOneRetry;
using testing::catalogURL;
using testing::LightroomCatalogFixture;
using testing::photoIds;
using testing::smallCatalog;
using Reader = LightroomCatalogReader;

// The names are sorted because directory_iterator gives no order. A missing folder yields an empty
// list instead of an exception, through the error_code overload, so a before-and-after comparison
// holds even when the folder does not exist yet.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Keyed by this process's own id, so snapshots of other test processes running at the same time do
// not show up in its listing.
fs::path processFolder() { return Reader::snapshotsDirectory() / std::to_string(::getpid()); }

std::string bytesOf(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Runs the sqlite3 shell on `catalog`, feeds it `script` (which must end by
// printing one line), waits for that line and kills the shell with SIGKILL:
// what it had begun stays on disk exactly as a crashed writer leaves it.
// False when the shell cannot be run.
bool killSQLiteShellAfter(const fs::path& catalog, const std::string& script) {
  // O_CLOEXEC keeps the four original pipe descriptors out of the shell. The copies that dup2
  // makes below do not carry the flag, so of the pipes the shell keeps only its standard input and
  // output.
  int input[2], output[2];
  if (::pipe2(input, O_CLOEXEC) != 0) return false;
  if (::pipe2(output, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  // Held in non-const strings because the spawn call takes mutable char pointers.
  std::string program = "sqlite3", batch = "-batch", path = catalog.string();
  char* arguments[] = {program.data(), batch.data(), path.data(), nullptr};
  pid_t child = 0;
  // posix_spawnp searches PATH and returns an error number instead of setting errno, so zero means
  // that the shell was started.
  const int spawned = ::posix_spawnp(&child, "sqlite3", &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(output[1]);
  // With this process's copy of output[1] closed above, the shell is the only writer left: should
  // it exit without printing, the read below returns 0 instead of blocking forever.
  bool answered = false;
  if (spawned == 0) {
    // The shell keeps reading its open input, so it waits inside the
    // transaction until it is killed.
    answered = ::write(input[1], script.data(), script.size()) == static_cast<ssize_t>(script.size());
    // One byte is enough: the script prints only in its last statement, so any output means that
    // the statements before it have run.
    char byte = 0;
    answered = answered && ::read(output[0], &byte, 1) == 1;
    ::kill(child, SIGKILL);
    // Waiting reaps the child and makes sure it is gone, with its file locks released, before the
    // caller looks at the files.
    int status = 0;
    ::waitpid(child, &status, 0);
  }
  ::close(input[1]);
  ::close(output[0]);
  return spawned == 0 && answered;
}

// The test binary serves as the program that holds a catalog, because it is certainly alive while
// the test runs. The result is dereferenced unchecked, so the path of this process must be
// obtainable.
std::string thisExecutable() { return *Reader::executablePath(::getpid()); }

class CatalogSnapshot : public ::testing::Test {
 protected:
  CatalogSnapshot() { testing::sweepStaleSnapshots(); }

  // Must stay declared before `catalog`, whose initialiser calls folder.path(); members are
  // initialised in declaration order.
  testing::TemporaryDirectory folder;
  fs::path catalog = folder.path() / "Catalog-2.lrcat";
  // Every copy of a file that a snapshot makes, in order.
  std::shared_ptr<std::vector<fs::path>> copies = std::make_shared<std::vector<fs::path>>();

  // Runs `body` with the file copy counted and, after each copy, `afterCopy`.
  template <class F>
  auto counting(F body, std::function<void(const fs::path&)> afterCopy = {}) {
    // Passes on whatever `body` returns, so a test can bring values read inside the override out
    // to its assertions.
    return withDependencies(
        [&](DependencyValues& values) {
          // The lambda holds its own reference to the list, so the list lives as long as the copy
          // function does. The real copy runs first: one that throws is neither recorded nor
          // followed by the hook.
          values.set<Reader::CopyFile>({[copies = copies, afterCopy](const fs::path& from, const fs::path& to) {
            Reader::CopyFile::liveValue().copy(from, to);
            copies->push_back(from);
            if (afterCopy) afterCopy(from);
          }});
        },
        body);
  }
};

TEST_F(CatalogSnapshot, APlainCatalogIsCopiedIntoAPrivateFolderThatGoesWithTheReader) {
  smallCatalog().write(catalog);
  // Declared outside the body so that the path can still be checked once the reader is destroyed.
  fs::path directory;
  counting([&] {
    Reader reader(catalogURL(catalog));
    directory = reader.directory();
    EXPECT_EQ(directory.parent_path(), processFolder());
    EXPECT_EQ(directory.filename().string().size(), 36u);
    EXPECT_EQ(namesIn(directory), std::vector<std::string>{"Catalog-2.lrcat"});
    // Masking with perms::all drops bits such as perms_not_known; what remains must be exactly
    // 0700, with nothing for group or others.
    EXPECT_EQ(fs::status(directory).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(photoIds(reader), (std::vector<std::int64_t>{1, 2}));
  });
  EXPECT_EQ(*copies, std::vector<fs::path>{catalog});
  EXPECT_FALSE(fs::exists(directory));
  // Only the reader's own folder goes; the per-process parent stays.
  EXPECT_TRUE(fs::exists(processFolder()));
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"Catalog-2.lrcat"});
}

TEST_F(CatalogSnapshot, AWriteAheadLogIsCopiedAndFoldedIntoTheSnapshot) {
  auto description = smallCatalog();
  LightroomCatalogFixture::Photo late;
  late.id = 3;
  late.rootFile = 2;
  description.photosInWriteAheadLog.push_back(late);
  auto writer = description.write(catalog);
  // SQLite deletes the log when the last connection closes cleanly, so this makes sure there is a
  // log to copy before the reader is asked for photo 3.
  ASSERT_TRUE(fs::exists(catalog.string() + "-wal"));
  counting([&] {
    Reader reader(catalogURL(catalog));
    // No -wal file is left beside the copy, yet photo 3 is read below: its pages must have moved
    // from the log into the copied catalog.
    EXPECT_EQ(namesIn(reader.directory()), std::vector<std::string>{"Catalog-2.lrcat"});
    EXPECT_EQ(photoIds(reader), (std::vector<std::int64_t>{1, 2, 3}));
  });
  EXPECT_EQ(*copies, (std::vector<fs::path>{catalog, catalog.string() + "-wal"}));
}

TEST_F(CatalogSnapshot, ALogAppearingDuringTheCopyFailsTheFirstAttemptAndTheSecondCopiesBoth) {
  smallCatalog().write(catalog);
  // Lives outside the hook so that the connection stays open through the retry. Closing it would
  // fold the log into the catalog and delete it, and the second attempt would have only one file
  // to copy.
  std::shared_ptr<Connection> writer;
  // Runs after each copy but acts only after the first. Turning automatic checkpoints off keeps
  // the new rating in the log, so a copy of the catalog file alone would miss it.
  auto startWriting = [&](const fs::path&) {
    if (writer) return;
    writer = Connection::open(catalog.string());
    writer->execute("PRAGMA journal_mode = WAL");
    writer->execute("PRAGMA wal_autocheckpoint = 0");
    writer->execute("UPDATE Adobe_images SET rating = 5.0 WHERE id_local = 2");
  };
  auto ratings = counting(
      [&] {
        return afterOneRetry([&] {
          Reader reader(catalogURL(catalog));
          std::vector<std::optional<std::int64_t>> ratings;
          for (const auto& photo : reader.photos(LightroomCatalog::Scope::all(), testing::everyFlag(), {}))
            ratings.push_back(photo.rating);
          return ratings;
        });
      },
      startWriting);
  // The first entry is the failed attempt, which saw no log when it copied; the other two are the
  // retry, which copies the catalog and then its log. The rating of 5 for photo 2 comes from that
  // log.
  EXPECT_EQ(*copies, (std::vector<fs::path>{catalog, catalog, catalog.string() + "-wal"}));
  EXPECT_EQ(ratings, (std::vector<std::optional<std::int64_t>>{std::nullopt, 5}));
}

TEST_F(CatalogSnapshot, AHotJournalOfAWriterThatDiedIsCopiedAndRolledBack) {
  smallCatalog().write(catalog);
  // A small page cache makes the writer spill its uncommitted pages into
  // the catalog file itself, which only the journal can undo.
  const std::string script =
      "PRAGMA cache_size = 2;\n"
      "BEGIN;\n"
      "UPDATE Adobe_images SET rating = 5.0;\n"
      "CREATE TABLE Spill (bytes BLOB);\n"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
      "INSERT INTO Spill SELECT randomblob(4000) FROM n;\n"
      "SELECT 'inside';\n";
  // The 400 blobs of 4000 bytes make 1.6 million bytes against a cache of two pages, so SQLite has
  // to write uncommitted pages to the catalog before it prints 'inside'. The transaction is never
  // committed.
  if (!killSQLiteShellAfter(catalog, script)) GTEST_SKIP() << "the sqlite3 shell cannot be run";
  const fs::path journal = catalog.string() + "-journal";
  ASSERT_TRUE(fs::exists(journal));
  // SQLite does not treat an empty journal as one to roll back, so the test needs one with
  // content.
  ASSERT_GT(fs::file_size(journal), 0u);
  // Taken before any reader runs, to prove afterwards that neither original was altered.
  const std::string catalogBytes = bytesOf(catalog), journalBytes = bytesOf(journal);

  counting([&] {
    Reader reader(catalogURL(catalog));
    EXPECT_EQ(namesIn(reader.directory()), std::vector<std::string>{"Catalog-2.lrcat"});
    std::vector<std::optional<std::int64_t>> ratings;
    for (const auto& photo : reader.photos(LightroomCatalog::Scope::all(), testing::everyFlag(), {}))
      ratings.push_back(photo.rating);
    // The killed writer had set both ratings to 5; finding none shows that the journal was applied
    // to the copy.
    EXPECT_EQ(ratings, (std::vector<std::optional<std::int64_t>>{std::nullopt, std::nullopt}));
    EXPECT_EQ(photoIds(reader), (std::vector<std::int64_t>{1, 2}));
  });
  EXPECT_EQ(*copies, (std::vector<fs::path>{catalog, journal}));
  // The originals are left for their own writer to roll back.
  EXPECT_EQ(bytesOf(catalog), catalogBytes);
  EXPECT_EQ(bytesOf(journal), journalBytes);
  // SQLite deletes a journal after rolling it back, so its presence here shows that recovery ran
  // on the copy and not on the original.
  EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"Catalog-2.lrcat", "Catalog-2.lrcat-journal"}));
}

TEST_F(CatalogSnapshot, ACatalogThatKeepsChangingFailsAndLeavesNoSnapshot) {
  smallCatalog().write(catalog);
  int touches = 0;
  // Creates the log at the first call and makes it one byte longer at each later one, so the files
  // change after every copy, those of the retry included.
  auto touch = [&](const fs::path&) {
    std::ofstream(catalog.string() + "-wal", std::ios::app) << "x";
    ++touches;
  };
  const auto before = namesIn(processFolder());
  // Written as try and catch instead of EXPECT_THROW because the kind and the message are checked
  // too. An exception of another type escapes and fails the test.
  try {
    counting([&] { afterOneRetry([&] { Reader reader(catalogURL(catalog)); }); }, touch);
    ADD_FAILURE() << "a changing catalog was read";
  } catch (const Reader::SnapshotError& error) {
    EXPECT_EQ(error.kind, Reader::SnapshotError::Kind::changedDuringCopy);
    EXPECT_STREQ(error.what(), "The catalog changed while it was being copied. Try again.");
  }
  EXPECT_GE(touches, 2);
  EXPECT_EQ(namesIn(processFolder()), before);
}

TEST_F(CatalogSnapshot, AMissingCatalogFailsAfterTheRetryAndLeavesNoSnapshot) {
  // Nothing is written at the catalog path in this test. The process folder may not exist either,
  // in which case both listings are empty.
  const auto before = namesIn(processFolder());
  EXPECT_THROW(afterOneRetry([&] { Reader reader(catalogURL(catalog)); }), fs::filesystem_error);
  EXPECT_EQ(namesIn(processFolder()), before);
}

TEST_F(CatalogSnapshot, ACatalogThatIsNoDatabaseFailsWithTheDatabaseError) {
  // A regular file, so it can be copied like a catalog; the error expected is the database's, not
  // a file error or a SnapshotError.
  std::ofstream(catalog) << "not a catalog";
  EXPECT_THROW(afterOneRetry([&] { Reader reader(catalogURL(catalog)); }), DatabaseError);
}

TEST_F(CatalogSnapshot, ACatalogHeldByARunningLightroomIsCopiedBySQLite) {
  auto description = smallCatalog();
  // Names this very process, which is alive and whose executable matches, so the reader must take
  // the catalog as held.
  description.lockFile = LightroomCatalogFixture::lockText(thisExecutable(), ::getpid());
  auto writer = description.write(catalog);
  counting([&] {
    Reader reader(catalogURL(catalog));
    EXPECT_EQ(namesIn(reader.directory()), std::vector<std::string>{"Catalog-2.lrcat"});
    EXPECT_EQ(photoIds(reader), (std::vector<std::int64_t>{1, 2}));
  });
  // An empty record means that the file-copy dependency was never called: the snapshot was made
  // another way than in the tests above.
  EXPECT_TRUE(copies->empty());
  // The catalog and its lock are left as they were.
  EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"Catalog-2.lrcat", "Catalog-2.lrcat.lock"}));
}

TEST_F(CatalogSnapshot, ALockWhoseProcessIdIsNotAWholeNumberIsNotHeld) {
  // A lenient parse would read "12a" as 12, and would skip the space before this process's id and
  // find a live process. Both must be refused.
  for (const std::string& last : {std::string("12a"), " " + std::to_string(::getpid())}) {
    auto description = smallCatalog();
    // The first line is the executable's path without its leading slash, which substr(1) drops.
    description.lockFile = thisExecutable().substr(1) + "\n" + last + "\n";
    fs::remove(catalog);
    description.write(catalog);
    copies->clear();
    counting([&] { Reader reader(catalogURL(catalog)); });
    // One recorded copy shows that the catalog went through the plain file copy, the path of a
    // catalog that is not held.
    EXPECT_EQ(copies->size(), 1u) << last;
  }
}

// Puts something that is no regular file at `path`: a FIFO nobody writes
// to, a listening socket (its descriptor answered, to be closed), or a link
// to an endless device.
enum class Hostile { fifo, socket, zero };
// Answers the listening descriptor for a socket, which the caller must close, and -1 for the other
// kinds, which leave nothing open.
int makeHostile(Hostile kind, const fs::path& path) {
  fs::remove(path);
  switch (kind) {
    // Opening a FIFO for reading normally blocks until a writer appears, so a careless open would
    // hang the test instead of failing it.
    case Hostile::fifo: EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0); return -1;
    case Hostile::zero: fs::create_symlink("/dev/zero", path); return -1;
    case Hostile::socket: {
      const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // sun_path is a short fixed array. The path has to fit with its terminating zero, which the
      // zeroed address supplies because strncpy copies at most one byte less than the array holds.
      EXPECT_LT(path.string().size(), sizeof address.sun_path);
      std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
      EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      EXPECT_EQ(::listen(listener, 1), 0);
      return listener;
    }
  }
  return -1;
}

const char* hostileName(Hostile kind) {
  return kind == Hostile::fifo ? "FIFO" : kind == Hostile::socket ? "socket" : "link to /dev/zero";
}

// A catalog or its log that is no regular file fails the reader with the
// file error, after the retry, instead of waiting on it or copying without
// end; the snapshot folder is left as it was.
TEST_F(CatalogSnapshot, ACatalogOrLogThatIsNoRegularFileFailsAndCopiesNothing) {
  for (const char* suffix : {"", "-wal"}) {
    for (Hostile kind : {Hostile::fifo, Hostile::socket, Hostile::zero}) {
      SCOPED_TRACE(std::string(suffix) + " " + hostileName(kind));
      // fs::remove deletes a symbolic link itself and not its target, and a missing file is no
      // error, so each round starts clean whatever the last one left.
      fs::remove(catalog);
      fs::remove(catalog.string() + "-wal");
      // With the suffix "-wal" a good catalog is written first, so only the log is at fault; with
      // the empty suffix the catalog path itself is replaced.
      if (*suffix) smallCatalog().write(catalog);
      const int socket = makeHostile(kind, catalog.string() + suffix);
      const auto before = namesIn(processFolder());
      EXPECT_THROW(afterOneRetry([&] { Reader reader(catalogURL(catalog)); }), fs::filesystem_error);
      EXPECT_EQ(namesIn(processFolder()), before);
      if (socket >= 0) ::close(socket);
    }
  }
}

// A lock that cannot be read as a lock file holds nothing: the catalog is
// copied and read as one no Lightroom holds.
TEST_F(CatalogSnapshot, ALockThatIsNoRegularFileIsNotHeld) {
  for (Hostile kind : {Hostile::fifo, Hostile::socket, Hostile::zero}) {
    SCOPED_TRACE(hostileName(kind));
    fs::remove(catalog);
    smallCatalog().write(catalog);
    const int socket = makeHostile(kind, catalog.string() + ".lock");
    EXPECT_FALSE(Reader::isOpenInLightroom(catalog));
    // Emptied each round, so that the count below covers this kind only.
    copies->clear();
    counting([&] {
      Reader reader(catalogURL(catalog));
      EXPECT_EQ(photoIds(reader), (std::vector<std::int64_t>{1, 2}));
    });
    EXPECT_EQ(copies->size(), 1u);
    if (socket >= 0) ::close(socket);
  }
}

TEST(LightroomLock, HoldsOnlyForALiveProcessWhoseExecutableTheFirstLineNames) {
  testing::TemporaryDirectory folder;
  const fs::path catalog = folder.path() / "Photos.lrcat";
  const std::string path = thisExecutable().substr(1);
  const std::string pid = std::to_string(::getpid());
  struct Case {
    std::string lock;
    bool held;
  };
  // The first line need only match part of the executable's path, as the case with half of it
  // shows, and the last must be the id alone. Blank lines are skipped, and CRLF, U+2028 and U+0085
  // (the bytes C2 85) end a line as a newline does. Refused are a lone line, another program's
  // path, an id no process has, an id with a letter, space or stray byte attached, and
  // 99999999999, which exceeds a 32-bit process id.
  const Case cases[] = {
      {path + "\n" + pid + "\n", true},
      {path + "\r\n" + pid + "\r\n", true},
      {path + "\n\n" + pid + "\n\n\n", true},
      {path.substr(0, path.size() / 2) + "\n" + pid, true},
      {path + "\u2028" + pid, true},
      {path + "\xc2\x85" + pid, true},
      {"+" + pid, false},
      {"usr/bin/other-program\n" + pid, false},
      {path + "\n2147483646", false},
      {path + "\n" + pid + "a", false},
      {path + "\n " + pid, false},
      {path + "\n99999999999", false},
      {"", false},
      {"\n\r\n\n", false},
      {pid, false},
      {path + "\n" + pid + "\xff", false},
  };
  for (const auto& c : cases) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the lock is read.
    std::ofstream(catalog.string() + ".lock", std::ios::trunc | std::ios::binary) << c.lock;
    EXPECT_EQ(Reader::isOpenInLightroom(catalog), c.held) << c.lock;
  }
  // Without a lock file the catalog is not held.
  fs::remove(catalog.string() + ".lock");
  EXPECT_FALSE(Reader::isOpenInLightroom(catalog));
}

TEST_F(CatalogSnapshot, ReadersOfOneCatalogHaveSnapshotsOfTheirOwn) {
  smallCatalog().write(catalog);
  // Held by pointer so that it can be destroyed while the second reader is still in use.
  auto first = std::make_unique<Reader>(catalogURL(catalog));
  Reader second(catalogURL(catalog));
  EXPECT_NE(first->directory(), second.directory());
  EXPECT_EQ(first->directory().parent_path(), second.directory().parent_path());
  // Must remove the first reader's folder only; the second still finds its file and reads both
  // photos.
  first.reset();
  EXPECT_TRUE(fs::exists(second.directory() / "Catalog-2.lrcat"));
  EXPECT_EQ(photoIds(second).size(), 2u);
}

TEST(LightroomSnapshots, TheSweepRemovesOnlyFoldersOfEndedProcesses) {
  testing::TemporaryDirectory root;
  // Beyond the largest process id Linux hands out, so no process has it.
  const std::string ended = "2147483000";
  const std::string self = std::to_string(::getpid());
  // Each folder gets a subfolder, so the sweep has to delete a tree that is not empty. Only the
  // first name is the id of an ended process; "abc" and ".hidden" are no ids, and `self` is
  // running.
  for (const auto& name : {ended, std::string("abc"), std::string(".hidden"), self}) {
    fs::create_directories(root.path() / name / "SNAPSHOT");
  }
  Reader::removeStaleSnapshots(root.path());
  // In byte order the dot sorts before digits and digits before letters, hence this sequence.
  EXPECT_EQ(namesIn(root.path()), (std::vector<std::string>{".hidden", self, "abc"}));
  // A root that does not exist is nothing to sweep, not an error.
  EXPECT_NO_THROW(Reader::removeStaleSnapshots(root.path() / "missing"));
}

TEST(LightroomSnapshots, TheTemporaryDirectoryIsTMPDIROrVarTmp) {
  {
    testing::ScopedEnvironmentVariable tmp("TMPDIR", "/scratch/u");
    EXPECT_EQ(Reader::temporaryDirectory(), fs::path("/scratch/u"));
  }
  {
    // A relative value is passed over in favour of /var/tmp, so the result does not depend on the
    // working directory.
    testing::ScopedEnvironmentVariable tmp("TMPDIR", "relative");
    EXPECT_EQ(Reader::temporaryDirectory(), fs::path("/var/tmp"));
  }
  EXPECT_EQ(Reader::snapshotsDirectory().filename(), "co.sorvanel.lrcat-snapshots");
}

}  // namespace
}  // namespace pelora

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <atomic>
#include <chrono>
#include <barrier>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "Concurrency/Blocking.h"
#include "Dependencies/BuiltinDependencies.h"
#include "SharedState/Shared.h"
#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;

struct StoredScope {
  bool crop = false;
  std::vector<std::string> balance;
  PELORA_RECORD(StoredScope, crop, balance)
};

std::string readFile(const std::filesystem::path& path) {
  std::ifstream stream(path);
  std::stringstream text;
  text << stream.rdbuf();
  return text.str();
}

TEST(SharedTests, HoldersOfOneKeyShareOneValueAndTheFirstDefaultWins) {
  Shared<int> a(SharedKey::inMemory("audition"), 1);
  Shared<int> b(SharedKey::inMemory("audition"), 2);
  EXPECT_EQ(b.get(), 1);
  a.set(5);
  EXPECT_EQ(b.get(), 5);
  EXPECT_TRUE(a == b);
  Shared<int> other(3);
  EXPECT_FALSE(a == other);
}

TEST(SharedTests, AKeyAskedForWithAnotherTypeIsAnIssue) {
  Shared<int> number(SharedKey::inMemory("mixed"), 1);
  ExpectedIssues issues("holds a int");
  Shared<std::string> text(SharedKey::inMemory("mixed"), "x");
  EXPECT_EQ(issues.matched(), 1);
  EXPECT_EQ(text.get(), "x");
}

TEST(SharedTests, DerivedValuesWriteTheWholeAndReadersFollowIt) {
  Shared<StoredScope> scope(StoredScope{});
  Shared<bool> crop = scope.field(&StoredScope::crop);
  SharedReader<bool> reader = crop.reader();
  crop.set(true);
  EXPECT_TRUE(scope.get().crop);
  EXPECT_TRUE(reader.get());
  scope.withLock([](StoredScope& s) { s.crop = false; });
  EXPECT_FALSE(reader.get());
}

TEST(SharedTests, ObserversHearOfChangesOnTheMainQueue) {
  auto queue = std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>());
  Shared<int> value(1);
  std::vector<int> seen;
  auto subscription = value.observe([&](int v) { seen.push_back(v); });
  value.set(2);
  EXPECT_TRUE(seen.empty());
  queue->advance();
  value.set(2);  // unchanged: nothing to tell
  queue->advance();
  EXPECT_EQ(seen, (std::vector<int>{2}));
}

// A value whose next copy runs `afterCopy` once, to put a write between an
// observer's read of the value and the end of its turn on the main queue.
struct Probe {
  int value = 0;
  static inline std::function<void()> afterCopy;
  explicit Probe(int v) : value(v) {}
  Probe(const Probe& other) : value(other.value) {
    if (auto hook = std::exchange(afterCopy, nullptr)) hook();
  }
  Probe& operator=(const Probe&) = default;
  bool operator==(const Probe&) const = default;
};

// A write that lands while the observer's turn is reading the value (a
// writer on another thread, or a computed reader recomputing) is told in a
// turn of its own, not lost until some later write.
TEST(SharedTests, AWriteDuringAnObserversTurnIsToldToo) {
  auto queue = std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>());
  Shared<Probe> value(Probe(0));
  std::vector<int> seen;
  auto subscription = value.observe([&](const Probe& p) { seen.push_back(p.value); });
  value.set(Probe(1));
  Probe::afterCopy = [&] { value.set(Probe(2)); };
  queue->advance();
  queue->advance();
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  EXPECT_EQ(value.get().value, 2);
}

// A write that lands while an observer starts (after it read the value it
// compares with) is told.
TEST(SharedTests, AWriteWhileAnObserverStartsIsTold) {
  auto queue = std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>());
  Shared<Probe> value(Probe(0));
  std::vector<int> seen;
  Probe::afterCopy = [&] { value.set(Probe(1)); };
  auto subscription = value.observe([&](const Probe& p) { seen.push_back(p.value); });
  queue->advance();
  EXPECT_EQ(seen, (std::vector<int>{1}));
}

TEST(SharedTests, PreferencesWithSlashesInTheirNamesSurviveInTheFile) {
  testing::TemporaryDirectory folder;
  auto path = folder.path() / "config" / "preferences.json";
  {
    auto preferences = UserPreferences::file(path);
    preferences->setText("photoGrid/columns", "6");
    // A folder whose name is not UTF-8 is kept through the file too.
    preferences->setText("lastFolder", encodeJSON(std::string("/media/Caf\xE9")));
  }
  auto reread = UserPreferences::file(path);
  EXPECT_EQ(reread->text("photoGrid/columns"), "6");
  ASSERT_TRUE(reread->text("lastFolder"));
  EXPECT_EQ(decodeJSON<std::string>(*reread->text("lastFolder")), "/media/Caf\xE9");
}

// A preferences file that is a FIFO, a link to /dev/zero, a folder or a file
// of gigabytes is refused at once: no preference is set, and the next
// change writes a file of its own in its place (a folder stays, and the
// change is kept in memory).
TEST(SharedTests, APreferencesFileThatIsNoRegularFileOfItsSizeHoldsNoPreferences) {
  testing::TemporaryDirectory folder;
  const auto path = folder.path() / "Pelora" / "preferences.json";
  for (testing::SpecialFile kind : testing::specialFiles()) {
    testing::placeSpecialFile(path, kind);
    auto preferences = UserPreferences::file(path);
    EXPECT_FALSE(preferences->text("numberRowMode")) << describe(kind);
    preferences->setText("numberRowMode", "\"rating\"");
    EXPECT_EQ(preferences->text("numberRowMode"), "\"rating\"") << describe(kind);
    if (kind == testing::SpecialFile::folder) {
      EXPECT_TRUE(std::filesystem::is_directory(path));
    } else {
      EXPECT_EQ(UserPreferences::file(path)->text("numberRowMode"), "\"rating\"") << describe(kind);
    }
  }
}

TEST(SharedTests, APreferenceReadsAndWritesTheUserPreferences) {
  auto preferences = dependency<UserPreferencesKey>();
  preferences->setText("numberRowMode", "\"rating\"");
  Shared<std::string> mode(SharedKey::preference("numberRowMode"), "color");
  EXPECT_EQ(mode.get(), "rating");
  mode.set("color");
  EXPECT_EQ(preferences->text("numberRowMode"), "\"color\"");
}

TEST(SharedTests, ACorruptOrMissingFileYieldsTheDefaultAndIsLeftAlone) {
  testing::TemporaryDirectory folder;
  auto corrupt = folder.path() / "corrupt.json";
  std::ofstream(corrupt) << "{\"crop\": tru";
  Shared<StoredScope> fromCorrupt(SharedKey::file(corrupt), StoredScope{true, {"exposure"}});
  EXPECT_EQ(fromCorrupt.get(), (StoredScope{true, {"exposure"}}));
  EXPECT_EQ(readFile(corrupt), "{\"crop\": tru");

  Shared<StoredScope> fromMissing(SharedKey::file(folder.path() / "missing.json"), StoredScope{});
  EXPECT_EQ(fromMissing.get(), StoredScope{});
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing.json"));
}

// A stored file that is no regular file (the paste configuration as a
// FIFO, a socket, a link to /dev/zero) or is larger than any settings file
// gives the default at once, and is left as it is.
TEST(SharedTests, AStoredFileThatIsNoRegularFileYieldsTheDefaultAtOnce) {
  testing::TemporaryDirectory folder;
  const auto fifo = folder.path() / "fifo" / "pasteConfig.json";
  std::filesystem::create_directories(fifo.parent_path());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto zero = folder.path() / "zero" / "pasteConfig.json";
  std::filesystem::create_directories(zero.parent_path());
  std::filesystem::create_symlink("/dev/zero", zero);
  const auto socketPath = folder.path() / "socket" / "pasteConfig.json";
  std::filesystem::create_directories(socketPath.parent_path());
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  const auto huge = folder.path() / "huge" / "pasteConfig.json";
  std::filesystem::create_directories(huge.parent_path());
  std::ofstream(huge) << "{\"crop\":true,\"balance\":[]" << std::string(std::size_t(16) << 20, ' ') << "}";
  for (const auto& path : {fifo, zero, socketPath, huge}) {
    Shared<StoredScope> scope(SharedKey::file(path), StoredScope{true, {"exposure"}});
    EXPECT_EQ(scope.get(), (StoredScope{true, {"exposure"}})) << path;
  }
  struct stat status {};
  ASSERT_EQ(::lstat(fifo.c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
  EXPECT_TRUE(std::filesystem::is_symlink(zero));
  ::close(listener);
}

TEST(SharedTests, AFileIsWrittenAtMostOnceASecondWithTheNewestValue) {
  testing::TemporaryDirectory folder;
  auto path = folder.path() / "support" / "pasteConfig.json";
  auto clock = std::dynamic_pointer_cast<TestClock>(dependency<ContinuousClockKey>());
  auto tracker = ActivityTracker::make();
  tracker->run([&] {
    Shared<StoredScope> scope(SharedKey::file(path), StoredScope{});
    scope.set(StoredScope{true, {}});
    EXPECT_EQ(readFile(path), "{\"crop\":true,\"balance\":[]}");
    scope.set(StoredScope{false, {"tint"}});
    scope.set(StoredScope{true, {"tint"}});
    EXPECT_EQ(readFile(path), "{\"crop\":true,\"balance\":[]}");
    tracker->waitUntilIdle();
    clock->advance(1s);
    tracker->waitUntilIdle();
    EXPECT_EQ(readFile(path), "{\"crop\":true,\"balance\":[\"tint\"]}");

    Shared<StoredScope> again(SharedKey::file(path), StoredScope{});
    EXPECT_EQ(again.get(), (StoredScope{true, {"tint"}}));
  });
}

TEST(SharedTests, FlushWritesWhatWaits) {
  testing::TemporaryDirectory folder;
  // The file's folder does not exist yet: the first write makes it.
  auto path = folder.path() / "state" / "value.json";
  Shared<int> value(SharedKey::file(path), 0);
  value.set(1);
  value.set(2);
  EXPECT_EQ(readFile(path), "1");
  dependency<SharedReferencesKey>()->flush();
  EXPECT_EQ(readFile(path), "2");
}

// Runs `rounds` rounds in which two threads write at once (`write(thread,
// round)`), then calls `check()` once both are done.
void raceWrites(int rounds, const std::function<void(int, int)>& write, const std::function<void()>& check) {
  std::barrier sync(3);
  auto writer = [&](int thread) {
    for (int round = 0; round < rounds; ++round) {
      sync.arrive_and_wait();
      write(thread, round);
      sync.arrive_and_wait();
    }
  };
  std::jthread first(writer, 0);
  std::jthread second(writer, 1);
  for (int round = 0; round < rounds; ++round) {
    sync.arrive_and_wait();
    sync.arrive_and_wait();
    check();
  }
}

// Two writers racing: whatever order their writes take, the stored form
// that storage ends with is the value memory ends with.
TEST(SharedTests, RacingWritersLeaveStorageWithTheValueInMemory) {
  constexpr int rounds = 200;
  testing::TemporaryDirectory folder;
  const auto path = folder.path() / "value.json";
  auto preferences = UserPreferences::file(folder.path() / "preferences.json");
  withDependencies([&](DependencyValues& values) { values.set<UserPreferencesKey>(preferences); }, [&] {
    Shared<int> file(SharedKey::file(path), 0);
    Shared<int> preference(SharedKey::preference("racing"), 0);
    // Another writer keeps the preferences' lock busy writing their file, so
    // the racing writers' hand-overs often queue for it together. It pauses
    // between its writes: a lock taken again at once after each write is
    // seldom won by the threads waiting for it, and on a slow disk the
    // checks between rounds waited for it for minutes.
    std::atomic<bool> stop{false};
    std::jthread other([&] {
      for (int i = 0; !stop.load(); ++i) {
        preferences->setText("other", std::to_string(i));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    int fileMismatches = 0;
    int preferenceMismatches = 0;
    raceWrites(
        rounds,
        [&](int thread, int round) {
          const int value = round * 2 + thread + 1;
          file.set(value);
          preference.set(value);
        },
        [&] {
          dependency<SharedReferencesKey>()->flush();
          if (readFile(path) != std::to_string(file.get())) ++fileMismatches;
          if (preferences->text("racing") != std::to_string(preference.get())) ++preferenceMismatches;
        });
    stop.store(true);
    EXPECT_EQ(fileMismatches, 0);
    EXPECT_EQ(preferenceMismatches, 0);
  });
}

// Every kind of key streams the same way: its value at subscription, then
// each later value once, and a write that changes nothing is not passed on.
TEST(SharedTests, ChangeStreamsOfEveryKindOfKeyPassOnEachNewValueOnce) {
  testing::TemporaryDirectory folder;
  struct Case {
    const char* name;
    SharedKey key;
  };
  const std::vector<Case> cases = {
      {"in memory", SharedKey::inMemory("counter")},
      {"preference", SharedKey::preference("view/counter")},
      {"file", SharedKey::file(folder.path() / "counter.json")},
  };
  dependency<UserPreferencesKey>()->setText("view/counter", "0");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Shared<int> reading(c.key, 0);
    Shared<int> writing(c.key, 0);
    auto stream = SharedReader<int>(reading).changes();
    EXPECT_EQ(stream.next(), 0);
    writing.set(1);
    EXPECT_EQ(stream.next(), 1);
    writing.set(1);
    writing.set(2);
    EXPECT_EQ(stream.next(), 2);
  }
}

TEST(SharedTests, AChangeStreamKeepsOnlyTheNewestValueForALateConsumer) {
  Shared<int> value(SharedKey::inMemory("late"), 0);
  auto stream = value.changes();
  for (int i = 1; i <= 3; ++i) value.set(i);
  EXPECT_EQ(stream.next(), 3);
  value.set(4);
  EXPECT_EQ(stream.next(), 4);
}

TEST(SharedTests, AFieldStreamSkipsWritesOfOtherFields) {
  Shared<StoredScope> scope(StoredScope{});
  auto stream = scope.field(&StoredScope::crop).changes();
  EXPECT_EQ(stream.next(), false);
  scope.withLock([](StoredScope& s) { s.balance.push_back("exposure"); });
  scope.withLock([](StoredScope& s) { s.crop = true; });
  EXPECT_EQ(stream.next(), true);
}

TEST(SharedTests, EndingAChangeStreamStopsItsSubscription) {
  Shared<int> value(SharedKey::inMemory("ended"), 0);
  {
    auto stream = value.changes();
    EXPECT_EQ(stream.next(), 0);
    stream.cancel();
    EXPECT_EQ(stream.next(), std::nullopt);
  }
  // Writes after the end reach no stream (and must not crash).
  value.set(1);
  auto again = value.changes();
  EXPECT_EQ(again.next(), 1);
}

}  // namespace
}  // namespace pelora

// A queued step the database refuses for the moment (a full disk, another
// program's lock) is kept: it waits, with the steps queued after it, says
// that it waits and why, and is written, in order, once the refusal ends.
#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Database/DatabaseError.h"
#include "ScratchVolumes/ScratchVolume.h"
#include "SQLiteUndo/UndoEngine.h"
#include "SQLiteUndo/UndoStack.h"
#include "SQLiteUndo/Undoable.h"
#include "TestSupport/TestSupport.h"
#include "UndoManager/UndoManager.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr RefusedSteps::Pauses kShortPauses{.forRoom = 20ms, .longestForRoom = 80ms, .forLock = 20ms,
                                            .longestForLock = 80ms};

std::int64_t freeBytes(const fs::path& path) {
  struct statvfs status {};
  if (::statvfs(path.c_str(), &status) != 0) return 0;
  return static_cast<std::int64_t>(status.f_bavail) * static_cast<std::int64_t>(status.f_frsize);
}

template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds bound = 60s) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// A project's database of one photo on a disk of its own, and the window's
// undo stack over it.
struct Project {
  explicit Project(const fs::path& folder, RefusedSteps::Pauses pauses = kShortPauses)
      : database(Database::openPool((folder / "Project.sqlite").string(), configuration())),
        engine([&] {
          database.write([](Connection& c) {
            c.execute("CREATE TABLE projectItems (id INTEGER PRIMARY KEY, rating INTEGER, notes BLOB)");
            c.execute("INSERT INTO projectItems (id, rating) VALUES (1, 0)");
          });
          return UndoEngine(database, {"projectItems"}, {}, pauses);
        }()) {
    engine.observeWaitingSteps([this](const std::optional<WaitingSteps>& waiting) {
      std::lock_guard lock(mutex);
      seen.push_back(waiting);
    });
  }
  static DatabaseConfiguration configuration() {
    DatabaseConfiguration configuration;
    configuration.busyTimeout = 20ms;
    return configuration;
  }

  // Rates the photo, with a note of `noteBytes` bytes (room the write needs).
  void rate(int stars, int noteBytes = 0) {
    withDependencies(
        [&](DependencyValues& values) {
          values.set<UndoEngine>(engine);
          values.set<UndoStack>(stack);
        },
        [&] {
          queueUndoableWrite(
              std::string(stars, '*'),
              [stars, noteBytes](Connection& c) {
                c.execute("UPDATE projectItems SET rating = ?, notes = zeroblob(?) WHERE id = 1", stars, noteBytes);
              },
              [this, stars](std::exception_ptr error) {
                std::lock_guard lock(mutex);
                completed.push_back(error ? -stars : stars);
              });
        });
  }
  std::int64_t rating() const {
    return *database.read([](Connection& c) { return c.fetchOne<std::int64_t>("SELECT rating FROM projectItems"); });
  }
  std::vector<int> completions() {
    std::lock_guard lock(mutex);
    return completed;
  }
  std::optional<WaitingSteps> lastSeen() {
    std::lock_guard lock(mutex);
    return seen.empty() ? std::nullopt : seen.back();
  }

  Database database;
  UndoEngine engine;
  std::shared_ptr<UndoManager> manager = std::make_shared<UndoManager>();
  UndoStack stack = UndoStack::live(manager);
  std::mutex mutex;
  std::vector<int> completed;
  std::vector<std::optional<WaitingSteps>> seen;
};

// How a refusal is made and ended.
enum class Refusal { fullDisk, anotherConnectionsLock };

class RefusedStep : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedStep, WaitsSaysWhyAndIsWrittenInOrderOnceTheRefusalEnds) {
  const bool full = GetParam() == Refusal::fullDisk;
  if (full && testing::ScratchVolume::unavailable()) GTEST_SKIP() << *testing::ScratchVolume::unavailable();
  testing::TemporaryDirectory folder;
  std::optional<testing::ScratchVolume> disk;
  if (full) disk.emplace(12 << 20);
  const fs::path where = full ? disk->path() : folder.path();
  Project project(where);
  std::unique_ptr<Connection> other;
  if (full) {
    // The disk keeps less than a rating's note needs.
    std::ofstream ballast(where / "ballast", std::ios::binary);
    const std::string block(4096, 'x');
    while (freeBytes(where) > 0 && ballast.write(block.data(), block.size())) ballast.flush();
  } else {
    other = Connection::open((where / "Project.sqlite").string());
    other->execute("BEGIN IMMEDIATE");
  }
  const int noteBytes = full ? 1 << 20 : 0;
  project.rate(5, noteBytes);
  project.rate(3, noteBytes);
  const WaitingSteps expected{{"*****", "***"}, full ? WriteRefusal::noRoom : WriteRefusal::locked};
  ASSERT_TRUE(eventually([&] { return project.engine.waitingSteps() == expected; }))
      << "both steps wait, the later behind the earlier";
  EXPECT_EQ(project.lastSeen(), expected);
  EXPECT_EQ(project.engine.queuedSteps(), (std::vector<std::string>{"*****", "***"}));
  std::this_thread::sleep_for(200ms);  // several pauses: tried again and refused again
  EXPECT_EQ(project.completions(), std::vector<int>{}) << "nothing is given up";
  EXPECT_EQ(project.rating(), 0);
  EXPECT_EQ(project.manager->undoMenuItemTitle(), "Undo ***") << "the steps stay on the stack";

  if (full)
    fs::remove(where / "ballast");
  else
    other->execute("COMMIT");
  ASSERT_TRUE(eventually([&] { return project.completions().size() == 2; }));
  EXPECT_EQ(project.completions(), (std::vector<int>{5, 3}));
  EXPECT_EQ(project.rating(), 3) << "the later rating lands last";
  EXPECT_EQ(project.engine.waitingSteps(), std::nullopt);
  EXPECT_EQ(project.lastSeen(), std::nullopt) << "the window hears that nothing waits any more";
  EXPECT_EQ(project.engine.queuedSteps(), std::vector<std::string>{});
  project.manager->undo();
  EXPECT_TRUE(eventually([&] { return project.rating() == 5; })) << "the kept steps undo as steps";
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedStep, ::testing::Values(Refusal::fullDisk, Refusal::anotherConnectionsLock),
                         [](const auto& info) {
                           return info.param == Refusal::fullDisk ? std::string("FullDisk")
                                                                  : std::string("AnotherConnectionsLock");
                         });

// A step refused for room is tried again only once the disk has room to go
// on, unless asked: a closing window gives it a last try at once.
TEST(RefusedSteps, AStepRefusedForRoomIsTriedAgainNowWhenAsked) {
  testing::TemporaryDirectory folder;
  Project project(folder.path(), {.forRoom = 1h, .longestForRoom = 1h, .forLock = 1h, .longestForLock = 1h});
  auto refusals = std::make_shared<std::atomic<int>>(1);
  withDependencies(
      [&](DependencyValues& values) {
        values.set<UndoEngine>(project.engine);
        values.set<UndoStack>(project.stack);
      },
      [&] {
        queueUndoableWrite("Paste Adjustments", [refusals](Connection& c) {
          c.execute("UPDATE projectItems SET rating = 2");
          if (refusals->fetch_sub(1) > 0) throw DatabaseError(13, "database or disk is full");
        });
      });
  ASSERT_TRUE(eventually([&] { return project.engine.waitingSteps().has_value(); }));
  EXPECT_EQ(waitingStepsText(*project.engine.waitingSteps()),
            "\u201cPaste Adjustments\u201d waits to be saved: the disk holding this project is full. It is saved "
            "once there is room on it.");
  project.engine.retryWaitingSteps();
  ASSERT_TRUE(eventually([&] { return project.rating() == 2; }));
  EXPECT_TRUE(eventually([&] { return project.engine.queuedSteps().empty(); }));
  EXPECT_EQ(project.engine.waitingSteps(), std::nullopt);
}

// An undo asked for while its step waits is queued behind the step: once
// the lock goes the step is written, then undone, never the other way round.
TEST(RefusedSteps, AnUndoOfAStepThatWaitsRunsAfterIt) {
  testing::TemporaryDirectory folder;
  Project project(folder.path());
  project.stack = UndoStack::live(project.manager, /*queuesReplays=*/true);
  auto other = Connection::open((folder.path() / "Project.sqlite").string());
  other->execute("BEGIN IMMEDIATE");
  project.rate(5);
  ASSERT_TRUE(eventually([&] { return project.engine.waitingSteps().has_value(); }));
  project.manager->undo();
  EXPECT_EQ(project.engine.waitingSteps(), (WaitingSteps{{"*****", "Undo *****"}, WriteRefusal::locked}));
  other->execute("COMMIT");
  ASSERT_TRUE(eventually([&] { return project.engine.queuedSteps().empty(); }));
  EXPECT_EQ(project.completions(), std::vector<int>{5});
  EXPECT_EQ(project.rating(), 0) << "written, then undone";
  EXPECT_EQ(project.manager->redoMenuItemTitle(), "Redo *****");
}

// A step queued while an earlier one is still being written goes to the
// writer at once; should the earlier one then be refused, the later one is
// held behind it, not written first: the later rating lands last.
TEST(RefusedSteps, AStepQueuedBehindOneThatIsThenRefusedIsWrittenAfterIt) {
  testing::TemporaryDirectory folder;
  Project project(folder.path());
  auto refusals = std::make_shared<std::atomic<int>>(1);
  std::promise<void> entered;
  std::promise<void> goOn;
  auto go = goOn.get_future().share();
  withDependencies(
      [&](DependencyValues& values) {
        values.set<UndoEngine>(project.engine);
        values.set<UndoStack>(project.stack);
      },
      [&] {
        queueUndoableWrite("*****", [&, refusals, go](Connection& c) {
          c.execute("UPDATE projectItems SET rating = 5");
          if (refusals->load() > 0) {
            entered.set_value();
            go.wait();  // the next step is queued meanwhile
          }
          if (refusals->fetch_sub(1) > 0) throw DatabaseError(13, "database or disk is full");
        });
        entered.get_future().wait();
        queueUndoableWrite("***", [](Connection& c) { c.execute("UPDATE projectItems SET rating = 3"); });
      });
  goOn.set_value();
  ASSERT_TRUE(eventually([&] { return project.engine.waitingSteps().has_value(); }));
  project.engine.retryWaitingSteps();
  ASSERT_TRUE(eventually([&] {
    if (project.engine.waitingSteps()) project.engine.retryWaitingSteps();
    return project.engine.queuedSteps().empty();
  }));
  EXPECT_EQ(project.rating(), 3) << "the later rating lands last";
  project.manager->undo();
  EXPECT_TRUE(eventually([&] { return project.rating() == 5; })) << "the steps undo in their order";
}

// A quit that leaves the steps that wait ends them at once, with the
// refusal that kept them: nothing that waits on their completions outlives
// it, no further try holds the writer, and none is written later. A step
// queued after that is written, or fails, as a plain write.
TEST(RefusedSteps, StoppedTriesEndTheStepsThatWaitWithTheirRefusal) {
  testing::TemporaryDirectory folder;
  Project project(folder.path());
  auto other = Connection::open((folder.path() / "Project.sqlite").string());
  other->execute("BEGIN IMMEDIATE");
  project.rate(5);
  project.rate(3);
  ASSERT_TRUE(eventually([&] {
    const auto waiting = project.engine.waitingSteps();
    return waiting && waiting->names.size() == 2;
  }));
  project.engine.stopTryingWaitingSteps();
  ASSERT_TRUE(eventually([&] { return project.completions().size() == 2; }))
      << "a step whose try was under way ends with that try";
  EXPECT_EQ(project.completions(), (std::vector<int>{-5, -3})) << "in their order, each with its refusal";
  EXPECT_EQ(project.engine.waitingSteps(), std::nullopt);
  EXPECT_EQ(project.lastSeen(), std::nullopt);
  EXPECT_EQ(project.engine.queuedSteps(), std::vector<std::string>{});
  EXPECT_EQ(project.manager->undoMenuItemTitle(), "Undo") << "the steps leave the stack";
  other->execute("COMMIT");
  project.engine.retryWaitingSteps();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(project.rating(), 0) << "no try after the quit left them";
  project.rate(4);
  ASSERT_TRUE(eventually([&] { return project.completions().size() == 3; }));
  EXPECT_EQ(project.completions().back(), 4);
  EXPECT_EQ(project.rating(), 4);
}

// A try asked for while a step's write is under way is answered by that
// write: refused, the step waits its pause instead of going again at once
// (which would hold the writer for another busy wait at a quit).
TEST(RefusedSteps, ARetryAskedDuringATryIsAnsweredByIt) {
  testing::TemporaryDirectory folder;
  Project project(folder.path(), {.forRoom = 1h, .longestForRoom = 1h, .forLock = 1h, .longestForLock = 1h});
  auto tries = std::make_shared<std::atomic<int>>(0);
  std::promise<void> entered;
  std::promise<void> goOn;
  auto go = goOn.get_future().share();
  withDependencies(
      [&](DependencyValues& values) {
        values.set<UndoEngine>(project.engine);
        values.set<UndoStack>(project.stack);
      },
      [&] {
        queueUndoableWrite("*****", [&, tries, go](Connection& c) {
          c.execute("UPDATE projectItems SET rating = 5");
          if (tries->fetch_add(1) == 0) {
            entered.set_value();
            go.wait();
          }
          throw DatabaseError(5, "database is locked");
        });
      });
  entered.get_future().wait();
  project.engine.retryWaitingSteps();
  goOn.set_value();
  ASSERT_TRUE(eventually([&] { return project.engine.waitingSteps().has_value(); }));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(tries->load(), 1);
  project.engine.retryWaitingSteps();
  EXPECT_TRUE(eventually([&] { return tries->load() == 2; })) << "a retry asked once it waits goes at once";
  project.engine.stopTryingWaitingSteps();
  EXPECT_TRUE(eventually([&] { return project.engine.queuedSteps().empty(); }));
}

// A failure that waiting does not mend ends the step as before.
TEST(RefusedSteps, OnlyRoomAndLocksAreWaitedFor) {
  struct Case {
    int code;
    std::optional<WriteRefusal> refusal;
  };
  for (const auto& c : {Case{13, WriteRefusal::noRoom}, Case{4874, WriteRefusal::noRoom}, Case{5, WriteRefusal::locked},
                        Case{6, WriteRefusal::locked}, Case{11, std::nullopt}, Case{19, std::nullopt},
                        Case{2067, std::nullopt}})
    EXPECT_EQ(writeRefusal(std::make_exception_ptr(DatabaseError(c.code, "refused"))), c.refusal) << c.code;
  EXPECT_EQ(writeRefusal(std::make_exception_ptr(std::runtime_error("no"))), std::nullopt);
  EXPECT_EQ(writeRefusal(nullptr), std::nullopt);
  EXPECT_EQ(waitingStepsText({{"\u2605", "Rename Group"}, WriteRefusal::locked}),
            "2 edits wait to be saved: another program is using this project\u2019s database. They are saved once it "
            "lets go of it.");
}

}  // namespace
}  // namespace pelora

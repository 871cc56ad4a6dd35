// Barriers end into reconciled undo steps that the window's undo manager
// undoes and redoes through the engine.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "Concurrency/Task.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "SQLiteUndo/UndoCoordinator.h"
#include "SQLiteUndo/UndoEngine.h"
#include "SQLiteUndo/UndoStack.h"
#include "SQLiteUndo/Undoable.h"
#include "UndoManager/UndoManager.h"

namespace pelora {
namespace {

class Engine : public ::testing::Test {
 protected:
  static Database makeDatabase() {
    auto database = Database::inMemory();
    database.write([](Connection& c) {
      c.execute("CREATE TABLE looks (name TEXT, shortcut INTEGER UNIQUE)");
      c.execute("CREATE TABLE notes (body TEXT)");
      c.execute("CREATE TABLE other (x)");
      c.execute("INSERT INTO looks VALUES ('A', 1), ('B', 2)");
    });
    return database;
  }

  // Runs `body` with the engine and a window's stack over `manager`.
  template <class F>
  decltype(auto) inWindow(F&& body) {
    return withDependencies(
        [&](DependencyValues& values) {
          values.set<UndoEngine>(engine);
          values.set<UndoStack>(stack);
        },
        std::forward<F>(body));
  }
  void write(const std::string& sql) {
    database.write([&](Connection& c) { c.executeScript(sql); });
  }
  void undoable(const std::string& name, const std::string& sql) {
    inWindow([&] { pelora::undoable(name, [&] { write(sql); }); });
  }
  std::vector<std::string> log() {
    return database.read([](Connection& c) { return c.fetchAll<std::string>("SELECT sql FROM undolog ORDER BY seq"); });
  }
  std::string looks() {
    return database.read([](Connection& c) {
      std::string out;
      c.forEachRow("SELECT rowid, name, quote(shortcut) FROM looks ORDER BY rowid", [&](RowReader& row) {
        auto [id, name, shortcut] = row.read<std::int64_t, std::string, std::string>();
        out += std::to_string(id) + name + shortcut + " ";
      });
      return out;
    });
  }
  std::vector<std::string> messages(const char* category) { return capture.messages("SQLiteUndo", category); }

  LogCapture capture;
  Database database = makeDatabase();
  UndoEngine engine{database, {"looks", "notes"}};
  std::shared_ptr<UndoManager> manager = std::make_shared<UndoManager>();
  UndoStack stack = UndoStack::live(manager);
};

TEST_F(Engine, AnInsertUpdatedTwiceReconcilesToItsDelete) {
  undoable("Add", "INSERT INTO looks VALUES ('C', 3); UPDATE looks SET name = 'D' WHERE rowid = 3;"
                  "UPDATE looks SET shortcut = 4 WHERE rowid = 3");
  EXPECT_EQ(log(), (std::vector<std::string>{"D\tlooks\t3"}));
  manager->undo();
  EXPECT_EQ(looks(), "1A1 2B2 ");
}

TEST_F(Engine, UpdatesOfOneRowCollapseToTheirOldestValues) {
  undoable("Rename", "UPDATE looks SET name = 'X' WHERE rowid = 1; UPDATE looks SET name = 'Y', shortcut = 7 WHERE rowid = 1");
  EXPECT_EQ(log(), (std::vector<std::string>{"U\tlooks\t1\tname\t'A'\tshortcut\t1"}));
  auto history = messages("UndoHistory");
  EXPECT_NE(std::find(history.begin(), history.end(), "Reconciled: removed 1 duplicate undolog entries"), history.end());
  manager->undo();
  EXPECT_EQ(looks(), "1A1 2B2 ");
}

// A step that changes nothing ends empty, in each form of step: nothing is
// wrong, so nothing is logged as an error; the debug line keeps the hint.
TEST_F(Engine, AStepThatChangesNothingLeavesAnEmptyBarrierAndNoError) {
  const std::string nothing = "INSERT INTO looks VALUES ('C', 3); DELETE FROM looks WHERE rowid = 3";
  undoable("Nothing", nothing);
  inWindow([&] { pelora::undoableWrite("Nothing Again", [&](Connection& c) { c.executeScript(nothing); }); });
  std::promise<void> done;
  inWindow([&] {
    pelora::queueUndoableWrite(
        "Select All", [](Connection& c) { c.execute("UPDATE looks SET name = name WHERE 0"); },
        [&](std::exception_ptr) { done.set_value(); });
  });
  done.get_future().get();
  EXPECT_TRUE(log().empty());
  EXPECT_FALSE(manager->canUndo());
  std::vector<std::string> empty;
  for (const auto& record : capture.records()) {
    if (record.category != "UndoCoordinator") continue;
    EXPECT_NE(record.level, LogLevel::error) << record.message;
    if (record.message.starts_with("End barrier (empty)")) empty.push_back(record.message);
  }
  EXPECT_EQ(empty.size(), 3u);
  EXPECT_NE(std::find(empty.begin(), empty.end(),
                      "End barrier (empty): Nothing — no database changes were captured.\n\nDid you forget to "
                      "register a table with the UndoEngine?\n\nRegistered tables:\n  looks\n  notes"),
            empty.end());
}

// Undo restores the values one step at a time, so UNIQUE holds throughout.
TEST_F(Engine, AShortcutSwapUndoesAndRedoesExactly) {
  undoable("Swap Shortcuts",
           "UPDATE looks SET shortcut = NULL WHERE rowid = 1; UPDATE looks SET shortcut = 1 WHERE rowid = 2;"
           "UPDATE looks SET shortcut = 2 WHERE rowid = 1");
  EXPECT_EQ(looks(), "1A2 2B1 ");
  manager->undo();
  EXPECT_EQ(looks(), "1A1 2B2 ");
  manager->redo();
  EXPECT_EQ(looks(), "1A2 2B1 ");
  manager->undo();
  EXPECT_EQ(looks(), "1A1 2B2 ");
}

// A new row that reuses a deleted row's rowid keeps a history of its own.
TEST_F(Engine, AReusedRowidUndoesAndRedoesExactly) {
  undoable("Replace", "UPDATE looks SET name = 'X' WHERE rowid = 2; DELETE FROM looks WHERE rowid = 2;"
                      "INSERT INTO looks VALUES ('New', 5); UPDATE looks SET shortcut = 6 WHERE rowid = 2");
  EXPECT_EQ(looks(), "1A1 2New6 ");
  manager->undo();
  EXPECT_EQ(looks(), "1A1 2B2 ");
  manager->redo();
  EXPECT_EQ(looks(), "1A1 2New6 ");
}

TEST_F(Engine, UndoAndRedoAnnounceTheRowsTheyTouched) {
  undoable("Rename Both", "UPDATE looks SET name = name || '!'");
  auto events = stack.events();
  manager->undo();
  manager->redo();
  AffectedItems both{{"looks", 1}, {"looks", 2}};
  auto undone = events.next();
  EXPECT_EQ(undone, (UndoEvent{UndoEvent::Kind::undo, "Rename Both", both}));
  EXPECT_EQ(events.next(), (UndoEvent{UndoEvent::Kind::redo, "Rename Both", both}));
  EXPECT_EQ(undone->affectedIDs("looks"), (std::unordered_set<std::int64_t>{1, 2}));
  EXPECT_EQ(undone->affectedIDs("notes"), std::nullopt);
}

TEST_F(Engine, AnUndoThatFailsLeavesTablesAndLogAsTheyWere) {
  undoable("Delete", "DELETE FROM looks WHERE rowid = 1");
  write("INSERT INTO looks VALUES ('C', 1)");  // outside any barrier: the undo now collides
  auto before = log();
  auto events = stack.events();
  manager->undo();
  EXPECT_EQ(looks(), "2B2 3C1 ");
  EXPECT_EQ(log(), before);
  auto lines = messages("UndoStack");
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.starts_with("Undo failed for \"Delete\": "); }));
  EXPECT_FALSE(manager->canRedo());
}

TEST_F(Engine, EndingAnUnknownBarrierLogsAndDoesNothing) {
  UUID id = engine.beginBarrier("Twice");
  inWindow([&] {
    engine.endBarrier(id);
    engine.endBarrier(id);
  });
  auto lines = messages("UndoCoordinator");
  EXPECT_EQ(lines.back(), "Attempted to end unknown barrier: " + barrierIDText(id));
}

TEST_F(Engine, ABarrierWithoutAnUndoManagerIsDiscarded) {
  manager.reset();
  ExpectedIssues issue("No UndoManager set.");
  undoable("Lost", "UPDATE looks SET name = 'Z'");
  EXPECT_EQ(issue.matched(), 1);
  EXPECT_TRUE(log().empty());
  auto stackLines = messages("UndoStack");
  EXPECT_NE(std::find(stackLines.begin(), stackLines.end(),
                      "SQLiteUndo state after \"Lost\" — undoManager is nil, registration dropped\n  Undo: (empty)\n"
                      "  Redo: (empty)"),
            stackLines.end());
  EXPECT_TRUE(messages("UndoCoordinator").back().starts_with("Discarded unregistered barrier "));
  EXPECT_TRUE(messages("UndoCoordinator").back().ends_with(" — its changes are not undoable"));
}

TEST_F(Engine, ChangesToUnregisteredTablesAreReportedAndTheStepKept) {
  EXPECT_EQ(UndoCoordinator::unregisteredTablesMessage("Edit", {"v", "w"}),
            "Barrier 'Edit' modified tables not registered with UndoEngine: v, w. These changes won't be undone. "
            "Register the tables with UndoEngine, or add them to 'untracked:' if this is intentional.");
  database.write([](Connection& c) { installUndoTriggers(c, "other"); });
  ExpectedIssues issue("modified tables not registered with UndoEngine: other.");
  undoable("Edit", "INSERT INTO other VALUES (1); INSERT INTO notes VALUES ('n')");
  EXPECT_EQ(issue.matched(), 1);
  EXPECT_EQ(log().size(), 2u);
  EXPECT_TRUE(manager->canUndo());
}

// A step may capture a table the engine leaves alone, for itself only: its
// undo and redo replay those rows too, nothing is reported, and the same
// table's changes outside the capture (or in later steps) stay untracked.
TEST_F(Engine, AStepCapturesAnUntrackedTableForItselfOnly) {
  write("INSERT INTO other VALUES (1), (2), (3)");
  auto others = [&] {
    return database.read([](Connection& c) { return c.fetchAll<std::int64_t>("SELECT x FROM other ORDER BY x"); });
  };
  auto captures = [&] {
    return database.read([](Connection& c) {
      return *c.fetchOne<std::int64_t>("SELECT count(*) FROM temp.sqlite_master WHERE name GLOB '_undo_other_*'");
    });
  };
  inWindow([&] {
    pelora::undoable("Remove", [&] {
      database.write([](Connection& c) {
        c.execute("UPDATE looks SET name = 'Z' WHERE rowid = 1");
        withCapturedTables(c, {"other", "looks"}, [&] { c.execute("DELETE FROM other WHERE x < 3"); });
        c.execute("UPDATE other SET x = 30 WHERE x = 3");
      });
    });
  });
  EXPECT_EQ(captures(), 0);
  EXPECT_EQ(others(), (std::vector<std::int64_t>{30}));

  manager->undo();
  EXPECT_EQ(looks(), "1A1 2B2 ");
  EXPECT_EQ(others(), (std::vector<std::int64_t>{1, 2, 30}));
  manager->redo();
  EXPECT_EQ(looks(), "1Z1 2B2 ");
  EXPECT_EQ(others(), (std::vector<std::int64_t>{30}));
  manager->undo();
  EXPECT_EQ(others(), (std::vector<std::int64_t>{1, 2, 30}));
  EXPECT_EQ(captures(), 0);
  // The tracked table's own triggers were left as they were.
  EXPECT_TRUE(database.read([](Connection& c) { return hasUndoTriggers(c, "looks"); }));

  undoable("Later", "DELETE FROM other WHERE x = 1; UPDATE looks SET name = 'Y' WHERE rowid = 2");
  manager->undo();
  EXPECT_EQ(others(), (std::vector<std::int64_t>{2, 30}));
}

// A capture whose operation fails leaves no triggers behind in the write.
TEST_F(Engine, AFailedCaptureLeavesNoTriggers) {
  database.write([](Connection& c) {
    EXPECT_THROW(withCapturedTables(c, {"other"}, [] { throw std::runtime_error("no"); }), std::runtime_error);
    EXPECT_FALSE(hasUndoTriggers(c, "other"));
  });
}

// A captured row made again outside the history (a folder imported again
// after its removal) blocks the step's undo: the replay fails as a whole,
// loses no row and leaves no capture behind.
TEST_F(Engine, AnUndoBlockedByARowMadeAgainChangesNothing) {
  write("CREATE UNIQUE INDEX other_x ON other(x); INSERT INTO other VALUES (1), (2)");
  auto others = [&] {
    return database.read([](Connection& c) {
      return c.fetchAll<std::int64_t>("SELECT rowid * 10 + x FROM other ORDER BY rowid");
    });
  };
  inWindow([&] {
    pelora::undoable("Remove", [&] {
      database.write([](Connection& c) {
        c.execute("UPDATE looks SET name = 'Z' WHERE rowid = 1");
        withCapturedTables(c, {"other"}, [&] { c.execute("DELETE FROM other WHERE x = 1"); });
      });
    });
  });
  write("INSERT INTO other VALUES (1)");  // rowid 3
  manager->undo();
  EXPECT_EQ(looks(), "1Z1 2B2 ");
  EXPECT_EQ(others(), (std::vector<std::int64_t>{22, 31}));
  EXPECT_FALSE(database.read([](Connection& c) { return hasUndoTriggers(c, "other"); }));
  undoable("Later", "DELETE FROM other WHERE x = 2; UPDATE looks SET name = 'Y' WHERE rowid = 2");
  for (const auto& entry : log()) EXPECT_FALSE(entry.starts_with("I\tother\t2")) << entry;
}

TEST_F(Engine, NestedUndoablesAreTwoStepsTheInnerFirst) {
  stack = UndoStack::inMemory();
  inWindow([&] {
    pelora::undoable("Outer", [&] {
      write("UPDATE looks SET name = 'O' WHERE rowid = 1");
      pelora::undoable("Inner", [&] { write("UPDATE looks SET name = 'I' WHERE rowid = 2"); });
    });
  });
  EXPECT_EQ(stack.currentState(), (UndoStackState{{"Outer", "Inner"}, {}}));
}

TEST_F(Engine, AFailingOperationCancelsItsBarrierAndKeepsWhatItCommitted) {
  EXPECT_THROW(inWindow([&] {
                 pelora::undoable("Fails", [&] {
                   write("UPDATE looks SET name = 'Kept' WHERE rowid = 1");
                   throw std::runtime_error("no");
                 });
               }),
               std::runtime_error);
  EXPECT_EQ(looks(), "1Kept1 2B2 ");
  EXPECT_TRUE(log().empty());
  EXPECT_EQ(messages("UndoCoordinator").back(), "Cancel barrier: Fails");
  EXPECT_FALSE(manager->canUndo());
}

TEST_F(Engine, AWorkerTheCallerWaitsForRegistersItsStep) {
  inWindow([&] {
    Task<void> worker([&] { pelora::undoable("Background", [&] { write("UPDATE looks SET name = 'W'"); }); });
    worker.value();
  });
  EXPECT_EQ(manager->undoMenuItemTitle(), "Undo Background");
}

TEST_F(Engine, TheAwaitedFormIsOneStepToo) {
  inWindow([&] {
    undoableAsync("Later", [&] { return Task<void>([&] { write("UPDATE looks SET name = 'L'"); }); }).value();
  });
  manager->undo();
  EXPECT_EQ(looks(), "1A1 2B2 ");
}

// The edit and its undo record are one job of the writer: a write queued
// behind the step finds it stored, closed and registered, and the step
// undoes and redoes under its name like one made by `undoable`.
TEST_F(Engine, AQueuedStepIsOneWriterJobStoredAndRegisteredBeforeTheNextWrite) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Holds the writer, so that the step and the probe queue behind it.
  database.asyncWrite([released](Connection&) { released.wait(); });
  std::exception_ptr stepError = std::make_exception_ptr(std::runtime_error("not called"));
  inWindow([&] {
    pelora::queueUndoableWrite(
        "Rename", [](Connection& c) { c.execute("UPDATE looks SET name = 'Q' WHERE rowid = 1"); },
        [&](std::exception_ptr error) { stepError = error; });
  });
  struct Seen {
    std::string looks;
    std::int64_t logRows = 0;
    std::optional<std::string> undoTitle;
  };
  std::promise<Seen> probe;
  database.asyncWrite([&](Connection& c) {
    Seen seen;
    seen.looks = *c.fetchOne<std::string>("SELECT group_concat(name, '') FROM looks");
    seen.logRows = *c.fetchOne<std::int64_t>("SELECT count(*) FROM undolog");
    seen.undoTitle = manager->undoMenuItemTitle();
    probe.set_value(seen);
  });
  release.set_value();
  const Seen seen = probe.get_future().get();
  EXPECT_EQ(stepError, nullptr);
  EXPECT_EQ(seen.looks, "QB");
  EXPECT_EQ(seen.logRows, 1);
  EXPECT_EQ(seen.undoTitle, "Undo Rename");
  manager->undo();
  EXPECT_EQ(looks(), "1A1 2B2 ");
  manager->redo();
  EXPECT_EQ(looks(), "1Q1 2B2 ");
}

// The blocking form answers the body's result; a body that fails rolls back
// the edit with its log rows, leaves no barrier open and no step, and its
// error passes on (to the caller, or to the queued step's completion).
TEST_F(Engine, AStepInOneWriteAnswersItsResultAndAFailureLeavesNothing) {
  const std::int64_t changed = inWindow([&] {
    return pelora::undoableWrite("Rename Both", [](Connection& c) {
      c.execute("UPDATE looks SET name = name || '!'");
      return static_cast<std::int64_t>(c.changesCount());
    });
  });
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(manager->undoMenuItemTitle(), "Undo Rename Both");
  manager->undo();
  EXPECT_EQ(looks(), "1A1 2B2 ");
  const auto logBefore = log();  // the redo's rows

  EXPECT_THROW(inWindow([&] {
                 pelora::undoableWrite("Fails", [](Connection& c) {
                   c.execute("UPDATE looks SET name = 'Gone' WHERE rowid = 1");
                   throw std::runtime_error("no");
                 });
               }),
               std::runtime_error);
  std::promise<std::exception_ptr> failed;
  inWindow([&] {
    pelora::queueUndoableWrite(
        "Fails Later",
        [](Connection& c) {
          c.execute("UPDATE looks SET name = 'Gone' WHERE rowid = 2");
          throw std::runtime_error("later");
        },
        [&](std::exception_ptr error) { failed.set_value(error); });
  });
  EXPECT_NE(failed.get_future().get(), nullptr);
  EXPECT_EQ(looks(), "1A1 2B2 ");
  EXPECT_EQ(log(), logBefore);
  EXPECT_FALSE(manager->canUndo());
  // A queued step is a new step from when it is asked for: like any, it
  // clears what could be redone, also when its write then fails.
  EXPECT_FALSE(manager->canRedo());
}

// An undo asked for while a queued step waits for the writer is that step's:
// the step is on the stack under its name at once, and the undo's replay,
// queued behind it, finds it stored. A queued step that changes nothing
// leaves the stack, so the next undo is the step before it.
TEST_F(Engine, AnUndoBeforeAQueuedStepIsStoredUndoesThatStep) {
  undoable("Rename First", "UPDATE looks SET name = 'F' WHERE rowid = 1");
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  database.asyncWrite([released](Connection&) { released.wait(); });
  inWindow([&] {
    pelora::queueUndoableWrite("Rename Second", [](Connection& c) { c.execute("UPDATE looks SET name = 'S' WHERE rowid = 2"); });
  });
  EXPECT_EQ(manager->undoMenuItemTitle(), "Undo Rename Second");
  std::thread undoing([&] { manager->undo(); });  // waits for the writer
  release.set_value();
  undoing.join();
  EXPECT_EQ(looks(), "1F1 2B2 ");
  EXPECT_EQ(manager->undoMenuItemTitle(), "Undo Rename First");
  EXPECT_EQ(manager->redoMenuItemTitle(), "Redo Rename Second");

  std::promise<void> done;
  inWindow([&] {
    pelora::queueUndoableWrite(
        "Rename Again", [](Connection& c) { c.execute("UPDATE looks SET name = 'F' WHERE rowid = 1"); },
        [&](std::exception_ptr) { done.set_value(); });
  });
  done.get_future().get();
  EXPECT_EQ(manager->undoMenuItemTitle(), "Undo Rename First");
  EXPECT_EQ(stack.currentState().undo, (std::vector<std::string>{"Rename First"}));
  manager->undo();
  EXPECT_EQ(looks(), "1A1 2B2 ");
}

// What a closing window waits for: the queued steps and replays not yet run,
// by name in the order asked, each gone once its write ran, stored or failed.
TEST_F(Engine, TheQueuedStepsAreNamedUntilTheirWritesRan) {
  stack = UndoStack::live(manager, /*queuesReplays=*/true);
  undoable("Rename First", "UPDATE looks SET name = 'F' WHERE rowid = 1");
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  database.asyncWrite([released](Connection&) { released.wait(); });
  inWindow([&] {
    pelora::queueUndoableWrite("Fails", [](Connection&) { throw std::runtime_error("no"); });
    pelora::queueUndoableWrite("Rename Second", [](Connection& c) { c.execute("UPDATE looks SET name = 'S' WHERE rowid = 2"); });
  });
  manager->undo();
  EXPECT_EQ(engine.queuedSteps(), (std::vector<std::string>{"Fails", "Rename Second", "Undo Rename Second"}));
  const QueuedWrites writes = database.queuedWrites();
  release.set_value();
  ASSERT_TRUE(writes.waitFor(std::chrono::seconds(30)));
  EXPECT_EQ(engine.queuedSteps(), std::vector<std::string>{});
  EXPECT_EQ(looks(), "1F1 2B2 ");
}

// A queued step that stores nothing while another thread holds the manager
// (an undo in progress that waits for the writer) leaves the stack without
// the writer waiting for that thread.
TEST_F(Engine, AnEmptyQueuedStepLeavesTheStackWhileAnUndoHoldsTheManager) {
  undoable("Rename First", "UPDATE looks SET name = 'F' WHERE rowid = 1");
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  database.asyncWrite([released](Connection&) { released.wait(); });
  inWindow([&] {
    pelora::queueUndoableWrite("Nothing", [](Connection& c) { c.execute("UPDATE looks SET name = 'F' WHERE rowid = 1"); });
  });
  manager->beginUndoGrouping();  // held as an undo holds it
  std::promise<void> stepDone;
  database.asyncWrite([&](Connection&) { stepDone.set_value(); });
  release.set_value();
  ASSERT_EQ(stepDone.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  manager->endUndoGrouping();
  for (int i = 0; i < 2000 && manager->undoActionName() != "Rename First"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(manager->undoMenuItemTitle(), "Undo Rename First");
}

// A window's stack: its undo and redo queue their replays on the writer and
// return while it is busy; the replays run in order behind what was queued.
TEST_F(Engine, AWindowsUndoAndRedoReturnAtOnceTheirReplaysQueuedInOrder) {
  stack = UndoStack::live(manager, /*queuesReplays=*/true);
  undoable("Rename First", "UPDATE looks SET name = 'F' WHERE rowid = 1");
  auto events = stack.events();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  database.asyncWrite([released](Connection&) { released.wait(); });
  auto asked = std::async(std::launch::async, [&] {
    manager->undo();
    manager->redo();
    manager->undo();
  });
  const bool returned = asked.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  if (!returned) release.set_value();
  ASSERT_TRUE(returned) << "the undo waited for the busy writer";
  EXPECT_EQ(manager->redoMenuItemTitle(), "Redo Rename First");
  EXPECT_FALSE(manager->canUndo());
  release.set_value();
  asked.wait();
  database.write([](Connection&) {});  // behind the replays
  EXPECT_EQ(looks(), "1A1 2B2 ");
  AffectedItems first{{"looks", 1}};
  EXPECT_EQ(events.next(), (UndoEvent{UndoEvent::Kind::undo, "Rename First", first}));
  EXPECT_EQ(events.next(), (UndoEvent{UndoEvent::Kind::redo, "Rename First", first}));
  EXPECT_EQ(events.next(), (UndoEvent{UndoEvent::Kind::undo, "Rename First", first}));
  EXPECT_EQ(stack.currentState(), (UndoStackState{{}, {"Rename First"}}));
  manager->redo();
  database.write([](Connection&) {});
  EXPECT_EQ(looks(), "1F1 2B2 ");
}

// A queued replay that fails on the writer leaves tables and log as they
// were, takes the step it filed off again and announces nothing.
TEST_F(Engine, AQueuedUndoThatFailsLeavesNeitherSideAndAnnouncesNothing) {
  stack = UndoStack::live(manager, /*queuesReplays=*/true);
  undoable("Delete", "DELETE FROM looks WHERE rowid = 1");
  write("INSERT INTO looks VALUES ('C', 1)");  // outside any barrier: the undo now collides
  const auto before = log();
  auto events = stack.events();
  std::promise<void> release;
  database.asyncWrite([released = release.get_future().share()](Connection&) { released.wait(); });
  auto asked = std::async(std::launch::async, [&] { manager->undo(); });
  const bool returned = asked.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  if (!returned) release.set_value();
  ASSERT_TRUE(returned) << "the undo waited for the busy writer";
  EXPECT_TRUE(manager->canRedo());  // filed before the replay runs
  release.set_value();
  database.write([](Connection&) {});
  EXPECT_EQ(looks(), "2B2 3C1 ");
  EXPECT_EQ(log(), before);
  EXPECT_FALSE(manager->canRedo());
  EXPECT_FALSE(manager->canUndo());
  EXPECT_EQ(stack.currentState(), (UndoStackState{}));
  auto lines = messages("UndoEngine");
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.starts_with("Undo of \"Delete\" failed: "); }));
  stack.emit({UndoEvent::Kind::redo, "Marker", {}});
  EXPECT_EQ(events.next()->name, "Marker");
}

// A queued step with no window to take it is discarded like any other.
TEST_F(Engine, AQueuedStepWithoutAnUndoManagerIsDiscarded) {
  manager.reset();
  ExpectedIssues issue("No UndoManager set.");
  std::promise<void> done;
  inWindow([&] {
    pelora::queueUndoableWrite(
        "Lost", [](Connection& c) { c.execute("UPDATE looks SET name = 'Z'"); },
        [&](std::exception_ptr) { done.set_value(); });
  });
  done.get_future().get();
  EXPECT_EQ(looks(), "1Z1 2Z2 ");
  EXPECT_TRUE(log().empty());  // discarded in the step's own transaction
  EXPECT_EQ(issue.matched(), 1);
  EXPECT_TRUE(messages("UndoCoordinator").back().starts_with("Discarded unregistered barrier "));
}

TEST(UnimplementedUndoEngine, BeginsFreshBarriersAndThrowsOnTheRest) {
  auto engine = UndoEngine::unimplemented();
  ExpectedIssues issues("Unimplemented: 'UndoEngine.");
  EXPECT_NE(engine.beginBarrier("A"), engine.beginBarrier("A"));
  EXPECT_THROW(engine.endBarrier(UUID::random()), UnimplementedError);
  EXPECT_THROW(engine.cancelBarrierAsync(UUID::random()), UnimplementedError);
  EXPECT_EQ(issues.matched(), 4);
}

}  // namespace
}  // namespace pelora

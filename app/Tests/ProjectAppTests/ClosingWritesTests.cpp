// The close of a project's storage waits for the edits its writer still
// holds: within the bound they land and nothing is said; past it the log
// names them, the person who asked for the quit is told, and a window closed
// while the application stays leaves them to the writer and to the way out.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <atomic>
#include <future>
#include <thread>
#include <string>
#include <vector>

#include "Logging/Logger.h"
#include "ProjectApp/ClosingWrites.h"
#include "Database/DatabaseError.h"
#include "SQLiteUndo/UndoEngine.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;

// A project whose writer holds a rating of the selection until released.
struct HeldRating {
  Database database = Database::inMemory();
  UndoEngine engine = [this] {
    database.write([](Connection& c) { c.execute("CREATE TABLE projectItems (rating INTEGER)"); });
    return UndoEngine(database, {"projectItems"});
  }();
  std::promise<void> release;

  HeldRating() {
    database.asyncWrite([held = release.get_future().share()](Connection&) { held.wait(); });
    // The window's stack is the test's: it takes every step.
    engine.queue("★★★★★", [](Connection& c) { c.execute("INSERT INTO projectItems VALUES (5)"); }, {});
  }
  ~HeldRating() {
    try {
      release.set_value();
    } catch (const std::future_error&) {
    }
  }
  ClosingWrites closing() const { return {"Large", database.queuedWrites(), engine.queuedSteps}; }
  std::int64_t stored() const {
    return database.read([](Connection& c) { return *c.fetchOne<std::int64_t>("SELECT count(*) FROM projectItems"); });
  }
};

struct Told {
  std::string title, text;
};

std::vector<LogRecord> appLog(const LogCapture& capture, LogLevel level) {
  std::vector<LogRecord> found;
  for (const auto& record : capture.records())
    if (record.category == "AppFeature" && record.level == level) found.push_back(record);
  return found;
}

TEST(ClosingWrites, WritesThatLandWithinTheBoundAreWaitedForAndNothingIsSaid) {
  LogCapture capture;
  HeldRating project;
  const ClosingWrites closing = project.closing();
  std::vector<Told> told;
  auto releasing = std::async(std::launch::async, [&] { project.release.set_value(); });
  EXPECT_TRUE(awaitClosingWrites(closing, 30s, QuitCause::command,
                                 [&](const std::string& title, const std::string& text) { told.push_back({title, text}); }));
  releasing.get();
  EXPECT_EQ(project.stored(), 1);
  EXPECT_TRUE(told.empty());
  EXPECT_TRUE(appLog(capture, LogLevel::error).empty());
  EXPECT_EQ(project.engine.queuedSteps(), std::vector<std::string>{});
}

// Past the bound, by what asked for the close.
TEST(ClosingWrites, WritesStillHeldAtTheBoundAreSaid) {
  struct Case {
    QuitCause cause;
    bool tellsThePerson;
    LogLevel level;
    std::string logged;
  };
  const std::vector<Case> cases{
      {QuitCause::command, true, LogLevel::error, "Quitting before \u201c★★★★★\u201d of \u201cLarge\u201d could be written (waited 0 s)"},
      {QuitCause::signal, false, LogLevel::error, "Quitting before \u201c★★★★★\u201d of \u201cLarge\u201d could be written (waited 0 s)"},
      {QuitCause::lostDisplay, false, LogLevel::error, "Quitting before \u201c★★★★★\u201d of \u201cLarge\u201d could be written (waited 0 s)"},
      {QuitCause::none, false, LogLevel::notice, "\u201cLarge\u201d closed before \u201c★★★★★\u201d could be written (waited 0 s); its writer goes on"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.cause));
    LogCapture capture;
    HeldRating project;
    std::vector<Told> told;
    EXPECT_FALSE(awaitClosingWrites(project.closing(), 20ms, c.cause, [&](const std::string& title, const std::string& text) {
      told.push_back({title, text});
    }));
    const auto lines = appLog(capture, c.level);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, c.logged);
    ASSERT_EQ(told.size(), c.tellsThePerson ? 1u : 0u);
    if (c.tellsThePerson) {
      EXPECT_EQ(told[0].title, "Couldn\u2019t Save All Changes");
      EXPECT_EQ(told[0].text,
                "Pelora could not finish writing \u201c★★★★★\u201d to \u201cLarge\u201d before quitting. It may be "
                "missing when the project opens again.");
    }
    // Only a window closed while the application stays leaves its writes
    // to the way out, which waits for them again.
    project.release.set_value();
    EXPECT_TRUE(awaitWritesOfClosedProjects(30s));
    EXPECT_EQ(project.stored(), 1);
  }
}

// The way out says what a window closed earlier left still unwritten.
TEST(ClosingWrites, TheWayOutSaysWhatAClosedWindowLeftUnwritten) {
  LogCapture capture;
  HeldRating project;
  EXPECT_FALSE(awaitClosingWrites(project.closing(), 0ms, QuitCause::none, {}));
  EXPECT_FALSE(awaitWritesOfClosedProjects(20ms));
  const auto errors = appLog(capture, LogLevel::error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].message, "Quitting before \u201c★★★★★\u201d of \u201cLarge\u201d could be written");
  EXPECT_TRUE(awaitWritesOfClosedProjects(0ms)) << "each is waited for once";
}

// The windows that close in one quit, and the way out after them, share one
// bound from the moment the quit was taken up: a quit of several windows
// whose writes cannot land takes the bound once, not once a window.
TEST(ClosingWrites, TheWindowsOfOneQuitShareOneBound) {
  setQuitCause(QuitCause::none);
  EXPECT_EQ(quitTimeLeft(5s), 5s) << "a window closed while the application stays waits the whole bound";
  setQuitCause(QuitCause::command);
  const auto takenUp = quitTakenUp();
  EXPECT_EQ(quitTimeLeft(5s, takenUp + 2s), 3s);
  EXPECT_EQ(quitTimeLeft(5s, takenUp + 6s), 0s);
  setQuitCause(QuitCause::lostDisplay);
  EXPECT_EQ(quitTakenUp(), takenUp) << "a later cause is the same quit";

  LogCapture capture;
  HeldRating first, second;
  EXPECT_FALSE(awaitClosingWrites(first.closing(), quitTimeLeft(200ms), QuitCause::command, {}));
  EXPECT_EQ(quitTimeLeft(200ms), 0ms) << "the first window waited the quit's bound out";
  EXPECT_FALSE(awaitClosingWrites(second.closing(), quitTimeLeft(200ms), QuitCause::command, {}));
  EXPECT_EQ(appLog(capture, LogLevel::error).size(), 2u);
  setQuitCause(QuitCause::none);
}

// The alert of a quit's unwritten edits waits for the person no longer
// than the quit waits for its work: unanswered, it goes by itself at that
// bound, counted from the quit's taking up.
TEST(ClosingWrites, TheAlertOfAQuitGoesByItselfAtTheQuitsBound) {
  if (!qApp) {
    static int argc = 1;
    static char name[] = "ClosingWritesTests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
  setQuitCause(QuitCause::command);
  bool shown = false;
  bool closedByTheTest = false;
  const auto look = [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
        shown = box->text() == "Couldn\u2019t Save All Changes" && box->informativeText() == "It may be missing.";
  };
  // The timers go with the test: one left from an earlier round would fire
  // into this one, closing its alert before it is looked at.
  QObject timers;
  QTimer::singleShot(50ms, &timers, look);
  // Should it stay, the test closes it rather than hang.
  QTimer::singleShot(20s, &timers, [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
        closedByTheTest = true;
        box->done(QMessageBox::Ok);
      }
  });
  unwrittenEditsAlert(nullptr, 300ms)("Couldn\u2019t Save All Changes", "It may be missing.");
  setQuitCause(QuitCause::none);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(closedByTheTest) << "the alert held the quit past its bound";
}

// A rating the database refused for the moment (another connection's lock,
// or a full disk) waits for its next try, a long pause away: the close
// tries it once more at once, so that a refusal ended by then loses
// nothing; one that lasts is told, with why, though the writer's queue ran.
TEST(ClosingWrites, AnEditThatWaitsAfterARefusalIsTriedOnceMoreAndToldWhenItStaysUnwritten) {
  enum class Refusal { lock, room };
  struct Case {
    Refusal refusal;
    bool endsBeforeTheClose;
  };
  for (const auto& c : {Case{Refusal::lock, true}, Case{Refusal::lock, false}, Case{Refusal::room, true},
                        Case{Refusal::room, false}}) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.refusal)) + (c.endsBeforeTheClose ? " ends" : " lasts"));
    LogCapture capture;
    testing::TemporaryDirectory folder;
    const std::string path = (folder.path() / "Project.sqlite").string();
    DatabaseConfiguration configuration;
    configuration.busyTimeout = 10ms;
    std::optional<Database> database = Database::openPool(path, configuration);
    database->write([](Connection& connection) { connection.execute("CREATE TABLE projectItems (rating INTEGER)"); });
    UndoEngine engine(*database, {"projectItems"}, {},
                      {.forRoom = 1h, .longestForRoom = 1h, .forLock = 1h, .longestForLock = 1h});
    auto full = std::make_shared<std::atomic<bool>>(c.refusal == Refusal::room);
    auto other = Connection::open(path);
    if (c.refusal == Refusal::lock) other->execute("BEGIN IMMEDIATE");
    engine.queue(
        "★★★★★",
        [full](Connection& connection) {
          connection.execute("INSERT INTO projectItems VALUES (5)");
          if (*full) throw DatabaseError(13, "database or disk is full");
        },
        {});
    const auto waits = [&] { return engine.waitingSteps().has_value(); };
    for (int i = 0; i < 3000 && !waits(); ++i) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(waits());
    if (c.endsBeforeTheClose) {
      if (c.refusal == Refusal::lock) other->execute("COMMIT");
      *full = false;
    }
    ClosingWrites closing{"Large", database->queuedWrites(), engine.queuedSteps, engine.retryWaitingSteps,
                          engine.waitingSteps, engine.stopTryingWaitingSteps};
    std::vector<Told> told;
    const bool written = awaitClosingWrites(closing, 300ms, QuitCause::command,
                                            [&](const std::string& title, const std::string& text) {
                                              told.push_back({title, text});
                                            });
    EXPECT_EQ(written, c.endsBeforeTheClose);
    const auto stored = database->read(
        [](Connection& connection) { return *connection.fetchOne<std::int64_t>("SELECT count(*) FROM projectItems"); });
    EXPECT_EQ(stored, c.endsBeforeTheClose ? 1 : 0);
    if (c.endsBeforeTheClose) {
      EXPECT_TRUE(told.empty());
    } else {
      ASSERT_EQ(told.size(), 1u);
      EXPECT_EQ(told[0].title, "Couldn\u2019t Save All Changes");
      EXPECT_EQ(told[0].text, std::string("Pelora could not finish writing \u201c\u2605\u2605\u2605\u2605\u2605\u201d to "
                                          "\u201cLarge\u201d before quitting.") +
                                  (c.refusal == Refusal::lock ? " Another program is using its database."
                                                              : " The disk holding it is full.") +
                                  " It may be missing when the project opens again.");
      // The quit left them: no further try holds its writer.
      if (c.refusal == Refusal::lock) other->execute("COMMIT");
      *full = false;
      engine.retryWaitingSteps();
      std::this_thread::sleep_for(100ms);
      EXPECT_EQ(database->read([](Connection& connection) {
        return *connection.fetchOne<std::int64_t>("SELECT count(*) FROM projectItems");
      }),
                0);
    }
  }
}

TEST(ClosingWrites, TheUnwrittenEditsAreNamedInOrder) {
  EXPECT_EQ(unwrittenEditsText({}), "the last edits");
  EXPECT_EQ(unwrittenEditsText({"★★★★★"}), "\u201c★★★★★\u201d");
  EXPECT_EQ(unwrittenEditsText({"★★★★★", "Set Look", "Remove from Keepers"}),
            "\u201c★★★★★\u201d, \u201cSet Look\u201d and \u201cRemove from Keepers\u201d");
}

}  // namespace
}  // namespace pelora

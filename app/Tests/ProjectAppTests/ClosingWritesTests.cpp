// The close of a project's storage waits for the edits its writer still
// holds: within the bound they land and nothing is said; past it the log
// names them, the person who asked for the quit is told, and a window closed
// while the application stays leaves them to the writer and to the way out.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "Logging/Logger.h"
#include "ProjectApp/ClosingWrites.h"
#include "SQLiteUndo/UndoEngine.h"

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
  EXPECT_EQ(closingWaitLeft(5s), 5s) << "a window closed while the application stays waits the whole bound";
  setQuitCause(QuitCause::command);
  const auto takenUp = quitTakenUp();
  EXPECT_EQ(closingWaitLeft(5s, takenUp + 2s), 3s);
  EXPECT_EQ(closingWaitLeft(5s, takenUp + 6s), 0s);
  setQuitCause(QuitCause::lostDisplay);
  EXPECT_EQ(quitTakenUp(), takenUp) << "a later cause is the same quit";

  LogCapture capture;
  HeldRating first, second;
  EXPECT_FALSE(awaitClosingWrites(first.closing(), closingWaitLeft(200ms), QuitCause::command, {}));
  EXPECT_EQ(closingWaitLeft(200ms), 0ms) << "the first window waited the quit's bound out";
  EXPECT_FALSE(awaitClosingWrites(second.closing(), closingWaitLeft(200ms), QuitCause::command, {}));
  EXPECT_EQ(appLog(capture, LogLevel::error).size(), 2u);
  setQuitCause(QuitCause::none);
}

TEST(ClosingWrites, TheUnwrittenEditsAreNamedInOrder) {
  EXPECT_EQ(unwrittenEditsText({}), "the last edits");
  EXPECT_EQ(unwrittenEditsText({"★★★★★"}), "\u201c★★★★★\u201d");
  EXPECT_EQ(unwrittenEditsText({"★★★★★", "Set Look", "Remove from Keepers"}),
            "\u201c★★★★★\u201d, \u201cSet Look\u201d and \u201cRemove from Keepers\u201d");
}

}  // namespace
}  // namespace pelora

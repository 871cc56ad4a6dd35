/*
 * Runs real child processes, mostly small Perl scripts in place of ExifTool, to pin down how one
 * command starts, fails, is retried and is killed. A script leaves traces in its folder that the
 * tests read back, such as a line per run or a sign that it has started. Time limits and pauses
 * run on test clocks, so a test must see a sleeper on the clock before it moves the time.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "Clocks/Clock.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/SystemRefusal.h"
#include "Concurrency/Task.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "ExifTool/ChildProcess.h"
#include "ExifTool/ExifToolError.h"
#include "ExifTool/ExifToolProcess.h"
#include "FakeExifTool.h"
#include "Logging/Logger.h"

namespace pelora {
namespace {

using testing::awaitSleeper;
using testing::FakeExifTool;

// Returns the ExifToolError a command throws, so that tests can compare it by value. Other
// exception types pass through to the test. A command that succeeds is recorded as a failure, and
// the error returned then only satisfies the return type.
ExifToolError processErrorOf(ExifToolProcess& runner, const std::vector<std::string>& arguments) {
  try {
    runner.execute(arguments);
  } catch (const ExifToolError& error) {
    return error;
  }
  ADD_FAILURE() << "the command did not fail";
  return ExifToolError::processNotRunning();
}

TEST(ExifToolProcess, ArgumentsArriveUnchangedAndOutputIsReturnedAsPrinted) {
  // The count is printed first so that an empty argument can be told from a missing one: four
  // arguments give "4" and "a b|-c||ü", none gives "0" and an empty line.
  FakeExifTool fake(R"(print scalar(@ARGV), "\n", join("|", @ARGV), "\n";)");
  ExifToolProcess runner(fake.script());
  EXPECT_EQ(runner.execute({"a b", "-c", "", "ü"}), "4\na b|-c||ü\n");
  EXPECT_EQ(runner.execute({}), "0\n\n");
}

TEST(ExifToolProcess, EmptyOutputRunsThreeTimesThenFails) {
  // Each run adds a line to a file but prints nothing to standard output, so runs can be counted
  // although every one fails.
  FakeExifTool fake(R"(open(my $f, '>>', "$dir/runs"); print $f "run\n";)");
  ExifToolProcess runner(fake.script());
  LogCapture logs;
  EXPECT_EQ(processErrorOf(runner, {"-x", "a.jpg"}), ExifToolError::standardOutputIsEmpty());
  EXPECT_EQ(fake.runs(), 3);
  // Three runs have two retries between them, counted down as 2 and 1 left; the last failure is
  // thrown without a retry message.
  EXPECT_EQ(logs.messages("ExifTool", "ExifToolProcess"),
            (std::vector<std::string>{"exiftool -x a.jpg",
                                      "ExifTool failed with standardOutputIsEmpty, retrying (2 left): -x a.jpg",
                                      "exiftool -x a.jpg",
                                      "ExifTool failed with standardOutputIsEmpty, retrying (1 left): -x a.jpg",
                                      "exiftool -x a.jpg"}));
}

TEST(ExifToolProcess, FailuresCarryTheirStatusAndStandardError) {
  struct Case {
    const char* script;
    ExifToolError expected;
  };
  // Partial output is dropped when the status is not zero. Standard error that is not UTF-8
  // becomes no text at all, which differs from the empty text of a silent child. Output that is
  // not UTF-8 counts as empty even though the child exits with 0.
  const Case cases[] = {
      {"exit 1;", ExifToolError::exited(1, "")},
      {R"(print STDERR "bad file\n"; print "partial"; exit 3;)", ExifToolError::exited(3, "bad file\n")},
      {R"(print STDERR "\xff\xfe"; exit 2;)", ExifToolError::exited(2, std::nullopt)},
      {"kill 'KILL', $$;", ExifToolError::unhandledException(SIGKILL, "")},
      {R"(binmode STDOUT; print "\xff\xfe\n";)", ExifToolError::standardOutputIsEmpty()},
  };
  for (const auto& c : cases) {
    FakeExifTool fake(c.script);
    ExifToolProcess runner(fake.script());
    EXPECT_EQ(processErrorOf(runner, {}), c.expected) << c.script;
  }
}

// A one-shot run the system refuses to start is tried again after growing
// pauses, and is no try of the command.
TEST(ExifToolProcess, AStartTheSystemRefusesIsTriedAgain) {
  FakeExifTool fake(R"(print "ran\n";)");
  // A clock of the test's own: only this command's pauses sleep on it.
  const auto clock = TestClock::make();
  std::optional<ExifToolProcess> runner;
  // The runner has to be built inside this scope to take up the test's clock, as the command
  // itself runs outside it. The optional lets it outlive the scope.
  withDependencies([&](DependencyValues& values) { values.set<ContinuousClockKey>(clock); },
                   [&] { runner.emplace(fake.script()); });
  RefusedProcessStarts refused(4);
  Task<std::string> command([&] { return runner->execute({"a.jpg"}); });
  // Each step ends the pause at hand and no more: a start refused again at
  // once begins its longer pause at the new time, so it is still asleep.
  // (A longer step would end several pauses in one go.)
  using std::chrono::milliseconds;
  // The pauses double from 50 to 400 ms, one for each of the four refused starts; the fifth start
  // runs the script.
  for (const auto pause : {milliseconds(50), milliseconds(100), milliseconds(200), milliseconds(400)}) {
    ASSERT_TRUE(awaitSleeper(*clock, command)) << "no pause of " << pause.count() << " ms";
    clock->advance(pause);
  }
  EXPECT_EQ(command.value(), "ran\n");
  EXPECT_EQ(refused.refused(), 4);
}

TEST(ExifToolProcess, WhiteSpaceOutputIsNotEmpty) {
  FakeExifTool fake(R"(print "\n \n";)");
  // Only output of no bytes at all is a failure, so the check must not trim white space first.
  EXPECT_EQ(ExifToolProcess(fake.script()).execute({}), "\n \n");
}

TEST(ExifToolProcess, ArgumentWithNULIsRefusedBeforeAnyRun) {
  FakeExifTool fake(R"(open(my $f, '>>', "$dir/runs"); print $f "run\n"; print "x";)");
  ExifToolProcess runner(fake.script());
  // The length is given because a string built from the bare literal would end at the NUL and hold
  // just "a".
  EXPECT_THROW(runner.execute({std::string("a\0b", 3)}), std::invalid_argument);
  EXPECT_EQ(fake.runs(), 0);
}

TEST(ExifToolProcess, CancellingTheCallerKillsTheChild) {
  FakeExifTool fake(R"(open(my $f, '>', "$dir/started"); print $f "x"; close $f; sleep 1000;)");
  ExifToolProcess runner(fake.script());
  Task<std::string> run([&] { return runner.execute({}); });
  // Cancelling before the child runs would test a different path. The script sleeps for 1000 s, so
  // the command can end early only if the child is killed.
  ASSERT_TRUE(fake.waitUntilStartedAndRead());
  run.cancel();
  EXPECT_THROW(run.value(), CancellationError);
}

TEST(ExifToolProcess, AHungChildIsKilledAtTheTimeLimit) {
  FakeExifTool fake(R"(open(my $f, '>', "$dir/started"); print $f "x"; close $f; sleep 1000;)");
  auto clock = std::dynamic_pointer_cast<TestClock>(dependency<ContinuousClockKey>());
  ASSERT_TRUE(clock);
  ExifToolProcess runner(fake.script());
  Task<std::string> run([&] { return runner.execute({}); });
  ASSERT_TRUE(fake.waitUntilStartedAndRead());
  // The time limit must be asleep on the clock before the clock moves, or the steps below would
  // not count towards it.
  clock->waitForSleepers(1);
  clock->advance(std::chrono::seconds(29));
  // The limit is 30 s: after 29 the command still runs, and one second more ends it.
  EXPECT_FALSE(run.isFinished());
  clock->advance(std::chrono::seconds(1));
  try {
    run.value();
    ADD_FAILURE() << "the hung command returned";
  } catch (const ExifToolError& error) {
    EXPECT_EQ(error, ExifToolError::timedOut());
    EXPECT_STREQ(error.what(), "timedOut");
  }
}

TEST(ExifToolError, DescriptionNamesTheCaseAndPayload) {
  EXPECT_STREQ(ExifToolError::exited(1, "no file").what(), "exited(1, \"no file\")");
  EXPECT_STREQ(ExifToolError::unhandledException(9, std::nullopt).what(), "unhandledException(9, nil)");
  EXPECT_STREQ(ExifToolError::writeFailed("0 image files updated").what(), "writeFailed(\"0 image files updated\")");
  // Empty standard error and undecodable standard error are different errors.
  EXPECT_NE(ExifToolError::exited(1, ""), ExifToolError::exited(1, std::nullopt));
}

TEST(ChildProcess, AMissingExecutableFailsToStart) {
  EXPECT_THROW(ChildProcess::launch("/nonexistent/perl", {}, false), std::system_error);
}

TEST(ChildProcess, WritingToAChildThatHasGoneFailsWithoutASignal) {
  auto child = ChildProcess::launch("/usr/bin/perl", {"-e", "exit 0"}, true);
  child->wait();
  // The child has been waited for, so nobody reads the pipe. Such a write raises SIGPIPE by
  // default, which would end the whole test program instead of returning false.
  EXPECT_FALSE(child->write(std::string(1 << 20, 'x')));
  EXPECT_FALSE(child->isRunning());
}

TEST(ChildProcessDeathTest, ChildrenDieWithTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FakeExifTool fake(R"(open(my $f, '>', "$dir/started"); print $f "x"; close $f;
                       open(my $h, '>', "$dir/held"); sleep 1000;)");
  ::mkfifo(fake.file("held").c_str(), 0600);
  // Leaving through _exit runs no destructors, so neither the task nor the runner gets to end the
  // child on the way out. Code 7 shows that the statement reached its end.
  EXPECT_EXIT(
      {
        ExifToolProcess runner(fake.script());
        Task<std::string> run([&] { return runner.execute({}); });
        const int started = fake.waitUntilStarted();
        char byte;
        (void)!::read(started, &byte, 1);
        ::_exit(7);
      },
      ::testing::ExitedWithCode(7), "");
  // The child held the fifo open for writing; its end comes only once every
  // writer has died.
  const int held = ::open(fake.file("held").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // O_NONBLOCK let the open return even with no writer left. It is cleared next so that the read
  // waits for a writer still alive instead of failing at once.
  ASSERT_GE(held, 0);
  ::fcntl(held, F_SETFL, 0);
  char byte;
  EXPECT_EQ(::read(held, &byte, 1), 0);
  ::close(held);
}

TEST(ExifToolProcess, RunsTheInstalledExifTool) {
  if (!std::filesystem::exists("/usr/bin/exiftool")) GTEST_SKIP() << "ExifTool is not installed at /usr/bin";
  const auto version = ExifToolProcess().execute({"-ver"});
  // Reading the number stops at the line end that follows it.
  EXPECT_GT(std::stod(version), 10.0) << version;
}

}  // namespace
}  // namespace pelora

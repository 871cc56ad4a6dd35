// The stay-open runner: up to `processes` long-lived ExifTool processes
// ("-stay_open True -@ -"), each serving one command at a time through its
// standard input; commands beyond them wait, first come first served. A
// command goes to an idle process that is already there (the first such),
// and starts a new one only when every present process is busy, so a caller
// that asks one command after another keeps one process. Processes start
// with the command that needs them, stay while commands keep coming, are all
// shut down after `idleTimeout` without a command, and start again with the
// next. A child that died while idle is replaced before its next command;
// a command whose child dies during it is sent once more, to a new child,
// and fails (`processDiedTwice`) only when that one dies too; one that hangs
// fails after the time limit (`timedOut`, its child killed), and the next
// command starts a new child. At quit the runners end their idle wait at
// once (`quitAll`); every live child is terminated when the program exits,
// and killed by the kernel if the program dies.
//
// Reads of one file each (`executeRead`) that wait for a process go
// together: the read that gets a process takes along the reads waiting with
// the same arguments for other files (up to `readsPerCommand` files in all,
// in their order) and asks ExifTool for all of them in one command; each
// read answers its own file's object of the output, found by its
// "SourceFile" and printed as its file's command alone would print it. A
// read that finds no read running is asked at once, alone: no read waits
// for others to come. While reads run, a read waits for the next turn
// unless it makes `readsForAnotherProcess` reads waiting, when it takes
// another process (an idle one, else a new one) and the waiting reads along:
// a shared command costs ExifTool less per file than commands, or processes,
// of their own. A read whose file has no object of its own in the output,
// or whose shared command failed (timed out, its child died, its output
// unreadable), is asked again alone, as a command of its own that fails as
// such. A read cancelled while it waits or while the shared command runs
// ends with `CancellationError` at once and leaves the others; the read that
// runs the command answers the others before it ends with its own
// cancellation.
//
// Each command ends with "-execute<N>", N counting the process's commands;
// ExifTool answers with a line "{ready<N>}", which is looked for in the raw
// bytes, so no tag value can end a response early or shift responses onto
// the wrong command.
//
// Time (idle timeout, time limit) is measured on the `continuousClock`
// dependency as it is when the runner is made.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Concurrency/Actor.h"
#include "Concurrency/AsyncStream.h"
#include "Concurrency/Continuation.h"
#include "Concurrency/ReleasableMemory.h"
#include "Concurrency/Task.h"
#include "ExifTool/ExifToolBackend.h"
#include "ExifToolScript/ExifToolScript.h"

namespace pelora {

class ChildProcess;
class Clock;

class ExifToolStayOpen final : public ExifToolBackend, public std::enable_shared_from_this<ExifToolStayOpen> {
 public:
  // The runner every reader of the application shares: the installed
  // ExifTool in up to `sharedProcesses()` processes, released after 60
  // seconds idle, on the live clock.
  static const std::shared_ptr<ExifToolStayOpen>& shared();
  // Half the hardware threads, at least 1 and at most 4: Perl's work for
  // the files of an import spreads over them, while the decodes keep the
  // rest of the machine.
  static std::size_t sharedProcesses();

  // Starts nothing. Without `idleTimeout` the processes are never released
  // for idleness. `processes` is at least 1.
  static std::shared_ptr<ExifToolStayOpen> make(
      ExifToolScript script, std::optional<std::chrono::nanoseconds> idleTimeout = std::nullopt,
      std::chrono::nanoseconds timeLimit = defaultExifToolCommandTimeLimit, std::size_t processes = 1);

  ~ExifToolStayOpen() override;

  // Answers the command's output without the marker, trimmed of white space
  // at both ends. Refuses (std::invalid_argument, nothing written) an argument
  // that ExifTool's argument reading would not take back intact: empty,
  // holding a line feed, carriage return or NUL, or beginning with white
  // space or "#".
  std::string execute(const std::vector<std::string>& arguments) override;
  // See above: several waiting reads with the same arguments share a
  // command. Refuses an argument or path as `execute` does.
  std::string executeRead(const std::vector<std::string>& arguments, const std::string& absolutePath) override;
  // The most files one command reads.
  static constexpr std::size_t readsPerCommand = 8;
  // While a read runs, how many reads must wait (the new one included)
  // before one of them takes another process, idle or new.
  static constexpr std::size_t readsForAnotherProcess = 4;

  // Keeps the answers of the last `files` file versions read through this
  // runner, so that the readers of one file share one command (see
  // ExifToolRequest.h). The shared runner keeps them; call before the first
  // command. They serve the reads of a batch of files: whenever the process
  // gives its kept memory back (an import has ended, a quiet spell), they go
  // (Concurrency/ReleasableMemory.h).
  void keepAnswers(std::size_t files = 4096);
  ExifToolAnswerCache* answerCache() override { return answers_.get(); }
  // Has `readAll` answer reads of plain JPEGs itself (ExifTool/PlainJPEG.h):
  // such a file costs a photo's import 1-2 ms of Perl for what its EXIF
  // block alone decides. The shared runner does; call before the first
  // command.
  void answerPlainJPEGs() { answersPlainJPEGs_ = true; }
  bool answersPlainJPEGsItself() const override { return answersPlainJPEGs_; }
  // The commands asked of this runner so far, whatever their outcome.
  std::uint64_t commandsRun() const { return commandsRun_.load(std::memory_order_relaxed); }

  // Starts a process now, on a task of its own, when none is there or
  // starting, so that the first command finds ExifTool compiled instead of
  // waiting for Perl to read the script and its library (about 0.1 s): for
  // a program that will soon read a photo's details. The process is
  // released after the idle timeout like one a command started. Returns at
  // once with the task that starts it, which no caller need wait for; a
  // start that fails (or that the system refuses) is left to the first
  // command, which tries again.
  Task<void> startInBackground();

  // For the program's quit, before it waits for its tasks to end: every
  // runner alive shuts its idle processes down now and waits on no idle
  // timer from then on, so the quit does not wait for one. A command still
  // running, or one asked later, runs as before, and its process is shut
  // down as the command ends.
  static void quitAll();
  // The same, for this runner alone.
  void quit();

  // Whether a process is present and still running.
  bool isRunning();
  // The process identifier of the first present process, if any.
  std::optional<int> processIdentifier();
  // The processes present now, running or not.
  std::size_t processCount();

  // Private, through `make`.
  ExifToolStayOpen(ExifToolScript script, std::optional<std::chrono::nanoseconds> idleTimeout,
                   std::chrono::nanoseconds timeLimit, std::shared_ptr<Clock> clock, std::size_t processes = 1);

 private:
  // One process's place: the process, its output, its command count, and
  // whether a command holds it.
  struct Lane {
    std::shared_ptr<ChildProcess> process;
    std::optional<AsyncStream<std::string>> output;
    std::uint64_t commandNumber = 0;
    bool inFlight = false;
    // Whether what holds it is a read (or a start ahead of the reads to come).
    bool reading = false;
  };
  // What a waiting command is resumed with: the lane handed over, or, for a
  // read taken along by another's command, its answer or the word to ask
  // alone.
  struct Turn {
    std::size_t lane = 0;
    std::optional<std::string> answer;
    bool alone = false;
  };
  // A waiting read's arguments and file (the waiter's own, alive while it waits).
  struct PendingRead {
    const std::vector<std::string>* arguments;
    const std::string* absolutePath;
  };
  struct Waiter {
    std::uint64_t id;
    Continuation<Turn> continuation;
    std::optional<PendingRead> read;
  };

  // Shuts every process down now (as the idle timeout does). Not for
  // callers: run while a command waits on the output, it would destroy the
  // stream that command reads from.
  void release();

  // Thrown by a lane's start that the system refuses while another lane has
  // a process that runs: the command takes that process's next turn.
  struct LaneRefused {};

  // Steps of `actor_`.
  std::size_t takeLane();
  // A lane that is not in flight, now held, if there is one to take.
  std::optional<std::size_t> claimFreeLane();
  // For a read: a free lane (as `claimFreeLane`) when no read runs or when
  // it makes `readsForAnotherProcess` reads waiting; else none.
  std::optional<std::size_t> claimLaneForRead();
  // Runs `arguments` on the lane held (or the one it is handed on to) and
  // lets go of it.
  std::string runOnLane(std::size_t lane, const std::vector<std::string>& arguments, bool read);
  // Runs the read on the lane held, with the waiting reads it takes along,
  // and lets go of the lane; none when the read is to be asked alone.
  std::optional<std::string> runReads(std::size_t lane, const std::vector<std::string>& arguments,
                                      const std::string& absolutePath);
  // A lane whose process is there: an idle one, else the next handed on.
  std::size_t takeRunningLane();
  Turn waitForTurn(std::optional<PendingRead> read = std::nullopt);
  void cancelWaiter(std::uint64_t id);
  void finishCommand(std::size_t lane);
  void scheduleIdleRelease();
  void idleTimeoutElapsed(std::uint64_t generation);
  void releaseAllIsolated();
  void releaseIsolated(Lane& lane);
  void startProcess(Lane& lane);
  // Starts the lane's process, waiting out the system's refusals (see
  // `exifToolStartRefusalBound`).
  void startProcessWhenAllowed(Lane& lane);
  std::string runOnceMore(Lane& lane, const std::vector<std::string>& arguments);
  // Replaces a child that died since the last command, and starts one when
  // the lane has none.
  void ensureProcess(Lane& lane);
  // With `answerWhenCancelled`, a caller cancelled during the command still
  // gets its answer (it answers other readers too).
  std::string runCommand(Lane& lane, const std::vector<std::string>& arguments, bool answerWhenCancelled = false);
  std::string readUntilReady(Lane& lane, const std::string& marker, bool answerWhenCancelled);

  const ExifToolScript script_;
  const std::optional<std::chrono::nanoseconds> idleTimeout_;
  const std::chrono::nanoseconds timeLimit_;
  const std::shared_ptr<Clock> clock_;

  Actor actor_;
  std::vector<Lane> lanes_;  // never resized: commands hold references
  std::deque<Waiter> waiters_;
  // The reads taken along by a command that runs, by waiter id.
  std::map<std::uint64_t, Continuation<Turn>> riding_;
  std::uint64_t nextWaiterID_ = 0;
  std::optional<Task<void>> idleTask_;
  std::unique_ptr<ExifToolAnswerCache> answers_;
  bool answersPlainJPEGs_ = false;
  ReleasableMemoryRegistration answersRelease_;
  std::atomic<std::uint64_t> commandsRun_{0};
  std::uint64_t idleGeneration_ = 0;
  bool quitting_ = false;  // set by `quit`: each process goes with its command
  // When the system began refusing to start ExifTool, while it does.
  std::optional<std::chrono::nanoseconds> refusedSince_;
};

// What of `text`, read from ExifTool's error stream, is worth logging, by
// the level it is logged at: its errors, and its warnings (ExifTool goes on
// after one: a notice). Each is a line of the text, with the path ExifTool
// ends it with (" - /folder/x.jpg") cut to the file's name; the counts
// ExifTool prints after a command of several files ("    2 image files
// read", "    1 files could not be read") are left out, as they say nothing a
// file's own line does not. Lines of one level are joined by line feeds;
// empty when there are none.
struct ExifToolMessages {
  std::string errors;
  std::string warnings;
  bool operator==(const ExifToolMessages&) const = default;
};
ExifToolMessages exifToolMessagesToLog(std::string_view text);

}  // namespace pelora

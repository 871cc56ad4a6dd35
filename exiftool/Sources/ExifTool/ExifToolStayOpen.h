// The stay-open runner: one long-lived ExifTool process ("-stay_open True
// -@ -") that serves commands one at a time, first come first served, through
// its standard input. It starts with the first command, stays while commands
// keep coming, is shut down after `idleTimeout` without one, and starts again
// with the next. A child that died while idle is replaced before the next
// command; one that dies or hangs during a command fails that command
// (`processNotRunning`, or `timedOut` after the time limit), and the next
// command starts a new one. Every live child is terminated when the program
// exits, and killed by the kernel if the program dies.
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
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Concurrency/Actor.h"
#include "Concurrency/AsyncStream.h"
#include "Concurrency/Continuation.h"
#include "Concurrency/Task.h"
#include "ExifTool/ExifToolBackend.h"
#include "ExifToolScript/ExifToolScript.h"

namespace pelora {

class ChildProcess;
class Clock;

class ExifToolStayOpen final : public ExifToolBackend, public std::enable_shared_from_this<ExifToolStayOpen> {
 public:
  // The runner every reader of the application shares: the installed
  // ExifTool, released after 60 seconds idle, on the live clock.
  static const std::shared_ptr<ExifToolStayOpen>& shared();

  // Starts nothing. Without `idleTimeout` the process is never released for
  // idleness.
  static std::shared_ptr<ExifToolStayOpen> make(
      ExifToolScript script, std::optional<std::chrono::nanoseconds> idleTimeout = std::nullopt,
      std::chrono::nanoseconds timeLimit = defaultExifToolCommandTimeLimit);

  ~ExifToolStayOpen() override;

  // Answers the command's output without the marker, trimmed of white space
  // at both ends. Refuses (std::invalid_argument, nothing written) an argument
  // that ExifTool's argument reading would not take back intact: empty,
  // holding a line feed, carriage return or NUL, or beginning with white
  // space or "#".
  std::string execute(const std::vector<std::string>& arguments) override;

  // Keeps the answers of the last `files` file versions read through this
  // runner, so that the readers of one file share one command (see
  // ExifToolRequest.h). The shared runner keeps them; call before the first
  // command.
  void keepAnswers(std::size_t files = 4096);
  ExifToolAnswerCache* answerCache() override { return answers_.get(); }
  // The commands asked of this runner so far, whatever their outcome.
  std::uint64_t commandsRun() const { return commandsRun_.load(std::memory_order_relaxed); }

  // Whether a process is present and still running.
  bool isRunning();
  // The process identifier of the present process, if any.
  std::optional<int> processIdentifier();

  // Private, through `make`.
  ExifToolStayOpen(ExifToolScript script, std::optional<std::chrono::nanoseconds> idleTimeout,
                   std::chrono::nanoseconds timeLimit, std::shared_ptr<Clock> clock);

 private:
  struct Waiter {
    std::uint64_t id;
    Continuation<void> continuation;
  };

  // Shuts the process down now, if there is one (as the idle timeout does).
  // Not for callers: run while a command waits on the output, it would
  // destroy the stream that command reads from.
  void release();

  // Steps of `actor_`.
  void waitForTurn();
  void cancelWaiter(std::uint64_t id);
  void finishCommand();
  void scheduleIdleRelease();
  void idleTimeoutElapsed(std::uint64_t generation);
  void releaseIsolated();
  void startProcess();
  std::string runCommand(const std::vector<std::string>& arguments);
  std::string readUntilReady(const std::string& marker);

  const ExifToolScript script_;
  const std::optional<std::chrono::nanoseconds> idleTimeout_;
  const std::chrono::nanoseconds timeLimit_;
  const std::shared_ptr<Clock> clock_;

  Actor actor_;
  std::shared_ptr<ChildProcess> process_;
  std::optional<AsyncStream<std::string>> output_;
  std::uint64_t commandNumber_ = 0;
  std::deque<Waiter> waiters_;
  std::uint64_t nextWaiterID_ = 0;
  bool commandInFlight_ = false;
  std::optional<Task<void>> idleTask_;
  std::unique_ptr<ExifToolAnswerCache> answers_;
  std::atomic<std::uint64_t> commandsRun_{0};
  std::uint64_t idleGeneration_ = 0;
};

}  // namespace pelora

/*
 * Runs each command in a perl child of its own and turns the way that child ends into output or an
 * exception. The outer loop repeats a run for two reasons, an empty answer and a refused start,
 * which are counted separately. A single run starts the child, drains its pipes, reaps it and only
 * then judges the result. The members are set at construction and only read afterwards, so
 * commands share no changing state here.
 */
#include "ExifTool/ExifToolProcess.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <stdexcept>

#include "Clocks/Clock.h"
#include "Coding/UTF8.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/SystemRefusal.h"
#include "Concurrency/Task.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "ExifTool/ChildProcess.h"
#include "ExifTool/ExifToolError.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {

const Logger& processLogger() {
  static const Logger instance("ExifToolProcess", "ExifTool");
  return instance;
}


}  // namespace

std::string joinedArguments(const std::vector<std::string>& arguments) {
  std::string text;
  for (const auto& argument : arguments) {
    if (!text.empty()) text += ' ';
    text += argument;
  }
  return text;
}

ExifToolProcess::ExifToolProcess(ExifToolScript script, std::chrono::nanoseconds timeLimit)
    : script_(std::move(script)), timeLimit_(timeLimit), clock_(dependency<ContinuousClockKey>()) {}

std::string ExifToolProcess::execute(const std::vector<std::string>& arguments) {
  for (const auto& argument : arguments) {
    // The system takes a child's arguments as C strings, which end at the first NUL, so the rest
    // of such an argument would be lost.
    if (argument.find('\0') != std::string::npos)
      throw std::invalid_argument("an ExifTool argument cannot hold a NUL character");
  }
  // A start the system refuses is its moment, not the file's: it is tried
  // again after pauses (see `exifToolStartRefusalBound`).
  std::optional<Clock::Instant> refusedSince;
  auto pause = std::chrono::nanoseconds(std::chrono::milliseconds(50));
  for (int attempt = 0;; ++attempt) {
    // Checked before each try, so a task cancelled during a pause starts no further child.
    checkCancellation();
    try {
      return runOnce(arguments);
    } catch (const ExifToolError& error) {
      // Attempts count 0, 1, 2: the third empty answer is thrown, and any other ExifToolError is
      // thrown at once.
      if (error.errorCase() != ExifToolError::Case::standardOutputIsEmpty || attempt == 2) throw;
      processLogger().error("ExifTool failed with standardOutputIsEmpty, retrying (%ld left): %s", 2L - attempt,
                     joinedArguments(arguments).c_str());
    } catch (const SystemRefusalError& refusal) {
      const auto now = clock_->now();
      if (!refusedSince) {
        refusedSince = now;
        processLogger().notice("%s; starting ExifTool is tried again for up to %lld s", refusal.what(),
                               static_cast<long long>(std::chrono::seconds(exifToolStartRefusalBound).count()));
      }
      // Time is measured from this call's first refusal. The last pause is cut to what is left, so
      // one more start is tried at about the bound before the refusal is rethrown.
      const auto left = exifToolStartRefusalBound - (now - *refusedSince);
      if (left <= std::chrono::nanoseconds::zero()) throw;
      clock_->sleep(std::min(pause, std::chrono::duration_cast<std::chrono::nanoseconds>(left)));
      // The pauses run 50, 100, 200, 400, 800 and 1600 ms, then stay at 2 s.
      pause = std::min<std::chrono::nanoseconds>(2 * pause, std::chrono::seconds(2));
      --attempt;  // a refused start was no try of the command
    }
  }
}

std::string ExifToolProcess::runOnce(const std::vector<std::string>& arguments) const {
  auto commandLine = script_.perlArguments();
  commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
  processLogger().debug("exiftool %s", joinedArguments(arguments).c_str());

  auto child = ChildProcess::launch(perlExecutable, commandLine, /*withInput=*/false);

  // The watchdog kills a child that outlives the limit; cancelling the
  // calling task kills it as well. Either way the pipes then end.
  std::atomic<bool> timedOut = false;
  // The deadline is computed while the task is being made, so a late start of the task does not
  // lengthen the limit. The task shares ownership of the child but refers to the local timedOut,
  // so it has to be waited for before this function returns. The flag is set before the kill, so a
  // child killed here is reported as timed out.
  Task<void> watchdog([clock = clock_, deadline = Clock::later(clock_->now(), timeLimit_), child, &timedOut] {
    clock->sleepUntil(deadline);
    timedOut = true;
    child->signal(SIGKILL);
  });
  const auto [output, error] = withTaskCancellationHandler(
      [&] { return readUntilEnd(child->outputDescriptor(), child->errorDescriptor()); },
      [&child] { child->signal(SIGTERM); });
  // Waiting comes after the pipes have been drained: a child blocked on a full pipe could not
  // exit, and waiting first would hang until the watchdog struck.
  const auto termination = child->wait();
  watchdog.cancel();
  watchdog.wait();

  // Cancellation and timeout are asked before the exit status, because both end the child by a
  // signal and would otherwise pass for an unhandledException.
  if (isCancelled()) throw CancellationError();
  if (timedOut) throw ExifToolError::timedOut();
  if (termination.status != 0 || !termination.normalExit) {
    std::optional<std::string> errorText;
    // Error bytes that are not UTF-8 are left out, and the exception then carries no text.
    if (isWellFormedUTF8(error)) errorText = error;
    if (termination.normalExit) throw ExifToolError::exited(termination.status, std::move(errorText));
    throw ExifToolError::unhandledException(termination.status, std::move(errorText));
  }
  if (output.empty() || !isWellFormedUTF8(output)) throw ExifToolError::standardOutputIsEmpty();
  return output;
}

}  // namespace pelora

// The way out of the process once the application has left its event loop,
// bounded whatever still runs: a decode stuck in a codec, a thread the
// system would not start, a database write that never ends.
//
// The work cancelled at the quit is given a bounded time to end (effects,
// then the task pool). If the pool went quiet, oneTBB's workers are joined
// and `main` returns, tearing the statics down, both under a deadline; if it
// did not, nothing that could wait for the work still running follows (not
// oneTBB's finalisation, which waits for its workers, nor the statics,
// which that work reads): the process ends at once. What the databases
// committed is on disk either way. A process ended at once, or by a
// deadline, first removes the temporary folders it listed
// (TemporaryFolders.h), which no destructor will. A termination signal quits through the
// event loop like the Quit command, so it takes this same way.
#pragma once

#include <chrono>
#include <functional>

namespace pelora {

// The bounds of the way out: from the quit on, a minute in all; each wait
// for the work still running, and the teardown after the waits.
inline constexpr std::chrono::seconds kQuitDeadline{60};
inline constexpr std::chrono::seconds kExitWaitBound{5};
inline constexpr std::chrono::seconds kExitTeardownBound{10};

struct ExitSteps {
  // Each waits at most its bound and answers whether its work ended.
  std::function<bool()> cancelledEffectsEnded;
  // Ends work that would only sleep out the wait for the tasks (ExifTool's
  // idle release), at once.
  std::function<void()> endIdleWork;
  std::function<bool()> tasksEnded;
  // Joins oneTBB's workers; answers whether it could.
  std::function<bool()> joinWorkers;
  // Bounds what follows it: ends the process with the status, should it
  // still run when the deadline passes.
  std::function<void(int status)> armDeadline;
  // Moves what the application's own databases hold in their write-ahead
  // logs into their files, under the deadline, once no work runs: a copy
  // of a database file alone (a backup) then holds everything.
  std::function<void()> checkpointDatabases;
  // Ends the process at once with the status, after flushing its output.
  std::function<void(int status)> endNow;
};

// Runs the steps in that order (the checkpoint after the deadline is
// armed, and only once the tasks ended); answers the status for `main` to return
// when the process may end normally, and ends it through `endNow` otherwise.
int leaveApplication(int status, const ExitSteps& steps);

// The way out of a process that cannot get back to `main` (the display it
// showed on went away under its event loop): the same steps, then the
// process ends through `endNow` whatever the waits found.
[[noreturn]] void leaveWithoutReturning(int status, const ExitSteps& steps);

// The live steps: waits of `bound` each, ExifTool's idle release ended
// before the wait for the task pool, `std::_Exit`, and a
// deadline of `teardown` for what follows the waits (an alarm whose handler
// ends the process: it needs no thread, which the system may refuse).
ExitSteps liveExitSteps(std::chrono::milliseconds bound, std::chrono::seconds teardown,
                        std::function<bool()> joinWorkers);

// Ends the process with `status` should it still run `seconds` from now
// (one deadline at a time: a later call replaces it).
void armExitDeadline(std::chrono::seconds seconds, int status);

// A termination signal is handled by the event loop, which a main thread
// busy with a long job does not reach: the signal's handler therefore arms a
// deadline of its own (`armSignalExitDeadline`, async-signal-safe), which
// `prepareSignalExitDeadline` sets up beforehand. Once the quit runs, the
// way out arms its own deadline, which replaces it.
void prepareSignalExitDeadline(std::chrono::seconds seconds, int status);
void armSignalExitDeadline() noexcept;

// The event loop took up the quit a termination signal asked for: the
// deadline the signal armed for getting there gives way to the quit's own
// (kQuitDeadline from now), within which the windows close and wait for
// their projects' last writes. Nothing changes when no signal armed one.
void replaceSignalExitDeadline();

// What asked for the quit under way, once the event loop has taken it up:
// the Quit command (or the last window closed), a termination signal, or
// the display going away. Only the first has a person to tell anything.
enum class QuitCause { none, command, signal, lostDisplay };
void setQuitCause(QuitCause cause);
QuitCause quitCause();
// When the quit under way was taken up: the first cause set after none.
std::chrono::steady_clock::time_point quitTakenUp();

}  // namespace pelora

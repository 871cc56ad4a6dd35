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

// The bounds of a quit, each counted from the moment it was taken up (see
// `quitTimeLeft`): the projects' last writes end by the first, the work
// cancelled at the quit (the effects of the closed stores, the launch's
// services, the task pool) by the second, and the process by the third,
// whatever still runs then (the way out's teardown has what is left). Every
// wait on the way takes what is left of its mark rather than a time of its
// own, so that however many there are, a quit ends within 15 s.
inline constexpr std::chrono::seconds kExitWaitBound{5};
inline constexpr std::chrono::seconds kExitWorkBound{12};
inline constexpr std::chrono::seconds kQuitDeadline{15};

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

// The live steps: waits that end `bound` after the quit was taken up
// (`quitTimeLeft`; the whole `bound` each where no quit is under way),
// ExifTool's idle release and the proxies' idle HEVC encoders ended before
// the wait for the task pool, `std::_Exit`, and a deadline at `deadline`
// after the quit was taken up for what follows the waits (an alarm whose
// handler ends the process: it needs no thread, which the system may refuse).
ExitSteps liveExitSteps(std::chrono::milliseconds bound, std::chrono::milliseconds deadline,
                        std::function<bool()> joinWorkers);

// Ends the process with `status` should it still run `time` from now (at
// least a millisecond; one deadline at a time: a later call replaces it).
void armExitDeadline(std::chrono::milliseconds time, int status);

// A termination signal is handled by the event loop, which a main thread
// busy with a long job does not reach: the signal's handler therefore arms a
// deadline of its own (`armSignalExitDeadline`, async-signal-safe), which
// `prepareSignalExitDeadline` sets up beforehand. Once the quit runs, the
// way out arms its own deadline, which replaces it.
void prepareSignalExitDeadline(std::chrono::seconds seconds, int status);
void armSignalExitDeadline() noexcept;

// The executable bounds its quits from the moment they are taken up (a
// test that runs the application in its own process does not): see
// `armQuitDeadline`.
void boundQuitsByTheirDeadline();

// The event loop took up a quit. In the executable, or when a termination
// signal armed a deadline for getting here (which gives way), the process
// ends should it still run kQuitDeadline after the quit was taken up:
// within it the windows close and wait for their projects' last writes,
// and the way out waits for the work and tears down.
void armQuitDeadline();

// The quit was dropped (a window stayed open): the deadline armed for it
// goes, unless a termination signal asked for the quit or came meanwhile.
void dropQuitDeadline();

// What asked for the quit under way, once the event loop has taken it up:
// the Quit command (or the last window closed), a termination signal, or
// the display going away. Only the first has a person to tell anything. A
// quit a window refused (Qt then drops it) is over: its cause goes back to
// none, and the next quit is taken up anew.
enum class QuitCause { none, command, signal, lostDisplay };
void setQuitCause(QuitCause cause);
QuitCause quitCause();
// When the quit under way was taken up: the first cause set after none.
std::chrono::steady_clock::time_point quitTakenUp();

// What is left of `bound` counted from the moment the quit under way was
// taken up, between 0 and `bound`; the whole `bound` while no quit is under
// way (a window closed while the application stays, the way out of a test).
// The waits of one quit all count on this one clock, so that together they
// end by the quit's bound as one alone would.
std::chrono::milliseconds quitTimeLeft(std::chrono::milliseconds bound,
                                       std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

}  // namespace pelora

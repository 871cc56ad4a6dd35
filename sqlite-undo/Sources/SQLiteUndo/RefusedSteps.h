// The queued steps of an undo engine that the database refused for the
// moment, kept until they are written.
//
// A write refused for room (a full disk) or for a lock another program
// holds is not the edit's fault: made again once there is room, or once the
// lock goes, it goes through. So a refused step is not dropped: it waits,
// with every step queued after it (they are written in the order they were
// queued, so a later rating never goes under an earlier one), and a pause
// later the first of them is tried again. A step refused for room is tried
// only once the database's disk has room to go on (URL/DiskRoom.h); the
// pauses grow while the refusal lasts. `retryNow` ends the pause at once:
// the photographer asked, or a closing window gives the steps a last try.
//
// While steps wait, `waiting()` says how many, which, and why; `observe`
// hears of every change of that. Every operation is safe from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Coding/UUID.h"

namespace pelora {

// Why a write was refused for the moment.
enum class WriteRefusal {
  noRoom,  // the disk holding the database is full
  locked,  // another program holds the database's lock
};

// What `RefusedSteps::admit` throws for a step held behind one that waits.
struct StepHeldBack : std::exception {
  const char* what() const noexcept override { return "held behind an edit that waits"; }
};
bool isStepHeldBack(const std::exception_ptr& error);

// The refusal `error` is, or none: another failure, which waiting for does
// not mend.
std::optional<WriteRefusal> writeRefusal(const std::exception_ptr& error);

// The steps that wait, as a window says it.
struct WaitingSteps {
  std::vector<std::string> names;  // in the order queued
  WriteRefusal reason = WriteRefusal::noRoom;
  bool operator==(const WaitingSteps&) const = default;
};

// "Your last edits wait: the disk holding this project is full. …": what the
// window says of steps that wait, in the photographer's words.
std::string waitingStepsText(const WaitingSteps& waiting);

class RefusedSteps {
 public:
  struct Pauses {
    // The first pause after a refusal for room, growing to `longestForRoom`.
    std::chrono::milliseconds forRoom{5000};
    std::chrono::milliseconds longestForRoom{30000};
    // The same for a lock (each try already waits the busy timeout).
    std::chrono::milliseconds forLock{1000};
    std::chrono::milliseconds longestForLock{5000};
  };

  // A step: `post` queues its write on the database, with a completion that
  // hands its outcome to `finished`.
  using Post = std::function<void()>;
  // A step's end when it is left unwritten (`stopTrying`), with the
  // refusal that kept it: its completion runs with that error.
  using Abandon = std::function<void(std::exception_ptr)>;

  // `databasePath`: whose disk must have room again; empty for one in memory.
  RefusedSteps(std::string databasePath, Pauses pauses);
  ~RefusedSteps();
  RefusedSteps(const RefusedSteps&) = delete;
  RefusedSteps& operator=(const RefusedSteps&) = delete;

  // A newly queued step: posted now, or kept behind the steps that wait.
  void queue(const UUID& key, std::string name, Post post, Abandon abandon = {});
  // Run on the writer just before the transaction of a step posted at once
  // (asyncWriteAdmitted): throws StepHeldBack while a step queued before it
  // waits after a refusal, for it must not be written ahead of that one. It
  // then waits behind it instead, without waiting for the lock itself.
  void admit(const UUID& key) const;
  // The outcome of a step's write: answers whether the step is done (its
  // completion may run); false when the refusal keeps it waiting.
  bool finished(const UUID& key, const std::exception_ptr& error);

  std::optional<WaitingSteps> waiting() const;
  // `changed` runs (on any thread, without a lock held) after every change
  // of `waiting()`. One observer; a later one replaces it.
  void observe(std::function<void(const std::optional<WaitingSteps>&)> changed);
  // Ends the pause now: the first step that waits is tried again (refused
  // for room, even before the disk has room to go on).
  void retryNow();
  // No more tries: a quit that gave the steps their last try leaves them,
  // and keeps the writer free for its own last writes. The steps that wait
  // end now (their `abandon` runs, on the caller's thread, with the refusal
  // that kept them), so that nothing waiting on their completions outlives
  // the quit; a step whose try is under way ends with that try's outcome.
  void stopTrying();

 private:
  struct Step {
    UUID key;
    std::string name;
    Post post;
    Abandon abandon;
  };
  void run();
  void notify(std::unique_lock<std::mutex>& lock);
  std::optional<WaitingSteps> waitingLocked() const;

  const std::string databasePath_;
  const Pauses pauses_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  // The steps that wait, in the order queued; the one tried again sits in
  // `trying_` while its write runs.
  std::deque<Step> held_;
  std::optional<Step> trying_;
  // Posted directly (before any wait), by key, while their writes run.
  std::map<UUID, Step> posted_;
  std::optional<WriteRefusal> reason_;
  std::exception_ptr lastRefusal_;
  std::chrono::milliseconds pause_{0};
  bool retryAsked_ = false;
  bool stopping_ = false;
  std::function<void(const std::optional<WaitingSteps>&)> observer_;
  std::thread thread_;
};

}  // namespace pelora

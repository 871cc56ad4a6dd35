// A test's way to make its own process unable to start threads or
// processes for a while, as on a machine whose limit on processes is
// reached: the process is moved into a pids control group (cgroup v1) of
// its own, below the one it is in, whose limit counts every thread and child
// process. Where the machine offers no such group (no v1 pids hierarchy, no
// right to make one), `hold` answers nothing and says why, and the test
// skips with that reason.
//
// The production code has switches of its own for a number of refused
// starts: RefusedThreadStarts (Concurrency/Threads.h) and
// RefusedProcessStarts (Concurrency/SystemRefusal.h).
//
// A process that dies inside its group leaves the (empty) group behind:
// tests that run the limited work in a child copy of the test process (a
// death test, so that an abort or a hang fails the test instead of the run)
// remove what their children left with `removeGroupsOfChildren`.
#pragma once

#include <memory>
#include <string>

namespace pelora::testing {

class PidsLimit {
 public:
  // Moves the whole process into a new group limited to the tasks it holds
  // now plus `headroom`; nothing, with the reason in `whyNot`, where it
  // cannot.
  static std::unique_ptr<PidsLimit> hold(int headroom, std::string& whyNot);
  // Whether `hold` can work here (without moving the process); the reason
  // in `whyNot` when not.
  static bool available(std::string& whyNot);

  // Lifts the limit, moves the process back to its group and removes this
  // one.
  ~PidsLimit();
  PidsLimit(const PidsLimit&) = delete;
  PidsLimit& operator=(const PidsLimit&) = delete;

  // No limit from now on (the process stays in the group).
  void lift();
  // The limit anew: the tasks held now plus `headroom`.
  void limit(int headroom);
  // The tasks in the group now.
  int tasks() const;
  // How many starts the limit has refused so far.
  int refusals() const;

  // Removes the empty groups that children of this process made and left.
  static void removeGroupsOfChildren();

  PidsLimit(std::string parent, std::string group);

 private:
  std::string parent_;
  std::string group_;
};

}  // namespace pelora::testing

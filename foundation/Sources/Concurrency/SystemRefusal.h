// The system refusing, for a moment, what work needs in order to run: a
// thread, a process, or the descriptors and memory to start one (EAGAIN,
// ENOMEM, EMFILE, ENFILE, as when a limit on processes holds). Such a refusal
// says nothing about the work's input: the same work may well succeed a
// moment later, so it is tried again instead of failing for good, and its
// text never becomes the reason a photo failed.
#pragma once

#include <chrono>
#include <string>
#include <system_error>

namespace pelora {

struct SystemRefusalError : std::system_error {
  // What the work was refused: a thread of the program's own, or a helper
  // program (a child process, or what starting and reading one takes).
  enum class Refused { thread, helperProgram };

  // `what` says what was refused ("The system refused to start ExifTool");
  // the error's own text follows it.
  SystemRefusalError(int errorNumber, const std::string& what, Refused refused = Refused::thread);

  Refused refused;
};

// Whether a failure with `errorNumber` is such a refusal.
bool isMomentaryRefusal(int errorNumber);

// For tests: while alive, the next `count` child-process starts
// (ChildProcess::launch) are refused as the system refuses a fork (EAGAIN).
class RefusedProcessStarts {
 public:
  explicit RefusedProcessStarts(int count);
  ~RefusedProcessStarts();
  RefusedProcessStarts(const RefusedProcessStarts&) = delete;
  RefusedProcessStarts& operator=(const RefusedProcessStarts&) = delete;

  // How many starts were refused so far.
  int refused() const;
};

namespace detail {
// Takes one of the refusals a test asked for: true when this process start
// is to be refused.
bool takeProcessStartRefusal();
}  // namespace detail

}  // namespace pelora

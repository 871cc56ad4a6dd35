// A child process started with an argument vector (never through a shell),
// with pipes for its standard streams.
//
// Every child is forked by one permanent launcher thread and asks the kernel
// for SIGKILL when that thread (so, in practice, this program) dies: a crashed
// or killed program leaves no child behind, even one that would otherwise
// wait forever on its input. Pipe ends are close-on-exec, so one child never
// inherits another's pipes. Writes to a child that has gone never raise
// SIGPIPE; they fail. The child is reaped exactly once, and a signal is never
// sent to a process identifier after it was reaped (it may name another
// process by then).
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelora {

class ChildProcess {
 public:
  struct Termination {
    bool normalExit;  // false: ended by a signal
    int status;       // exit status, or the signal number
  };

  // Starts `executable` with `arguments` (not counting argv[0], which is the
  // executable). With `withInput` the child's standard input is a pipe of
  // ours; otherwise it reads /dev/null. Throws std::system_error when the
  // child cannot be started (the executable missing included), a
  // SystemRefusalError (Concurrency/SystemRefusal.h) when the system refused
  // it a process, a thread, descriptors or memory for the moment.
  static std::shared_ptr<ChildProcess> launch(const std::string& executable,
                                              const std::vector<std::string>& arguments, bool withInput);

  ~ChildProcess();  // closes the pipes; kills and reaps a child still alive
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  int outputDescriptor() const { return output_; }
  int errorDescriptor() const { return error_; }

  // Writes all of `bytes` to the child's standard input; false when the
  // child's input is closed or gone.
  bool write(std::string_view bytes);
  void closeInput();
  void closeOutputs();

  // Sends `signal` unless the child has been reaped.
  void signal(int signal);
  // Whether the child has not yet ended (reaps it if it has).
  bool isRunning();
  // Waits for the child to end and reaps it; later calls answer the same.
  Termination wait();

 private:
  ChildProcess() = default;
  // Reaps without blocking when `block` is false; answers whether it ended.
  bool reap(bool block);

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int error_ = -1;
  std::mutex mutex_;
  std::optional<Termination> termination_;
};

// Reads everything from the two descriptors until both end. Answers the
// output and error bytes.
std::pair<std::string, std::string> readUntilEnd(int output, int error);

}  // namespace pelora

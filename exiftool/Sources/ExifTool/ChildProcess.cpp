#include "ExifTool/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <system_error>
#include <thread>

#include "Concurrency/SystemRefusal.h"
#include "Concurrency/Threads.h"

namespace pelora {

namespace {

void closeDescriptor(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A failure of the system's to start the child: a refusal for the moment
// (no process, descriptor or memory to spare) is a SystemRefusalError.
[[noreturn]] void throwStartFailure(int code, const std::string& what) {
  if (isMomentaryRefusal(code)) throw SystemRefusalError(code, "The system refused " + what + " for now",
                                                    SystemRefusalError::Refused::helperProgram);
  throw std::system_error(code, std::generic_category(), what);
}

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throwStartFailure(errno, "a pipe to a child process");
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    closeDescriptor(read);
    closeDescriptor(write);
  }
};

// Runs jobs on one thread that lives as long as the program, so the parent
// death signal of every child follows the program, not a passing thread.
class Launcher {
 public:
  static Launcher& shared() {
    static Launcher* launcher = new Launcher();  // never destroyed: children may start late in exit
    return *launcher;
  }

  void run(std::function<void()> job) {
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    bool done = false;
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back([&] {
        job();
        std::lock_guard doneLock(doneMutex);
        done = true;
        doneChanged.notify_one();
      });
    }
    jobsChanged_.notify_one();
    std::unique_lock doneLock(doneMutex);
    doneChanged.wait(doneLock, [&] { return done; });
  }

 private:
  // A refused thread fails the start at hand; the next start tries again.
  Launcher() {
    const bool started = startDetachedThread([this] {
      for (;;) {
        std::function<void()> job;
        {
          std::unique_lock lock(mutex_);
          jobsChanged_.wait(lock, [this] { return !jobs_.empty(); });
          job = std::move(jobs_.front());
          jobs_.pop_front();
        }
        job();
      }
    });
    if (!started)
      throw SystemRefusalError(EAGAIN, "The system refused the thread that starts child processes for now",
                               SystemRefusalError::Refused::helperProgram);
  }

  std::mutex mutex_;
  std::condition_variable jobsChanged_;
  std::deque<std::function<void()>> jobs_;
};

}  // namespace

std::shared_ptr<ChildProcess> ChildProcess::launch(const std::string& executable,
                                                   const std::vector<std::string>& arguments, bool withInput) {
  if (detail::takeProcessStartRefusal())
    throw SystemRefusalError(EAGAIN, "The system refused to start " + executable + " for now",
                             SystemRefusalError::Refused::helperProgram);
  std::shared_ptr<ChildProcess> child(new ChildProcess());
  Pipe input, output, error, status;
  const int nullInput = withInput ? -1 : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (!withInput && nullInput < 0) throwStartFailure(errno, "/dev/null to a child process");

  // Everything the child needs is made before the fork: between fork and exec
  // it may only make async-signal-safe calls.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(executable.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const int childInput = withInput ? input.read : nullInput;

  pid_t pid = -1;
  int forkError = 0;
  Launcher::shared().run([&] {
    const pid_t launcherProcess = ::getpid();
    pid = ::fork();
    if (pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != launcherProcess) ::_exit(127);  // the program died already
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::signal(SIGPIPE, SIG_DFL);
      if (::dup2(childInput, 0) < 0 || ::dup2(output.write, 1) < 0 || ::dup2(error.write, 2) < 0) {
        const int code = errno;
        (void)!::write(status.write, &code, sizeof code);
        ::_exit(127);
      }
      ::execv(executable.c_str(), argv.data());
      const int code = errno;
      (void)!::write(status.write, &code, sizeof code);
      ::_exit(127);
    }
    if (pid < 0) forkError = errno;
  });
  if (nullInput >= 0) ::close(nullInput);
  if (pid < 0) throwStartFailure(forkError, "to start " + executable);

  // The status pipe closes on exec; a number on it is exec's error.
  closeDescriptor(status.write);
  int code = 0;
  ssize_t got;
  do got = ::read(status.read, &code, sizeof code);
  while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof code)) {
    int ignored;
    ::waitpid(pid, &ignored, 0);
    throw std::system_error(code, std::generic_category(), "cannot start " + executable);
  }

  child->pid_ = pid;
  if (withInput) std::swap(child->input_, input.write);
  std::swap(child->output_, output.read);
  std::swap(child->error_, error.read);
  return child;
}

ChildProcess::~ChildProcess() {
  closeDescriptor(input_);
  closeOutputs();
  if (pid_ > 0 && !reap(false)) {
    signal(SIGKILL);
    reap(true);
  }
}

bool ChildProcess::write(std::string_view bytes) {
  if (input_ < 0) return false;
  // A write to a pipe nobody reads raises SIGPIPE in the writing thread:
  // block it here and take back a pending one, so the write just fails.
  sigset_t pipeSignal, previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  bool ok = true;
  bool brokenPipe = false;
  while (!bytes.empty()) {
    const ssize_t written = ::write(input_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      brokenPipe = errno == EPIPE;
      ok = false;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  if (brokenPipe) {
    const timespec zero{0, 0};
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) && !sigismember(&previous, SIGPIPE)) ::sigtimedwait(&pipeSignal, nullptr, &zero);
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return ok;
}

void ChildProcess::closeInput() { closeDescriptor(input_); }

void ChildProcess::closeOutputs() {
  closeDescriptor(output_);
  closeDescriptor(error_);
}

void ChildProcess::signal(int signal) {
  std::lock_guard lock(mutex_);
  if (!termination_) ::kill(pid_, signal);
}

bool ChildProcess::reap(bool block) {
  // Waiting does not reap (WNOWAIT), so a signal sent meanwhile under the
  // lock still reaches this child; the reaping itself is done under the lock.
  siginfo_t info{};
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (termination_) return true;
    }
    info.si_pid = 0;
    const int result = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG));
    if (result < 0 && errno == EINTR) continue;
    std::lock_guard lock(mutex_);
    if (termination_) return true;
    if (result < 0) {  // reaped elsewhere (should not happen): take it as ended
      termination_ = Termination{false, 0};
      return true;
    }
    if (info.si_pid == 0) return false;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    termination_ = WIFEXITED(status) ? Termination{true, WEXITSTATUS(status)}
                                     : Termination{false, WIFSIGNALED(status) ? WTERMSIG(status) : status};
    return true;
  }
}

bool ChildProcess::isRunning() { return !reap(false); }

ChildProcess::Termination ChildProcess::wait() {
  reap(true);
  std::lock_guard lock(mutex_);
  return *termination_;
}

std::pair<std::string, std::string> readUntilEnd(int output, int error) {
  std::string bytes[2];
  pollfd fds[2] = {{output, POLLIN, 0}, {error, POLLIN, 0}};
  char buffer[65536];
  int open = 2;
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        bytes[i].append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  return {std::move(bytes[0]), std::move(bytes[1])};
}

}  // namespace pelora

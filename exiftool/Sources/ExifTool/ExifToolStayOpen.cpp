#include "ExifTool/ExifToolStayOpen.h"

#include "ExifTool/ExifToolRequest.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>

#include "Clocks/Clock.h"
#include "Coding/UTF8.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/SystemRefusal.h"
#include "Concurrency/Threads.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "ExifTool/ChildProcess.h"
#include "ExifTool/ExifToolError.h"
#include "ExifTool/ExifToolProcess.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {

// Never destroyed: the reader logs what a child says as it is terminated at
// exit, while statics are being torn down.
const Logger& stayOpenLogger() {
  static const Logger* instance = new Logger("ExifToolStayOpen", "ExifTool");
  return *instance;
}

// Terminates at program exit every child a runner started and has not shut
// down.
class AtExitTerminator {
 public:
  static AtExitTerminator& shared() {
    static AtExitTerminator* terminator = new AtExitTerminator();  // outlives static destruction
    return *terminator;
  }

  void add(const std::shared_ptr<ChildProcess>& process) {
    std::lock_guard lock(mutex_);
    processes_[process.get()] = process;
    if (!installed_) {
      installed_ = true;
      std::atexit([] { shared().terminateAll(); });
    }
  }

  void remove(const ChildProcess* process) {
    std::lock_guard lock(mutex_);
    processes_.erase(process);
  }

 private:
  void terminateAll() {
    std::map<const ChildProcess*, std::weak_ptr<ChildProcess>> processes;
    {
      std::lock_guard lock(mutex_);
      processes.swap(processes_);
    }
    for (auto& [key, weak] : processes) {
      if (auto process = weak.lock()) process->signal(SIGTERM);
    }
  }

  std::mutex mutex_;
  std::map<const ChildProcess*, std::weak_ptr<ChildProcess>> processes_;
  bool installed_ = false;
};

// The runners that ever started a process, for `quitAll`.
class LiveRunners {
 public:
  static LiveRunners& shared() {
    static LiveRunners* runners = new LiveRunners();  // outlives static destruction
    return *runners;
  }
  void add(const std::shared_ptr<ExifToolStayOpen>& runner) {
    std::lock_guard lock(mutex_);
    runners_.try_emplace(runner.get(), runner);
  }
  void remove(const ExifToolStayOpen* runner) {
    std::lock_guard lock(mutex_);
    runners_.erase(runner);
  }
  std::vector<std::shared_ptr<ExifToolStayOpen>> all() {
    std::vector<std::shared_ptr<ExifToolStayOpen>> alive;
    std::lock_guard lock(mutex_);
    for (const auto& [key, weak] : runners_)
      if (auto runner = weak.lock()) alive.push_back(std::move(runner));
    return alive;
  }

 private:
  std::mutex mutex_;
  std::map<const ExifToolStayOpen*, std::weak_ptr<ExifToolStayOpen>> runners_;
};

// Reads the standard output and error of every stay-open child on one
// thread, started with the program's first child and kept from then on, so
// a child started later costs the system a process and no thread. Each
// output chunk goes to the child's stream, which is finished at the output's
// end (its end of file or a read error); what the child says on its error
// stream is logged. The reader owns each child until both its pipes end, so
// its descriptors stay open while they are polled; whoever lets go of the
// child last (here, once its pipes end, or the runner) reaps it.
//
// One thread for the program rather than one per runner: the thread is what
// a machine that limits threads lacks, and a child outlives its runner until
// its pipes end (a runner destroyed at exit leaves children that still talk
// as they are terminated). Never destroyed and detached, like the logger it
// writes to: it never keeps the program from exiting, and it may go on
// reading while statics are torn down.
class ChildStreamsReader {
 public:
  static ChildStreamsReader& shared() {
    static ChildStreamsReader* reader = new ChildStreamsReader();  // outlives static destruction
    return *reader;
  }

  // Starts the thread unless it runs. Throws a SystemRefusalError when the
  // system refuses it (or the descriptor that wakes it) for now; the next
  // call asks again.
  void start() {
    std::lock_guard lock(startMutex_);
    if (running_) return;
    if (wake_ < 0) {
      const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
      if (wake < 0) {
        const int code = errno;
        if (isMomentaryRefusal(code))
          throw SystemRefusalError(code, "The system refused the descriptor that wakes the ExifTool reader for now",
                                   SystemRefusalError::Refused::helperProgram);
        throw std::system_error(code, std::generic_category(), "a descriptor that wakes the ExifTool reader");
      }
      wake_.store(wake);
    }
    running_ = startDetachedThread([this] { run(); });
    if (!running_)
      throw SystemRefusalError(EAGAIN, "The system refused the thread that reads ExifTool for now",
                               SystemRefusalError::Refused::helperProgram);
  }

  // Reads `process`'s streams from now on (after `start`), its output into
  // `output`.
  void add(std::shared_ptr<ChildProcess> process, AsyncStream<std::string>::Continuation output) {
    {
      std::lock_guard lock(mutex_);
      added_.push_back(Child{std::move(process), std::move(output)});
    }
    const std::uint64_t one = 1;
    (void)!::write(wake_.load(), &one, sizeof one);
  }

 private:
  struct Child {
    std::shared_ptr<ChildProcess> process;
    AsyncStream<std::string>::Continuation output;
    bool outputOpen = true;
    bool errorOpen = true;
  };

  void run() {
    const int wake = wake_.load();
    std::vector<Child> children;
    std::vector<pollfd> polled;
    std::vector<char> bytes(65536);
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        for (auto& child : added_) children.push_back(std::move(child));
        added_.clear();
      }
      // One entry for the wake-up, then each child's output and error (-1,
      // which poll skips, once that pipe has ended).
      polled.assign(1, pollfd{wake, POLLIN, 0});
      for (const auto& child : children) {
        polled.push_back(pollfd{child.outputOpen ? child.process->outputDescriptor() : -1, POLLIN, 0});
        polled.push_back(pollfd{child.errorOpen ? child.process->errorDescriptor() : -1, POLLIN, 0});
      }
      if (::poll(polled.data(), polled.size(), -1) < 0) {
        // Out of memory for the poll (EINTR aside): the pipes keep what the
        // children write meanwhile.
        if (errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      if (polled[0].revents != 0) {
        std::uint64_t count;
        (void)!::read(wake, &count, sizeof count);
      }
      // One read per ready pipe and turn: a child that writes much does not
      // hold up the others.
      for (std::size_t at = 0; at < children.size(); ++at) {
        Child& child = children[at];
        if (polled[1 + 2 * at].revents != 0) {
          const ssize_t got = ::read(child.process->outputDescriptor(), bytes.data(), bytes.size());
          if (got > 0) {
            child.output.yield(std::string(bytes.data(), static_cast<std::size_t>(got)));
          } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            child.outputOpen = false;
            child.output.finish();
          }
        }
        if (polled[2 + 2 * at].revents != 0) {
          const ssize_t got = ::read(child.process->errorDescriptor(), bytes.data(), bytes.size());
          if (got > 0) {
            logErrorStream(std::string_view(bytes.data(), static_cast<std::size_t>(got)));
          } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            child.errorOpen = false;
          }
        }
      }
      // A child whose pipes have both ended is let go of (and reaped, when
      // this was its last owner).
      std::erase_if(children, [](const Child& child) { return !child.outputOpen && !child.errorOpen; });
    }
  }

  static void logErrorStream(std::string_view text) {
    if (!isWellFormedUTF8(text)) return;
    const ExifToolMessages messages = exifToolMessagesToLog(text);
    if (!messages.errors.empty())
      stayOpenLogger().error("stay_open stderr: %s", messages.errors.c_str());
    if (!messages.warnings.empty())
      stayOpenLogger().notice("stay_open stderr: %s", messages.warnings.c_str());
  }

  std::mutex startMutex_;
  bool running_ = false;
  // Written once under `startMutex_` before the thread starts.
  std::atomic<int> wake_{-1};
  std::mutex mutex_;
  std::vector<Child> added_;  // not yet taken over by the thread
};

bool isASCIISpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string trimmed(std::string_view text) {
  while (!text.empty() && isASCIISpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isASCIISpace(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// Whether ExifTool's argument-file reading would trim an assignment: in a line
// "-Name#", white space, "=" ("+=", "-=", "<=") and a space, it drops the white
// space before the "=" and the one space after it, so "-Artist= x" would
// write "x". Name characters are those of a tag name (letters, digits, "_",
// "-", ":"); bytes beyond ASCII count as name characters too, so in doubt the
// argument is refused rather than changed.
bool isTrimmedAssignment(std::string_view argument) {
  auto isNameCharacter = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return std::isalnum(byte) || c == '_' || c == '-' || c == ':' || byte >= 0x80;
  };
  if (argument.size() < 2 || argument[0] != '-') return false;
  std::size_t at = 1;
  while (at < argument.size() && isNameCharacter(argument[at])) ++at;
  if (at == 1) return false;
  if (at < argument.size() && argument[at] == '#') ++at;
  const std::size_t nameEnd = at;
  while (at < argument.size() && isASCIISpace(argument[at])) ++at;
  const bool spaceBefore = at > nameEnd;
  if (at < argument.size() && (argument[at] == '+' || argument[at] == '<' || argument[at] == '-')) ++at;
  if (at >= argument.size() || argument[at] != '=') return false;
  return spaceBefore || (at + 1 < argument.size() && argument[at + 1] == ' ');
}

// ExifTool reads its argument file line by line, dropping blank lines and
// lines starting with "#", stripping leading white space and the line end,
// and trimming around the "=" of an assignment: such an argument would arrive
// changed, split or not at all.
void checkArgument(const std::string& argument) {
  if (argument.empty()) throw std::invalid_argument("an ExifTool argument cannot be empty");
  if (argument.find_first_of(std::string_view("\n\r\0", 3)) != std::string::npos)
    throw std::invalid_argument("an ExifTool argument cannot hold a line break or NUL: " + argument);
  if (isASCIISpace(argument.front()) || argument.front() == '#')
    throw std::invalid_argument("an ExifTool argument cannot begin with white space or \"#\": " + argument);
  if (isTrimmedAssignment(argument))
    throw std::invalid_argument(
        "an ExifTool assignment cannot have white space before its \"=\" or begin its value with a space: " +
        argument);
}

// The first line "{ready<N>}" in `buffer` from `from` on (at its start or after a line
// feed, and ending the buffer or followed by a line end), or npos.
std::size_t findMarker(const std::string& buffer, const std::string& marker, std::size_t from) {
  for (std::size_t at = buffer.find(marker, from); at != std::string::npos; at = buffer.find(marker, at + 1)) {
    const std::size_t end = at + marker.size();
    const bool lineStart = at == 0 || buffer[at - 1] == '\n';
    const bool lineEnd = end == buffer.size() || buffer[end] == '\n' || buffer[end] == '\r';
    if (lineStart && lineEnd) return at;
  }
  return std::string::npos;
}

// The objects of a "-json" output of several files, each as its file's
// command alone prints it ("[" + object + "]"), by the file's "SourceFile".
// A file printed twice is left out, and an output that is not a list of
// objects gives none.
std::map<std::string, std::string> readAnswersByFile(const std::string& text) {
  std::map<std::string, std::string> answers;
  std::set<std::string> repeated;
  std::size_t at = 0;
  const auto skipSpace = [&] {
    while (at < text.size() && isASCIISpace(text[at])) ++at;
  };
  skipSpace();
  if (at == text.size() || text[at] != '[') return {};
  ++at;
  for (;;) {
    skipSpace();
    if (at == text.size() || text[at] != '{') return {};
    // The object's end: its brace at depth 0, outside strings.
    const std::size_t begin = at;
    int depth = 0;
    bool inString = false;
    for (; at < text.size(); ++at) {
      const char c = text[at];
      if (inString) {
        if (c == '\\')
          ++at;
        else if (c == '"')
          inString = false;
      } else if (c == '"') {
        inString = true;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if ((c == '}' || c == ']') && --depth == 0) {
        break;
      }
    }
    if (at >= text.size()) return {};
    const std::string_view object(text.data() + begin, at + 1 - begin);
    ++at;
    const auto parsed = nlohmann::json::parse(object, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object()) return {};
    const auto source = parsed.find("SourceFile");
    if (source != parsed.end() && source->is_string()) {
      const auto& file = source->get_ref<const std::string&>();
      if (repeated.contains(file) || !answers.emplace(file, "[" + std::string(object) + "]").second) {
        answers.erase(file);
        repeated.insert(file);
      }
    }
    skipSpace();
    if (at < text.size() && text[at] == ',') {
      ++at;
      continue;
    }
    if (at < text.size() && text[at] == ']') break;
    return {};
  }
  return answers;
}

}  // namespace

const std::shared_ptr<ExifToolStayOpen>& ExifToolStayOpen::shared() {
  static const std::shared_ptr<ExifToolStayOpen> runner = [] {
    auto made = std::make_shared<ExifToolStayOpen>(ExifToolScript(), std::chrono::seconds(60),
                                                   defaultExifToolCommandTimeLimit, ContinuousClockKey::liveValue(),
                                                   sharedProcesses());
    made->keepAnswers();
    made->answerPlainJPEGs();
    return made;
  }();
  return runner;
}

std::size_t ExifToolStayOpen::sharedProcesses() {
  return std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, 4);
}

std::shared_ptr<ExifToolStayOpen> ExifToolStayOpen::make(ExifToolScript script,
                                                         std::optional<std::chrono::nanoseconds> idleTimeout,
                                                         std::chrono::nanoseconds timeLimit, std::size_t processes) {
  return std::make_shared<ExifToolStayOpen>(std::move(script), idleTimeout, timeLimit,
                                            dependency<ContinuousClockKey>(), processes);
}

ExifToolStayOpen::ExifToolStayOpen(ExifToolScript script, std::optional<std::chrono::nanoseconds> idleTimeout,
                                   std::chrono::nanoseconds timeLimit, std::shared_ptr<Clock> clock,
                                   std::size_t processes)
    : script_(std::move(script)),
      idleTimeout_(idleTimeout),
      timeLimit_(timeLimit),
      clock_(std::move(clock)),
      lanes_(std::max<std::size_t>(processes, 1)) {}

ExifToolStayOpen::~ExifToolStayOpen() {
  LiveRunners::shared().remove(this);
  if (idleTask_) idleTask_->cancel();
  for (auto& lane : lanes_) {
    if (!lane.process) continue;
    lane.process->signal(SIGTERM);
    AtExitTerminator::shared().remove(lane.process.get());
  }
}

bool ExifToolStayOpen::isRunning() {
  return actor_.run([&] {
    return std::any_of(lanes_.begin(), lanes_.end(),
                       [](const Lane& lane) { return lane.process && lane.process->isRunning(); });
  });
}

std::optional<int> ExifToolStayOpen::processIdentifier() {
  return actor_.run([&]() -> std::optional<int> {
    for (const auto& lane : lanes_)
      if (lane.process) return lane.process->pid();
    return std::nullopt;
  });
}

std::size_t ExifToolStayOpen::processCount() {
  return actor_.run([&] {
    return static_cast<std::size_t>(
        std::count_if(lanes_.begin(), lanes_.end(), [](const Lane& lane) { return lane.process != nullptr; }));
  });
}

void ExifToolStayOpen::release() {
  actor_.run([&] { releaseAllIsolated(); });
}

void ExifToolStayOpen::quitAll() {
  // Taken out of the list first: a runner whose last owner lets go while
  // this runs is destroyed here, and takes itself off the list.
  for (const auto& runner : LiveRunners::shared().all()) runner->quit();
}

void ExifToolStayOpen::quit() {
  actor_.run([&] {
    quitting_ = true;
    if (idleTask_) {
      idleTask_->cancel();
      idleTask_.reset();
    }
    for (auto& lane : lanes_)
      if (!lane.inFlight) releaseIsolated(lane);
  });
}

Task<void> ExifToolStayOpen::startInBackground() {
  // Detached: the process belongs to the runner, not to whoever asked.
  return Task<void>::detached([weak = weak_from_this()] {
    const auto self = weak.lock();
    if (!self) return;
    self->actor_.run([&] {
      if (self->quitting_) return;
      for (const auto& lane : self->lanes_)
        if (lane.process || lane.inFlight) return;
      // Held as a command holds it, so that a command arriving meanwhile
      // waits for this start rather than making a process of its own.
      const std::size_t at = 0;
      self->lanes_[at].inFlight = true;
      self->lanes_[at].reading = true;
      try {
        self->startProcess(self->lanes_[at]);
      } catch (...) {
        stayOpenLogger().notice("stay_open process could not be started ahead of its first command");
      }
      self->finishCommand(at);
    });
  });
}

void ExifToolStayOpen::keepAnswers(std::size_t files) {
  answers_ = std::make_unique<ExifToolAnswerCache>(files);
  answersRelease_ = registerReleasableMemory([weak = weak_from_this()] {
    if (const auto self = weak.lock()) self->answers_->removeKept();
  });
}

std::string ExifToolStayOpen::execute(const std::vector<std::string>& arguments) {
  for (const auto& argument : arguments) checkArgument(argument);
  commandsRun_.fetch_add(1, std::memory_order_relaxed);
  return actor_.run([&] { return runOnLane(takeLane(), arguments, /*read=*/false); });
}

std::string ExifToolStayOpen::executeRead(const std::vector<std::string>& arguments, const std::string& absolutePath) {
  for (const auto& argument : arguments) checkArgument(argument);
  checkArgument(absolutePath);
  auto answer = actor_.run([&]() -> std::optional<std::string> {
    std::optional<std::size_t> lane = claimLaneForRead();
    if (!lane) {
      Turn turn = waitForTurn(PendingRead{&arguments, &absolutePath});
      if (turn.answer) return std::move(turn.answer);
      if (turn.alone) return std::nullopt;
      lane = turn.lane;
    }
    return runReads(*lane, arguments, absolutePath);
  });
  if (answer) return std::move(*answer);
  std::vector<std::string> alone = arguments;
  alone.push_back(absolutePath);
  alone.emplace_back("-json");
  return execute(alone);
}

std::string ExifToolStayOpen::runOnLane(std::size_t lane, const std::vector<std::string>& arguments, bool read) {
  lanes_[lane].reading = read;
  if (idleTask_) {
    idleTask_->cancel();
    idleTask_.reset();
  }
  for (;;) {
    try {
      auto text = runOnceMore(lanes_[lane], arguments);
      finishCommand(lane);
      return text;
    } catch (const LaneRefused&) {
      // The system gives this lane no process now, but another lane has
      // one: the command waits for that one instead of for the system.
      lanes_[lane].inFlight = false;
      lane = takeRunningLane();
      lanes_[lane].reading = read;
    } catch (...) {
      finishCommand(lane);
      throw;
    }
  }
}

std::optional<std::string> ExifToolStayOpen::runReads(std::size_t lane, const std::vector<std::string>& arguments,
                                                      const std::string& absolutePath) {
  // The reads waiting with the same arguments, for other files, in their order.
  std::vector<std::string> files{absolutePath};
  std::vector<std::uint64_t> along;
  for (auto it = waiters_.begin(); it != waiters_.end() && files.size() < readsPerCommand;) {
    if (it->read && *it->read->arguments == arguments &&
        std::find(files.begin(), files.end(), *it->read->absolutePath) == files.end()) {
      files.push_back(*it->read->absolutePath);
      along.push_back(it->id);
      riding_.emplace(it->id, std::move(it->continuation));
      it = waiters_.erase(it);
    } else {
      ++it;
    }
  }
  std::vector<std::string> command = arguments;
  command.insert(command.end(), files.begin(), files.end());
  command.emplace_back("-json");
  commandsRun_.fetch_add(1, std::memory_order_relaxed);
  if (along.empty()) return runOnLane(lane, command, /*read=*/true);
  lanes_[lane].reading = true;

  if (idleTask_) {
    idleTask_->cancel();
    idleTask_.reset();
  }
  // Each read taken along that is still waiting gets its file's answer, or
  // is asked alone.
  std::map<std::string, std::string> answers;
  const auto answerAlong = [&] {
    for (std::size_t at = 0; at < along.size(); ++at) {
      auto riding = riding_.find(along[at]);
      if (riding == riding_.end()) continue;  // cancelled meanwhile
      auto continuation = std::move(riding->second);
      riding_.erase(riding);
      auto answer = answers.find(files[at + 1]);
      if (answer == answers.end()) {
        continuation.resume(Turn{.alone = true});
      } else {
        continuation.resume(Turn{.answer = std::move(answer->second)});
      }
    }
  };
  try {
    // Once: a shared command that fails says nothing about any one file, so
    // each is asked again alone, and a file that hangs or kills ExifTool
    // fails by itself.
    answers = readAnswersByFile(runCommand(lanes_[lane], command, /*answerWhenCancelled=*/true));
  } catch (const ExifToolError& error) {
    stayOpenLogger().notice("a read of %zu files failed (%s); each is asked again alone", files.size(), error.what());
  } catch (const LaneRefused&) {
    stayOpenLogger().notice("a read of %zu files found no process; each is asked again alone", files.size());
  } catch (...) {
    answerAlong();
    finishCommand(lane);
    throw;
  }
  answerAlong();
  finishCommand(lane);
  if (isCancelled()) throw CancellationError();
  auto own = answers.find(absolutePath);
  if (own == answers.end()) return std::nullopt;
  return std::move(own->second);
}

std::size_t ExifToolStayOpen::takeRunningLane() {
  for (std::size_t at = 0; at < lanes_.size(); ++at) {
    if (!lanes_[at].inFlight && lanes_[at].process) {
      lanes_[at].inFlight = true;
      return at;
    }
  }
  return waitForTurn().lane;
}

std::string ExifToolStayOpen::runOnceMore(Lane& lane, const std::vector<std::string>& arguments) {
  // A child that dies during a command (killed, crashed, out of memory) says
  // nothing about the file: the command goes once more to its replacement.
  // A command that outlives its time limit is not sent again; it would only
  // hang again.
  try {
    return runCommand(lane, arguments);
  } catch (const ExifToolError& error) {
    if (error.errorCase() != ExifToolError::Case::processNotRunning || isCancelled()) throw;
  }
  stayOpenLogger().notice("stay_open process died during a command; sending it once more to a new process");
  try {
    return runCommand(lane, arguments);
  } catch (const ExifToolError& error) {
    if (error.errorCase() != ExifToolError::Case::processNotRunning) throw;
    stayOpenLogger().error("stay_open process died again during the same command: %s",
                           joinedArguments(arguments).c_str());
    throw ExifToolError::processDiedTwice();
  }
}

std::size_t ExifToolStayOpen::takeLane() {
  if (auto lane = claimFreeLane()) return *lane;
  return waitForTurn().lane;  // the lane comes still in flight
}

std::optional<std::size_t> ExifToolStayOpen::claimLaneForRead() {
  // While a read runs (or a process starts for the reads to come), another
  // process (idle, or to be started) serves reads only once enough of them
  // would wait: until then they wait for the next turn and share its
  // command, which costs ExifTool less than a command, or a start, of their
  // own. Behind other commands (a write may take long) they do not wait.
  const bool reading =
      std::any_of(lanes_.begin(), lanes_.end(), [](const Lane& lane) { return lane.inFlight && lane.reading; });
  const auto waitingReads = static_cast<std::size_t>(
      std::count_if(waiters_.begin(), waiters_.end(), [](const Waiter& waiter) { return waiter.read.has_value(); }));
  if (reading && waitingReads + 1 < readsForAnotherProcess) return std::nullopt;
  return claimFreeLane();
}

std::optional<std::size_t> ExifToolStayOpen::claimFreeLane() {
  // An idle process that is there already, else a place for a new one, else
  // none: the command waits its turn after the commands waiting before it (a
  // lane is free only while no command waits: a finishing command hands its
  // lane on).
  std::optional<std::size_t> free;
  for (std::size_t at = 0; at < lanes_.size() && !free; ++at)
    if (!lanes_[at].inFlight && lanes_[at].process) free = at;
  for (std::size_t at = 0; at < lanes_.size() && !free; ++at)
    if (!lanes_[at].inFlight) free = at;
  if (!free) return std::nullopt;
  lanes_[*free].inFlight = true;
  return free;
}

void ExifToolStayOpen::ensureProcess(Lane& lane) {
  // A child that died since the last command (killed, crashed) is replaced
  // before anything is written to it.
  if (lane.process && !lane.process->isRunning()) {
    stayOpenLogger().error("stay_open process (pid %d) has exited; starting a new one", lane.process->pid());
    releaseIsolated(lane);
  }
  if (!lane.process) startProcessWhenAllowed(lane);
}

std::string ExifToolStayOpen::runCommand(Lane& lane, const std::vector<std::string>& arguments,
                                         bool answerWhenCancelled) {
  ensureProcess(lane);

  const std::string number = std::to_string(++lane.commandNumber);
  std::string command;
  for (const auto& argument : arguments) command += argument + '\n';
  command += "-execute" + number + '\n';
  stayOpenLogger().debug("stay_open command: %s", joinedArguments(arguments).c_str());
  if (!lane.process->write(command)) {
    stayOpenLogger().error("execute failed: the process no longer reads its input");
    releaseIsolated(lane);
    throw ExifToolError::processNotRunning();
  }
  try {
    return readUntilReady(lane, "{ready" + number + "}", answerWhenCancelled);
  } catch (const std::exception& error) {
    stayOpenLogger().error("execute failed: %s", error.what());
    throw;
  }
}

std::string ExifToolStayOpen::readUntilReady(Lane& lane, const std::string& marker, bool answerWhenCancelled) {
  // The watchdog kills a child that outlives the limit; its output then ends.
  auto timedOut = std::make_shared<std::atomic<bool>>(false);
  Task<void> watchdog([clock = clock_, deadline = Clock::later(clock_->now(), timeLimit_),
                       weakProcess = std::weak_ptr<ChildProcess>(lane.process), timedOut] {
    clock->sleepUntil(deadline);
    if (auto process = weakProcess.lock()) {
      *timedOut = true;
      process->signal(SIGKILL);
    }
  });
  struct StopWatchdog {
    Task<void>& task;
    ~StopWatchdog() { task.cancel(); }
  } stopWatchdog{watchdog};

  std::string buffer;
  for (;;) {
    // The caller's cancellation must not reach the shared stream, which
    // carries the responses of the commands that follow.
    auto chunk = withStopToken(std::stop_token(), [&] { return lane.output->next(); });
    if (!chunk) {
      if (*timedOut) {
        stayOpenLogger().error("readUntilReady: the command outlived its time limit; the process was killed");
        releaseIsolated(lane);
        throw ExifToolError::timedOut();
      }
      stayOpenLogger().error("readUntilReady: output stream ended unexpectedly (process died?)");
      releaseIsolated(lane);
      throw ExifToolError::processNotRunning();
    }
    // The marker may have begun in the previous chunk.
    const std::size_t searchFrom = buffer.size() > marker.size() ? buffer.size() - marker.size() - 1 : 0;
    buffer += *chunk;
    const std::size_t at = findMarker(buffer, marker, searchFrom);
    if (at == std::string::npos) continue;
    buffer.resize(at);
    break;
  }
  if (isCancelled() && !answerWhenCancelled) {
    stayOpenLogger().error("readUntilReady: task was cancelled after draining response");
    throw CancellationError();
  }
  if (!isWellFormedUTF8(buffer)) {
    stayOpenLogger().error("readUntilReady: the response is not UTF-8");
    throw ExifToolError::standardOutputIsEmpty();
  }
  return trimmed(buffer);
}

void ExifToolStayOpen::startProcessWhenAllowed(Lane& lane) {
  // A refusal is the system's moment, not the file's: the start is tried
  // again, as a command whose child died is sent again.
  auto pause = std::chrono::nanoseconds(std::chrono::milliseconds(50));
  for (;;) {
    try {
      startProcess(lane);
      if (refusedSince_) stayOpenLogger().notice("stay_open process started after the system's refusal");
      refusedSince_.reset();
      return;
    } catch (const SystemRefusalError& refusal) {
      if (std::any_of(lanes_.begin(), lanes_.end(), [&](const Lane& other) {
            return &other != &lane && other.process && other.process->isRunning();
          })) {
        stayOpenLogger().info("%s; the command goes to an ExifTool that runs", refusal.what());
        throw LaneRefused();
      }
      const auto now = clock_->now().time_since_epoch();
      if (!refusedSince_) {
        refusedSince_ = now;
        stayOpenLogger().notice("%s; starting ExifTool is tried again for up to %lld s", refusal.what(),
                                static_cast<long long>(std::chrono::seconds(exifToolStartRefusalBound).count()));
      }
      const auto left = exifToolStartRefusalBound - (now - *refusedSince_);
      if (left <= std::chrono::nanoseconds::zero()) {
        stayOpenLogger().error("ExifTool could not be started: %s", refusal.what());
        throw;
      }
      clock_->sleep(std::min(pause, std::chrono::duration_cast<std::chrono::nanoseconds>(left)));
      pause = std::min<std::chrono::nanoseconds>(2 * pause, std::chrono::seconds(2));
    }
  }
}

void ExifToolStayOpen::startProcess(Lane& lane) {
  // The reader first: a start whose reader the system refuses is refused
  // as a whole before it takes a process.
  ChildStreamsReader::shared().start();
  auto arguments = script_.perlArguments();
  for (const char* argument : {"-stay_open", "True", "-@", "-"}) arguments.emplace_back(argument);
  auto process = ChildProcess::launch(perlExecutable, arguments, /*withInput=*/true);

  auto [stream, continuation] = AsyncStream<std::string>::makeStream();
  ChildStreamsReader::shared().add(process, std::move(continuation));

  stayOpenLogger().info("stay_open process started (pid %d)", process->pid());
  AtExitTerminator::shared().add(process);
  if (auto self = weak_from_this().lock()) LiveRunners::shared().add(self);
  lane.process = std::move(process);
  lane.output.emplace(std::move(stream));
  lane.commandNumber = 0;
}

void ExifToolStayOpen::releaseAllIsolated() {
  if (idleTask_) {
    idleTask_->cancel();
    idleTask_.reset();
  }
  bool any = false;
  for (auto& lane : lanes_) {
    if (!lane.process) continue;
    any = true;
    releaseIsolated(lane);
  }
  if (!any) stayOpenLogger().debug("release: no process");
}

void ExifToolStayOpen::releaseIsolated(Lane& lane) {
  if (!lane.process) return;
  stayOpenLogger().info("release: shutting down process (pid %d)", lane.process->pid());
  if (lane.process->isRunning()) lane.process->write("-stay_open\nFalse\n");
  lane.process->closeInput();
  // The reader lets go of the child when its pipes close; a child that does
  // not take its leave is terminated. Its last owner reaps it.
  lane.process->signal(SIGTERM);
  AtExitTerminator::shared().remove(lane.process.get());
  lane.process.reset();
  lane.output.reset();
}

ExifToolStayOpen::Turn ExifToolStayOpen::waitForTurn(std::optional<PendingRead> read) {
  const std::uint64_t id = ++nextWaiterID_;
  return withTaskCancellationHandler(
      [&] {
        return withContinuation<Turn>([&](Continuation<Turn> continuation) {
          if (isCancelled()) {
            continuation.resumeThrowing(CancellationError());
          } else {
            waiters_.push_back(Waiter{id, std::move(continuation), read});
          }
        });
      },
      [self = shared_from_this(), id] {
        Task<void>::detached([self, id] { self->actor_.run([&] { self->cancelWaiter(id); }); });
      });
}

void ExifToolStayOpen::cancelWaiter(std::uint64_t id) {
  for (auto it = waiters_.begin(); it != waiters_.end(); ++it) {
    if (it->id == id) {
      auto continuation = std::move(it->continuation);
      waiters_.erase(it);
      continuation.resumeThrowing(CancellationError());
      return;
    }
  }
  // A read taken along by a command that runs: that command answers the others.
  if (auto riding = riding_.find(id); riding != riding_.end()) {
    auto continuation = std::move(riding->second);
    riding_.erase(riding);
    continuation.resumeThrowing(CancellationError());
  }
}

void ExifToolStayOpen::finishCommand(std::size_t lane) {
  if (!waiters_.empty()) {
    auto waiter = std::move(waiters_.front());
    waiters_.pop_front();
    waiter.continuation.resume(Turn{.lane = lane});  // the lane passes on, still in flight
    return;
  }
  lanes_[lane].inFlight = false;
  if (quitting_) {
    releaseIsolated(lanes_[lane]);
    return;
  }
  if (std::none_of(lanes_.begin(), lanes_.end(), [](const Lane& each) { return each.inFlight; }))
    scheduleIdleRelease();
}

void ExifToolStayOpen::scheduleIdleRelease() {
  if (idleTask_) idleTask_->cancel();
  idleTask_.reset();
  const bool anyProcess = std::any_of(lanes_.begin(), lanes_.end(), [](const Lane& lane) { return lane.process; });
  if (!idleTimeout_ || !anyProcess || quitting_) return;
  const std::uint64_t generation = ++idleGeneration_;
  // Detached: the runner outlives whoever ran the last command, and a timer
  // inheriting that caller's dependencies would keep them (a closed project's
  // database among them) for the whole idle time.
  idleTask_ = Task<void>::detached([weak = weak_from_this(), clock = clock_,
                                    deadline = Clock::later(clock_->now(), *idleTimeout_), generation] {
    clock->sleepUntil(deadline);  // throws when cancelled
    if (auto self = weak.lock()) self->actor_.run([&] { self->idleTimeoutElapsed(generation); });
  });
}

void ExifToolStayOpen::idleTimeoutElapsed(std::uint64_t generation) {
  // A command may have come (and gone) since the timer woke.
  if (generation != idleGeneration_) return;
  if (std::any_of(lanes_.begin(), lanes_.end(), [](const Lane& lane) { return lane.inFlight; })) return;
  stayOpenLogger().info("idle timeout: releasing process");
  releaseAllIsolated();
}

namespace {

// "    2 image files read": spaces, a count, and one of ExifTool's summaries.
bool isCountLine(std::string_view line) {
  std::size_t at = line.find_first_not_of(' ');
  if (at == std::string_view::npos || !std::isdigit(static_cast<unsigned char>(line[at]))) return false;
  while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) ++at;
  const std::string_view rest = line.substr(at);
  for (std::string_view summary : {" image files read", " files could not be read", " directories scanned",
                                   " directory scanned"})
    if (rest == summary) return true;
  return false;
}

// The line with the path of the file it ends with (ExifTool writes " - "
// and the path it was given, which is absolute here) cut to the file's name.
std::string withFileName(std::string_view line) {
  const std::size_t dash = line.find(" - /");
  if (dash == std::string_view::npos) return std::string(line);
  const std::string_view path = line.substr(dash + 3);
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = slash + 1 < path.size() ? path.substr(slash + 1) : path;
  return std::string(line.substr(0, dash + 3)) + std::string(name);
}

}  // namespace

ExifToolMessages exifToolMessagesToLog(std::string_view text) {
  ExifToolMessages kept;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(' ') == std::string_view::npos || isCountLine(line)) continue;
    std::string& level = line.starts_with("Warning:") ? kept.warnings : kept.errors;
    if (!level.empty()) level += '\n';
    level += withFileName(line);
  }
  return kept;
}

}  // namespace pelora

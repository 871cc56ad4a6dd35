// The runner of a fuzz driver built without libFuzzer (the project's own
// compiler): it replays the seeds, then mutates them for a while with a
// fixed seed of its own, so that a run is the same on every machine and an
// input that failed is found again by its number. Built with clang's
// libFuzzer instead (scripts/fuzz), the driver's entry point is the same and
// libFuzzer's coverage-guided main replaces this one.
//
//   <Driver> [--seconds=S] [--runs=N] [--seed=X] [--max-length=B]
//            [--timeout=S] [--artifacts=DIR/] CORPUS_DIR_OR_FILE...
//
// The mutated inputs stop after N of them or S seconds, whichever comes
// first: with both, a run on a slow machine makes fewer of the same inputs,
// never others. Without either only the seeds run: that replays a crasher.
// An input that crashes the process, ends it or runs past the timeout is
// written to the artifacts folder (the working directory unless named) as
// crash-, exit- or timeout-<number>, and its number is printed.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "FuzzMutations.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
// Present when the driver runs under a sanitizer: its report ends the
// process through this callback, not through a signal we could catch.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)());

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

struct RunnerOptions {
  double seconds = 0;
  long runs = 0;
  std::uint64_t seed = 1;
  std::size_t maxLength = 1 << 20;
  double timeout = 60;
  std::string artifacts = "./";
  std::vector<std::filesystem::path> inputs;
};

// What the handlers of a crash need, prepared before each input runs: they
// may only call what is safe in a signal handler.
struct Current {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  long number = -1;  // -1 between inputs
  char name[32] = "";
  std::atomic<Clock::rep> started{0};  // read by the watch
};
Current current;
std::string artifactsFolder;
// The number of the input running, -1 between inputs; read by the watch,
// which outlives main's frame as the process ends.
std::atomic<long> running{-1};

void writeArtifact(const char* kind) {
  if (current.number < 0 || current.data == nullptr) return;
  char path[4096];
  std::snprintf(path, sizeof path, "%s%s-%s", artifactsFolder.c_str(), kind, current.name);
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) {
    for (std::size_t at = 0; at < current.size;) {
      const ssize_t n = ::write(fd, current.data + at, current.size - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }
  char line[4200];
  const int length = std::snprintf(line, sizeof line, "\n== Fuzz: input %s (%zu bytes) written to %s\n", current.name,
                                   current.size, path);
  if (length > 0) (void)!::write(STDERR_FILENO, line, static_cast<std::size_t>(std::min<int>(length, sizeof line - 1)));
}

void onDeath() { writeArtifact("crash"); }

void onSignal(int signal) {
  writeArtifact("crash");
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void onExit() {
  if (current.number < 0) return;
  writeArtifact("exit");
  static const char message[] = "== Fuzz: the reader ended the process in the middle of an input\n";
  (void)!::write(STDERR_FILENO, message, sizeof message - 1);
}

// An input running past the timeout is a hang: written out, then the
// process ends.
void watch(double timeout) {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long number = running.load();
    if (number < 0) continue;
    const Clock::time_point started{Clock::duration(current.started.load())};
    if (std::chrono::duration<double>(Clock::now() - started).count() > timeout && number == running.load()) {
      writeArtifact("timeout");
      std::fprintf(stderr, "== Fuzz: input %s ran for more than %.0f s\n", current.name, timeout);
      std::_Exit(70);
    }
  }
}

bool readOption(std::string_view argument, std::string_view name, std::string& value) {
  if (!argument.starts_with(name) || argument.size() <= name.size() || argument[name.size()] != '=') return false;
  value = std::string(argument.substr(name.size() + 1));
  return true;
}

RunnerOptions parse(int argc, char** argv) {
  RunnerOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    std::string value;
    if (readOption(argument, "--seconds", value)) options.seconds = std::stod(value);
    else if (readOption(argument, "--runs", value)) options.runs = std::stol(value);
    else if (readOption(argument, "--seed", value)) options.seed = std::stoull(value);
    else if (readOption(argument, "--max-length", value)) options.maxLength = std::stoul(value);
    else if (readOption(argument, "--timeout", value)) options.timeout = std::stod(value);
    else if (readOption(argument, "--artifacts", value)) options.artifacts = value;
    else if (argument.starts_with("-")) {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      std::exit(2);
    } else {
      options.inputs.emplace_back(argument);
    }
  }
  return options;
}

Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The seeds: every file of each folder named (in the order of their names)
// and every file named.
std::vector<Bytes> loadSeeds(const std::vector<std::filesystem::path>& inputs, std::vector<std::string>& names) {
  std::vector<Bytes> seeds;
  for (const auto& input : inputs) {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(input)) {
      for (const auto& entry : std::filesystem::directory_iterator(input))
        if (entry.is_regular_file()) files.push_back(entry.path());
      std::sort(files.begin(), files.end());
    } else if (std::filesystem::exists(input)) {
      files.push_back(input);
    } else {
      std::fprintf(stderr, "no such corpus: %s\n", input.c_str());
      std::exit(2);
    }
    for (const auto& file : files) {
      seeds.push_back(readFile(file));
      names.push_back(file.filename().string());
    }
  }
  return seeds;
}

void runOne(const Bytes& input, long number, const char* name) {
  current.data = input.data();
  current.size = input.size();
  std::snprintf(current.name, sizeof current.name, "%s", name);
  current.started.store(Clock::now().time_since_epoch().count());
  current.number = number;
  running.store(number);
  LLVMFuzzerTestOneInput(input.data(), input.size());
  running.store(-1);
  current.number = -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  const RunnerOptions options = parse(argc, argv);
  if (options.inputs.empty()) {
    std::fprintf(stderr, "usage: %s [--seconds=S] [--runs=N] [--seed=X] [--max-length=B] [--timeout=S] "
                         "[--artifacts=DIR/] CORPUS_DIR_OR_FILE...\n", argv[0]);
    return 2;
  }
  artifactsFolder = options.artifacts;
  if (__sanitizer_set_death_callback) {
    __sanitizer_set_death_callback(onDeath);
  } else {
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::signal(signal, onSignal);
  }
  ::signal(SIGABRT, onSignal);  // sanitizers leave aborts alone
  std::atexit(onExit);

  std::vector<std::string> names;
  const std::vector<Bytes> seeds = loadSeeds(options.inputs, names);
  std::thread(watch, options.timeout).detach();

  const auto start = Clock::now();
  long number = 0;
  for (std::size_t i = 0; i < seeds.size(); ++i) runOne(seeds[i], number++, names[i].c_str());

  long mutated = 0;
  if (!seeds.empty() && (options.seconds > 0 || options.runs > 0)) {
    pelora::fuzz::Mutator mutator(options.seed, options.maxLength);
    const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
    Bytes input;
    const auto more = [&] {
      return (options.runs <= 0 || mutated < options.runs) && (options.seconds <= 0 || Clock::now() < deadline);
    };
    for (; more(); ++mutated) {
      mutator.next(seeds, input);
      char name[32];
      std::snprintf(name, sizeof name, "%ld", number);
      runOne(input, number++, name);
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("Fuzz %s: %zu seeds and %ld mutated inputs in %.1f s (seed %llu), none failed\n",
              std::filesystem::path(argv[0]).filename().c_str(), seeds.size(), mutated, seconds,
              static_cast<unsigned long long>(options.seed));
  // Before a leak check at the exit ends the process without flushing.
  std::fflush(stdout);
  return 0;
}

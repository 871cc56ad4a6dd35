// What giving freed memory back costs a thread that allocates while many
// others work, as the photographer's thread does while proxies are made: 48
// threads run tasks that each allocate some 4 MB in pieces of 16 to 512 KiB
// (from malloc's arenas), write them, read them for 5 ms and free them, as a
// proxy generation does in little; meanwhile one more thread (the input thread) runs actions
// of 500 allocations of 2 to 64 KiB and their frees, as an undo step or a
// key's reducer does, one every 2 ms, and times each.
//
// Three ways, 3 s each, one after another in the same run: no trim at all (the
// anchor); a trim of the whole heap after every task, on the task's own
// thread (`malloc_trim`, as each proxy task did); and the releaser's trim,
// asked for once a window of 48 tasks has ended and run on its own thread,
// one at a time (trimFreedHeapSoon). Printed for each: the input thread's
// longest action, its 99th percentile and its mean in milliseconds, their
// ratios to the anchor's, the tasks a second, the trims run, and the
// resident memory once the work and its trims have ended. Goal: the
// releaser's actions within a small multiple of the anchor's, where trims
// after every task hold them up far longer.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ImageEngine/ProcessMemory.h"

namespace pelora {
namespace {

constexpr int kWorkers = 48;
constexpr auto kPhase = std::chrono::seconds(3);
constexpr int kPiecesPerTask = 16;
constexpr int kWindow = 48;
constexpr int kBlocksPerAction = 500;

enum class Trims { none, afterEveryTask, releaser };

double residentMB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) * 1024 / 1e6;
  return 0;
}

struct Figures {
  double longestMs = 0, p99Ms = 0, meanMs = 0, tasksPerSecond = 0, residentMB = 0;
  unsigned long long trims = 0;
};

// One task: pieces from the arenas, written, read over for about 5 ms as a
// render reads its planes, and freed.
void task(std::mt19937& random) {
  std::uniform_int_distribution<std::size_t> size(16 << 10, 512 << 10);
  void* pieces[kPiecesPerTask];
  std::size_t sizes[kPiecesPerTask];
  for (int i = 0; i < kPiecesPerTask; ++i) {
    sizes[i] = size(random);
    pieces[i] = std::malloc(sizes[i]);
    std::memset(pieces[i], i, sizes[i]);
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
  std::uint64_t sum = 0;
  while (std::chrono::steady_clock::now() < until)
    for (int i = 0; i < kPiecesPerTask; ++i) sum += static_cast<const unsigned char*>(pieces[i])[sum % sizes[i]];
  benchmark::DoNotOptimize(sum);
  for (auto* piece : pieces) std::free(piece);
}

Figures runWith(Trims trims) {
  const auto trimsBefore = freedMemoryReleaseStatistics().trims;
  std::atomic<bool> done{false};
  std::atomic<int> ended{0};
  unsigned long long perTaskTrims = 0;
  std::vector<double> rounds;
  std::thread input([&] {
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> size(2 << 10, 64 << 10);
    std::vector<void*> blocks(kBlocksPerAction);
    while (!done.load()) {
      const auto start = std::chrono::steady_clock::now();
      for (auto& block : blocks) {
        block = ::operator new(size(random));
        std::memset(block, 0, 64);
      }
      for (auto* block : blocks) ::operator delete(block);
      rounds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  std::atomic<unsigned long long> inlineTrims{0};
  std::atomic<long> tasks{0};
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + kPhase;
  {
    std::vector<std::jthread> workers;
    for (int w = 0; w < kWorkers; ++w)
      workers.emplace_back([&, w] {
        std::mt19937 random(static_cast<unsigned>(w));
        while (std::chrono::steady_clock::now() < deadline) {
          task(random);
          tasks.fetch_add(1);
          if (trims == Trims::afterEveryTask) {
            ::malloc_trim(0);
            inlineTrims.fetch_add(1);
          } else if (trims == Trims::releaser && ended.fetch_add(1) % kWindow == kWindow - 1) {
            trimFreedHeapSoon();
          }
        }
      });
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  waitForFreedMemoryReleases(std::chrono::seconds(30));
  done = true;
  input.join();
  perTaskTrims = inlineTrims.load();
  std::sort(rounds.begin(), rounds.end());
  Figures figures;
  if (!rounds.empty()) {
    figures.longestMs = rounds.back();
    figures.p99Ms = rounds[std::min(rounds.size() - 1, static_cast<std::size_t>(rounds.size() * 0.99))];
    for (const double round : rounds) figures.meanMs += round / static_cast<double>(rounds.size());
  }
  figures.tasksPerSecond = static_cast<double>(tasks.load()) / seconds;
  figures.trims = perTaskTrims + (freedMemoryReleaseStatistics().trims - trimsBefore);
  figures.residentMB = residentMB();
  return figures;
}

void TrimWhileThreadsAllocate(benchmark::State& state) {
  Figures anchor, perTask, releaser;
  for (auto _ : state) {
    anchor = runWith(Trims::none);
    perTask = runWith(Trims::afterEveryTask);
    releaser = runWith(Trims::releaser);
  }
  const auto put = [&](const std::string& name, const Figures& f) {
    state.counters[name + "_longest_ms"] = f.longestMs;
    state.counters[name + "_p99_ms"] = f.p99Ms;
    state.counters[name + "_mean_ms"] = f.meanMs;
    state.counters[name + "_tasks_per_s"] = f.tasksPerSecond;
    state.counters[name + "_trims"] = static_cast<double>(f.trims);
    state.counters[name + "_resident_MB"] = f.residentMB;
  };
  put("anchor", anchor);
  put("per_task", perTask);
  put("releaser", releaser);
  state.counters["per_task_longest_x_anchor"] = perTask.longestMs / anchor.longestMs;
  state.counters["releaser_longest_x_anchor"] = releaser.longestMs / anchor.longestMs;
  state.counters["per_task_p99_x_anchor"] = perTask.p99Ms / anchor.p99Ms;
  state.counters["releaser_p99_x_anchor"] = releaser.p99Ms / anchor.p99Ms;
  state.counters["per_task_mean_x_anchor"] = perTask.meanMs / anchor.meanMs;
  state.counters["releaser_mean_x_anchor"] = releaser.meanMs / anchor.meanMs;
}
BENCHMARK(TrimWhileThreadsAllocate)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace pelora

// Costs of the concurrency primitives: starting tasks, handing values through
// streams, entering actors, reading task-locals.
#include <benchmark/benchmark.h>

#include <vector>

#include "Concurrency/Actor.h"
#include "Concurrency/AsyncStream.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskGroup.h"
#include "Concurrency/TaskLocal.h"

namespace pelora {
namespace {

// One task started and awaited: the round trip through the pool.
void BM_TaskSpawnAndAwait(benchmark::State& state) {
  for (auto _ : state) {
    Task<int> task([] { return 1; });
    benchmark::DoNotOptimize(task.value());
  }
}
BENCHMARK(BM_TaskSpawnAndAwait)->UseRealTime();

// Many tasks started at once, then awaited: throughput of the pool.
void BM_TaskSpawnBatch(benchmark::State& state) {
  const auto count = state.range(0);
  std::vector<Task<int>> tasks;
  tasks.reserve(count);
  for (auto _ : state) {
    tasks.clear();
    for (int64_t i = 0; i < count; ++i) tasks.emplace_back([] { return 1; });
    for (auto& task : tasks) benchmark::DoNotOptimize(task.value());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TaskSpawnBatch)->Arg(1000)->UseRealTime();

void BM_TaskGroup(benchmark::State& state) {
  const auto count = state.range(0);
  for (auto _ : state) {
    auto sum = withTaskGroup<int64_t>([&](TaskGroup<int64_t>& group) {
      for (int64_t i = 0; i < count; ++i) group.addTask([i] { return i; });
      int64_t total = 0;
      while (auto value = group.next()) total += *value;
      return total;
    });
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TaskGroup)->Arg(1000)->UseRealTime();

// Values passed from a producer task to a consumer: per-value cost when the
// consumer keeps up (direct hand-off) and when values queue.
void BM_StreamHandoff(benchmark::State& state) {
  const auto count = state.range(0);
  for (auto _ : state) {
    auto [stream, continuation] = AsyncStream<int64_t>::makeStream();
    Task<void> producer([continuation, count] {
      for (int64_t i = 0; i < count; ++i) continuation.yield(i);
      continuation.finish();
    });
    int64_t sum = 0;
    while (auto value = stream.next()) sum += *value;
    benchmark::DoNotOptimize(sum);
    producer.wait();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_StreamHandoff)->Arg(10000)->UseRealTime();

// One value there and back between two threads through two streams: the
// latency of a hand-off that wakes a waiting consumer.
void BM_StreamPingPong(benchmark::State& state) {
  auto [pings, pingInput] = AsyncStream<int>::makeStream();
  auto [pongs, pongInput] = AsyncStream<int>::makeStream();
  Task<void> echo([pings = pings, pongInput = pongInput]() mutable {
    while (auto value = pings.next()) pongInput.yield(*value);
    pongInput.finish();
  });
  for (auto _ : state) {
    pingInput.yield(1);
    benchmark::DoNotOptimize(pongs.next());
  }
  pingInput.finish();
  echo.wait();
}
BENCHMARK(BM_StreamPingPong)->UseRealTime();

void BM_ActorRunUncontended(benchmark::State& state) {
  Actor actor;
  int64_t counter = 0;
  for (auto _ : state) actor.run([&] { ++counter; });
  benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_ActorRunUncontended);

TaskLocal<int> first(0), second(0), third(0), fourth(0);

// Reading the outermost of four bindings (the worst case of a short list).
void BM_TaskLocalGet(benchmark::State& state) {
  first.withValue(1, [&] {
    second.withValue(2, [&] {
      third.withValue(3, [&] {
        fourth.withValue(4, [&] {
          for (auto _ : state) benchmark::DoNotOptimize(first.get());
        });
      });
    });
  });
}
BENCHMARK(BM_TaskLocalGet);

void BM_TaskLocalWithValue(benchmark::State& state) {
  for (auto _ : state) first.withValue(1, [] { benchmark::DoNotOptimize(first.get()); });
}
BENCHMARK(BM_TaskLocalWithValue);

}  // namespace
}  // namespace pelora

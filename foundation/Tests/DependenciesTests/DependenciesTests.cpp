/*
 * Exercises the lookup of dependencies by type: which default a context gives, how overrides are
 * scoped, and how they cross tasks and threads. The clients are structs of functions whose static
 * members supply default values, so an answer shows which one was picked. Later tests cover the
 * creation of defaults by many threads at once and the built-in generators, clocks and queues.
 * Tests that trigger an issue report declare it first with an ExpectedIssues object.
 */
#include "Dependencies/Dependencies.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "Concurrency/Task.h"
#include "Dependencies/BuiltinDependencies.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {

struct ExampleClient {
  std::function<std::string(int)> fetch;
  std::function<void(std::string)> store;

  static constexpr std::string_view dependencyName = "ExampleClient";
  static ExampleClient liveValue() {
    return {[](int id) { return "live " + std::to_string(id); }, [](std::string) {}};
  }
  // Both operations report an issue when called; fetch then returns an empty string, while store
  // throws.
  static ExampleClient testValue() {
    return {unimplemented<std::string(int)>("ExampleClient.fetch"),
            unimplementedThrowing<void(std::string)>("ExampleClient.store")};
  }
  static ExampleClient previewValue() {
    return {[](int) { return std::string("preview"); }, [](std::string) {}};
  }
};

// Gives a client whose fetch ignores the id and returns the text, so the text shows which override
// answered.
ExampleClient answering(std::string text) {
  return {[text](int) { return text; }, [](std::string) {}};
}

// Keys whose live value comes from a module that registers it.
struct RegisteredClient {
  std::function<int()> value;
  static RegisteredClient testValue() { return {unimplemented<int()>("RegisteredClient.value", 0)}; }
};
struct UnregisteredClient {
  std::function<int()> value;
  static UnregisteredClient testValue() { return {unimplemented<int()>("UnregisteredClient.value", 0)}; }
};

TEST(Dependencies, TestValuesReportUnimplementedOperations) {
  EXPECT_EQ(currentDependencyContext(), DependencyContext::test);
  {
    ExpectedIssues issue("Unimplemented: 'ExampleClient.fetch'");
    EXPECT_EQ(dependency<ExampleClient>().fetch(1), "");
    EXPECT_EQ(issue.matched(), 1);
  }
  // Declared before the call because store both reports the issue and throws; the catch alone
  // would cover just half of that.
  ExpectedIssues issue("Unimplemented: 'ExampleClient.store'");
  try {
    dependency<ExampleClient>().store("x");
    FAIL() << "expected UnimplementedError";
  } catch (const UnimplementedError& error) {
    EXPECT_STREQ(error.what(), "Unimplemented: 'ExampleClient.store'");
    EXPECT_EQ(error.endpoint(), "ExampleClient.store");
  }
  EXPECT_EQ(issue.matched(), 1);
}

TEST(Dependencies, ScopedOverridesReachTasksStartedInTheScopeOnly) {
  auto [inside, detached] = withDependencies(
      [](DependencyValues& values) { values.set<ExampleClient>(answering("scoped")); },
      [] {
        Task<std::string> child([] { return dependency<ExampleClient>().fetch(0); });
        auto loner = Task<bool>::detached([] { return DependencyValues::current().isOverridden<ExampleClient>(); });
        // Both tasks are awaited inside the scope, so the detached one misses the override by its
        // kind and not because the scope had ended.
        return std::pair(child.value(), loner.value());
      });
  EXPECT_EQ(inside, "scoped");
  EXPECT_FALSE(detached);
  EXPECT_FALSE(DependencyValues::current().isOverridden<ExampleClient>());
  Task<bool> outside([] { return DependencyValues::current().isOverridden<ExampleClient>(); });
  EXPECT_FALSE(outside.value());
}

TEST(Dependencies, CapturedValuesCanBeReinstalledOnAnotherThread) {
  // The inner function returns the current values, which carry the override out of its scope.
  auto captured = withDependencies([](DependencyValues& values) { values.set<ExampleClient>(answering("captured")); },
                                   [] { return DependencyValues::current(); });
  std::string seen;
  // A plain thread gets the values by an explicit reinstall. Joining before the check makes sure
  // the write to seen is finished and visible.
  std::thread([&] { seen = withDependencies(captured, [] { return dependency<ExampleClient>().fetch(0); }); }).join();
  EXPECT_EQ(seen, "captured");

  // A handle reads the dependency when it is used, not when it is made.
  Dependency<ExampleClient> client;
  EXPECT_EQ(withDependencies(captured, [&] { return client->fetch(0); }), "captured");
  EXPECT_EQ(withDependencies([](DependencyValues& values) { values.set<ExampleClient>(answering("later")); },
                             [&] { return client->fetch(0); }),
            "later");
}

TEST(Dependencies, TheContextChoosesTheDefault) {
  auto fetchIn = [](DependencyContext context) {
    return withDependencies([context](DependencyValues& values) { values.setContext(context); },
                            [] { return dependency<ExampleClient>().fetch(3); });
  };
  EXPECT_EQ(fetchIn(DependencyContext::live), "live 3");
  EXPECT_EQ(fetchIn(DependencyContext::preview), "preview");
  // An override outlives a change of context.
  EXPECT_EQ(withDependencies(
                [](DependencyValues& values) {
                  // Set before the context changes; were it dropped by setContext, the answer
                  // would be "live 0".
                  values.set<ExampleClient>(answering("kept"));
                  values.setContext(DependencyContext::live);
                },
                [] { return dependency<ExampleClient>().fetch(0); }),
            "kept");
}

TEST(Dependencies, RegisteredLiveValuesServeTheLiveContext) {
  // The argument matters only for its type, which decltype turns into the key to look up.
  auto live = [](auto key) {
    using Key = decltype(key);
    return withDependencies([](DependencyValues& values) { values.setContext(DependencyContext::live); },
                            [] { return dependency<Key>().value(); });
  };
  {
    ExpectedIssues missing("No live value for dependency 'UnregisteredClient'");
    // Without a registered live value the lookup reports that and falls back to the test value,
    // whose own call reports a second issue and returns 0.
    ExpectedIssues unimplementedValue("Unimplemented: 'UnregisteredClient.value'");
    EXPECT_EQ(live(UnregisteredClient()), 0);
    EXPECT_EQ(missing.matched(), 1);
  }
  registerLiveValue<RegisteredClient>([] { return RegisteredClient{[] { return 42; }}; });
  EXPECT_EQ(live(RegisteredClient()), 42);
}

// A key that counts how often its default is made, and takes a moment to make
// it, so threads asking at once overlap.
std::atomic<int> countedClientsMade{0};
struct CountedClient {
  int serial = 0;
  static CountedClient testValue() {
    int serial = ++countedClientsMade;
    for (int i = 0; i < 200; ++i) std::this_thread::yield();
    return {serial};
  }
};

TEST(Dependencies, ADefaultIsMadeOnceWhenManyThreadsAskAtOnce) {
  constexpr int rounds = 50;
  constexpr int threadCount = 16;
  countedClientsMade = 0;
  for (int round = 0; round < rounds; ++round) {
    // Drops the default made in the last round, so each round must raise the counter by exactly
    // one.
    resetDependencyDefaults();
    // Holds the threads until all 16 have started, so that they ask at nearly the same time.
    std::latch start(threadCount);
    // Sized up front: each thread writes its own element, so the vector needs no lock.
    std::vector<const CountedClient*> seen(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        seen[t] = &dependency<CountedClient>();
      });
    }
    for (auto& thread : threads) thread.join();
    ASSERT_EQ(countedClientsMade.load(), round + 1) << "round " << round;
    // The same address means one shared object rather than equal copies.
    for (const auto* client : seen) ASSERT_EQ(client, seen.front()) << "round " << round;
  }
}

TEST(BuiltinDependencies, TestValuesAreFreshForEachTest) {
  // Every test starts its own incrementing generator and test clock.
  EXPECT_EQ(dependency<UUIDGenerator>()(), UUID::fromInteger(0));
  EXPECT_EQ(dependency<UUIDGenerator>()(), UUID::fromInteger(1));
  auto clock = std::dynamic_pointer_cast<TestClock>(dependency<ContinuousClockKey>());
  ASSERT_TRUE(clock);
  EXPECT_EQ(clock->now(), Clock::Instant());
  clock->advance(std::chrono::seconds(5));
  EXPECT_TRUE(std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>()));
}

// Whichever of these two tests runs second would see a later UUID than 0 if state leaked from one
// test to the next.
TEST(BuiltinDependencies, TestValuesAreFreshForEachTestAgain) {
  EXPECT_EQ(dependency<UUIDGenerator>()(), UUID::fromInteger(0));
  EXPECT_EQ(dependency<ContinuousClockKey>()->now(), Clock::Instant());
}

TEST(BuiltinDependencies, LiveAndControlledValues) {
  withDependencies([](DependencyValues& values) { values.setContext(DependencyContext::live); }, [] {
    const auto a = dependency<UUIDGenerator>()();
    EXPECT_NE(a, dependency<UUIDGenerator>()());
    // Index 14 is the first character of the third group: 8 digits, a hyphen, 4 digits and a
    // hyphen come before it.
    EXPECT_EQ(a.uuidString()[14], '4');  // version 4
    for (int i = 0; i < 1000; ++i) {
      const double value = dependency<RandomNumberGenerator>()();
      ASSERT_GE(value, 0.0);
      ASSERT_LE(value, 1.0);
    }
    EXPECT_GT(dependency<DateGenerator>()().secondsSinceReferenceDate, 7e8);  // after 2023
    EXPECT_FALSE(std::dynamic_pointer_cast<TestClock>(dependency<ContinuousClockKey>()));
  });

  auto first = RandomNumberGenerator::seeded(9), second = RandomNumberGenerator::seeded(9);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(first(), second());
  EXPECT_EQ(DateGenerator::constant(Date(5))().secondsSinceReferenceDate, 5);

  ExpectedIssues date("Unimplemented: 'DateGenerator.now'");
  ExpectedIssues random("Unimplemented: 'RandomNumberGenerator.nextDouble'");
  // The result is dropped; the call is made for its report alone. Unlike the UUID generator and
  // the clock, the date and the random number have no usable test value.
  dependency<DateGenerator>()();
  EXPECT_EQ(dependency<RandomNumberGenerator>()(), 0.0);
  EXPECT_EQ(date.matched() + random.matched(), 2);
}

}  // namespace
}  // namespace pelora

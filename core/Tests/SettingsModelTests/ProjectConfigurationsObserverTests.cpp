/*
 * Feeds an observer from a settings database and from hand-made binding streams, and checks the
 * events its subscribers get. Database writes and yielded states go in, the main queue's jobs run
 * while pumpUntil runs them, and the events collect in Subscriber objects, whose tasks may read on
 * other threads. An assertion on events therefore first pumps until the expected count is reached.
 * One mutex guards the feeds, another the events of a subscriber.
 */
#include "SettingsModel/Internal/ProjectConfigurationsObserver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Dependencies/BuiltinDependencies.h"
#include "IssueReporting/IssueReporting.h"
#include "SettingsModel/PathBindingClient.h"
#include "SettingsModel/PathBindingsObserverClient.h"
#include "SettingsModel/ProjectTemplate.h"
#include "SettingsTestDatabase.h"
#include "TestSupport/TestSupport.h"
#include "VolumeClient/VolumeClient.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
// An upper bound for a wait, not a delay: a wait returns as soon as its condition holds.
constexpr auto kConfigurationsPatience = 10s;
using Event = ProjectConfigurationEvent;

// The events a subscriber has received so far, and whether its stream ended.
struct Subscriber {
  // The task captures `this`, so a subscriber has to stay where it was built.
  explicit Subscriber(AsyncStream<Event> events)
      : task([this, events]() mutable {
          // The wait for the next event happens outside the lock, so count() and at() do not block
          // while the stream is idle. An empty optional ends the loop.
          while (auto event = events.next()) {
            std::lock_guard lock(mutex);
            received.push_back(std::move(*event));
          }
          std::lock_guard lock(mutex);
          ended = true;
        }) {}
  // Cancelling alone is not enough: without the wait the task could still lock the mutex or push
  // an event after the members are gone.
  ~Subscriber() {
    task.cancel();
    task.wait();
  }
  std::size_t count() {
    std::lock_guard lock(mutex);
    return received.size();
  }
  bool hasEnded() {
    std::lock_guard lock(mutex);
    return ended;
  }
  // Returns a copy, because a push on the task may move the vector's elements. Throws
  // std::out_of_range for an event that has not arrived, so wait on count() first.
  Event at(std::size_t index) {
    std::lock_guard lock(mutex);
    return received.at(index);
  }
  std::mutex mutex;
  std::vector<Event> received;
  bool ended = false;
  // Declared last so that the mutex, the vector and the flag exist before the task starts using
  // them; members are built in order of declaration.
  Task<void> task;
};

// The reference points into `event`, so callers keep the event in a local variable while they use
// it. Throws std::bad_variant_access for another kind of event.
const std::vector<ProjectConfigurationSnapshot>& snapshots(const Event& event) {
  return std::get<Event::Snapshot>(event.value).snapshots;
}

std::optional<std::string> offlineName(const std::optional<PathBindingState>& state) {
  if (!state) return "none";
  if (auto offline = std::get_if<PathBindingState::Offline>(&state->value)) return offline->volumeName;
  return "other";
}

// An observer on a manual main queue over a migrated settings database, with
// the binding states fed by the test.
class ProjectConfigurationsObserverTest : public ::testing::Test {
 protected:
  // The observer is made last, inside the finished values, so that what it looks up while being
  // made is the test's database, queue and binding client.
  void SetUp() override {
    PathBindingsObserverClient paths;
    paths.pathBindingStates = [this](const PathBinding::ID& id) {
      auto pair = AsyncStream<PathBindingState>::makeStream();
      std::lock_guard lock(mutex);
      // Keeping the continuation lets the test yield states later, and the number of feeds equals
      // the number of subscriptions made.
      feeds.emplace_back(id, pair.continuation);
      changed.notify_all();
      return std::move(pair.stream);
    };
    values = DependencyValues::current();
    testing::TestMachine{}.install(values);
    values.set<SettingsDatabaseKey>(database);
    values.set<MainQueueKey>(scheduler);
    values.set<PathBindingsObserverClient>(paths);
    observer = withDependencies(values, [] { return ProjectConfigurationsObserver::make(); });
  }

  // Runs the main queue's jobs as they come until `done` holds (it may turn
  // true on another thread), for at most `kConfigurationsPatience`.
  template <class Predicate>
  bool pumpUntil(Predicate done) {
    auto deadline = std::chrono::steady_clock::now() + kConfigurationsPatience;
    // The condition comes before the deadline, so one that already holds gives true without
    // running a job.
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      // The short wait brings the loop back to `done` even when no job arrives, as the condition
      // may depend on a subscriber's task alone.
      if (scheduler->waitForPending(5ms)) scheduler->run();
    }
    return true;
  }
  std::size_t feedCount() {
    std::lock_guard lock(mutex);
    return feeds.size();
  }

  // Every registration uses the same scratch path, so a bound and an unbound one differ in their
  // id and in having a binding, not in location.
  PathRegistration::ID registration(bool bound) {
    return withDependencies(values, [&] {
      return database.write([&](Connection& c) {
        auto registration = testing::insertRegistration(c, scratch.path().string());
        if (bound) {
          insertReturning(c, PathBinding::Draft{.pathRegistrationId = registration.id,
                                                .machineId = {"machine-a"},
                                                .currentUrl = RootURL::fromFileSystemPath(scratch.path().string()),
                                                .updatedAt = testing::kTestDate});
        }
        return registration.id;
      });
    });
  }
  ProjectTemplate addTemplate(const std::string& name, const PathRegistration::ID& root) {
    return database.write([&](Connection& c) {
      return insertReturning(c, ProjectTemplate::Draft{.name = name, .rootPathRegistrationId = root});
    });
  }

  Database database = testing::migratedSettingsDatabase();
  std::shared_ptr<TestScheduler> scheduler = TestScheduler::make();
  DependencyValues values;
  std::shared_ptr<ProjectConfigurationsObserver> observer;
  testing::TemporaryDirectory scratch;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<PathBinding::ID, AsyncStream<PathBindingState>::Continuation>> feeds;
};

TEST_F(ProjectConfigurationsObserverTest, SubscribersGetSnapshotsAndEveryBindingState) {
  auto bound = registration(true);
  auto unbound = registration(false);
  addTemplate("First", bound);
  addTemplate("Second", bound);
  auto third = addTemplate("Third", unbound);

  // Subscribing before start() shows that the first snapshot also reaches a stream that was
  // already waiting.
  Subscriber early(observer->events());
  observer->start();
  ASSERT_TRUE(pumpUntil([&] { return early.count() == 1; }));
  auto firstEvent = early.at(0);
  auto first = snapshots(firstEvent);
  ASSERT_EQ(first.size(), 3u);
  // No state has been yielded yet, so even the two bound configurations have none.
  for (const auto& snapshot : first) EXPECT_FALSE(snapshot.state.has_value());

  // Two configurations share one binding, so one subscription.
  {
    // The block releases the lock before feedCount() takes the same mutex, which is not recursive.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, kConfigurationsPatience, [&] { return !feeds.empty(); }));
  }
  EXPECT_EQ(feedCount(), 1u);
  auto feed = feeds.front().second;
  feed.yield(PathBindingState{PathBindingState::Offline{"Card"}});
  feed.yield(PathBindingState{PathBindingState::Offline{"Card"}});
  // One snapshot and two states make three events.
  ASSERT_TRUE(pumpUntil([&] { return early.count() == 3; }));
  // An equal state is an event again; it names the first configuration with
  // the binding.
  const auto& firstWithBinding = first[0].configuration.pathBinding ? first[0] : first[1];
  for (std::size_t index : {1u, 2u}) {
    auto event = early.at(index);
    const auto& change = std::get<Event::BindingState>(event.value);
    EXPECT_EQ(change.configuration, firstWithBinding.configuration);
    EXPECT_EQ(offlineName(change.state), "Card");
  }

  // A late subscriber gets the current snapshot at once: the state for both
  // configurations that share the binding, none for the unbound one.
  Subscriber late(observer->events());
  ASSERT_TRUE(pumpUntil([&] { return late.count() == 1; }));
  auto current = late.at(0);
  for (const auto& snapshot : snapshots(current)) {
    bool isBound = snapshot.configuration.pathBinding.has_value();
    EXPECT_EQ(offlineName(snapshot.state), isBound ? std::optional<std::string>("Card") : "none");
  }

  // A write that leaves the configurations equal gives no event; the next
  // real change gives one snapshot.
  database.write([](Connection& c) { c.execute("UPDATE projectTemplates SET name = name"); });
  // Had the write before this one given an event, the second event of `late` could be a snapshot
  // without the new name.
  database.write([&](Connection& c) { c.execute("UPDATE projectTemplates SET name = 'Renamed' WHERE id = ?", third.id); });
  ASSERT_TRUE(pumpUntil([&] { return late.count() == 2; }));
  bool renamed = false;
  auto next = late.at(1);
  for (const auto& snapshot : snapshots(next)) renamed |= snapshot.configuration.projectTemplate.name == "Renamed";
  EXPECT_TRUE(renamed);
  // The early subscriber now has a snapshot, two states and this snapshot, which makes four.
  EXPECT_TRUE(pumpUntil([&] { return early.count() == 4; }));

  // Stopping finishes every subscriber and every state subscription.
  observer->stop();
  EXPECT_TRUE(pumpUntil([&] { return early.hasEnded() && late.hasEnded() && feed.isTerminated(); }));
  // Still four: stopping ends the streams without a last event.
  EXPECT_EQ(early.count(), 4u);
}

TEST_F(ProjectConfigurationsObserverTest, RunDeliversAnEmptyListAsTheFirstSnapshot) {
  auto client = withDependencies(values, [] { return ProjectConfigurationsObserverClient::liveValue(); });
  // The run gets its own task because it is ended by cancelling that task further down.
  Task<void> running([&client] { client.run(); });
  Subscriber early(client.events());
  ASSERT_TRUE(pumpUntil([&] { return early.count() == 1; }));
  // An empty database still gives an event, so a subscriber can tell "no templates" from "not
  // loaded yet".
  EXPECT_TRUE(std::get<Event::Snapshot>(early.at(0).value).snapshots.empty());
  Subscriber late(client.events());
  ASSERT_TRUE(pumpUntil([&] { return late.count() == 1; }));
  EXPECT_TRUE(std::get<Event::Snapshot>(late.at(0).value).snapshots.empty());

  running.cancel();
  // Pumping comes before the wait: the test's thread runs the main queue, and blocking it in
  // wait() first could hold up jobs the ending needs.
  ASSERT_TRUE(pumpUntil([&] { return early.hasEnded() && late.hasEnded(); }));
  running.wait();
}

TEST(ProjectConfigurationsObserverClient, TheTestValueReportsEachOperation) {
  auto client = ProjectConfigurationsObserverClient::testValue();
  {
    // The block ends this expectation before the next one begins, so the two operations are
    // counted apart.
    ExpectedIssues issues("Unimplemented: 'ProjectConfigurationsObserverClient.run'");
    client.run();
    EXPECT_EQ(issues.matched(), 1);
  }
  ExpectedIssues issues("Unimplemented: 'ProjectConfigurationsObserverClient.events'");
  // The stream of the test value is already finished, so next() returns empty instead of waiting.
  EXPECT_FALSE(client.events().next().has_value());
  EXPECT_EQ(issues.matched(), 1);
}

}  // namespace
}  // namespace pelora

#include "SettingsModel/Internal/PathsObserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "Concurrency/Task.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "SettingsModel/PathBindingClient.h"
#include "SettingsModel/PathBindingsObserverClient.h"
#include "SettingsTestDatabase.h"
#include "TestSupport/TestSupport.h"
#include "VolumeClient/VolumeClient.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
constexpr auto kPathsPatience = 10s;

// The next element, waited for at most `kPathsPatience`; the stream is cancelled
// when it does not come.
template <class T>
std::optional<T> nextWithin(AsyncStream<T>& stream) {
  auto promise = std::make_shared<std::promise<std::optional<T>>>();
  auto future = promise->get_future();
  Task<void> task([&stream, promise] { promise->set_value(stream.next()); });
  if (future.wait_for(kPathsPatience) != std::future_status::ready) {
    task.cancel();
    task.wait();
    ADD_FAILURE() << "no element came";
    return std::nullopt;
  }
  return future.get();
}

template <class T>
std::vector<T> drainWithin(AsyncStream<T>& stream) {
  std::vector<T> all;
  while (auto value = nextWithin(stream)) all.push_back(std::move(*value));
  return all;
}

PathBindingStatus open() { return PathBindingStatus::Open{}; }
PathBindingStatus missing() { return PathBindingStatus::Missing{}; }

PathBindingsObserverClient clientOver(std::shared_ptr<PathsObserver> observer) {
  PathBindingsObserverClient client;
  client.run = [observer] { observer->run(); };
  client.pathBindingStates = [observer](const PathBinding::ID& id) { return observer->pathBindingStates(id); };
  return client;
}

// An observer over a migrated settings database on "machine-a", with the
// volume changes in the test's hands.
class PathsObserverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto volumes = VolumeClient::testValue();
    volumes.mountedVolumePaths = [] { return std::set<std::string>{"/"}; };
    volumes.changes = [this] {
      auto pair = AsyncStream<VolumeChange>::makeStream();
      std::lock_guard lock(mutex);
      volumeChanges.push_back(pair.continuation);
      changed.notify_all();
      return std::move(pair.stream);
    };
    values = DependencyValues::current();
    testing::TestMachine{}.install(values);
    values.set<SettingsDatabaseKey>(database);
    values.set<VolumeClient>(volumes);
    values.set<PathBindingClient>(PathBindingClient::testValue());
    observer = withDependencies(values, [] { return PathsObserver::make(); });
    client = clientOver(observer);
  }

  PathBinding bind(const std::filesystem::path& path, std::string machine = "machine-a") {
    return withDependencies(values, [&] {
      return database.write([&](Connection& c) {
        auto registration = testing::insertRegistration(c, path.string());
        return insertReturning(c, PathBinding::Draft{.pathRegistrationId = registration.id,
                                                     .machineId = {machine},
                                                     .currentUrl = RootURL::fromFileSystemPath(path.string()),
                                                     .updatedAt = testing::kTestDate});
      });
    });
  }

  // Waits until the observer has asked for the volume changes `count` times,
  // which it does last when it starts.
  bool waitForStarts(std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, kPathsPatience, [&] { return volumeChanges.size() >= count; });
  }

  Database database = testing::migratedSettingsDatabase();
  DependencyValues values;
  std::shared_ptr<PathsObserver> observer;
  PathBindingsObserverClient client;
  testing::TemporaryDirectory scratch;
  std::mutex mutex;
  std::condition_variable changed;
  std::mutex endMutex;
  std::condition_variable endChanged;
  bool volumesEnded = false;
  std::vector<AsyncStream<VolumeChange>::Continuation> volumeChanges;
};

TEST_F(PathsObserverTest, AStoppedObserverHandsOutFinishedStreams) {
  auto here = bind(scratch.path());
  // Stopped before it ever started: what waited for the start ends.
  auto waiting = client.pathBindingStates(here.id);
  observer->stop();
  EXPECT_EQ(nextWithin(waiting).has_value(), false);
  auto states = client.pathBindingStates(here.id);
  EXPECT_EQ(nextWithin(states).has_value(), false);
  auto statuses = client.statusStream(here.id);
  EXPECT_EQ(drainWithin(statuses), std::vector<PathBindingStatus>{missing()});
  auto none = client.statusStream(std::nullopt);
  EXPECT_EQ(drainWithin(none), std::vector<PathBindingStatus>{missing()});
}

// The application starts the observer beside its first window, whose
// folders may ask first: what they asked for follows the observer once it
// starts, instead of ending as a folder missing for good.
TEST_F(PathsObserverTest, AStreamAskedForBeforeTheStartFollowsTheObserverOnceItStarts) {
  auto here = bind(scratch.path());
  auto early = client.pathBindingStates(here.id);
  {
    // A consumer that stopped before the start is let go.
    auto dropped = client.pathBindingStates(here.id);
  }
  Task<void> running([this] { client.run(); });
  ASSERT_TRUE(waitForStarts(1));
  const auto first = nextWithin(early);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(PathBindingStatus(*first), open());
  // It ends with the observer, as a stream asked for while it runs does.
  running.cancel();
  EXPECT_EQ(nextWithin(early).has_value(), false);
  running.wait();
  auto after = client.pathBindingStates(here.id);
  EXPECT_EQ(nextWithin(after).has_value(), false);
}

// An observer let go before it ever started leaves nobody waiting.
TEST_F(PathsObserverTest, AStreamAskedForBeforeTheStartEndsWhenTheObserverIsLetGo) {
  auto here = bind(scratch.path());
  auto early = client.pathBindingStates(here.id);
  client = PathBindingsObserverClient{};
  observer.reset();
  EXPECT_EQ(nextWithin(early).has_value(), false);
}

TEST_F(PathsObserverTest, RunKeepsThisMachinesBindingsLiveUntilCancelled) {
  std::filesystem::create_directory(scratch.path() / "A");
  auto here = bind(scratch.path() / "A");
  auto elsewhere = bind(scratch.path(), "machine-b");
  Task<void> running([this] { client.run(); });
  ASSERT_TRUE(waitForStarts(1));

  auto statuses = client.statusStream(here.id);
  EXPECT_EQ(nextWithin(statuses), open());
  EXPECT_EQ(observer->watchedBindings(), std::vector<PathBinding::ID>{here.id});
  auto absent = client.statusStream(elsewhere.id);  // not this machine's: never tracked

  // A change to another machine's row leaves this machine's list as it was:
  // only the list with the new binding reaches the manager.
  database.write([&](Connection& c) {
    c.execute("UPDATE pathBindings SET volumeName = 'Other' WHERE id = ?", elsewhere.id);
  });
  std::filesystem::create_directory(scratch.path() / "B");
  auto second = bind(scratch.path() / "B");
  auto secondStatuses = client.statusStream(second.id);
  EXPECT_EQ(nextWithin(secondStatuses), open());
  EXPECT_EQ(observer->reconciledLists(), 2u);
  EXPECT_EQ(observer->watchedBindings().size(), 2u);

  // A rename in the file manager reaches the manager as a move: the row
  // follows the folder.
  std::filesystem::rename(scratch.path() / "A", scratch.path() / "C");
  EXPECT_EQ(nextWithin(statuses), open());
  auto moved = *database.read([&](Connection& c) { return findByKey<PathBinding>(c, here.id); });
  EXPECT_EQ(moved.currentUrl, RootURL::fromFileSystemPath((scratch.path() / "C").string()));

  // Cancelling `run` stops every presenter and ends every status stream.
  running.cancel();
  EXPECT_EQ(drainWithin(statuses), std::vector<PathBindingStatus>{missing()});
  EXPECT_EQ(drainWithin(secondStatuses), std::vector<PathBindingStatus>{missing()});
  EXPECT_EQ(drainWithin(absent), std::vector<PathBindingStatus>{missing()});
  running.wait();
  EXPECT_FALSE(observer->isRunning());
  EXPECT_TRUE(observer->watchedBindings().empty());
  {
    // The volume task ends on its own thread, soon after it is cancelled.
    std::unique_lock lock(mutex);
    volumeChanges.front().onTermination([this](AsyncStreamTermination) {
      std::lock_guard endLock(endMutex);
      volumesEnded = true;
      endChanged.notify_all();
    });
    lock.unlock();
    std::unique_lock endLock(endMutex);
    EXPECT_TRUE(endChanged.wait_for(endLock, kPathsPatience, [&] { return volumesEnded; })) << "the volume task ended";
  }

  // It runs again, from the stored rows.
  Task<void> again([this] { client.run(); });
  ASSERT_TRUE(waitForStarts(2));
  auto reopened = client.statusStream(here.id);
  EXPECT_EQ(nextWithin(reopened), open());
  again.cancel();
  again.wait();
}

TEST_F(PathsObserverTest, AFailedReadOfTheBindingsIsLoggedAndTheNextCommitIsFollowed) {
  std::filesystem::create_directory(scratch.path() / "A");
  auto here = bind(scratch.path() / "A");
  // A location without its scheme fails the whole read of the list.
  database.write([&](Connection& c) {
    c.execute("UPDATE pathBindings SET currentUrl = '/no/scheme/' WHERE id = ?", here.id);
  });
  LogCapture log;
  Task<void> running([this] { client.run(); });
  ASSERT_TRUE(waitForStarts(1));
  auto statuses = client.statusStream(here.id);
  // The failed read is logged (before the mended row comes, which would
  // take the error's place in the delivery).
  auto loggedError = [&] {
    auto messages = log.messages("PhotoEditor", "PathsObserver");
    return std::any_of(messages.begin(), messages.end(), [](const std::string& message) {
      return message.rfind("bindings observation error: ", 0) == 0;
    });
  };
  auto deadline = std::chrono::steady_clock::now() + kPathsPatience;
  while (!loggedError() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_TRUE(loggedError());

  // Mended, the row reaches the manager with the next commit.
  database.write([&](Connection& c) {
    c.execute("UPDATE pathBindings SET currentUrl = ? WHERE id = ?",
              RootURL::fromFileSystemPath((scratch.path() / "A").string()), here.id);
  });
  EXPECT_EQ(nextWithin(statuses), open());

  running.cancel();
  running.wait();
  EXPECT_EQ(drainWithin(statuses), std::vector<PathBindingStatus>{missing()});
}

TEST_F(PathsObserverTest, ASecondStartIsReportedAndChangesNothing) {
  observer->start();
  {
    ExpectedIssues issues("PathsObserver.start while it runs");
    observer->start();
    EXPECT_EQ(issues.matched(), 1);
  }
  EXPECT_TRUE(observer->isRunning());
  observer->stop();
  EXPECT_FALSE(observer->isRunning());
}

TEST(PathBindingsObserverClient, StatusStreamsFollowTheStatesAndEndTheirSubscription) {
  auto [states, feed] = AsyncStream<PathBindingState>::makeStream();
  std::mutex mutex;
  std::condition_variable ended;
  bool subscriptionEnded = false;
  feed.onTermination([&](AsyncStreamTermination) {
    std::lock_guard lock(mutex);
    subscriptionEnded = true;
    ended.notify_all();
  });
  PathBindingsObserverClient client;
  client.pathBindingStates = [&states](const PathBinding::ID&) { return std::move(states); };

  PathBindingState offline{PathBindingState::Offline{"Card"}};
  feed.yield(offline);
  feed.yield(offline);
  auto statuses = client.statusStream(PathBinding::ID{});
  // Two equal states give two statuses.
  EXPECT_EQ(nextWithin(statuses), PathBindingStatus(PathBindingStatus::Offline{"Card"}));
  EXPECT_EQ(nextWithin(statuses), PathBindingStatus(PathBindingStatus::Offline{"Card"}));

  // The consumer stops: the state stream ends with it.
  statuses.cancel();
  std::unique_lock lock(mutex);
  EXPECT_TRUE(ended.wait_for(lock, kPathsPatience, [&] { return subscriptionEnded; }));
}

TEST(PathBindingsObserverClient, TheTestValueReportsEachOperation) {
  auto client = PathBindingsObserverClient::testValue();
  {
    ExpectedIssues issues("Unimplemented: 'PathBindingsObserverClient.run'");
    client.run();
    EXPECT_EQ(issues.matched(), 1);
  }
  ExpectedIssues issues("Unimplemented: 'PathBindingsObserverClient.pathBindingStates'");
  EXPECT_EQ(client.pathBindingStates(PathBinding::ID{}).next(), std::nullopt);
  EXPECT_EQ(issues.matched(), 1);
}

}  // namespace
}  // namespace pelora

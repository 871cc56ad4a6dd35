/*
 * Drives the bindings manager through its whole cycle: reconcile takes the list of bindings and
 * resolves them, while moves, deletions and volume changes adjust the states afterwards. The
 * fixture supplies a migrated database, a set of mounted volumes and a job queue that runs only
 * when a test asks for it, so results do not depend on timing. Opened and closed callbacks are
 * logged in order in one list. Bindings have to be stored before they are reconciled, since the
 * manager may write a new location back to their rows.
 */
#include "SettingsModel/Internal/PathBindingsManager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "Bookmarks/Bookmarks.h"
#include "SettingsModel/PathBindingClient.h"
#include "SettingsTestDatabase.h"
#include "TestSupport/TestSupport.h"
#include "VolumeClient/VolumeClient.h"
#include "XDGDirectories/XDGDirectories.h"

namespace pelora {
namespace {

// Gives the name of the active case, so that a failed check prints a word and not a variant index.
std::string caseOf(const PathBindingState& state) {
  return std::visit([](const auto& c) { return std::string(c.caseName); }, state.value);
}

// A manager over a migrated settings database on "machine-a", with the
// owner's executor run by hand and the mounted volumes under the test's
// control.
class PathBindingsManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto volumes = VolumeClient::testValue();
    // Reads the set at each call, so a test mounts a volume by inserting its path and then telling
    // the manager.
    volumes.mountedVolumePaths = [this] { return mounted; };
    values = DependencyValues::current();
    testing::TestMachine{}.install(values);
    values.set<SettingsDatabaseKey>(database);
    values.set<VolumeClient>(volumes);
    values.set<PathBindingClient>(PathBindingClient::testValue());
    // Made after all dependencies have been set, because they are in effect for the manager only
    // as they stand in this scope. Jobs for the owner's executor are queued and wait for runHops.
    manager = withDependencies(values, [&] {
      return PathBindingsManager::make([this](std::function<void()> job) { hops.push_back(std::move(job)); });
    });
    // Attached before any reconcile, so the first opening is recorded too.
    manager->onOpened = [this](const PathBinding&, const URL& url) { events.push_back("opened " + url.fileSystemPath()); };
    manager->onClosed = [this](const PathBinding::ID&) { events.push_back("closed"); };
  }

  // A stored binding of `path`, bookmarked when asked.
  PathBinding bind(const std::filesystem::path& path, bool bookmarked, std::optional<std::string> volumeName = {}) {
    std::optional<BookmarkedURL> bookmark;
    if (bookmarked) bookmark = BookmarkedURL(URL::fileURL(path.string(), DirectoryHint::isDirectory));
    return bind(path, std::move(bookmark), std::move(volumeName));
  }
  // Takes a ready-made bookmark, which lets a test store one that belongs to another volume than
  // the path suggests.
  PathBinding bind(const std::filesystem::path& path, std::optional<BookmarkedURL> bookmark,
                   std::optional<std::string> volumeName) {
    return withDependencies(values, [&] {
      return database.write([&](Connection& c) {
        auto registration = testing::insertRegistration(c, path.string());
        return insertReturning(c, PathBinding::Draft{.pathRegistrationId = registration.id,
                                                     .machineId = {"machine-a"},
                                                     .currentUrl = RootURL::fromFileSystemPath(path.string()),
                                                     .bookmark = bookmark,
                                                     .volumeName = volumeName,
                                                     .updatedAt = testing::kTestDate});
      });
    });
  }
  PathBinding stored(const PathBinding::ID& id) {
    return *database.read([&](Connection& c) { return findByKey<PathBinding>(c, id); });
  }
  // SQLite keeps this count per connection, so it shows the manager's writes only while reads and
  // writes share one connection.
  std::int64_t totalChanges() {
    return *database.read([](Connection& c) { return c.fetchOne<std::int64_t>("SELECT total_changes()"); });
  }
  void runHops() {
    // Each job is taken off the queue before it runs and may add further jobs, which run in the
    // same call.
    while (!hops.empty()) {
      auto job = std::move(hops.front());
      hops.pop_front();
      job();
    }
  }
  // Works for tracked bindings only, since the entry is dereferenced without a check.
  std::string stateOf(const PathBinding::ID& id) { return caseOf(manager->entry(id)->state); }

  Database database = testing::migratedSettingsDatabase();
  // Only the start-up volume is mounted at first. Paths under /media are therefore on an absent
  // volume until a test inserts their mount point.
  std::set<std::string> mounted{"/"};
  DependencyValues values;
  std::deque<std::function<void()>> hops;
  std::shared_ptr<PathBindingsManager> manager;
  std::vector<std::string> events;
  testing::TemporaryDirectory scratch;
};

TEST_F(PathBindingsManagerTest, BindingsWithoutBookmarkAreTestedForTheirVolumeAndFolder) {
  // The path lies on a card that is not mounted. Without a stored name the volume is called after
  // its mount folder, "Card"; a stored name takes precedence, hence "Stored" for the same path.
  std::string card = "/media/" + VolumeClient::currentUserName() + "/Card/Photos";
  auto here = bind(scratch.path(), false);
  auto missing = bind(scratch.path() / "missing", false);
  auto offCard = bind(card, false);
  auto named = bind(card, false, "Stored");
  manager->reconcile({here, missing, offCard, named});
  // A single opening is reported for four bindings: the missing folder and the two offline ones do
  // not trigger the callback.
  EXPECT_EQ(events, (std::vector<std::string>{"opened " + scratch.path().string()}));
  EXPECT_EQ(stateOf(here.id), "open");
  EXPECT_EQ(stateOf(missing.id), "unresolvable");
  EXPECT_EQ(std::get<PathBindingState::Offline>(manager->entry(offCard.id)->state.value).volumeName, "Card");
  EXPECT_EQ(std::get<PathBindingState::Offline>(manager->entry(named.id)->state.value).volumeName, "Stored");
}

TEST_F(PathBindingsManagerTest, ABookmarkIsWrittenBackOnlyWhenItResolvesElsewhere) {
  std::filesystem::create_directory(scratch.path() / "A");
  auto binding = bind(scratch.path() / "A", true);
  auto before = totalChanges();
  manager->reconcile({binding});
  EXPECT_EQ(stateOf(binding.id), "open");
  EXPECT_EQ(totalChanges(), before) << "resolved where it was stored";

  // Renamed: the stored bookmark now resolves elsewhere.
  std::filesystem::rename(scratch.path() / "A", scratch.path() / "B");
  // The old binding still says A, but its bookmark follows the folder to B. The manager then
  // stores the new location, and that is the one extra change counted below.
  EXPECT_EQ(caseOf(manager->resolve(binding)), "open");
  auto rewritten = stored(binding.id);
  EXPECT_EQ(rewritten.currentUrl, RootURL::fromFileSystemPath((scratch.path() / "B").string()));
  EXPECT_EQ(totalChanges(), before + 1);
  // The stored row now agrees with its bookmark, so reconciling it again, even twice, writes
  // nothing.
  manager->reconcile({rewritten});
  manager->reconcile({rewritten});
  EXPECT_EQ(totalChanges(), before + 1);
  EXPECT_EQ(stateOf(binding.id), "open");
}

TEST_F(PathBindingsManagerTest, StreamsFollowStatesAndEndWithTheBinding) {
  auto binding = bind(scratch.path(), false);
  // Opened before the binding is tracked, so these streams have no current state to start with.
  // They hold what is published until it is read, which is why the test can read them after all
  // the steps are done.
  auto first = manager->stateStream(binding.id);
  auto second = manager->stateStream(binding.id);
  manager->reconcile({binding});
  manager->reconcile({binding});  // nothing new: nothing published
  manager->bindingDeleted(binding.id);
  auto late = manager->stateStream(binding.id);
  manager->reconcile({});
  // The first "closed" comes from the deletion, the second from the empty list, which ends
  // tracking and finishes the streams. The repeated reconcile adds no second "opened".
  EXPECT_EQ(events, (std::vector<std::string>{"opened " + scratch.path().string(), "closed", "closed"}));
  for (auto* stream : {&first, &second}) {
    EXPECT_EQ(caseOf(*stream->next()), "open");
    EXPECT_EQ(caseOf(*stream->next()), "unresolvable");
    EXPECT_EQ(stream->next(), std::nullopt);
  }
  EXPECT_EQ(caseOf(*late.next()), "unresolvable") << "a tracked binding's current state comes first";
  EXPECT_EQ(late.next(), std::nullopt);

  // A stream can be opened for a binding that is no longer tracked, and it counts as a
  // subscription until it is cancelled. The count is checked after the queued jobs have run,
  // because nothing else runs them here.
  auto dropped = manager->stateStream(binding.id);
  EXPECT_EQ(manager->subscriptionCount(binding.id), 1u);
  dropped.cancel();
  runHops();
  EXPECT_EQ(manager->subscriptionCount(binding.id), 0u);
}

TEST_F(PathBindingsManagerTest, MovesAndDeletionsChangeTheState) {
  std::filesystem::create_directory(scratch.path() / "A");
  auto binding = bind(scratch.path() / "A", false);
  manager->reconcile({binding});
  events.clear();

  // A folder in the Trash counts as unresolvable, but its watch is kept so that a move back out
  // can be noticed. That is why no "closed" is reported at this step.
  URL trash = URL::fileURL(xdg::dataHome() + "/Trash/files/A", DirectoryHint::isDirectory);
  manager->bindingMoved(binding.id, trash);
  EXPECT_EQ(stateOf(binding.id), "unresolvable");
  EXPECT_TRUE(events.empty()) << "still watched in the Trash";

  std::filesystem::rename(scratch.path() / "A", scratch.path() / "Back");
  // Coming back stores the new place in the row, so the call runs with the test's dependencies.
  // The old location is closed before the new one is opened.
  withDependencies(values, [&] {
    manager->bindingMoved(binding.id, URL::fileURL((scratch.path() / "Back").string(), DirectoryHint::isDirectory));
  });
  EXPECT_EQ(stored(binding.id).currentUrl, RootURL::fromFileSystemPath((scratch.path() / "Back").string()));
  EXPECT_EQ(stateOf(binding.id), "open");
  EXPECT_EQ(events, (std::vector<std::string>{"closed", "opened " + (scratch.path() / "Back").string()}));

  manager->bindingDeleted(binding.id);
  // The folder "Back" still exists on disk, so a fresh check would open it. The deletion is
  // remembered, and reconciling the same stored binding does not undo it.
  manager->reconcile({stored(binding.id)});
  EXPECT_EQ(stateOf(binding.id), "unresolvable") << "until its bookmark changes";
  manager->bindingMoved(PathBinding::ID{}, trash);  // untracked: nothing
}

TEST_F(PathBindingsManagerTest, ABoundFileIsOpenWhileItIsThereAndStoredByItsFileURLWhenItMoves) {
  const auto catalog = scratch.path() / "Photos.lrcat";
  std::ofstream(catalog) << "catalog";
  auto binding = bind(catalog, false);
  manager->reconcile({binding});
  EXPECT_EQ(stateOf(binding.id), "open") << "a catalog file is there as a folder is";

  std::filesystem::rename(catalog, scratch.path() / "Family.lrcat");
  withDependencies(values, [&] {
    manager->bindingMoved(binding.id, URL::fileURL((scratch.path() / "Family.lrcat").string(), DirectoryHint::notDirectory));
  });
  EXPECT_EQ(stateOf(binding.id), "open");
  // Reads the column as text, because reading it as a root URL would hide whether the file URL was
  // stored without a trailing slash.
  EXPECT_EQ(database.read([&](Connection& c) {
              return c.fetchOne<std::string>("SELECT currentUrl FROM pathBindings WHERE id = ?", binding.id);
            }),
            AbsoluteURL::fromFileSystemPath((scratch.path() / "Family.lrcat").string()).rawValue());
  EXPECT_EQ(stored(binding.id).currentUrl, RootURL::fromFileSystemPath((scratch.path() / "Family.lrcat").string()))
      << "read back as the same location";

  std::filesystem::remove(scratch.path() / "Family.lrcat");
  // The empty list drops the binding first. Reconciling an unchanged binding that is still tracked
  // would resolve nothing, and the missing file would go unnoticed.
  manager->reconcile({});
  manager->reconcile({stored(binding.id)});
  EXPECT_EQ(stateOf(binding.id), "unresolvable");
}

TEST_F(PathBindingsManagerTest, AVolumeMountedAgainResolvesItsBindingsAnew) {
  std::string card = "/media/" + VolumeClient::currentUserName() + "/Card";
  auto here = bind(scratch.path(), false);
  auto onCard = bind(card + "/Photos", false);
  manager->reconcile({here, onCard});
  EXPECT_EQ(stateOf(onCard.id), "offline");
  manager->volumesDidChange();
  EXPECT_EQ(stateOf(onCard.id), "offline") << "still not mounted";
  // Mounts the card without creating its Photos folder. The change from offline to unresolvable
  // shows that the binding was checked again, which could not be told from an offline result.
  mounted.insert(card);
  events.clear();
  manager->volumesDidChange();
  EXPECT_EQ(stateOf(onCard.id), "unresolvable") << "mounted, but the folder is not there";
  EXPECT_EQ(stateOf(here.id), "open");
  EXPECT_TRUE(events.empty()) << "the open binding on the start-up volume stays as it was";
}

TEST_F(PathBindingsManagerTest, AFolderWhoseBookmarkedVolumeIsAbsentIsOfflineNotUnresolvable) {
  // The folder's bookmark was made on a card with a UUID. That card is gone;
  // whatever now sits at the same place (another card of the same name in
  // the same reader) is not it.
  const auto folder = scratch.path() / "DCIM";
  std::filesystem::create_directory(folder);
  struct stat info {};
  // The real device number ties the invented volume below to the scratch directory, so the
  // bookmark is made as if the folder lay on that card.
  ASSERT_EQ(::stat(scratch.path().c_str(), &info), 0);
  BookmarkEnvironment cardA;
  // This environment is used only to make the bookmark, which records the card's UUID. The manager
  // looks at the volumes really mounted and finds none with that UUID, so the binding is offline
  // although a folder exists at the path.
  cardA.mountedVolumes = [&] {
    MountedVolume volume;
    volume.mountPoint = scratch.path().string();
    volume.root = "/";
    volume.deviceId = static_cast<std::uint64_t>(info.st_dev);
    volume.uuid = "6b1d2c3e-0000-4000-8000-00000000000a";
    volume.label = "CARD";
    return std::vector<MountedVolume>{volume};
  };
  const URL url = URL::fileURL(folder.string(), DirectoryHint::isDirectory);
  // The volume name is stored alongside the bookmark, and the offline state reports it as "CARD".
  auto binding = bind(folder, BookmarkedURL(makeBookmarkData(url, std::nullopt, cardA), url, std::nullopt), "CARD");
  manager->reconcile({binding});
  ASSERT_EQ(stateOf(binding.id), "offline");
  EXPECT_EQ(std::get<PathBindingState::Offline>(manager->entry(binding.id)->state.value).volumeName, "CARD");
  EXPECT_TRUE(events.empty());
  // Still waiting for its volume after a change of the mounted volumes,
  // where an unresolvable binding would stay unresolvable for good.
  manager->volumesDidChange();
  // The folder can be opened at its path the whole time, so only the identity of the volume keeps
  // the binding offline.
  EXPECT_EQ(stateOf(binding.id), "offline");
  EXPECT_EQ(stored(binding.id).bookmark, binding.bookmark) << "the bookmark is not rebound to what sits there now";
}

}  // namespace
}  // namespace pelora

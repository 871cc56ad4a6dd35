/*
 * Checks how registering a folder stores a registration together with a binding for the current
 * machine, how that binding is found again, and how a volume's name is worked out from its mount.
 * The first three tests write through registerPath into a migrated settings database, inside
 * onMachine, which fixes the clock and the machine so that both can be compared exactly. Each
 * database is made outside onMachine, so that two machines can use the same one in turn. The last
 * test passes volumeName a handmade list of volumes and needs no database.
 */
#include "SettingsModel/PathRegistration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "SettingsModel/PathBindingClient.h"
#include "SettingsTestDatabase.h"
#include "TestSupport/TestSupport.h"
#include "URL/FileError.h"

namespace pelora {
namespace {

using testing::kTestDate;

// Runs `body` with a fixed date and the given machine.
template <class Body>
void onMachine(const std::string& machine, std::optional<std::string> name, Body&& body) {
  withDependencies(
      [&](DependencyValues& values) {
        values.set<DateGenerator>(DateGenerator::constant(kTestDate));
        auto client = DistibutionClient::testValue();
        client.machineID = [machine] { return MachineID{machine}; };
        client.machineName = [name] { return name; };
        values.set<DistibutionClient>(client);
      },
      body);
}

TEST(PathRegistration, RegisteringStoresARegistrationAndThisMachinesBindingAsTheyWereRead) {
  Database database = testing::migratedSettingsDatabase();
  RootURL root = RootURL::fromFileSystemPath("/Volumes/Archive/Photos");
  onMachine("machine-a", std::nullopt, [&] {
    auto [registration, binding] = database.write([&](Connection& c) { return registerPath(c, root); });
    EXPECT_EQ(registration.originalUrl, root);
    EXPECT_EQ(registration.machineId, MachineID{"machine-a"});
    EXPECT_EQ(registration.machineName, std::nullopt);
    EXPECT_EQ(registration.createdAt, kTestDate);
    EXPECT_EQ(binding.pathRegistrationId, registration.id);
    EXPECT_EQ(binding.currentUrl, root);
    EXPECT_EQ(binding.updatedAt, registration.createdAt);
    EXPECT_EQ(binding.bookmark, std::nullopt);
    EXPECT_EQ(binding.volumeName, std::nullopt);
    // Asked in SQL, so that the absent values must be real NULLs in the row and not something
    // empty that decodes to the same result.
    EXPECT_EQ(database.read([](Connection& c) {
                return c.fetchOne<int>(
                    "SELECT count(*) FROM pathBindings WHERE bookmark IS NULL AND volumeName IS NULL "
                    "AND machineName IS NULL");
              }),
              1);
    // localBinding picks the row by the current machine, so this read has to stay inside
    // onMachine.
    EXPECT_EQ(database.read([&](Connection& c) { return localBinding(c, registration.id); }), binding);

    // Registering the same root again is not merged with the first time: it gives a new
    // registration and a new binding, each with its own id.
    auto again = database.write([&](Connection& c) { return registerPath(c, root); });
    EXPECT_NE(again.first.id, registration.id);
    EXPECT_NE(again.second.id, binding.id);
  });
}

TEST(PathRegistration, ABindingMadeOnlyOnAnotherMachineIsNotLocal) {
  Database database = testing::migratedSettingsDatabase();
  PathRegistration::ID id;
  onMachine("machine-a", "Studio", [&] {
    auto [registration, binding] =
        database.write([&](Connection& c) { return registerPath(c, RootURL::fromFileSystemPath("/P")); });
    EXPECT_EQ(binding.machineName, "Studio");
    id = registration.id;
  });
  // The id differs from "machine-a" in case alone, so this also shows that machine ids are
  // compared exactly.
  onMachine("MACHINE-A", std::nullopt, [&] {
    EXPECT_EQ(database.read([&](Connection& c) { return localBinding(c, id); }), std::nullopt);
  });
}

TEST(PathRegistration, AFailedBookmarkStillStoresTheBindingWithItsVolumeName) {
  Database database = testing::migratedSettingsDatabase();
  onMachine("m", std::nullopt, [&] {
    withDependencies(
        [](DependencyValues& values) {
          values.set<PathBindingClient>(
              {.makeBookmark = [](const URL& url) -> std::optional<BookmarkedURL> {
                 // The throw must not leave registerPath. The binding is still written, without a
                 // bookmark, and the volume name is asked for separately, so "Archive" survives.
                 throw FileError(FileError::Code::fileNoSuchFile, url.fileSystemPath());
               },
               .getVolumeName = [](const URL&) -> std::optional<std::string> { return "Archive"; }});
        },
        [&] {
          auto [registration, binding] =
              database.write([&](Connection& c) { return registerPath(c, RootURL::fromFileSystemPath("/Gone")); });
          EXPECT_EQ(binding.bookmark, std::nullopt);
          EXPECT_EQ(binding.volumeName, "Archive");
        });
  });
}

TEST(PathBindingClient, TheVolumeNameIsTheLabelElseTheMountPointsLastComponent) {
  // Volumes "mounted" at folders of a temporary directory, on its device.
  testing::TemporaryDirectory temporary;
  auto root = temporary.path();
  for (const char* folder : {"CARD/DCIM", "archive/2024/Trip", "Home/Pictures"})
    std::filesystem::create_directories(root / folder);
  // The volumes below all carry the device of the temporary directory, so the device can't tell
  // them apart and the mount point has to decide.
  struct stat info;
  ASSERT_EQ(::stat(root.c_str(), &info), 0);
  auto device = static_cast<std::uint64_t>(info.st_dev);
  std::vector<MountedVolume> volumes{
      {.mountPoint = "/", .deviceId = device},
      {.mountPoint = (root / "CARD").string(), .deviceId = device},
      {.mountPoint = (root / "archive").string(), .deviceId = device, .label = "Archive 2024"},
  };
  struct Case {
    std::string path;
    std::optional<std::string> name;
  };
  // The deepest mount point above the path wins. "CARD/DCIM" lies below both "/" and "CARD" and
  // gives "CARD", the last component, because that volume has no label; "archive/2024/Trip" gives
  // the label instead of "archive". "Home/Pictures" lies below "/" alone, which yields no name,
  // and a path that doesn't exist has none either.
  for (const Case& c : std::initializer_list<Case>{{(root / "Home/Pictures").string(), std::nullopt},
                                                   {(root / "CARD/DCIM").string(), "CARD"},
                                                   {(root / "archive/2024/Trip").string(), "Archive 2024"},
                                                   {(root / "missing").string(), std::nullopt}}) {
    EXPECT_EQ(volumeName(c.path, volumes), c.name) << c.path;
  }
}

}  // namespace
}  // namespace pelora

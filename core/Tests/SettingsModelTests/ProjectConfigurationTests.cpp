/*
 * Checks how a project configuration proposes a folder for a new project and how the database
 * requests build configurations for a machine. The proposal tests use configurations made in
 * memory and real temporary directories, since a free name depends on what is on disk. They run
 * inside onJune14, which fixes the date and the mounted volumes. The last test stores a template
 * on one machine and reads it back on that machine and on another.
 */
#include "SettingsModel/ProjectConfiguration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Logging/Logger.h"
#include "SettingsModel/ProjectTemplates.h"
#include "SettingsTestDatabase.h"
#include "TestSupport/TestSupport.h"
#include "VolumeClient/VolumeClient.h"

namespace pelora {
namespace {

using testing::kTestDate;
using testing::onTestMachine;

// 2025-06-14 12:00 UTC.
constexpr Date kJune14 = Date::fromSecondsSince1970(1749902400);

// A nameTemplate of nullopt leaves the stored template unset, and bound = false leaves out the
// binding. Otherwise the binding points at the same root as the registration, so these tests can't
// tell the two apart; the request test below does that.
ProjectConfiguration configuration(const RootURL& root, std::optional<std::string> nameTemplate,
                                   bool bound = true, std::optional<std::string> volumeName = std::nullopt) {
  ProjectConfiguration result;
  result.machineId = {"machine-a"};
  result.projectTemplate.name = "Default";
  if (nameTemplate) result.projectTemplate.relativePathTemplate = ProjectPathTemplate{*nameTemplate};
  result.pathRegistration.originalUrl = root;
  if (bound) {
    PathBinding binding;
    binding.currentUrl = root;
    binding.volumeName = std::move(volumeName);
    result.pathBinding = binding;
  }
  return result;
}

// Runs `body` on 14 June 2025 with the live template client and a volume
// client that knows only "/" as mounted.
template <class Body>
void onJune14(Body&& body) {
  withDependencies(
      [](DependencyValues& values) {
        // Noon UTC keeps {date} on the 14th even in time zones almost twelve hours away.
        values.set<DateGenerator>(DateGenerator::constant(kJune14));
        values.set<ProjectTemplateClient>(ProjectTemplateClient::liveValue());
        auto volumes = VolumeClient::testValue();
        volumes.mountedVolumePaths = [] { return std::set<std::string>{"/"}; };
        values.set<VolumeClient>(volumes);
      },
      body);
}

std::string proposedName(const ProjectConfiguration& configuration, std::optional<std::string> name) {
  RootURL url = configuration.proposeProjectFolder(name).url;
  return std::filesystem::path(url.path()).filename().string();
}

TEST(ProjectConfiguration, ProposalsTakeTheFirstFreeNameBelowTheProjectsFolder) {
  testing::TemporaryDirectory root;
  auto config = configuration(RootURL::fromFileSystemPath(root.path().string()), "{date} {name}");
  onJune14([&] {
    // The capture has to begin before the first proposal, because the check further down expects
    // that proposal's line at the front.
    LogCapture log;
    ProjectFolder first = config.proposeProjectFolder(std::nullopt);
    EXPECT_EQ(first.url, RootURL::fromFileSystemPath((root.path() / "2025-06-14 Untitled").string()));
    EXPECT_EQ(first.configuration, ProjectFolderConfiguration::defaultConfiguration());
    std::filesystem::create_directory(root.path() / "2025-06-14 Untitled");
    // Numbering starts at 2 and goes up while the name is taken: the folder takes the plain name,
    // which gives 2, and then the file takes 2, which gives 3.
    EXPECT_EQ(proposedName(config, std::nullopt), "2025-06-14 Untitled 2");
    std::ofstream(root.path() / "2025-06-14 Untitled 2") << "a file takes the name too";
    EXPECT_EQ(proposedName(config, std::nullopt), "2025-06-14 Untitled 3");
    // The ":" and the "/" each become "-", so a "/" in a project's name can't make nested folders
    // as one in the template does.
    EXPECT_EQ(proposedName(config, "Trip: a/b"), "2025-06-14 Trip- a-b");
    EXPECT_EQ(log.messages("PhotoEditor", "Settings").front(),
              "Proposed project folder: " + (root.path() / "2025-06-14 Untitled").string());
    // A NULL template is the default, without a log line.
    EXPECT_EQ(proposedName(configuration(config.rootURL(), std::nullopt), "x"), "2025-06-14 x");
  });
}

TEST(ProjectConfiguration, UnusableNameTemplatesFallBackToTheDefaultAndStayBelowTheRoot) {
  testing::TemporaryDirectory root;
  RootURL rootURL = RootURL::fromFileSystemPath(root.path().string());
  onJune14([&] {
    // "{dat}" is not a known placeholder, "../{name}" and ".." would leave the root, "a/./{name}"
    // has a "." component, "{name}/" ends in an empty one, "{name}}" has a stray brace, and ""
    // gives no name at all.
    for (std::string stored : {"{dat} {name}", "../{name}", "", "{name}/", "a/./{name}", "..", "{name}}"}) {
      // A new capture for each template, so that the front line belongs to this one and not to an
      // earlier fallback.
      LogCapture log;
      ProjectFolder folder = configuration(rootURL, stored).proposeProjectFolder("Trip");
      EXPECT_EQ(folder.url, rootURL.appendingDirectory("2025-06-14 Trip")) << stored;
      auto lines = log.messages("PhotoEditor", "Settings");
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.front(),
                "Stored relativePathTemplate '" + stored + "' is invalid; falling back to default '{date} {name}'");
    }
    // A "/" written in the template makes nested folders.
    EXPECT_EQ(configuration(rootURL, "{year}/{name}").proposeProjectFolder("Trip").url,
              rootURL.appendingDirectory("2025/Trip"));
  });
}

// The cases follow the order of the checks: first the binding, then the volume, then the folder.
// The card's folder is absent as well, yet it is reported as offline, which tells the user to
// reconnect it.
TEST(ProjectConfiguration, ProposalsFailWithoutBindingOfflineVolumeOrRoot) {
  using Error = ProjectConfiguration::ProposalError;
  std::string user = VolumeClient::currentUserName();
  // The volume's name can be read from this path, so the error says "Card" when the binding stores
  // no name. A stored name wins over the path, as the "Stored" case shows. The volume counts as
  // offline because onJune14 lists only "/" as mounted.
  RootURL onCard = RootURL::fromFileSystemPath("/media/" + user + "/Card/Projects");
  testing::TemporaryDirectory scratch;
  // This folder is never created, but the directory above it exists, so the folder is what is
  // missing and not its volume.
  RootURL deleted = RootURL::fromFileSystemPath((scratch.path() / "gone").string());
  struct Case {
    ProjectConfiguration configuration;
    Error error;
    std::string description;
  } cases[] = {
      {configuration(onCard, std::nullopt, false), Error::missingBinding(),
       "A projects folder isn't set up on this machine. Please choose a different location in Settings."},
      {configuration(onCard, std::nullopt), Error::rootVolumeOffline("Card"),
       "\"Card\" isn't connected. Reconnect it, or choose a different location in Settings."},
      {configuration(onCard, std::nullopt, true, "Stored"), Error::rootVolumeOffline("Stored"),
       "\"Stored\" isn't connected. Reconnect it, or choose a different location in Settings."},
      {configuration(deleted, std::nullopt, true, "Startup"), Error::rootMissing(),
       "The projects folder no longer exists. Please choose a different location."},
  };
  for (const auto& c : cases) {
    // The missing binding is found before any file or volume is asked about:
    // the test clients would report that.
    auto run = [&] {
      try {
        c.configuration.proposeProjectFolder(std::nullopt);
        ADD_FAILURE() << c.description;
      } catch (const Error& error) {
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(error.errorDescription(), c.description);
      }
    };
    if (!c.configuration.pathBinding)
      run();
    else
      onJune14(run);
  }
}

TEST(ProjectConfiguration, RequestsResolveTheTemplateForTheirMachine) {
  Database database = testing::migratedSettingsDatabase();
  // With no template stored yet, the request gives nullopt instead of failing.
  EXPECT_EQ(database.read([](Connection& c) { return DefaultProjectsRoot().fetch(c); }), std::nullopt);
  RootURL folder = RootURL::fromFileSystemPath("/Projects");
  onTestMachine({.id = "machine-a"}, [&] {
    auto created =
        database.write([&](Connection& c) { return createProjectTemplate(c, {.name = "T", .folder = folder}); });
    // Moves the binding and leaves the registration at "/Projects", so the two locations differ
    // from here on. On machine-a, rootURL() has to follow the binding to "/Moved".
    database.write([&](Connection& c) {
      c.execute("UPDATE pathBindings SET currentUrl = ?", RootURL::fromFileSystemPath("/Moved"));
    });
    auto all = database.read([](Connection& c) { return AllProjectConfigurations().fetch(c); });
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].machineId, MachineID{"machine-a"});
    EXPECT_EQ(all[0].projectTemplate, created);
    ASSERT_TRUE(all[0].pathBinding);
    EXPECT_EQ(all[0].rootURL(), RootURL::fromFileSystemPath("/Moved"));
  });
  onTestMachine({.id = "machine-b"}, [&] {
    // Without an argument the request takes the current machine, so it has to be made inside
    // onTestMachine.
    EXPECT_EQ(AllProjectConfigurations(), AllProjectConfigurations(MachineID{"machine-b"}));
    auto other = database.read([](Connection& c) { return DefaultProjectConfiguration().fetch(c); });
    // The template is found on a machine that has no binding for it; only the binding is absent.
    ASSERT_TRUE(other);
    EXPECT_EQ(other->pathBinding, std::nullopt);
    // Without a binding the root falls back to the registration's original location, "/Projects",
    // and not to machine-a's "/Moved".
    EXPECT_EQ(database.read([](Connection& c) { return DefaultProjectsRoot().fetch(c); }), folder);
  });
}

}  // namespace
}  // namespace pelora

// The application's own files nested far deeper than any it writes (arrays a
// hundred thousand levels deep: 200 KB, far below the bound of any file
// read): each reader refuses the file and starts from its defaults; a file
// the application keeps for itself is set aside byte for byte under a dated
// name, and the next change writes a fresh, small one in its place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Dependencies/BuiltinDependencies.h"
#include "DocumentArchitecture/RecentDocuments.h"
#include "LookDocument/LookDocument.h"
#include "PasteConfigFeature/PasteConfig.h"
#include "ProjectApp/WindowControllers.h"
#include "ProjectStorage/ProjectFilesystem.h"
#include "ProjectStorage/ProjectSidecar.h"
#include "SharedState/Shared.h"
#include "SharedState/SharedReferences.h"
#include "SharedState/UserPreferences.h"
#include "TestSupport/TestSupport.h"
#include "WindowFrames/WindowFrames.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::set<std::string> names(const fs::path& folder) {
  std::set<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) out.insert(entry.path().filename().string());
  return out;
}

struct Case {
  std::string name;
  // The file, inside the test's folder.
  fs::path file;
  // A file of the application's own is set aside; a sidecar, which the open
  // project rewrites from its database, and a look file, which is the
  // user's, stay where they are.
  bool setAside;
  // Reads the file and expects the defaults; then, where the reader writes,
  // changes the value and expects it back.
  std::function<void(const fs::path& root, const fs::path& file)> readAndChange;
};

TEST(DamagedFiles, EveryReaderRefusesItsFileNestedTooDeeplyAndStartsFromItsDefaults) {
  // A value of the right name, arrays a hundred thousand levels deep in it.
  const std::string nested = R"({"numberRowMode":)" + std::string(100'000, '[') + std::string(100'000, ']') + "}";
  testing::TemporaryDirectory elsewhere;
  const fs::path trip = elsewhere.path() / "Trip.peloraproject";
  fs::create_directories(trip);
  const Case cases[] = {
      {"preferences", "config/Pelora/preferences.json", true,
       [](const fs::path&, const fs::path& file) {
         auto preferences = UserPreferences::file(file);
         EXPECT_FALSE(preferences->text("numberRowMode"));
         preferences->setText("numberRowMode", "\"split\"");
         EXPECT_EQ(UserPreferences::file(file)->text("numberRowMode"), "\"split\"");
       }},
      {"paste configuration", "data/Pelora/pasteConfig.json", true,
       [](const fs::path&, const fs::path& file) {
         Shared<PasteConfig> paste(SharedKey::file(file), PasteConfig::defaultValue());
         EXPECT_EQ(paste.get(), PasteConfig::defaultValue());
         paste.set(PasteConfig::empty());
         dependency<SharedReferencesKey>()->flush();
         EXPECT_EQ(decodeJSON<PasteConfig>(contents(file)), PasteConfig::empty());
       }},
      {"recent documents", "state/Pelora/recent-documents.json", true,
       [&](const fs::path&, const fs::path& file) {
         RecentDocuments recent(file);
         EXPECT_TRUE(recent.urls().empty());
         recent.note(URL::fileURL(trip.string(), true));
         EXPECT_EQ(RecentDocuments(file).urls().size(), 1u);
       }},
      {"restorable windows", "state/Pelora/restorable-windows.json", true,
       [](const fs::path& root, const fs::path&) {
         testing::ScopedEnvironmentVariable state("XDG_STATE_HOME", (root / "state").string());
         EXPECT_TRUE(readRestorableWindows().empty());
         writeRestorableWindows({"Projects"});
         EXPECT_EQ(readRestorableWindows(), std::vector<std::string>{"Projects"});
       }},
      {"window frames", "state/Pelora/window-frames", true,
       [](const fs::path&, const fs::path& file) {
         WindowFrameStore frames(file);
         EXPECT_EQ(frames.frame("Projects"), std::nullopt);
         EXPECT_TRUE(frames.save("Projects", {1, 2, 800, 600}));
         EXPECT_EQ(WindowFrameStore(file).frame("Projects"), (WindowFrame{1, 2, 800, 600}));
       }},
      {"project document", "Shoot.peloraproject/Project.json", false,
       [](const fs::path&, const fs::path& file) {
         withDependencies(
             [](DependencyValues& values) { values.set<ProjectFilesystemClient>(ProjectFilesystemClient::liveValue()); },
             [&] {
               const ProjectPackage package{RootURL::fromFileSystemPath(file.parent_path().string())};
               EXPECT_EQ(ProjectSidecar::read(package), std::nullopt);
             });
       }},
      {"look document", "Warm.peloralook", false,
       [](const fs::path&, const fs::path& file) {
         try {
           LookDocument::read(URL::fileURL(file.string()));
           ADD_FAILURE() << "read";
         } catch (const DecodingError& error) {
           EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
           EXPECT_EQ(error.description(), "The document is nested deeper than 256 levels.");
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TemporaryDirectory root;
    const fs::path file = root.path() / c.file;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << nested;
    withDependencies(
        [](DependencyValues& values) {
          values.set<DateGenerator>(DateGenerator::constant(Date::fromSecondsSince1970(1'700'000'000)));
        },
        [&] { c.readAndChange(root.path(), file); });
    const std::string kept = file.filename().string() + ".damaged-20231114-221320";
    if (c.setAside) {
      EXPECT_EQ(names(file.parent_path()), (std::set<std::string>{file.filename().string(), kept}));
      EXPECT_EQ(contents(file.parent_path() / kept), nested);
      // What was not understood is not written back.
      EXPECT_LT(fs::file_size(file), 200u) << contents(file);
    } else {
      EXPECT_EQ(names(file.parent_path()), std::set<std::string>{file.filename().string()});
      EXPECT_EQ(contents(file), nested);
    }
  }
}

}  // namespace
}  // namespace pelora

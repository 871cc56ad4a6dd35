#include "ProjectApp/OpenURLRouter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DocumentArchitecture/DocumentController.h"
#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

void makeRoutedPackage(const std::filesystem::path& package) {
  std::filesystem::create_directories(package);
  std::ofstream(package / "Project.sqlite") << "";
}

TEST(OpenURLRouter, TellsProjectsFromPhotosFromLooksFromEverythingElse) {
  testing::TemporaryDirectory temporary;
  const auto root = temporary.path();
  makeRoutedPackage(root / "Trip.peloraproject");
  std::filesystem::create_directories(root / "Shoot" / "Exports");
  makeRoutedPackage(root / "Shoot" / "Shoot.peloraproject");
  std::filesystem::create_directories(root / "Photos");
  // Named as looks, whatever they are: reading them says what is wrong.
  std::filesystem::create_directories(root / "Folder.peloralook");
  testing::placeSpecialFile(root / "Pipe.peloralook", testing::SpecialFile::fifo);
  for (const char* file : {"a.jpg", "b.NEF", "c.mov", "d.txt", "Warm.peloralook", "Film.cube"}) std::ofstream(root / file) << "x";

  OpenURLRouter router = withDependencies(
      [](DependencyValues& v) { v.set<ProjectStorageClient>(ProjectStorageClient::liveValue()); },
      [] { return OpenURLRouter(); });
  using K = OpenURLRouter::URLKind;
  const std::vector<std::pair<const char*, K>> cases{
      {"Trip.peloraproject", K::project}, {"Shoot", K::project},   {"Photos", K::importable},
      {"a.jpg", K::importable},           {"b.NEF", K::importable}, {"c.mov", K::other},
      {"d.txt", K::other},                {"missing.jpg", K::other},  {"Warm.peloralook", K::look},
      {"Film.cube", K::other},            {"Folder.peloralook", K::look}, {"Pipe.peloralook", K::look},
      {"Missing.peloralook", K::look},    {"/dev/zero", K::other},
  };
  for (const auto& [name, expected] : cases) {
    const auto path = name[0] == '/' ? std::filesystem::path(name) : root / name;
    EXPECT_EQ(router.kind(documentURL(path.string())), expected) << name;
  }
}

}  // namespace
}  // namespace pelora

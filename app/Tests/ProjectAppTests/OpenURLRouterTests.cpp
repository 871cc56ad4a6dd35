#include "ProjectApp/OpenURLRouter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
  for (const char* file : {"a.jpg", "b.NEF", "c.mov", "d.txt", "Warm.peloralook", "Film.cube"}) std::ofstream(root / file) << "x";

  OpenURLRouter router = withDependencies(
      [](DependencyValues& v) { v.set<ProjectStorageClient>(ProjectStorageClient::liveValue()); },
      [] { return OpenURLRouter(); });
  using K = OpenURLRouter::URLKind;
  const std::vector<std::pair<const char*, K>> cases{
      {"Trip.peloraproject", K::project}, {"Shoot", K::project},   {"Photos", K::importable},
      {"a.jpg", K::importable},           {"b.NEF", K::importable}, {"c.mov", K::other},
      {"d.txt", K::other},                {"missing.jpg", K::other},  {"Warm.peloralook", K::look},
      {"Film.cube", K::other},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(router.kind(URL::fileURL((root / name).string())), expected) << name;
  }
}

}  // namespace
}  // namespace pelora

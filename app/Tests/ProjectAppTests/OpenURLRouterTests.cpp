/*
 * Checks the two steps that files handed to the application go through: the order in which they
 * open, and the kind each one is taken for. The first test drives a HandOverOrder by hand, with
 * made-up paths, and compares the lists each arrival releases. The second builds a real folder
 * tree in a temporary directory and asks the router about every entry. The tests share no state.
 */
#include "ProjectApp/OpenURLRouter.h"
#include "ProjectApp/HandOverOrder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DocumentArchitecture/DocumentController.h"
#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

// Hand-overs open in the order they came, whichever of their effects
// arrives first: a look handed over just after its project never goes
// first; what was never handed over opens as it is.
TEST(HandOverOrder, HandOversOpenInTheOrderTheyCameWhicheverArrivesFirst) {
  using Lists = std::vector<std::vector<URL>>;
  const std::vector<URL> project{URL::fileURL("/p/Dunes.peloraproject", true)};
  const std::vector<URL> look{URL::fileURL("/p/Warm.peloralook", false)};
  const std::vector<URL> folder{URL::fileURL("/p/Shoot", true)};
  const std::vector<URL> fromAWindow{URL::fileURL("/p/Other.peloraproject", true)};

  HandOverOrder order;
  order.note(project);
  order.note(look);
  order.note(folder);
  // An arrival releases what was noted up to and including itself, so the folder, noted after the
  // look, stays waiting until its own arrival below.
  EXPECT_EQ(order.arrive(look), (Lists{project, look})) << "the project first";
  EXPECT_EQ(order.arrive(fromAWindow), (Lists{fromAWindow}));
  EXPECT_EQ(order.arrive(project), Lists{}) << "opened already";
  EXPECT_EQ(order.arrive(folder), (Lists{folder}));

  // One look handed over twice opens twice.
  order.note(look);
  order.note(look);
  EXPECT_EQ(order.arrive(look), (Lists{look}));
  EXPECT_EQ(order.arrive(look), (Lists{look}));
  // The project's earlier arrival, which gave the empty list, used up its note, so this one counts
  // as new.
  EXPECT_EQ(order.arrive(project), (Lists{project})) << "nothing noted: opened as it is";
}

// The folder must exist before the stream opens, as a stream creates no folders. An empty
// Project.sqlite is enough to be taken for a project.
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
  // Opening a pipe that has no writer blocks, so telling its kind must not involve reading it.
  testing::placeSpecialFile(root / "Pipe.peloralook", testing::SpecialFile::fifo);
  // All hold the same single byte, so only their names can tell them apart.
  for (const char* file : {"a.jpg", "b.NEF", "c.mov", "d.txt", "Warm.peloralook", "Film.cube"}) std::ofstream(root / file) << "x";

  OpenURLRouter router = withDependencies(
      [](DependencyValues& v) { v.set<ProjectStorageClient>(ProjectStorageClient::liveValue()); },
      [] { return OpenURLRouter(); });
  using K = OpenURLRouter::URLKind;
  // A look needs only its name, even when missing, while missing.jpg is no photo. Shoot counts as
  // a project through the package inside it; Photos, an empty folder, is importable.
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

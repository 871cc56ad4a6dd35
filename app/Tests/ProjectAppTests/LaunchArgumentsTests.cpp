#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProjectApp/LaunchArguments.h"

namespace pelora {
namespace {

// A file manager passes file URLs (the desktop entry's %U), a shell passes
// paths; both open the same files.
TEST(LaunchArguments, FileURLsBecomeTheirLocalPathsAndPathsStayAsGiven) {
  struct LaunchArgumentCase {
    std::string argument;
    std::vector<std::string> paths;
  };
  const std::vector<LaunchArgumentCase> cases{
      {"/photos/Trip.peloraproject", {"/photos/Trip.peloraproject"}},
      {"relative/a b.jpg", {"relative/a b.jpg"}},
      {"file:///photos/Shoot%20%22Dunes%22%201/Shoot%20%22Dunes%22%201.peloraproject",
       {"/photos/Shoot \"Dunes\" 1/Shoot \"Dunes\" 1.peloraproject"}},
      {"file://localhost/photos/a.jpg", {"/photos/a.jpg"}},
      {"FILE:///photos/a.jpg", {"/photos/a.jpg"}},
      {"file:/photos/a.jpg", {"/photos/a.jpg"}},
      // A name in Latin-1 keeps its bytes.
      {"file:///photos/Caf%E9.jpg", {"/photos/Caf\xE9.jpg"}},
      {"file:///photos/Caf%C3%A9.jpg", {"/photos/Caf\xC3\xA9.jpg"}},
      // Nothing that is not a local file.
      {"https://example.com/a.jpg", {}},
      {"sftp://host/photos/a.jpg", {}},
      {"file://otherhost/photos/a.jpg", {}},
      // A relative path with a colon is a path.
      {"notes:draft.jpg", {"notes:draft.jpg"}},
  };
  for (const auto& c : cases) EXPECT_EQ(launchPaths({c.argument}), c.paths) << c.argument;
  EXPECT_EQ(launchPaths({"/a.jpg", "file:///b%20c.jpg", "https://x/y", "d.jpg"}),
            (std::vector<std::string>{"/a.jpg", "/b c.jpg", "d.jpg"}));
}

}  // namespace
}  // namespace pelora

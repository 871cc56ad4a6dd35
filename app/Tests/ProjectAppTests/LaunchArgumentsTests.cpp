#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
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

// "--help" and "--version" are answered wherever they stand among the
// options, and only there: after "--" they are file names.
TEST(LaunchArguments, HelpAndVersionAreAnsweredBeforeAnythingAndFileNamesAfterTheEndOfOptions) {
  struct OptionCase {
    std::vector<std::string> arguments;
    std::optional<std::string> printed;  // none: nothing answered
  };
  const std::string help = programHelpText(), version = programVersionText();
  const std::vector<OptionCase> cases{
      {{"--help"}, help},
      {{"-h"}, help},
      {{"--version"}, version},
      {{"/photos/a.jpg", "--version"}, version},
      {{"--version", "--help"}, version},
      {{"--", "--version"}, std::nullopt},
      {{"/photos/a.jpg"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    const auto status = answerProgramOptions(c.arguments, out);
    std::rewind(out);
    std::string printed;
    for (int ch; (ch = std::fgetc(out)) != EOF;) printed.push_back(static_cast<char>(ch));
    std::fclose(out);
    SCOPED_TRACE(c.arguments.empty() ? std::string("(none)") : c.arguments.front());
    if (c.printed) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(printed, *c.printed);
    } else {
      EXPECT_EQ(status, std::nullopt);
      EXPECT_EQ(printed, "");
    }
  }
  EXPECT_TRUE(version.starts_with("Pelora ")) << version;
  EXPECT_NE(help.find("Usage: pelora [OPTION]... [FILE]..."), std::string::npos);
}

TEST(LaunchArguments, AnUnknownOptionIsNamedAndTheEndOfOptionsIsNoPath) {
  EXPECT_EQ(unknownOption({"/a.jpg", "--frobnicate", "-x"}), std::optional<std::string>("--frobnicate"));
  EXPECT_EQ(unknownOption({"-", "/a.jpg"}), std::nullopt);
  EXPECT_EQ(unknownOption({"--", "-x.jpg"}), std::nullopt);
  EXPECT_EQ(launchPaths({"/a.jpg", "--", "--version", "--"}), (std::vector<std::string>{"/a.jpg", "--version", "--"}));
}

}  // namespace
}  // namespace pelora

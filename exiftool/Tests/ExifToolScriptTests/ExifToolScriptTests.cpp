/*
 * Checks that a script folder, given or defaulted, becomes usable Perl arguments. The first test
 * compares plain strings, while the second starts the bundled script through ExifToolProcess, so
 * it needs the built resource folder and a working Perl.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "ExifTool/ExifToolProcess.h"
#include "ExifToolScript/ExifToolScript.h"

namespace pelora {
namespace {

TEST(ExifToolScript, PerlArgumentsLoadTheLibraryAndStartTheScript) {
  const std::vector<std::string> expected = {"-I", "/opt/et/lib", "/opt/et/exiftool"};
  // A trailing slash must not leak into the joined paths: "/opt/et/" has to give "/opt/et/lib",
  // not "/opt/et//lib".
  for (const char* path : {"/opt/et", "/opt/et/"})
    EXPECT_EQ(ExifToolScript(path).perlArguments(), expected) << path;
  EXPECT_EQ(ExifToolScript("/opt/et").path, "/opt/et");
}

TEST(ExifToolScript, WithoutAPathTheBuiltResourceFolderIsUsedAndExifToolStartsFromIt) {
  const ExifToolScript script;
  EXPECT_EQ(script.path, ExifToolScript::bundledScriptFolder());
  EXPECT_EQ(std::filesystem::path(script.path).filename(), "ExifToolScript");
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(script.path) / "exiftool"));
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(script.path) / "lib/Image/ExifTool.pm"));
  // "-ver" prints the version of the script that the runner started.
  const std::string version = ExifToolProcess(script).execute({"-ver"});
  EXPECT_FALSE(version.empty());
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(version.front()))) << version;
}

}  // namespace
}  // namespace pelora

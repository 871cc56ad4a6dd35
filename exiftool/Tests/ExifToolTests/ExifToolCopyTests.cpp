/*
 * Checks that a metadata copy runs as up to two commands: one that copies all tags from the
 * source, then one that writes the merged attributes. Scripted outputs stand in for ExifTool's
 * reports, which decide whether the copy goes on or throws; the last test runs the installed
 * program on real photos.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "ExifTool/ExifToolCopy.h"
#include "ExifTool/ExifToolError.h"
#include "ExifTool/ExifToolProcess.h"
#include "FakeExifTool.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

using testing::ScriptedBackend;

TEST(ExifToolCopy, CopiesThenWritesTheMergedAttributesSortedByName) {
  ScriptedBackend backend;
  backend.outputs = {"    1 image files updated\n", "    1 image files updated\n"};
  // Orientation is given twice and the later 6 replaces 3. An attribute without a value is still
  // sent, as "-Software=", which deletes the tag.
  copyMetadata(backend, "/photos/a.NEF", "/photos/a.jpg",
               {ExifToolAttrs::orientation(3), ExifToolAttrs::imageSize(6000, 4000), ExifToolAttrs::software(std::nullopt),
                ExifToolAttrs::orientation(6)});
  EXPECT_EQ(backend.commands,
            (std::vector<std::vector<std::string>>{
                {"-tagsFromFile", "/photos/a.NEF", "-all:all", "-overwrite_original", "/photos/a.jpg"},
                {"-ImageHeight=4000", "-ImageWidth=6000", "-Orientation=6", "-Software=", "-n", "-overwrite_original",
                 "/photos/a.jpg"}}));
}

TEST(ExifToolCopy, EmptyAttributesRunOneCommand) {
  ScriptedBackend backend;
  backend.outputs = {"12 image files updated"};
  // Both sets merge to nothing, so the second command would have no tag to write and is left out.
  copyMetadata(backend, "/a.NEF", "/a.jpg", {ExifToolAttrs(), ExifToolAttrs::clearing({})});
  EXPECT_EQ(backend.commands.size(), 1u);
}

TEST(ExifToolCopy, AReportOfNoUpdatedFileFails) {
  for (const char* output : {"    0 image files updated\n", "Error: file not found\n", ""}) {
    ScriptedBackend backend;
    backend.outputs = {output};
    try {
      copyMetadata(backend, "/a.NEF", "/a.jpg", {ExifToolAttrs::orientation(1)});
      ADD_FAILURE() << output;
    } catch (const ExifToolError& error) {
      // The error carries the report exactly as printed, leading spaces and line end included.
      EXPECT_EQ(error, ExifToolError::writeFailed(output));
    }
    // A failed copy stops here: the orientation is never written to a file that did not get its
    // tags.
    EXPECT_EQ(backend.commands.size(), 1u);
  }
}

TEST(ExifToolAttrs, ModifyDateIsTheWallClockAndOffsetOfTheZone) {
  const auto date = Date::fromSecondsSince1970(1682937296);  // 2023-05-01 10:34:56 UTC
  // 10:34:56 UTC plus 7200 s is 12:34:56. Below, minus 19800 s, which is five and a half hours,
  // gives 05:04:56.
  EXPECT_EQ(ExifToolAttrs::modifyDate(date, *TimeZone::fromSecondsFromGMT(7200)),
            (ExifToolAttrs{{"ModifyDate", "2023:05:01 12:34:56"}, {"OffsetTime", "+02:00"}}));
  EXPECT_EQ(ExifToolAttrs::modifyDate(date, *TimeZone::fromSecondsFromGMT(-19800)),
            (ExifToolAttrs{{"ModifyDate", "2023:05:01 05:04:56"}, {"OffsetTime", "-05:30"}}));
  const ExifToolAttrs a{{"A", "1"}, {"B", std::nullopt}};
  const ExifToolAttrs b{{"B", std::nullopt}, {"A", "1"}};
  // Equal sets must hash alike, whatever order their attributes were given in.
  EXPECT_EQ(a.hashValue(), b.hashValue());
}

TEST(ExifToolCopy, CopiesIntoARealFile) {
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  if (!std::filesystem::exists("/usr/bin/exiftool")) GTEST_SKIP() << "ExifTool is not installed at /usr/bin";
  const auto source = fixtures / "exiv2/exiv2-nikon-d70.jpg";
  if (!std::filesystem::exists(source)) GTEST_SKIP() << "fixture missing: " << source;
  testing::TemporaryDirectory folder;
  const auto destination = folder.path() / "-copy.jpg";
  std::filesystem::copy_file(fixtures / "exiftool/GPS.jpg", destination);
  ExifToolProcess runner;
  copyMetadata(runner, source.string(), destination.string(), {ExifToolAttrs::software("Pelora")});
  // The model can only match if the source's tags replaced those of the destination, and the
  // software comes from the attributes written afterwards.
  const auto printed = runner.execute({"-s3", "-Model", "-Software", destination.string()});
  EXPECT_EQ(printed, "NIKON D70\nPelora\n");
}

}  // namespace
}  // namespace pelora

/*
 * Tests how a path template and a list of photos become one output path per photo. resolve checks
 * the template, fills in the tokens, cleans the values, picks version numbers, settles collisions
 * by the strategy, and returns either the outcomes in photo order or one error for the run. What
 * is on disk comes in through a callback, so a set of strings stands in for the file system. Paths
 * taken earlier in the run count as collisions too. fixedDirectoryComponents answers a narrower
 * question: which leading folders are known before any photo is looked at.
 */
#include "ExportSettingsModel/ExportPathResolver.h"

#include <gtest/gtest.h>

#include <set>

#include "Calendar/TimeZone.h"
#include "Dependencies/Dependencies.h"

namespace pelora {
namespace {

using Outcome = ExportPathResolver::Outcome;
using Outcomes = std::vector<Outcome>;

// 2026-04-23 23:30:00 UTC.
const Date kRunDate = Date::fromSecondsSince1970(1776987000);

// The least that resolve needs from a photo. The callbacks turn it into an ExportItemContext, so
// the resolver works with any photo type. A filename of nullopt stands for a photo without a name,
// whose token then stays in the path as {filename}.
struct Photo {
  std::optional<std::string> filename = "DSC01";
  std::optional<CaptureDateTime> capture;
};

// Keeps the date fixed, so the expected paths do not depend on the day the tests run.
ExportBatchContext batch(std::optional<std::string> preset = "Archival",
                         std::optional<std::string> project = std::nullopt) {
  return {.presetName = std::move(preset), .projectName = std::move(project), .date = kRunDate};
}

// Calls the resolver with `existing` as the disk. The set does not change during a run, so when a
// second DSC01 becomes "DSC01 2.jpg" with nothing on disk, the resolver has remembered the first
// path itself. Paths are compared as exact strings, folders such as "Archival 01" included.
ExportPathResolver::Result resolve(const std::string& pathTemplate, const std::vector<Photo>& photos,
                                   CollisionStrategy strategy = CollisionStrategy::autoSuffix,
                                   const std::set<std::string>& existing = {},
                                   const ExportBatchContext& context = batch()) {
  return ExportPathResolver::resolve(
      pathTemplate, context, strategy, photos,
      [](const Photo& photo, std::int64_t position) {
        return ExportItemContext{
            .filename = photo.filename, .ext = "jpg", .position = position, .captureDateTime = photo.capture};
      },
      [&](const std::string& path) { return existing.contains(path); });
}

// Flattens either arm of the result into one line, so a case can state its whole outcome as a
// string and a failure prints readably. The outcomes keep their order; a run without photos gives
// an empty string.
std::string describe(const ExportPathResolver::Result& result) {
  if (const auto* error = std::get_if<ExportPathResolver::Error>(&result))
    return std::string("error: ") + ExportPathResolver::exception(*error).what();
  std::string text;
  for (const auto& outcome : std::get<Outcomes>(result)) {
    const char* kind = outcome.kind == Outcome::Kind::created    ? "created"
                       : outcome.kind == Outcome::Kind::replaced ? "replaced"
                                                                 : "skipped";
    text += std::string(text.empty() ? "" : ", ") + kind + " " + outcome.path;
  }
  return text;
}

TEST(ExportPathResolver, ResolvesEveryPhotoWithVersionsAndCollisions) {
  using enum CollisionStrategy;
  // Used twice in one run, this photo produces the same path again, which is how the collision
  // cases come about.
  const Photo dsc01;
  // Without a capture date the token itself stays in the path, and its colon is cleaned like any
  // other: {exif:date} ends up as {exif-date}.
  const Photo noCapture{.filename = "DSC01"};
  // The parts are padded to two digits, so 14:05:00 gives 140500 and the month 08.
  const auto august = CaptureDateTime{2026, 8, 21, 14, 5, 0};
  struct Case {
    // A suffix goes before the last extension of the file name: a/b.tar.gz becomes "a/b.tar 2.gz".
    // A dot in a folder name is no extension, so a.d/b becomes "a.d/b 2". The control character
    // case is split into two literals because \x01 followed directly by d would be read as one
    // longer escape.
    std::string pathTemplate;
    // In a folder, {version} is chosen once for the run: with "Archival 01" and "Archival 02"
    // taken, all three photos go to "Archival 03", and the repeated DSC01 needs a suffix there. In
    // a file name it is chosen per photo, so two DSC01 give _v01 and _v02. {seq} counts the photos
    // from 001.
    std::vector<Photo> photos;
    // Applies to paths without a version in the file name. With one, the next free number settles
    // the collision first: under skip, a taken DSC01_v01.jpg leads to DSC01_v02.jpg being created
    // and nothing being skipped.
    CollisionStrategy strategy = autoSuffix;
    // Suffixes start at 2, the plain name counting as the first. With DSC01.jpg and "DSC01 2.jpg"
    // taken the photo becomes "DSC01 3.jpg".
    std::set<std::string> existing = {};
    // Names are cleaned before they enter the path: "  ..Client: Smith/Jones " loses its outer
    // blanks and leading dots, and the colon and slash become "-". A slash in a name therefore
    // cannot open another folder level.
    ExportBatchContext context = batch();
    // An error replaces the outcomes of all photos. Where ".." comes from matters: written in the
    // template it makes the path unusable, but as a photo's filename it is cleaned away and
    // becomes "Untitled". The case with a NUL gives its length, 20, since the string constructor
    // would otherwise stop at the NUL.
    std::string expected;
  } cases[] = {
      {"{preset}/{filename}.{ext}", {dsc01}, autoSuffix, {}, batch(), "created Archival/DSC01.jpg"},
      {"{preset}/{filename}.{ext}", {dsc01, dsc01}, autoSuffix, {}, batch(),
       "created Archival/DSC01.jpg, created Archival/DSC01 2.jpg"},
      {"{preset}/{filename}.{ext}", {dsc01, dsc01}, overwrite, {}, batch(),
       "created Archival/DSC01.jpg, replaced Archival/DSC01.jpg"},
      {"{preset}/{filename}.{ext}", {dsc01, dsc01}, skip, {}, batch(),
       "created Archival/DSC01.jpg, skipped Archival/DSC01.jpg"},
      {"{preset}/{filename}.{ext}", {dsc01}, overwrite, {"Archival/DSC01.jpg"}, batch(),
       "replaced Archival/DSC01.jpg"},
      {"{preset}/{filename}.{ext}", {dsc01}, autoSuffix, {"Archival/DSC01.jpg", "Archival/DSC01 2.jpg"}, batch(),
       "created Archival/DSC01 3.jpg"},
      {"a/b.tar.gz", {dsc01}, autoSuffix, {"a/b.tar.gz"}, batch(), "created a/b.tar 2.gz"},
      {"a/b", {dsc01}, autoSuffix, {"a/b"}, batch(), "created a/b 2"},
      {"a.d/b", {dsc01}, autoSuffix, {"a.d/b"}, batch(), "created a.d/b 2"},
      {"{preset} {version}/{filename}.{ext}", {dsc01, {.filename = "DSC02"}, dsc01}, autoSuffix,
       {"Archival 01", "Archival 02"}, batch(),
       "created Archival 03/DSC01.jpg, created Archival 03/DSC02.jpg, created Archival 03/DSC01 2.jpg"},
      // A run-wide level below a per-photo one is probed over every photo's
      // prefix: DSC02's taken folder moves both photos on.
      {"{filename}/{preset} {version}/x.{ext}", {dsc01, {.filename = "DSC02"}}, autoSuffix, {"DSC02/Archival 01"},
       batch(), "created DSC01/Archival 02/x.jpg, created DSC02/Archival 02/x.jpg"},
      {"{filename}_v{version}.{ext}", {dsc01, dsc01}, autoSuffix, {}, batch(),
       "created DSC01_v01.jpg, created DSC01_v02.jpg"},
      {"{filename}_v{version}.{ext}", {dsc01}, skip, {"DSC01_v01.jpg"}, batch(), "created DSC01_v02.jpg"},
      {"{exif:date}/{filename}.{ext}", {noCapture, {.capture = august}}, autoSuffix, {}, batch(),
       "created {exif-date}/DSC01.jpg, created 2026-08-21/DSC01.jpg"},
      {"{exif:year}/{exif:month}/{exif:hour}{exif:minute}{exif:second}.{ext}", {{.capture = august}}, autoSuffix, {},
       batch(), "created 2026/08/140500.jpg"},
      {"{seq}-{filename}.{ext}", {{.filename = "A"}, {.filename = "B"}, {.filename = "C"}}, autoSuffix, {}, batch(),
       "created 001-A.jpg, created 002-B.jpg, created 003-C.jpg"},
      {"{preset}//{filename}.{ext}", {dsc01}, autoSuffix, {}, batch(), "created Archival//DSC01.jpg"},
      {"/{filename}.{ext}", {dsc01}, autoSuffix, {}, batch(), "created /DSC01.jpg"},
      {"{preset}/{filename}.{ext}", {dsc01}, autoSuffix, {}, batch("  ..Client: Smith/Jones "),
       "created Client- Smith-Jones/DSC01.jpg"},
      {"{project}/{filename}.{ext}", {dsc01}, autoSuffix, {}, batch(), "created {project}/DSC01.jpg"},
      {"{project}/{filename}.{ext}", {dsc01}, autoSuffix, {}, batch("Archival", "Trip: Iceland"),
       "created Trip- Iceland/DSC01.jpg"},
      {"{preset}/{filename}.{ext}", {{.filename = std::nullopt}}, autoSuffix, {}, batch(),
       "created Archival/{filename}.jpg"},
      {"{preset}/{filename}.{ext}", {}, autoSuffix, {}, batch(), ""},
      // Paths that would leave the export folder or name a folder.
      {"../{filename}.{ext}", {dsc01}, autoSuffix, {}, batch(),
       "error: The export path template gives an unusable path: '../DSC01.jpg'"},
      {"{preset}/", {dsc01}, autoSuffix, {}, batch(),
       "error: The export path template gives an unusable path: 'Archival/'"},
      {"./x/{filename}.{ext}", {dsc01}, autoSuffix, {}, batch(),
       "error: The export path template gives an unusable path: './x/DSC01.jpg'"},
      {"", {dsc01}, autoSuffix, {}, batch(), "error: The export path template gives an unusable path: ''"},
      {"{preset}/{filename}.{ext}/..", {dsc01}, autoSuffix, {}, batch(),
       "error: The export path template gives an unusable path: 'Archival/DSC01.jpg/..'"},
      // Control characters of the template and of preset names become "-":
      // "..<NUL>" is not read as "..".
      {"a\tb\nc\x01" "d/{filename}.{ext}", {dsc01}, autoSuffix, {}, batch(), "created a-b-c-d/DSC01.jpg"},
      {std::string("..\0/{filename}.{ext}", 20), {dsc01}, autoSuffix, {}, batch(), "created ..-/DSC01.jpg"},
      {"{preset}/{filename}.{ext}", {dsc01}, autoSuffix, {}, batch("Ar\tchi\nval\x7F"),
       "created Ar-chi-val-/DSC01.jpg"},
      // A later photo's unusable path fails the whole run.
      {"{filename}", {dsc01, {.filename = ".."}}, autoSuffix, {}, batch(), "created DSC01, created Untitled"},
      {"{filename}.{ext}", {dsc01, {.filename = ""}}, autoSuffix, {}, batch(), "created DSC01.jpg, created Untitled.jpg"},
      {"{seq}/{exif:date}", {dsc01, {.capture = august}}, autoSuffix, {}, batch(),
       "created 001/{exif-date}, created 002/2026-08-21"},
      // Templates with issues are refused before anything is resolved.
      {"{Preset}/{filename}.{ext}", {dsc01}, autoSuffix, {}, batch(),
       "error: The export path template is not valid: Unknown token 'Preset'"},
      {"{preset/{filename}", {dsc01}, autoSuffix, {}, batch(),
       "error: The export path template is not valid: Unmatched '{'"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(describe(resolve(c.pathTemplate, c.photos, c.strategy, c.existing, c.context)), c.expected)
        << c.pathTemplate;
}

TEST(ExportPathResolver, FailsWithTheErrorValuesTheBatchPassesOn) {
  // The failure comes back as a value and holds the path after the tokens were filled in, not the
  // template. throwError turns it into an exception of the type it holds.
  auto result = resolve("../{filename}.{ext}", {Photo{}});
  ASSERT_TRUE(std::holds_alternative<ExportPathResolver::Error>(result));
  const auto& error = std::get<ExportPathResolver::Error>(result);
  EXPECT_EQ(error, ExportPathResolver::Error(ExportPathResolver::UnusablePath("../DSC01.jpg")));
  EXPECT_THROW(ExportPathResolver::throwError(error), ExportPathResolver::UnusablePath);

  // Copied out of the temporary result, so that the reference to its issues taken next stays
  // valid.
  auto invalid = std::get<ExportPathResolver::Error>(resolve("{a}/{b}", {Photo{}}));
  const auto& issues = std::get<ExportPathResolver::InvalidTemplate>(invalid).issues;
  // Both unknown tokens are reported; checking does not stop at the first. The size is asserted
  // because issues[1] is read next.
  ASSERT_EQ(issues.size(), 2u);
  EXPECT_EQ(issues[1].message(), "Unknown token 'b'");
}

TEST(ExportPathResolver, GivesUpAfterTenThousandTakenNumbers) {
  using ExportPathResolver::Error;
  using TokenProbing::ProbeExhausted;
  struct Case {
    std::string pathTemplate;
    // The highest number that must still be asked for. The three cases cover the three ways of
    // numbering: a version in the file name, a version in a folder, and the suffix for collisions.
    std::string lastTried;
  } cases[] = {
      {"{filename}_v{version}.{ext}", "DSC01_v10000.jpg"},
      {"{preset} {version}/{filename}.{ext}", "Archival 10000"},
      {"{preset}/{filename}.{ext}", "Archival/DSC01 10000.jpg"},
  };
  for (const auto& c : cases) {
    std::set<std::string> asked;
    // Calls the resolver directly, because the helper above knows a finite set of taken paths and
    // here any path has to be taken.
    auto result = ExportPathResolver::resolve(
        c.pathTemplate, batch(), CollisionStrategy::autoSuffix, std::vector<Photo>{Photo{}},
        [](const Photo& photo, std::int64_t position) {
          return ExportItemContext{.filename = photo.filename, .ext = "jpg", .position = position};
        },
        [&](const std::string& path) {
          asked.insert(path);
          // Saying that each path exists drives the search to its limit; if the resolver had none,
          // this test would not end.
          return true;
        });
    EXPECT_EQ(result, ExportPathResolver::Result(Error(ProbeExhausted(10000)))) << c.pathTemplate;
    EXPECT_TRUE(asked.contains(c.lastTried)) << c.pathTemplate;
    // The set counts distinct paths. The suffix case, for example, needs the plain name and the
    // numbers 2 to 10000, which is 10000 paths, so the bound leaves room for one more.
    EXPECT_LE(asked.size(), 10001u) << c.pathTemplate;
  }
}

TEST(ExportPathResolver, ExportDatesFollowTheZoneAndCaptureDatesStayAsRecorded) {
  // One second before midnight: a shift by any positive offset would turn the 21st into the 22nd,
  // so a capture date wrongly moved into the zone shows up at once.
  const Photo august{.capture = CaptureDateTime{2026, 8, 21, 23, 59, 59}};
  for (auto offset : {-36000, 0, 7200, 50400}) {
    // The zone is replaced while the second function runs. At +2 hours the run date of 23:30 UTC
    // is 01:30 on the next day, hence the 24th.
    withDependencies(
        [&](DependencyValues& values) { values.set<TimeZoneKey>(*TimeZone::fromSecondsFromGMT(offset)); },
        [&] {
          EXPECT_EQ(describe(resolve("{exif:day}", {august})), "created 21") << offset;
          if (offset == 7200) {
            EXPECT_EQ(describe(resolve("{date}", {august})), "created 2026-04-24");
            EXPECT_EQ(describe(resolve("{year}-{month}-{day}", {august})), "created 2026-04-24");
          }
        });
  }
  // Outside the override the default zone holds again, and the same run date falls on the 23rd.
  EXPECT_EQ(describe(resolve("{date}", {august})), "created 2026-04-23");
}

TEST(ExportPathResolver, FixedDirectoriesAreTheLeadingFoldersTheRunAloneDecides) {
  // The slash in the preset name must not split the folder: it comes out as the single component
  // "Web-Large". The date is noon UTC on 2025-06-14.
  ExportBatchContext web{.presetName = "Web/Large", .projectName = std::nullopt,
                         .date = Date::fromSecondsSince1970(1749902400)};
  ExportBatchContext landscapes{.presetName = "Web", .projectName = "Landscapes", .date = web.date};
  struct Case {
    std::string pathTemplate;
    // A reference, so web and landscapes have to outlive the table.
    const ExportBatchContext& context;
    // Collecting stops at the first folder the run cannot settle alone: one with a photo's token,
    // with {version}, or with a token that has no value, such as {project} in web. The last
    // component is the file name and does not count, so "{preset}" gives nothing. A leading slash
    // gives nothing either, though a preset folder follows it.
    std::vector<std::string> directories;
  } cases[] = {
      {"{preset}/{filename}.{ext}", web, {"Web-Large"}},
      {"{preset}/{date}/{filename}.{ext}", web, {"Web-Large", "2025-06-14"}},
      {"Exports {year}/{month}-{day}/x/{filename}", web, {"Exports 2025", "06-14", "x"}},
      {"Exports/{project}/{filename}.{ext}", landscapes, {"Exports", "Landscapes"}},
      {"Exports/{project}/{filename}.{ext}", web, {"Exports"}},
      {"{filename}/{preset}", web, {}},
      {"{preset} {version}/{filename}.{ext}", web, {}},
      {"{preset}/{version}/{filename}.{ext}", web, {"Web-Large"}},
      {"/{preset}/{filename}", web, {}},
      {"{filename}.{ext}", web, {}},
      {"{preset}", web, {}},
      {"a\tb\n/{preset}/{filename}", web, {"a-b-", "Web-Large"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExportPathResolver::fixedDirectoryComponents(c.pathTemplate, c.context), c.directories)
        << c.pathTemplate;
}

}  // namespace
}  // namespace pelora

/*
 * Runs the lens corrections client on temporary folders, small Lensfun databases and real photo
 * files, and checks which data it loads, how it reports failures and what it reads from a photo.
 * The database tests write their files first, then enter `inLiveContext`, which points application
 * support at the temporary root, and make a new `Service` there. The first request loads the data
 * and later ones reuse it, so files and system folders must be in place before that request. The
 * photo tests run outside that context and, where they need ExifTool, skip themselves if it is not
 * installed.
 */
#include "LensCorrectionsClient/LensCorrectionsClient.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Concurrency/Task.h"
#include "ApplicationDirectories/ApplicationDirectories.h"
#include "DNGOpcodeReader/DNGOpcodeList.h"
#include "Dependencies/Dependencies.h"
#include "ExifTool/ExifToolStayOpen.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "IssueReporting/IssueReporting.h"
#include "LensfunDatabaseUpdater/LensfunDatabaseUpdater.h"
#include "Logging/Logger.h"
#include "PreviewFixtureGenerator/DNGWriter.h"
#include "SharedState/Shared.h"
#include "SharedState/SharedReferences.h"
#include "SharedState/UserPreferences.h"
#include "TestSupport/LoadedLibraries.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using Status = LensfunInstallationResponse::Status;
using testing::TemporaryDirectory;

// One lens without calibrations, which is enough for a folder to count as installed and for a
// lookup by model to succeed.
const std::string kLenses =
    "<lensdatabase version=\"1\"><lens><maker>Samyang</maker><model>AF 75mm F1.8 FE</model><mount>Sony E</mount>"
    "<cropfactor>1</cropfactor></lens></lensdatabase>";

// An output stream does not create folders, so the parents are made first. The stream is a
// temporary: it is flushed and closed at the end of its statement, before a service can read the
// file.
void writeFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// Single quotes keep spaces in a path from splitting it into several shell arguments. The path
// itself must hold no single quote.
std::string shellQuoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Runs `body` in the live context with application support in `root` and
// preferences kept in memory.
template <class F>
void inLiveContext(const fs::path& root, F&& body) {
  withDependencies(
      [&](DependencyValues& values) {
        values.setContext(DependencyContext::live);
        const URL support = URL::fileURL((root / "Application Support").string(), true);
        // Both directories lead to the same folder under `root`. `support` is captured by value
        // because the closures are kept in the dependency values and outlive this lambda's locals.
        values.set<ApplicationDirectories>({.applicationSupportDirectory = [support] { return support; },
                                       .cachesDirectory = [support] { return support; }});
        values.set<UserPreferencesKey>(UserPreferences::inMemory());
        values.set<SharedReferencesKey>(SharedReferencesKey::testValue());
      },
      body);
}

TEST(LensCorrectionsClient, AFreshFolderIsCreatedAndAnswersMissing) {
  TemporaryDirectory root;
  inLiveContext(root.path(), [&] {
    LensCorrectionsClient::Service service;
    // Only the data folder: no system data competes with it.
    service.systemDatabaseFolders.clear();
    const fs::path folder = root.path() / "Application Support" / "Lensfun";
    // The request itself creates the folder; nothing has written to `root` before it.
    const auto response = service.lensfunInstallation();
    EXPECT_EQ(response.status, Status::missing);
    // Appending an empty path adds a trailing separator, which `lexically_normal` keeps. The URL
    // names a directory and ends in one too, so the comparison would fail without it.
    EXPECT_EQ(fs::path(response.url.path()).lexically_normal(), (folder / "").lexically_normal());
    EXPECT_TRUE(fs::is_directory(folder));
    // Lookups without any data answer empty; they do not throw.
    EXPECT_FALSE(service.findLens({.model = "AF 75mm F1.8 FE"}));
    EXPECT_FALSE(service.lookupLens(LensID{"Samyang", "AF 75mm F1.8 FE", 1}));
  });
}

TEST(LensCorrectionsClient, AnUpdateInstallsThePinnedDataAndLoadsIt) {
  TemporaryDirectory root;
  // The repository: a folder with archive/<pinned>.tar.gz, made by tar.
  const auto ref = LensfunDatabaseUpdater::Ref::pinned();
  const fs::path source = root.path() / "source";
  // The database lies three folders deep in the archive, below a top folder of arbitrary name. The
  // last check of this test finds the file directly in the data folder, so the install drops those
  // levels.
  writeFile(source / "lensfun-x" / "data" / "db" / "lenses.xml", kLenses);
  fs::create_directories(root.path() / "repository" / "archive");
  const fs::path archive = root.path() / "repository" / "archive" / (ref.value + ".tar.gz");
  // `-C` makes the entry names start at `lensfun-x` and not at the temporary path. The exit code
  // is asserted, as nothing below can work without the archive.
  ASSERT_EQ(std::system(("tar -C " + shellQuoted(source) + " -czf " + shellQuoted(archive) + " lensfun-x").c_str()), 0);
  inLiveContext(root.path(), [&] {
    // The updater takes its repository from a preference, so a file URL lets the update run
    // without a network. It has to be set inside the live context, whose in-memory preferences are
    // the ones the service sees.
    Shared<std::string>(SharedKey::preference(LensfunDatabaseUpdater::kRepositoryPreferenceKey),
                        LensfunDatabaseUpdater::kDefaultRepository)
        .set("file://" + (root.path() / "repository").string());
    LensCorrectionsClient::Service service;
    // Only the data folder: no system data competes with it.
    service.systemDatabaseFolders.clear();
    // This request has already loaded the empty folder and remembered it as missing, so the update
    // must also replace the loaded data for the lookup below to succeed.
    EXPECT_EQ(service.lensfunInstallation().status, Status::missing);
    EXPECT_EQ(service.updateLensfunInstallation().status, Status::installed);
    // No lens is called "Unknown", so the match has to come from the alternative model name.
    const auto lens = service.findLens({.make = "Samyang", .model = "Unknown", .modelAlt = "AF 75mm F1.8 FE"});
    ASSERT_TRUE(lens);
    EXPECT_EQ(lens->model, "AF 75mm F1.8 FE");
    EXPECT_TRUE(fs::exists(root.path() / "Application Support" / "Lensfun" / "lenses.xml"));
  });
}

// The update above opens libcurl and libarchive; a process that corrects
// lenses without updating starts without them (the child is a fresh
// process, whatever ran before in this one).
TEST(LensCorrectionsClientDeathTest, AProcessStartsWithoutTheUpdatesLibraries) {
  // This style starts the test program anew for the child. The "fast" style only forks, and the
  // child would inherit whatever libraries earlier tests had opened.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child answers through its exit code: 1 if either library is loaded, else 0. `_Exit` leaves
  // at once, without exit handlers or static destructors that could change the outcome.
  EXPECT_EXIT(
      {
        const bool loaded =
            !testing::loadedLibrariesNamed("libcurl").empty() || !testing::loadedLibrariesNamed("libarchive").empty();
        std::_Exit(loaded ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(LensCorrectionsClient, MalformedDataIsParsedOnceAndAReloadThrows) {
  TemporaryDirectory root;
  // Neither element is closed, so the file is not well-formed XML.
  writeFile(root.path() / "Application Support" / "Lensfun" / "bad.xml", "<lensdatabase><lens>");
  inLiveContext(root.path(), [&] {
    LensCorrectionsClient::Service service;
    // Only the data folder: no system data competes with it.
    service.systemDatabaseFolders.clear();
    LogCapture capture;
    EXPECT_EQ(service.lensfunInstallation().status, Status::missing);
    EXPECT_EQ(service.lensfunInstallation().status, Status::missing);
    EXPECT_FALSE(service.findLens({.model = "AF 75mm F1.8 FE"}));
    int failures = 0;
    // Two requests and a lookup have run by now, yet one failure is logged: the failed load is
    // remembered and not tried again. Each matching message adds 1, since the bool converts to an
    // integer.
    for (const auto& message : capture.messages("PhotoEditor", "LensCorrectionsClient"))
      failures += message.starts_with("Lensfun data failed to load: ");
    EXPECT_EQ(failures, 1);
    // A plain request hides the parse error behind the status `missing`; an explicit reload passes
    // it on to the caller.
    EXPECT_THROW(service.reloadLensfunInstallation(), LensCorrectionsClient::LensfuncFailedToParseError);
  });
}

TEST(LensCorrectionsClient, ConcurrentRequestsShareOneLoad) {
  TemporaryDirectory root;
  writeFile(root.path() / "Application Support" / "Lensfun" / "lenses.xml", kLenses);
  inLiveContext(root.path(), [&] {
    LensCorrectionsClient::Service service;
    LogCapture capture;
    // The tasks hold `service` by reference, so they are declared after it and each value is
    // awaited before the block ends.
    std::vector<Task<LensfunInstallationResponse>> requests;
    for (int i = 0; i < 6; ++i) requests.emplace_back([&] { return service.lensfunInstallation(); });
    for (const auto& request : requests) EXPECT_EQ(request.value().status, Status::installed);
    // The count covers every message of this category, so a second load would show whether it
    // succeeded or failed.
    EXPECT_EQ(capture.messages("PhotoEditor", "LensCorrectionsClient").size(), 1u) << "one load only";
  });
}

// Offline, or after a failed first-run download, the system's Lensfun data
// (Debian's liblensfun-data-v1) corrects what it knows: a Canon EOS 6D with
// the EF 24-105mm f/4L IS USM, named as the camera writes them.
TEST(LensCorrectionsClient, WithoutADownloadTheSystemDataFindsTheLens) {
  const fs::path system = "/usr/share/lensfun/version_1";
  // The test needs this one file, so its absence skips the test even if the folder exists.
  if (!fs::exists(system / "slr-canon.xml")) {
    GTEST_SKIP() << "the system's Lensfun data is not installed (liblensfun-data-v1: " << system << ")";
  }
  TemporaryDirectory root;
  inLiveContext(root.path(), [&] {
    LensCorrectionsClient::Service service;
    // Replaces the default list, so the answer cannot come from another folder on the machine.
    service.systemDatabaseFolders = {system};
    const auto response = service.lensfunInstallation();
    EXPECT_EQ(response.status, Status::installed);
    EXPECT_EQ(response.source, LensfunInstallationResponse::Source::system);
    ASSERT_TRUE(response.databaseURL);
    EXPECT_EQ(fs::path(response.databaseURL->path()).lexically_normal(), (system / "").lexically_normal());
    // The expected date is read from the same folder, so the check holds for whichever release of
    // the data is installed.
    EXPECT_EQ(response.databaseTimestamp, lensfunDatabaseTimestamp(system));
    // Where a download would go is still the data folder.
    EXPECT_EQ(fs::path(response.url.path()).lexically_normal(),
              (root.path() / "Application Support" / "Lensfun" / "").lexically_normal());

    // The camera writes "EF24-105mm" without a space or a maker's name, while the answer carries
    // the database's spelling, "Canon EF 24-105mm f/4L IS USM". The match must therefore not
    // depend on equal strings.
    const auto lens = service.findLens({.make = "Canon",
                                        .model = "EF24-105mm f/4L IS USM",
                                        .cameraMake = "Canon",
                                        .cameraModel = "Canon EOS 6D"});
    ASSERT_TRUE(lens);
    EXPECT_EQ(lens->maker, "Canon");
    EXPECT_EQ(lens->model, "Canon EF 24-105mm f/4L IS USM");
    bool distortion = false;
    // One match in any set is enough. Comparing the focal length exactly is fine, as 24 has an
    // exact floating-point form.
    for (const auto& set : lens->calibrationSets)
      for (const auto& calibration : set.calibrations)
        distortion |= calibration.type == LensfunCalibrationType::distortion && calibration.focalLength == 24;
    EXPECT_TRUE(distortion) << "a distortion calibration at 24 mm";
  });
}

// The download and the system's data compete by the date of their data; a
// download that does not load leaves the system's in use.
TEST(LensCorrectionsClient, TheNewerOfTheDownloadAndTheSystemDataIsUsed) {
  TemporaryDirectory root;
  const fs::path downloaded = root.path() / "Application Support" / "Lensfun";
  const fs::path system = root.path() / "usr" / "share" / "lensfun" / "version_1";
  writeFile(downloaded / "lenses.xml", kLenses);
  // The system's lens differs from the downloaded one, so a lookup shows which database was
  // loaded.
  writeFile(system / "lenses.xml",
            "<lensdatabase version=\"1\"><lens><maker>Samyang</maker><model>AF 35mm F1.8 FE</model>"
            "<mount>Sony E</mount><cropfactor>1</cropfactor></lens></lensdatabase>");
  // The system's date lies between the two dates tried for the download below.
  writeFile(system / "timestamp.txt", "1600000000");
  using Source = LensfunInstallationResponse::Source;
  // With 1500000000 the download is older than the system's 1600000000 and loses; with 1700000000
  // it is newer and wins.
  for (const auto& [stamp, source] : std::vector<std::pair<std::string, Source>>{{"1500000000", Source::system},
                                                                                {"1700000000", Source::downloaded}}) {
    writeFile(downloaded / "timestamp.txt", stamp);
    inLiveContext(root.path(), [&] {
      // A new service for each date, because one that has loaded would keep its first choice.
      LensCorrectionsClient::Service service;
      service.systemDatabaseFolders = {system};
      const auto response = service.lensfunInstallation();
      EXPECT_EQ(response.status, Status::installed) << stamp;
      EXPECT_EQ(response.source, source) << stamp;
      EXPECT_EQ(response.databaseTimestamp, source == Source::system ? 1'600'000'000 : 1'700'000'000);
      // The databases are not merged: the lens of the losing side must not be found.
      EXPECT_EQ(service.findLens({.model = "AF 75mm F1.8 FE"}).has_value(), source == Source::downloaded) << stamp;
      EXPECT_EQ(service.findLens({.model = "AF 35mm F1.8 FE"}).has_value(), source == Source::system) << stamp;
    });
  }
  // The download still carries the stamp 1700000000 from the last round, so by date alone it would
  // win. It no longer parses, and the older system data is used.
  writeFile(downloaded / "lenses.xml", "<lensdatabase><lens>");
  inLiveContext(root.path(), [&] {
    LensCorrectionsClient::Service service;
    service.systemDatabaseFolders = {system};
    EXPECT_EQ(service.lensfunInstallation().source, Source::system);
    // Unlike the reload with nothing but malformed data, this one does not throw, as one database
    // still loads.
    EXPECT_EQ(service.reloadLensfunInstallation().source, Source::system);
  });
}

TEST(LensCorrectionsClient, TheTestContextReadsTheSampleData) {
  // Made outside `inLiveContext`, with no folder prepared, so the service answers from the sample
  // data of the test context.
  LensCorrectionsClient::Service service;
  const auto response = service.lensfunInstallation();
  EXPECT_EQ(response.status, Status::installed);
  EXPECT_TRUE(fs::exists(fs::path(response.url.path()) / "mil-sony.xml"));
}

TEST(LensCorrectionsClient, TwoReadsOfAPhotoDifferOnlyInTheRecordId) {
  if (!fs::exists("/usr/bin/exiftool")) GTEST_SKIP() << "ExifTool is not installed at /usr/bin";
  TemporaryDirectory root;
  const fs::path photo = root.path() / "photo.jpg";
  testing::writeJPEG(photo, {.width = 6, .height = 4});
  // Writes the camera and lens tags that the lookup depends on. The quotes around the lens tag
  // keep its spaces within one argument.
  ASSERT_EQ(std::system(("/usr/bin/exiftool -q -overwrite_original -Make=SONY -Model=ILCE-7M3 "
                         "'-LensModel=FE 24-105mm F4 G OSS' -FocalLength=50 -FNumber=4 " +
                         shellQuoted(photo))
                            .c_str()),
            0);
  const auto file = ImageSourceFile::fromFileURL(URL::fileURL(photo.string()));
  LensCorrectionsClient::Service service;
  // The same file is read twice on purpose: each read makes its own records, and the two are
  // compared below.
  const auto first = service.readLensCorrectionsMetadata(*file);
  const auto second = service.readLensCorrectionsMetadata(*file);
  EXPECT_FALSE(first.dngOpcodeInstructions) << "an empty opcode list is absent";
  EXPECT_FALSE(first.embeddedLensCorrectionSpline);
  ASSERT_TRUE(first.lensfunRecords && second.lensfunRecords);
  ASSERT_EQ(first.lensfunRecords->size(), 1u);
  ASSERT_EQ(second.lensfunRecords->size(), 1u);
  const auto& a = first.lensfunRecords->front();
  const auto& b = second.lensfunRecords->front();
  // The photo says "F4" and the record says "f/4": the model comes from the database, not from the
  // tag.
  EXPECT_EQ(a.model, "FE 24-105mm f/4 G OSS");
  // Every read gives its record a new id, so plain equality would fail here; `sameProfile`
  // compares the records without it.
  EXPECT_NE(a.id, b.id);
  EXPECT_TRUE(a.sameProfile(b));

  // A file ExifTool cannot read fails the whole read.
  const auto missing = ImageSourceFile::fromFileURL(URL::fileURL((root.path() / "gone.jpg").string()), "1");
  EXPECT_ANY_THROW(service.readLensCorrectionsMetadata(*missing));
}

// A DNG of plain image tags is read without ExifTool: its opcode list from
// its own directories and no lens, as ExifTool's reading gives; one with
// capture tags finds its lens through ExifTool as before.
TEST(LensCorrectionsClient, ADNGOfPlainImageTagsIsReadWithoutExifTool) {
  // The plain file needs no ExifTool, but the second one does.
  if (!fs::exists("/usr/bin/exiftool")) GTEST_SKIP() << "ExifTool is not installed at /usr/bin";
  TemporaryDirectory root;
  // The payload of a radial vignette: five coefficients, then the centre's x and y, 7 × 8 = 56
  // bytes in all.
  std::vector<std::uint8_t> vignette;
  for (double v : {0.25, 0.0, 0.0, 0.0, 0.0, 0.5, 0.5}) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    // Opcode lists are big-endian, so the highest byte goes first on any machine: 0.25 has the
    // bits 0x3FD0000000000000 and is written as 3F D0 and six zero bytes.
    for (int shift = 56; shift >= 0; shift -= 8) vignette.push_back(static_cast<std::uint8_t>(bits >> shift));
  }
  testing::DNGDescription plain{.width = 8, .height = 6, .make = "SONY", .model = "ILCE-7M3"};
  plain.scene = [](int, int, double rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 0.5; };
  plain.opcodeList3 =
      encodeDNGOpcodeList({DNGOpcode{3, DNGVersion::v1_3, 1, static_cast<std::uint32_t>(vignette.size()), vignette}});
  // A copy, so both files carry the same opcode list and only the capture tags differ.
  testing::DNGDescription withLens = plain;
  withLens.fNumber = 4, withLens.focalLength = 50, withLens.lensModel = "FE 24-105mm F4 G OSS";
  testing::writeDNG(root.path() / "plain.dng", plain);
  testing::writeDNG(root.path() / "lens.dng", withLens);

  LensCorrectionsClient::Service service;
  // The ExifTool process is shared by the whole test program and earlier tests may have used it,
  // so its count is compared with this value and not with zero.
  const auto before = ExifToolStayOpen::shared()->commandsRun();
  const auto read = service.readLensCorrectionsMetadata(
      *ImageSourceFile::fromFileURL(URL::fileURL((root.path() / "plain.dng").string())));
  EXPECT_EQ(ExifToolStayOpen::shared()->commandsRun(), before);
  ASSERT_TRUE(read.dngOpcodeInstructions);
  ASSERT_EQ(read.dngOpcodeInstructions->size(), 1u);
  // The seven numbers come back split into coefficients and centre, which also proves the byte
  // order above.
  EXPECT_EQ(read.dngOpcodeInstructions->front(),
            DNGOpcodeInstruction(VignetteRadialInstruction{{0.25, 0, 0, 0, 0}, {0.5, 0.5}}));
  // The file does name a make and a camera model, but without a lens there is nothing to look up.
  EXPECT_FALSE(read.lensfunRecords);

  const auto lens = service.readLensCorrectionsMetadata(
      *ImageSourceFile::fromFileURL(URL::fileURL((root.path() / "lens.dng").string())));
  EXPECT_GT(ExifToolStayOpen::shared()->commandsRun(), before);
  // Going through ExifTool must give the same instructions as reading the directories directly.
  EXPECT_EQ(lens.dngOpcodeInstructions, read.dngOpcodeInstructions);
  ASSERT_TRUE(lens.lensfunRecords);
  ASSERT_EQ(lens.lensfunRecords->size(), 1u);
  EXPECT_EQ(lens.lensfunRecords->front().model, "FE 24-105mm f/4 G OSS");
}

TEST(LensCorrectionsClient, TheTestValueReportsEveryEndpoint) {
  const auto client = LensCorrectionsClient::testValue();
  // The photo need not exist, since no endpoint gets as far as opening it.
  const auto file = ImageSourceFile::fromFileURL(URL::fileURL("/tmp/photo.dng"), "1");
  // `lensfunInstallation` is not in this list because it answers with a value where these throw;
  // it is checked on its own below.
  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"findLens", [&] { client.findLens({}); }},
      {"lookupLens", [&] { client.lookupLens({}); }},
      {"readLensCorrectionsMetadata", [&] { client.readLensCorrectionsMetadata(*file); }},
      {"updateLensfunInstallation", [&] { client.updateLensfunInstallation(); }},
      {"reloadLensfunInstallation", [&] { client.reloadLensfunInstallation(); }},
  };
  for (const auto& [endpoint, call] : cases) {
    // Created before the call, so the report is expected when it arrives. It lives for one round,
    // which ties each report to its own endpoint.
    ExpectedIssues issue("Unimplemented: 'LensCorrectionsClient." + endpoint + "'");
    EXPECT_THROW(call(), UnimplementedError) << endpoint;
  }
  ExpectedIssues issue("Unimplemented: 'LensCorrectionsClient.lensfunInstallation'");
  // Reports the issue like the others but does not throw: the caller gets `missing` and the
  // temporary folder.
  const auto response = client.lensfunInstallation();
  EXPECT_EQ(response.status, Status::missing);
  EXPECT_EQ(fs::path(response.url.path()).lexically_normal(), (fs::temp_directory_path() / "").lexically_normal());
}

}  // namespace
}  // namespace pelora

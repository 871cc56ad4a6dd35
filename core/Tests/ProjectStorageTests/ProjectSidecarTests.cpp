// The sidecar and cover of a package, the filesystem client's reads and
// atomic writes, and the dates the catalog reads of a location.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ProjectStorage/ProjectFilesystem.h"
#include "ProjectStorage/ProjectSidecar.h"
#include "IssueReporting/IssueReporting.h"
#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// Puts one package with an empty database on disk before each test. Sidecars and covers are added
// by the tests, so both are absent at the start.
class ProjectFiles : public ::testing::Test {
 protected:
  ProjectFiles() {
    fs::create_directories(packagePath());
    std::ofstream(packagePath() / "Project.sqlite") << "";
  }
  fs::path packagePath() const { return directory.path() / "Trip.peloraproject"; }
  ProjectPackage package() const { return {RootURL::fromFileSystemPath(packagePath().string())}; }
  // Reads in binary mode so that the exact bytes can be compared.
  std::string contents(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Opening the stream truncates the file, so each text fully replaces the one before.
  void put(const std::string& text) const { std::ofstream(packagePath() / "Project.json") << text; }
  // Runs the body with the live filesystem client installed and returns the body's result. The
  // sidecar and cover calls take only a package, so the client has to reach them as a dependency.
  template <class F>
  auto live(F&& body) {
    return withDependencies([](DependencyValues& values) { values.set<ProjectFilesystemClient>(ProjectFilesystemClient::liveValue()); },
                            std::forward<F>(body));
  }

  testing::TemporaryDirectory directory;
};

const char* const kUUID = "6F1C0B1E-2A4D-4F0A-9C3B-1D2E3F405162";

TEST_F(ProjectFiles, ASidecarIsWrittenInItsExactFormAndReadBack) {
  // The expected text fixes the whole format: keys in alphabetical order, two spaces of indent, a
  // space on both sides of the colon and no newline at the end.
  ProjectSidecar full{UUID::fromString(kUUID), 3, parseISO8601("2025-03-01T09:30:00Z")};
  live([&] { full.write(package()); });
  EXPECT_EQ(contents(packagePath() / "Project.json"),
            std::string("{\n") + "  \"createdAt\" : \"2025-03-01T09:30:00Z\",\n" + "  \"imageCount\" : 3,\n" +
                "  \"uuid\" : \"" + kUUID + "\"\n" + "}");
  EXPECT_EQ(live([&] { return ProjectSidecar::read(package()); }), full);

  ProjectSidecar partial{UUID::fromString(kUUID), std::nullopt, std::nullopt};
  // An absent value leaves its key out; it is not written as null.
  EXPECT_EQ(partial.encoded().view(), std::string("{\n  \"uuid\" : \"") + kUUID + "\"\n}");

  // A fraction of a second is not written, so it does not come back.
  ProjectSidecar fractional{std::nullopt, 0, Date::fromSecondsSince1970(1740821400.75)};
  // The fraction is cut off, not rounded: 1740821400.75 comes back as 1740821400, where rounding
  // would give 1740821401.
  EXPECT_EQ(ProjectSidecar::decode(fractional.encoded())->createdAt, Date::fromSecondsSince1970(1740821400));
}

TEST_F(ProjectFiles, SidecarReadingAcceptsSubsetsAndRejectsWrongForms) {
  // An empty optional means the whole text was refused; an empty ProjectSidecar means it was
  // accepted but gave no values. Unknown keys and nulls are ignored, a negative count is kept, and
  // 10:30 at +01:00 equals 09:30 UTC. One value of the wrong form rejects the entire sidecar.
  const std::pair<std::string, std::optional<ProjectSidecar>> cases[] = {
      {std::string("{\"uuid\": \"") + "6f1c0b1e-2a4d-4f0a-9c3b-1d2e3f405162" + "\"}",
       ProjectSidecar{UUID::fromString(kUUID), std::nullopt, std::nullopt}},
      {"{\"imageCount\": null, \"other\": [1]}", ProjectSidecar{}},
      {"{\"imageCount\": -2}", ProjectSidecar{std::nullopt, -2, std::nullopt}},
      {"{\"createdAt\": \"2025-03-01T10:30:00+01:00\"}",
       ProjectSidecar{std::nullopt, std::nullopt, parseISO8601("2025-03-01T09:30:00Z")}},
      {"{\"createdAt\": \"2025-03-01T09:30:00.5Z\"}", std::nullopt},
      {"{\"imageCount\": \"3\"}", std::nullopt},
      {"{\"imageCount\": 2.5}", std::nullopt},
      {"{\"uuid\": \"not a uuid\"}", std::nullopt},
      {"[]", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    put(text);
    EXPECT_EQ(live([&] { return ProjectSidecar::read(package()); }), expected) << text;
  }
  // A missing sidecar reads as none, just like malformed text. A directory in its place is a
  // failure to read, so that throws.
  fs::remove(packagePath() / "Project.json");
  EXPECT_EQ(live([&] { return ProjectSidecar::read(package()); }), std::nullopt);
  fs::create_directory(packagePath() / "Project.json");
  EXPECT_THROW(live([&] { return ProjectSidecar::read(package()); }), FileError);
}

TEST_F(ProjectFiles, TheCoverRoundTripsAndDatesItsWrite) {
  auto location = ProjectLocation::standalone(package());
  EXPECT_FALSE(location.coverModificationDate());
  EXPECT_FALSE(live([&] { return ProjectCoverImage::read(package()); }));

  // The gradient stays within a byte: red reaches 36 * 6 = 216 and green 20 * 12 = 240. The
  // unequal sides would reveal swapped dimensions.
  Bitmap image(PixelFormat::rgba8, 37, 21);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      // Rows are stepped by rowBytes because a row may be longer than its pixels need.
      auto* pixel = reinterpret_cast<std::uint8_t*>(image.mutableData() + y * image.rowBytes() + x * 4);
      pixel[0] = static_cast<std::uint8_t>(x * 6), pixel[1] = static_cast<std::uint8_t>(y * 12), pixel[2] = 128;
      pixel[3] = 255;
    }
  auto cover = ProjectCoverImage::fromImage(image);
  ASSERT_TRUE(cover);
  auto decoded = cover->image();
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width(), 37);
  EXPECT_EQ(decoded->height(), 21);
  // The pixel at x 18, y 10 was written as red 108, green 120 and blue 128. JPEG is lossy, so each
  // channel may differ by up to 6.
  auto* centre = reinterpret_cast<const std::uint8_t*>(decoded->data() + 10 * decoded->rowBytes() + 18 * 4);
  EXPECT_NEAR(centre[0], 108, 6);
  EXPECT_NEAR(centre[1], 120, 6);
  EXPECT_NEAR(centre[2], 128, 6);

  auto before = Date::now();
  live([&] { cover->write(package()); });
  auto written = location.coverModificationDate();
  ASSERT_TRUE(written);
  EXPECT_NEAR(written->secondsSince1970(), before.secondsSince1970(), 5);
  EXPECT_EQ(live([&] { return ProjectCoverImage::read(package()); }), cover);

  // Bytes that do not decode, a floating-point pixel format and an empty bitmap each give an empty
  // result, not an exception.
  EXPECT_FALSE(ProjectCoverImage{Data(std::string_view("not a jpeg"))}.image());
  EXPECT_FALSE(ProjectCoverImage::fromImage(Bitmap(PixelFormat::rgbaf, 4, 4)));
  EXPECT_FALSE(ProjectCoverImage::fromImage(Bitmap()));
}

TEST_F(ProjectFiles, ThePackageCreationDateIsItsBirthTimeWhereKept) {
  auto date = ProjectLocation::standalone(package()).packageCreationDate();
  // An absent date is a valid answer here, because not every file system records birth times.
  if (!date) GTEST_SKIP() << "this file system keeps no birth times";
  EXPECT_NEAR(date->secondsSince1970(), Date::now().secondsSince1970(), 60);
  EXPECT_FALSE(ProjectLocation::standalone({RootURL::fromFileSystemPath("/no/such/x.peloraproject")})
                   .packageCreationDate());
}

TEST_F(ProjectFiles, TheLiveClientReadsAndReplacesFilesWhole) {
  auto client = ProjectFilesystemClient::liveValue();
  auto url = URL::fileURL((directory.path() / "note.txt").string());
  EXPECT_EQ(client.readFileIfExists(url), std::nullopt);
  // The longer text comes first, so that bytes left over from it would show after the shorter
  // write.
  client.writeFileCoordinated(url, Data(std::string_view("first, longer text")));
  client.writeFileCoordinated(url, Data(std::string_view("second")));
  EXPECT_EQ(client.readFileIfExists(url), Data(std::string_view("second")));
  // An existing empty file reads as empty data, which differs from the empty optional for a file
  // that is absent.
  client.writeFileCoordinated(url, Data());
  EXPECT_EQ(client.readFileIfExists(url), Data());
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(directory.path()), fs::directory_iterator()), 2);

  EXPECT_THROW(client.readFileIfExists(URL::fileURL(directory.path().string(), true)), FileError);
  // A sidecar or cover that is a FIFO, a link to /dev/zero, a folder or a
  // file of gigabytes is refused at once.
  const auto placed = directory.path() / "placed";
  for (testing::SpecialFile kind : testing::specialFiles()) {
    testing::placeSpecialFile(placed, kind);
    EXPECT_THROW(client.readFileIfExists(URL::fileURL(placed.string())), FileError) << describe(kind);
  }
  fs::remove_all(placed);
  try {
    // Writing does not create the parent folder, so a missing one is reported as fileNoSuchFile.
    client.writeFileCoordinated(URL::fileURL((directory.path() / "Missing" / "x.txt").string()), Data());
    FAIL() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(error.code, FileError::Code::fileNoSuchFile);
  }
}

TEST_F(ProjectFiles, TheTestClientReportsEachOperation) {
  auto client = ProjectFilesystemClient::testValue();
  // Takes the issues whose text matches this one as expected. Each operation of the test client
  // both throws and reports an issue, so three calls must give three matches.
  ExpectedIssues issues("Unimplemented: 'ProjectFilesystemClient.");
  EXPECT_ANY_THROW(client.discoverProjects(RootURL()));
  EXPECT_ANY_THROW(client.readFileIfExists(package().sidecarURL()));
  EXPECT_ANY_THROW(client.writeFileCoordinated(package().sidecarURL(), Data()));
  EXPECT_EQ(issues.matched(), 3);
}

}  // namespace
}  // namespace pelora

/*
 * Checks where lens databases are searched for, how a database folder is dated and which of
 * several is chosen. The tests build small databases in temporary folders and set their dates
 * explicitly, through file times or a timestamp file, so results don't depend on when they run.
 * Each expected choice is set against a candidate that a simpler rule would have picked.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LensfunDatabase/LensfunDatabaseLocations.h"
#include "LensfunDatabase/LensfunDatabase.h"
#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// A database with a single lens. The model text goes in unescaped, so it must not contain XML
// markup characters such as & or <.
std::string lensXML(const std::string& model) {
  return "<lensdatabase version=\"1\"><lens><maker>Canon</maker><model>" + model +
         "</model><mount>Canon EF</mount><cropfactor>1</cropfactor></lens></lensdatabase>";
}

// The stream is a temporary, closed at the end of the statement, so the content is written out
// before the caller goes on to set the file's time.
void writeText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// Call this after writing the file, as a later write would set the time anew.
void setModified(const fs::path& file, std::int64_t secondsSince1970) {
  const auto system = std::chrono::system_clock::time_point(std::chrono::seconds(secondsSince1970));
  fs::last_write_time(file, fs::file_time_type::clock::from_sys(system));
}

TEST(LensfunDatabaseLocations, TheSystemFoldersFollowXDGDataDirsThenUsrShare) {
  struct SystemFoldersCase {
    const char* dataDirs;
    std::vector<fs::path> folders;
  };
  // Unset and empty mean the same two defaults. /usr/share comes last when the variable doesn't
  // name it, and keeps its earlier place when it does.
  const std::vector<SystemFoldersCase> cases{
      {nullptr, {"/usr/local/share/lensfun/version_1", "/usr/share/lensfun/version_1"}},
      {"", {"/usr/local/share/lensfun/version_1", "/usr/share/lensfun/version_1"}},
      {"/opt/photo/share", {"/opt/photo/share/lensfun/version_1", "/usr/share/lensfun/version_1"}},
      // Each once, however written; relative and empty entries are no place.
      {"/usr/share/:relative/share::/opt/a//", {"/usr/share/lensfun/version_1", "/opt/a/lensfun/version_1"}},
  };
  for (const auto& c : cases) {
    // A null pointer must not be streamed as text, hence the label.
    EXPECT_EQ(systemLensfunDatabaseFolders(c.dataDirs), c.folders) << (c.dataDirs ? c.dataDirs : "(unset)");
  }
}

TEST(LensfunDatabaseLocations, TheDateIsTheTimestampFileElseTheNewestDataFile) {
  testing::TemporaryDirectory root;
  const fs::path folder = root.path() / "db";
  fs::create_directories(folder);
  // An empty folder and an absent one both have no date, and neither is an error.
  EXPECT_EQ(lensfunDatabaseTimestamp(folder), std::nullopt);
  EXPECT_EQ(lensfunDatabaseTimestamp(root.path() / "absent"), std::nullopt);
  writeText(folder / "a.xml", lensXML("A"));
  writeText(folder / "b.xml", lensXML("B"));
  writeText(folder / "notes.txt", "later");
  setModified(folder / "a.xml", 1'600'000'000);
  setModified(folder / "b.xml", 1'650'000'000);
  // The newest file of all, but not a data file, so the expected date remains that of b.xml.
  setModified(folder / "notes.txt", 1'700'000'000);
  EXPECT_EQ(lensfunDatabaseTimestamp(folder), 1'650'000'000);
  // This stamp is older than b.xml, which shows that the stamp takes precedence and not merely the
  // latest date.
  writeText(folder / "timestamp.txt", "1645386247\n");
  EXPECT_EQ(lensfunDatabaseTimestamp(folder), 1'645'386'247);
  // A stamp that is no number counts for nothing.
  writeText(folder / "timestamp.txt", "yesterday");
  EXPECT_EQ(lensfunDatabaseTimestamp(folder), 1'650'000'000);
  // A stamp that is a FIFO, a link to /dev/zero, a folder or a file of
  // gigabytes is refused at once and counts for nothing as well; so is a
  // data file of the same kinds, which cannot load.
  for (testing::SpecialFile kind : testing::specialFiles()) {
    testing::placeSpecialFile(folder / "timestamp.txt", kind);
    EXPECT_EQ(lensfunDatabaseTimestamp(folder), 1'650'000'000) << describe(kind);
    testing::placeSpecialFile(folder / "c.xml", kind);
    EXPECT_THROW(LensfunDatabase::load(folder), std::filesystem::filesystem_error) << describe(kind);
    // One of the kinds is a folder, hence remove_all. The file must go before the next round,
    // whose date check expects only a.xml and b.xml as data.
    fs::remove_all(folder / "c.xml");
  }
  // A stamp without data is no database.
  fs::remove(folder / "a.xml");
  fs::remove(folder / "b.xml");
  writeText(folder / "timestamp.txt", "1645386247");
  EXPECT_EQ(lensfunDatabaseTimestamp(folder), std::nullopt);
}

TEST(LensfunDatabaseLocations, TheNewestDatabaseThatLoadsAndHoldsALensIsUsed) {
  testing::TemporaryDirectory root;
  // The stamp file dates each database, as all of them are written at nearly the same moment.
  const auto make = [&](const std::string& name, const std::string& xml, std::int64_t stamp) {
    writeText(root.path() / name / "lenses.xml", xml);
    writeText(root.path() / name / "timestamp.txt", std::to_string(stamp));
    return root.path() / name;
  };
  const fs::path older = make("older", lensXML("EF 50mm f/1.8"), 1'500'000'000);
  const fs::path newer = make("newer", lensXML("EF 24-105mm f/4L IS USM"), 1'600'000'000);
  // Unclosed elements make this one fail to load, while the next is well formed but has no lens.
  // Both carry later stamps than the usable ones, so choosing by date alone would pick them.
  const fs::path broken = make("broken", "<lensdatabase><lens>", 1'700'000'000);
  const fs::path empty = make("empty", "<lensdatabase version=\"1\"></lensdatabase>", 1'800'000'000);
  const fs::path missing = root.path() / "missing";
  using Source = LensfunDatabaseSource;

  std::exception_ptr error;
  // The expected winner stands last and an older usable one first, so the position in the list
  // can't explain the result.
  auto chosen = loadNewestLensfunDatabase(
      {{Source::downloaded, older}, {Source::system, missing}, {Source::system, empty}, {Source::system, broken},
       {Source::system, newer}},
      &error);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->location, (LensfunDatabaseLocation{Source::system, newer}));
  EXPECT_EQ(chosen->timestamp, 1'600'000'000);
  ASSERT_EQ(chosen->database.lenses.size(), 1u);
  EXPECT_EQ(chosen->database.lenses[0].model, "EF 24-105mm f/4L IS USM");
  EXPECT_TRUE(error) << "the broken one's error is kept";

  // Of two of one date, the first named.
  const fs::path twin = make("twin", lensXML("EF 85mm f/1.8 USM"), 1'600'000'000);
  // Also covers a call without the error argument.
  chosen = loadNewestLensfunDatabase({{Source::downloaded, twin}, {Source::system, newer}});
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->location.folder, twin);

  // Cleared because the first call left an error here, which would satisfy the check below by
  // itself.
  error = nullptr;
  EXPECT_FALSE(loadNewestLensfunDatabase({{Source::downloaded, broken}, {Source::system, empty}}, &error));
  EXPECT_TRUE(error);
  error = nullptr;
  // A folder that doesn't exist is simply no candidate: nothing is chosen and no error is
  // reported, unlike the broken database above.
  EXPECT_FALSE(loadNewestLensfunDatabase({{Source::downloaded, missing}}, &error));
  EXPECT_FALSE(error);
}

}  // namespace
}  // namespace pelora

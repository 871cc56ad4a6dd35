#include "AtomicFiles/AtomicFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "TestSupport/TestSupport.h"
#include "URL/FileError.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  std::stringstream text;
  text << stream.rdbuf();
  return text.str();
}

std::ptrdiff_t entryCount(const fs::path& folder) {
  return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

TEST(AtomicFilesTests, ReplacesTheWholeFileAndLeavesNothingBeside) {
  testing::TemporaryDirectory folder;
  auto path = folder.path() / "settings.json";
  writeFileAtomically(path, "a first, longer text");
  EXPECT_EQ(readFile(path), "a first, longer text");
  // Shorter contents leave no tail of the old ones.
  writeFileAtomically(path, "second");
  EXPECT_EQ(readFile(path), "second");
  writeFileAtomically(path, std::string_view("with\0nul", 8));
  EXPECT_EQ(readFile(path), std::string("with\0nul", 8));
  writeFileAtomically(path, "");
  EXPECT_EQ(readFile(path), "");
  EXPECT_EQ(entryCount(folder.path()), 1);
}

TEST(AtomicFilesTests, AFailedWriteThrowsAFileErrorAndKeepsWhatWasThere) {
  testing::TemporaryDirectory folder;
  // A folder where the file should go: the rename fails after the
  // temporary file was written.
  fs::create_directory(folder.path() / "taken");
  fs::path inTaken = folder.path() / "taken" / "kept.txt";
  std::ofstream(inTaken) << "kept";

  struct Case {
    fs::path target;
    FileError::Code code;
  };
  const Case cases[] = {
      // The folder is not made: a write must not bring back a removed one.
      {folder.path() / "missing" / "file.txt", FileError::Code::fileNoSuchFile},
      {folder.path() / "taken", FileError::Code::fileWriteUnknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target.string());
    try {
      writeFileAtomically(c.target, "new");
      FAIL() << "no error";
    } catch (const FileError& error) {
      EXPECT_EQ(error.code, c.code);
      EXPECT_EQ(error.path, c.target.string());
      EXPECT_NE(std::string(error.what()).find(c.target.string()), std::string::npos);
    }
  }
  EXPECT_FALSE(fs::exists(folder.path() / "missing"));
  EXPECT_EQ(readFile(inTaken), "kept");
  // Neither the folder nor the one holding it keeps a temporary file.
  EXPECT_EQ(entryCount(folder.path()), 1);
  EXPECT_EQ(entryCount(folder.path() / "taken"), 1);
}

}  // namespace
}  // namespace pelora

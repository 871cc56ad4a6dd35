/*
 * Checks how file errors are worded and recognised, how much disk room is held back, and how URLs
 * are parsed, encoded, taken apart and normalised. Most tests walk a table of inputs and expected
 * results, with SCOPED_TRACE or a streamed value naming the row that failed. The URL tests keep
 * two forms apart: `absoluteString` with its percent escapes, and `path` with the escapes decoded.
 * Only the disk room and symlink tests touch real folders, and they make their own.
 */
#include "URL/URL.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <ios>
#include <stdexcept>
#include <system_error>

#include "Coding/JSON.h"
#include "TestSupport/TestSupport.h"
#include "URL/DiskRoom.h"
#include "URL/FileError.h"
#include "URL/URLCoding.h"

namespace pelora {
namespace {

// The errno and the direction together choose the code: EACCES gives fileWriteNoPermission when
// writing and fileReadNoPermission when reading, and ENOSPC means a full disk only for a write.
// ENOENT while writing is still fileNoSuchFile. Messages for the known causes of a failed write
// quote just the file's name, while the others end with the full path in brackets.
TEST(FileErrorTests, AWriteSaysItsCauseWithTheFilesName) {
  struct Case {
    int posixError;
    bool writing;
    FileError::Code code;
    std::string message;
  };
  const std::string path = "/media/card/Export/IMG_0001.jpg";
  const Case cases[] = {
      {ENOSPC, true, FileError::Code::fileWriteOutOfSpace, "There isn’t enough space on the disk to save “IMG_0001.jpg”."},
      {EDQUOT, true, FileError::Code::fileWriteOutOfSpace,
       "There isn’t enough space left in your disk quota to save “IMG_0001.jpg”."},
      {EACCES, true, FileError::Code::fileWriteNoPermission, "You don’t have permission to save the file “IMG_0001.jpg”."},
      {EPERM, true, FileError::Code::fileWriteNoPermission, "You don’t have permission to save the file “IMG_0001.jpg”."},
      {EROFS, true, FileError::Code::fileWriteVolumeReadOnly,
       "The file “IMG_0001.jpg” couldn’t be saved because the volume is read-only."},
      {EIO, true, FileError::Code::fileWriteUnknown, "The file couldn’t be saved. (" + path + ")"},
      {ENOENT, true, FileError::Code::fileNoSuchFile, "The file doesn’t exist. (" + path + ")"},
      {EACCES, false, FileError::Code::fileReadNoPermission, "You don’t have permission to view the file. (" + path + ")"},
      {ENOSPC, false, FileError::Code::fileReadUnknown, "The file couldn’t be opened. (" + path + ")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.posixError) + (c.writing ? " writing" : " reading"));
    const FileError error = FileError::fromErrno(c.posixError, path, c.writing);
    EXPECT_EQ(error.code, c.code);
    EXPECT_EQ(error.posixError, c.posixError);
    EXPECT_EQ(error.path, path);
    EXPECT_EQ(std::string(error.what()), c.message);
  }
  // Without a path only the fixed text is left.
  EXPECT_STREQ(FileError(FileError::Code::fileWriteOutOfSpace).what(),
               "There isn’t enough space on the disk to save the file.");
}

// A write that found no room is told apart from other failures, whatever
// the error that carries it.
TEST(FileErrorTests, AFullDiskIsToldByTheErrorThatCarriesIt) {
  // Taking `error` by value with its own type matters: make_exception_ptr stores the static type,
  // so a parameter of a base class would slice the error and lose what is looked for.
  const auto full = [](auto error) { return isOutOfSpaceError(std::make_exception_ptr(error)); };
  EXPECT_TRUE(full(FileError::fromErrno(ENOSPC, "/a.heic", true)));
  EXPECT_TRUE(full(FileError::fromErrno(EDQUOT, "/a.heic", true)));
  EXPECT_TRUE(full(FileError(FileError::Code::fileWriteOutOfSpace)));
  EXPECT_TRUE(full(std::system_error(ENOSPC, std::generic_category(), "write")));
  EXPECT_TRUE(full(std::system_error(EDQUOT, std::system_category(), "write")));
  // filesystem_error derives from system_error and carries the same kind of error code, so a
  // failure to create a folder counts as well as a failed write.
  EXPECT_TRUE(full(std::filesystem::filesystem_error("cannot create directories", "/cache/ab",
                                                     std::error_code(ENOSPC, std::generic_category()))));
  EXPECT_FALSE(full(FileError::fromErrno(EACCES, "/a.heic", true)));
  EXPECT_FALSE(full(std::system_error(EIO, std::generic_category(), "write")));
  EXPECT_FALSE(full(std::system_error(std::error_code(ENOSPC, std::iostream_category()), "a stream")))
      << "another category's number is not ENOSPC";
  // The wording alone is no evidence; without an error code the answer is no.
  EXPECT_FALSE(full(std::runtime_error("No space left on device")));
  // A null exception_ptr holds no error and must be answered without rethrowing it, which would be
  // undefined.
  EXPECT_FALSE(isOutOfSpaceError(nullptr));
}

// Writes that can wait leave 5 % of a disk free, no less than 16 MiB on a
// small card and no more than 1 GiB on a large disk, where 5 % would hold
// back what a whole import needs.
TEST(DiskRoomTests, TheRoomLeftIsAShareOfTheDiskWithinItsBounds) {
  // Worked through: 5 % of 40 MiB is 2 MiB, raised to 16 MiB; 320 MiB gives exactly 16 MiB and 20
  // GiB exactly 1 GiB, the two edges; 8 GiB lies between and gives its plain twentieth, rounded
  // down; 2 TB would give 100 GB and is held to 1 GiB.
  constexpr std::int64_t MiB = std::int64_t{1} << 20, GiB = std::int64_t{1} << 30;
  const std::pair<std::int64_t, std::int64_t> cases[] = {
      {0, 16 * MiB},          {40 * MiB, 16 * MiB}, {320 * MiB, 16 * MiB}, {8 * GiB, 8 * GiB / 20},
      {20 * GiB, 1 * GiB},    {2'000'000'000'000, 1 * GiB},
  };
  for (const auto& [capacity, left] : cases) EXPECT_EQ(roomToLeave(capacity), left) << capacity;
  // The unnamed TemporaryDirectory lives until the end of this full expression, so its folder is
  // still there while `diskRoom` looks at it.
  const auto room = diskRoom(testing::TemporaryDirectory().path().string());
  ASSERT_TRUE(room);
  EXPECT_GT(room->capacity, 0);
  EXPECT_LE(room->available, room->capacity);
  EXPECT_FALSE(diskRoom("/no/such/folder"));
}

// One text with the encoded form, the scheme and the decoded path expected of it. An empty scheme
// marks a relative reference.
struct ParseCase {
  const char* text;
  const char* absolute;
  const char* scheme;
  const char* decodedPath;
};

TEST(URL, ParsesAndEncodesLeniently) {
  // In the second row `%41` is a valid escape and stays as written, though it decodes to A. `%zz`
  // is none, so its percent sign becomes `%25` and the path gives `%zz` back. In the third row the
  // second `#` already belongs to the fragment and is encoded as `%23`.
  const ParseCase cases[] = {
      {"file:///a/b", "file:///a/b", "file", "/a/b"},
      {"file:///a b/%41%zz", "file:///a%20b/%41%25zz", "file", "/a b/A%zz"},
      {"FILE://host/x?q=1 2#f#g", "FILE://host/x?q=1%202#f%23g", "FILE", "/x"},
      {"relative/pa th", "relative/pa%20th", "", "relative/pa th"},
      {"/Users/jo", "/Users/jo", "", "/Users/jo"},
      {"https://example.com", "https://example.com", "https", ""},
      {"file:///%C3%A9t%C3%A9/", "file:///%C3%A9t%C3%A9/", "file", "/été/"},
      {"file:///\xC3\xA9", "file:///%C3%A9", "file", "/é"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto url = URL::fromString(c.text);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(), c.absolute);
    EXPECT_EQ(url->scheme(), c.scheme);
    EXPECT_EQ(url->path(), c.decodedPath);
    // Parsing the encoded form again must not encode it twice: `%25zz` stays `%25zz` and does not
    // become `%2525zz`.
    EXPECT_EQ(URL::fromString(url->absoluteString()), url) << "re-parsing is stable";
  }
  EXPECT_FALSE(URL::fromString(""));
  auto withQuery = URL::fromString("FILE://host/x?q#f");
  // The scheme keeps the case it was written in, so this comparison has to ignore case.
  EXPECT_TRUE(withQuery->isFileURL());
  EXPECT_EQ(withQuery->host(), "host");
  EXPECT_EQ(withQuery->query(), "q");
  EXPECT_EQ(withQuery->fragment(), "f");
  EXPECT_EQ(URL::fromString("file:///a")->host(), "");
  EXPECT_FALSE(URL::fromString("/a")->host());
}

TEST(URL, FileURLEncodesEveryUnsafeByte) {
  EXPECT_EQ(URL::fileURL("/My Photos/100%;?#[x].jpg", false).absoluteString(),
            "file:///My%20Photos/100%25%3B%3F%23%5Bx%5D.jpg");
  // The flag outweighs the slash in the path: false drops it and true adds it. The root keeps its
  // slash either way, and only `inferFromPath` goes by the text.
  EXPECT_EQ(URL::fileURL("/a/b/", false).absoluteString(), "file:///a/b");
  EXPECT_EQ(URL::fileURL("/a/b", true).absoluteString(), "file:///a/b/");
  EXPECT_EQ(URL::fileURL("/", false).absoluteString(), "file:///");
  EXPECT_EQ(URL::fileURL("/a/", DirectoryHint::inferFromPath).absoluteString(), "file:///a/");
  // A name that is not UTF-8 survives the round trip byte for byte.
  std::string latin1 = "/caf\xE9";
  auto url = URL::fileURL(latin1, false);
  EXPECT_EQ(url.absoluteString(), "file:///caf%E9");
  EXPECT_EQ(url.path(), latin1);
  // Relative paths are made absolute against the current directory.
  EXPECT_EQ(URL::fileURL("x.jpg", false).path(), currentDirectoryPath() + "/x.jpg");
}

TEST(URL, PathComponentsAndExtensions) {
  // The path is split before it is decoded, so `%2F` stays inside one component, which then reads
  // `b/c`. Splitting the decoded path would make two folders of it.
  auto url = *URL::fromString("file:///a/b%2Fc/IMG_1.CR2.xmp");
  EXPECT_EQ(url.pathComponents(), (std::vector<std::string>{"/", "a", "b/c", "IMG_1.CR2.xmp"}));
  EXPECT_EQ(url.lastPathComponent(), "IMG_1.CR2.xmp");
  EXPECT_EQ(url.pathExtension(), "xmp");
  EXPECT_EQ(url.deletingPathExtension().absoluteString(), "file:///a/b%2Fc/IMG_1.CR2");
  EXPECT_EQ(url.deletingLastPathComponent().absoluteString(), "file:///a/b%2Fc/");
  EXPECT_EQ(URL::fileURL("/", true).pathComponents(), std::vector<std::string>{"/"});
  EXPECT_EQ(URL::fileURL("/", true).lastPathComponent(), "/");
  // The root is its own parent, so a loop that climbs folders has to stop when the URL no longer
  // changes.
  EXPECT_EQ(URL::fileURL("/", true).deletingLastPathComponent().absoluteString(), "file:///");
  EXPECT_EQ(URL::fileURL("/a/", true).deletingLastPathComponent().absoluteString(), "file:///");
  EXPECT_EQ(URL::fileURL("/a/b/", true).fileSystemPath(), "/a/b");
  EXPECT_EQ(URL::fileURL("/", true).fileSystemPath(), "/");

  EXPECT_EQ(deletingPathExtension("IMG_1.CR2"), "IMG_1");
  // A leading dot marks a hidden name and starts no extension.
  EXPECT_EQ(deletingPathExtension(".hidden"), ".hidden");
  EXPECT_EQ(deletingPathExtension("noext"), "noext");
  EXPECT_EQ(deletingPathExtension("/a.b/c"), "/a.b/c");
  EXPECT_EQ(deletingPathExtension("/a/X.CR2.xmp"), "/a/X.CR2");
  EXPECT_EQ(deletingPathExtension("/a/.hidden"), "/a/.hidden");
  // The extension of a folder goes too, and the trailing slash stays behind it.
  EXPECT_EQ(deletingPathExtension("/a/b.d/"), "/a/b/");
  EXPECT_EQ(pathExtension("/a.b/c"), "");
  EXPECT_EQ(pathExtension(".hidden"), "");
  EXPECT_EQ(pathExtension("a.b.JPG"), "JPG");
}

TEST(URL, AppendingEncodesAndFollowsTheHint) {
  auto root = URL::fileURL("/Volumes/Card/", true);
  EXPECT_EQ(root.appending("DCIM/IMG 1.jpg").absoluteString(), "file:///Volumes/Card/DCIM/IMG%201.jpg");
  EXPECT_EQ(root.appending("DCIM", DirectoryHint::isDirectory).absoluteString(), "file:///Volumes/Card/DCIM/");
  EXPECT_EQ(root.appending("DCIM/", DirectoryHint::inferFromPath).absoluteString(), "file:///Volumes/Card/DCIM/");
  // The name goes below `/a` even without a trailing slash; resolving `b` as a relative reference
  // would replace `a` instead.
  EXPECT_EQ(URL::fileURL("/a", false).appending("b").absoluteString(), "file:///a/b");
  // A leading slash does not start again from the root, and no double slash is left.
  EXPECT_EQ(root.appending("/x").absoluteString(), "file:///Volumes/Card/x");
}

TEST(URL, LexicalNormalisation) {
  struct Case {
    const char* text;
    bool directory;
    const char* expected;
  };
  // Escapes are decoded before the dots are resolved, so `%2E%2E` climbs a folder and `%2F`
  // becomes a real separator, unlike in `pathComponents`. Climbing stops at the root. A final `.`
  // keeps the trailing slash even with `directory` false, and host, query and fragment are
  // dropped.
  const Case cases[] = {
      {"file:///a/./b/../c//", true, "file:///a/c/"},
      {"file:///../..", true, "file:///"},
      {"file:///a/%2E%2E/b", false, "file:///b"},
      {"file:///a/b%2Fc", false, "file:///a/b/c"},
      {"file:///a/b/.", false, "file:///a/b/"},
      {"file://host/a/b?q#f", false, "file:///a/b"},
      {"file:///a/b/", false, "file:///a/b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(URL::fromString(c.text)->lexicallyNormalized(c.directory).absoluteString(), c.expected);
  }
}

TEST(URL, ResolvingSymlinksFollowsTheExistingPart) {
  testing::TemporaryDirectory temporary;
  namespace fs = std::filesystem;
  // The temporary folder may itself lie behind a link, so the expected paths are built from its
  // canonical form.
  auto real = fs::canonical(temporary.path());
  fs::create_directory(real / "target");
  fs::create_directory_symlink(real / "target", real / "link");
  // `link` exists and is followed to `target`; `missing` does not, so `missing/..` can only cancel
  // out as text, which leaves `target/file.jpg`.
  auto url = URL::fileURL((real / "link" / "missing" / ".." / "file.jpg").string(), false);
  EXPECT_EQ(url.resolvingSymlinksInPath().path(), (real / "target" / "file.jpg").string());
  auto directory = URL::fileURL((real / "link").string(), true);
  EXPECT_EQ(directory.resolvingSymlinksInPath().absoluteString(),
            URL::fileURL((real / "target").string(), true).absoluteString());
  // A URL that is no file URL comes back unchanged, with even its `..` in place.
  auto web = *URL::fromString("https://example.com/a/../b");
  EXPECT_EQ(web.resolvingSymlinksInPath(), web);
}

TEST(URL, JSONFormIsTheAbsoluteString) {
  auto url = URL::fileURL("/My Photos/a.jpg", false);
  EXPECT_EQ(encodeJSON(url), R"("file:///My%20Photos/a.jpg")");
  EXPECT_EQ(decodeJSON<URL>(R"("file:///My%20Photos/a.jpg")"), url);
  // Valid JSON is not enough: an empty string is no URL, and it fails with the same error type as
  // a value of the wrong kind.
  EXPECT_THROW(decodeJSON<URL>(R"("")"), DecodingError);
  EXPECT_THROW(decodeJSON<URL>("3"), DecodingError);
}

}  // namespace
}  // namespace pelora

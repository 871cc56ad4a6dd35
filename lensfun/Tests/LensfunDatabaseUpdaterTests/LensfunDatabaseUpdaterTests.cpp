/*
 * Tests the path of a database update: download an archive, unpack its data/db folder to a staging
 * folder, check that it holds lenses, then put it in place of the old data. Archives are built in
 * memory by gzipTar and published through Installation, over a local HTTP server and as a file
 * URL. After each failure the tests compare complete folder listings, so that both lost old data
 * and stray leftovers show. The remaining tests cover extraction limits, cache folders, the
 * repository preference and the loading of libcurl and libarchive at run time.
 */
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "LensfunDatabase/LensfunDatabase.h"
#include "LensfunDatabaseUpdater/LensfunDatabaseUpdater.h"
#include "LensfunDatabaseUpdater/LoadedLibraries.h"
#include "SharedState/Shared.h"
#include "TestSupport/LocalHTTPServer.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using testing::LocalHTTPServer;
using testing::ScopedEnvironmentVariable;
using testing::TemporaryDirectory;
using Ref = LensfunDatabaseUpdater::Ref;

// The smallest database an update accepts: it has one lens, and an archive whose files hold no
// lens is refused.
const std::string kLenses =
    "<lensdatabase version=\"1\"><lens><maker>Sony</maker><model>FE 50mm F1.8</model><mount>Sony E</mount>"
    "<cropfactor>1</cropfactor></lens></lensdatabase>";

// One entry of a test archive. `content` is ignored for folders and fifos.
struct Member {
  enum class Type { file, folder, symlink, hardlink, fifo } type = Type::file;
  std::string path;
  std::string content;  // file body, or a link's target
};

// Writes real tar headers through libarchive, in the order given and without checking paths, so a
// test can produce absolute paths, ".." and links that ordinary tools would refuse or rewrite. The
// compressed bytes are collected in memory.
std::string gzipTar(const std::vector<Member>& members) {
  std::string bytes;
  archive* writer = archive_write_new();
  archive_write_add_filter_gzip(writer);
  archive_write_set_format_pax_restricted(writer);
  // `bytes` is handed over by address and written to until the close, so it has to outlive the
  // writer. The null arguments are the open and close callbacks, which a string target does not
  // need.
  archive_write_open(
      writer, &bytes, nullptr,
      [](archive*, void* context, const void* data, size_t size) -> la_ssize_t {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
        // Reporting the full size tells libarchive that the whole block was taken; a smaller
        // number would make it offer the rest again.
        return static_cast<la_ssize_t>(size);
      },
      nullptr);
  for (const auto& member : members) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, member.path.c_str());
    archive_entry_set_perm(entry, 0644);
    switch (member.type) {
      case Member::Type::file:
        archive_entry_set_filetype(entry, AE_IFREG);
        // The tar header precedes the body, so the size has to be known before
        // archive_write_header.
        archive_entry_set_size(entry, static_cast<la_int64_t>(member.content.size()));
        break;
      case Member::Type::folder: archive_entry_set_filetype(entry, AE_IFDIR); break;
      case Member::Type::symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, member.content.c_str());
        break;
      case Member::Type::hardlink:
        // A hard link has no file type of its own in tar: it looks like a regular file that also
        // carries a link target. A check of the type alone would therefore let it through, which
        // is why the hardlink case below exists.
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, member.content.c_str());
        break;
      case Member::Type::fifo: archive_entry_set_filetype(entry, AE_IFIFO); break;
    }
    archive_write_header(writer, entry);
    // Only regular files have a body; the other kinds are complete with their header.
    if (member.type == Member::Type::file) archive_write_data(writer, member.content.data(), member.content.size());
    archive_entry_free(entry);
  }
  // Closing flushes the last compressed block and the end of the archive into `bytes`, so it must
  // come before the return.
  archive_write_close(writer);
  archive_write_free(writer);
  return bytes;
}

// Creates the parent folders first, because ofstream would otherwise fail silently. Binary mode
// keeps archive bytes unchanged.
void writeFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// Paths are relative to the folder and include subfolders. The set makes comparisons independent
// of the order in which the file system lists entries, and a missing folder counts as empty.
std::set<std::string> listing(const fs::path& folder) {
  std::set<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.insert(fs::relative(entry.path(), folder).string());
  return names;
}

// A destination with old data, a private temporary folder for downloads,
// and an archive served both over HTTP and from a file URL.
struct Installation {
  // Declared first because the other paths are derived from it, and so destroyed last, after the
  // server has stopped and TMPDIR is restored.
  TemporaryDirectory root;
  fs::path parent = root.path() / "support";
  fs::path destination = parent / "Lensfun";
  fs::path temporary = root.path() / "tmp";
  fs::path repository = root.path() / "repository";
  // Sends the updater's downloads to a folder of this test's own, where leftovers can be counted.
  ScopedEnvironmentVariable tmpdir{"TMPDIR", (root.path() / "tmp").string()};
  LocalHTTPServer server;

  // The text file exists only in the old data, so it tells a replaced folder from a merged one.
  Installation() {
    fs::create_directories(temporary);
    writeFile(destination / "old.xml", kLenses);
    writeFile(destination / "only-old.txt", "old");
  }
  // Offers the same bytes under the same /archive/<ref>.tar.gz path on the server and in the
  // repository folder, so a base address of either kind leads to the same archive.
  void publish(const Ref& ref, const std::vector<Member>& members) {
    const std::string bytes = gzipTar(members);
    server.respond("/archive/" + ref.value + ".tar.gz", {200, bytes, {}});
    writeFile(repository / "archive" / (ref.value + ".tar.gz"), bytes);
  }
  // The destination's parent holds only the destination, and no download is left.
  void expectNoLeftovers() const {
    // Valid only after a failed update, since it expects the two old files to be still there.
    EXPECT_EQ(listing(parent), (std::set<std::string>{"Lensfun", "Lensfun/old.xml", "Lensfun/only-old.txt"}) )
        << "staging or old folders left behind";
    EXPECT_TRUE(listing(temporary).empty());
  }
};

// The value becomes part of the archive name, abc123.tar.gz, and of the cache folder name,
// data-abc123.
const Ref kRef{"abc123"};

TEST(LensfunDatabaseUpdater, AnHTTPErrorFailsWithTheArchiveAddressAndChangesNothing) {
  Installation installation;
  // The extra slash at the end is deliberate: the address below must not contain a double one.
  const LensfunDatabaseUpdater updater(installation.server.baseURL() + "/");
  const std::string address = installation.server.baseURL() + "/archive/abc123.tar.gz";
  EXPECT_EQ(updater.archiveAddress(kRef), address);
  try {
    // Nothing has been published, so the server answers 404.
    updater.update(installation.destination, kRef);
    FAIL() << "expected a download failure";
  } catch (const LensfunDatabaseUpdateError& error) {
    EXPECT_EQ(error.kind, LensfunDatabaseUpdateError::Kind::downloadFailed);
    EXPECT_EQ(std::string(error.what()), "Failed to download Lensfun database from " + address + " (HTTP 404)");
  }
  // Exactly one request: a failed download is not tried again.
  EXPECT_EQ(installation.server.requestedPaths(), (std::vector<std::string>{"/archive/abc123.tar.gz"}));
  installation.expectNoLeftovers();
  // A missing file is a transport error.
  EXPECT_THROW(LensfunDatabaseUpdater("file://" + installation.repository.string()).update(installation.destination, kRef),
               LensfunDownloadError);
  installation.expectNoLeftovers();
}

TEST(LensfunDatabaseUpdater, InstallsTheDataFolderWhollyOverHTTPAndFromAFile) {
  for (const bool overHTTP : {true, false}) {
    // A new installation for each transport, because the first pass replaces the old data that the
    // second one needs to start from.
    Installation installation;
    installation.publish(kRef, {{Member::Type::folder, "lensfun-abc123/", ""},
                                {Member::Type::file, "lensfun-abc123/README.md", "read me"},
                                {Member::Type::file, "lensfun-abc123/data/other.xml", kLenses},
                                {Member::Type::folder, "lensfun-abc123/data/db/", ""},
                                {Member::Type::file, "lensfun-abc123/data/db/mil-sony.xml", kLenses},
                                {Member::Type::file, "lensfun-abc123/data/db/timestamp.txt", "1"}});
    const std::string repository =
        overHTTP ? installation.server.baseURL() : "file://" + installation.repository.string();
    EXPECT_EQ(LensfunDatabaseUpdater(repository).update(installation.destination, kRef), installation.destination);
    // The old files are gone, so the folder was replaced and not merged. README.md and
    // data/other.xml lie outside data/db and are not installed, whereas timestamp.txt lies inside
    // and is kept although it is not XML.
    EXPECT_EQ(listing(installation.parent),
              (std::set<std::string>{"Lensfun", "Lensfun/mil-sony.xml", "Lensfun/timestamp.txt"}));
    EXPECT_TRUE(listing(installation.temporary).empty());
    // Loading the result shows that the content arrived intact, not just the names.
    EXPECT_EQ(LensfunDatabase::load(installation.destination).lenses.size(), 1u);
  }
}

TEST(LensfunDatabaseUpdater, CreatesAMissingDestinationWithItsParents) {
  Installation installation;
  // This archive has no folder entries and another top folder name, so neither may be relied on by
  // the extraction.
  installation.publish(kRef, {{Member::Type::file, "top/data/db/a.xml", kLenses}});
  const fs::path fresh = installation.root.path() / "a" / "b" / "Lensfun";
  LensfunDatabaseUpdater(installation.server.baseURL()).update(fresh, kRef);
  EXPECT_EQ(listing(fresh), (std::set<std::string>{"a.xml"}));
}

// In most rows a valid lens file comes first, so the refusal has to happen after something usable
// was already extracted, and that must not be installed either. The two "contained no database
// files" rows differ: one has no XML file, the other has XML that parses but holds no lens.
TEST(LensfunDatabaseUpdater, RefusesUnsafeOrUnusableArchivesAndKeepsTheOldData) {
  const Member good{Member::Type::file, "lensfun-x/data/db/lenses.xml", kLenses};
  struct Case {
    std::string name;
    std::vector<Member> members;
    std::string expected;  // the error text holds this
  } cases[] = {
      {"dot-dot", {good, {Member::Type::file, "lensfun-x/data/db/../../../x.xml", kLenses}},
       "(tar exited 1): lensfun-x/data/db/../../../x.xml: Path contains '..'"},
      {"absolute", {good, {Member::Type::file, "/lensfun-x/data/db/abs.xml", kLenses}},
       "/lensfun-x/data/db/abs.xml: Path is absolute"},
      {"symlink", {good, {Member::Type::symlink, "lensfun-x/data/db/passwd.xml", "/etc/passwd"}},
       "lensfun-x/data/db/passwd.xml: Links are not allowed"},
      {"hardlink", {good, {Member::Type::hardlink, "lensfun-x/data/db/copy.xml", "lensfun-x/data/db/lenses.xml"}},
       "lensfun-x/data/db/copy.xml: Links are not allowed"},
      {"fifo", {good, {Member::Type::fifo, "lensfun-x/data/db/pipe", ""}},
       "lensfun-x/data/db/pipe: Only files and folders are allowed"},
      {"no data/db", {{Member::Type::file, "lensfun-x/data/lenses.xml", kLenses}},
       "Failed to extract Lensfun database (tar exited 1): */data/db: Not found in archive"},
      {"no XML", {{Member::Type::file, "lensfun-x/data/db/README", "none"}},
       "Downloaded archive for 'abc123' contained no database files"},
      {"no lens", {{Member::Type::file, "lensfun-x/data/db/empty.xml", "<lensdatabase/>"}},
       "Downloaded archive for 'abc123' contained no database files"},
      {"malformed", {good, {Member::Type::file, "lensfun-x/data/db/broken.xml", "<lensdatabase><lens>"}},
       "FailedToParseError"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Installation installation;
    installation.publish(kRef, c.members);
    try {
      LensfunDatabaseUpdater(installation.server.baseURL()).update(installation.destination, kRef);
      // ADD_FAILURE does not leave the function, unlike FAIL, so the leftover checks and the
      // remaining rows still run.
      ADD_FAILURE() << "expected a refusal";
    } catch (const std::exception& error) {
      EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << error.what();
    }
    installation.expectNoLeftovers();
    // Looks for the file of the dot-dot row outside the installation folders, in the root and one
    // level above it.
    EXPECT_FALSE(fs::exists(installation.root.path() / "x.xml"));
    EXPECT_FALSE(fs::exists(installation.root.path().parent_path() / "x.xml"));
  }
}

// Calls the extraction directly, without download or installation, so that small limits can be
// set. The first member has 4096 bytes against a cap of 4000; the second row allows one entry and
// the archive has two.
TEST(LensfunDatabaseUpdater, CapsEntriesAndExtractedBytes) {
  TemporaryDirectory folder;
  const fs::path archive = folder.path() / "a.tar.gz";
  writeFile(archive, gzipTar({{Member::Type::file, "t/data/db/a.xml", std::string(4096, 'x')},
                              {Member::Type::file, "t/data/db/b.xml", "b"}}));
  struct Case {
    LensfunDatabaseUpdater::Limits limits;
    // Each row names just one limit; the other members of Limits keep their defaults, so only one
    // cap can trigger.
    std::string expected;
  } cases[] = {{{.maximumExtractedBytes = 4000}, "t/data/db/a.xml: Archive expands beyond the size limit"},
               {{.maximumEntries = 1}, "Too many entries in archive"}};
  for (const auto& c : cases) {
    const fs::path staging = folder.path() / "staging";
    fs::create_directories(staging);
    try {
      extractLensfunDatabase(archive, staging, c.limits);
      ADD_FAILURE() << "expected a refusal";
    } catch (const LensfunDatabaseUpdateError& error) {
      EXPECT_EQ(error.kind, LensfunDatabaseUpdateError::Kind::extractionFailed);
      // `output` holds the bare reason, without the text that what() puts around it.
      EXPECT_EQ(error.output, c.expected);
    }
    // The next row has to start from an empty staging folder.
    fs::remove_all(staging);
  }
}

// A sparse member stores a few bytes but stands for a file of its whole
// size, holes included: the cap counts that size.
TEST(LensfunDatabaseUpdater, CapsTheSizeOfSparseMembers) {
  TemporaryDirectory folder;
  // This variable hides libarchive's type of the same name, hence the ::archive in the code below.
  const fs::path archive = folder.path() / "sparse.tar.gz";
  {
    std::string bytes;
    ::archive* writer = archive_write_new();
    archive_write_add_filter_gzip(writer);
    archive_write_set_format_pax(writer);
    archive_write_open(
        writer, &bytes, nullptr,
        [](::archive*, void* context, const void* data, size_t size) -> la_ssize_t {
          static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
          return static_cast<la_ssize_t>(size);
        },
        nullptr);
    // 1 << 20 is 1,048,576 bytes, the size the member claims in its header.
    constexpr la_int64_t kSize = 1 << 20;
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, "t/data/db/a.xml");
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_size(entry, kSize);
    // Only the first and the last 16 bytes are marked as data; the rest is a hole. So 32 bytes
    // stand for a file of 1,048,576.
    archive_entry_sparse_add_entry(entry, 0, 16);
    archive_entry_sparse_add_entry(entry, kSize - 16, 16);
    archive_write_header(writer, entry);
    // The writer is given the whole logical content and picks out the ranges marked above.
    const std::string logical(static_cast<std::size_t>(kSize), 'x');
    archive_write_data(writer, logical.data(), logical.size());
    archive_entry_free(entry);
    archive_write_close(writer);
    archive_write_free(writer);
    ASSERT_LT(bytes.size(), 64u * 1024) << "the writer stored the holes";
    writeFile(archive, bytes);
  }
  const fs::path staging = folder.path() / "staging";
  fs::create_directories(staging);
  try {
    // The cap of 4096 lies between the 32 data bytes and the full size. Counting only the data
    // would let the member pass.
    extractLensfunDatabase(archive, staging, {.maximumExtractedBytes = 4096});
    ADD_FAILURE() << "expected a refusal; extracted "
                  << (fs::exists(staging / "a.xml") ? fs::file_size(staging / "a.xml") : 0) << " bytes";
  } catch (const LensfunDatabaseUpdateError& error) {
    EXPECT_EQ(error.kind, LensfunDatabaseUpdateError::Kind::extractionFailed);
    EXPECT_EQ(error.output, "t/data/db/a.xml: Archive expands beyond the size limit");
  }
  // Within the cap the same member extracts at its whole size.
  fs::remove_all(staging);
  fs::create_directories(staging);
  // 2 << 20 is 2,097,152, twice the member's size. This shows that the refusal above came from the
  // cap and not from the sparse format.
  extractLensfunDatabase(archive, staging, {.maximumExtractedBytes = 2 << 20});
  EXPECT_EQ(fs::file_size(staging / "a.xml"), 1u << 20);
}

TEST(LensfunDatabaseUpdater, CacheFoldersFollowTheEnvironment) {
  TemporaryDirectory folder;
  const ScopedEnvironmentVariable cacheHome("XDG_CACHE_HOME", folder.path().string());
  {
    const ScopedEnvironmentVariable empty("LENSFUN_DB_CACHE", "");
    EXPECT_EQ(LensfunDatabaseUpdater::cacheDirectory(), folder.path() / "lensfun");
  }
  const fs::path own = folder.path() / "own";
  // With this variable set, its folder is used as it is, with no "lensfun" appended, and it takes
  // precedence over XDG_CACHE_HOME. Each ref gets a folder of its own inside it.
  const ScopedEnvironmentVariable set("LENSFUN_DB_CACHE", own.string());
  EXPECT_EQ(LensfunDatabaseUpdater::databaseDirectory(kRef), own / "data-abc123");

  // The folder exists but has no XML file, which does not count as installed. Adding a.xml below
  // is what changes the answer.
  writeFile(own / "data-abc123" / "notes.txt", "");
  try {
    LensfunDatabaseUpdater::installedDatabaseDirectory(kRef);
    FAIL() << "expected notInstalled";
  } catch (const LensfunDatabaseUpdateError& error) {
    EXPECT_EQ(std::string(error.what()), "No Lensfun database installed for 'abc123' at " +
                                             (own / "data-abc123").string() +
                                             ". Install it with `make install-data` (or `lensfun-cli install-data`).");
  }
  writeFile(own / "data-abc123" / "a.xml", kLenses);
  EXPECT_EQ(LensfunDatabaseUpdater::installedDatabaseDirectory(kRef), own / "data-abc123");
  EXPECT_FALSE(LensfunDatabaseUpdater::isInstalled(own / "missing"));
}

TEST(LensfunDatabaseUpdater, TheRepositoryIsAPreferenceWithThePublicDefault) {
  // Has to run before the preference is set, as it checks the built-in default.
  EXPECT_EQ(LensfunDatabaseUpdater::preferredRepository(), "https://github.com/lensfun/lensfun");
  Shared<std::string>(SharedKey::preference(LensfunDatabaseUpdater::kRepositoryPreferenceKey),
                      LensfunDatabaseUpdater::kDefaultRepository)
      .set("file:///srv/lensfun");
  // The preference is read again on each call, so the new value shows at once. Nothing is
  // downloaded, so the folder need not exist.
  EXPECT_EQ(LensfunDatabaseUpdater::preferredRepository(), "file:///srv/lensfun");
}

TEST(LensfunDatabaseUpdater, ItsLibrariesAreOpenedOnFirstUseAndWhatIsMissingIsNamed) {
  const auto& curl = lensfunlibraries::curl();
  const auto& archive = lensfunlibraries::archive();
  // Equal addresses mean that later calls return the same table and do not open the library again.
  EXPECT_EQ(&curl, &lensfunlibraries::curl());  // opened once
  // The functions have different types; casting them to void* lets one loop check them all.
  for (const void* function : {(void*)curl.globalInit, (void*)curl.easyInit, (void*)curl.easyCleanup,
                               (void*)curl.easySetopt, (void*)curl.easyPerform, (void*)curl.easyGetinfo,
                               (void*)curl.easyStrerror, (void*)archive.readNew, (void*)archive.readFree,
                               (void*)archive.supportFilterGzip, (void*)archive.supportFormatTar,
                               (void*)archive.openFilename, (void*)archive.nextHeader, (void*)archive.dataBlock,
                               (void*)archive.errorString, (void*)archive.entryPathname,
                               (void*)archive.entryFiletype, (void*)archive.entryHardlink})
    EXPECT_NE(function, nullptr);
  // Calls through one of the pointers, which shows that the slot holds the function its name says
  // and not just some address.
  EXPECT_STREQ(curl.easyStrerror(CURLE_OK), "No error");

  struct Case {
    const char* library;
    const char* symbol;
    std::string message;  // the start of the error's text
    const char* named;    // what the loader's reason names
  };
  // Two ways to fail that share the start of the message: a library that is absent, and one that
  // is present but lacks the symbol. The second row needs libcurl.so.4 on the machine, or the
  // loader's reason would name the library instead.
  for (const Case& c : {Case{"libpelora-absent.so.1", "curl_easy_init",
                             "Updating needs libpelora-absent.so.1, which could not be loaded: ", "libpelora-absent.so.1"},
                        Case{"libcurl.so.4", "curl_no_such_function",
                             "Updating needs libcurl.so.4, which could not be loaded: ", "curl_no_such_function"}}) {
    void* slot = nullptr;
    try {
      lensfunlibraries::loadFunctions(c.library, "Updating", {{c.symbol, &slot}});
      ADD_FAILURE() << c.library << " " << c.symbol << " loaded";
    } catch (const std::runtime_error& error) {
      const std::string text = error.what();
      EXPECT_TRUE(text.starts_with(c.message)) << text;
      // The search starts after the fixed part of the message, because that part already contains
      // the library name. Searching from the start would let the first row pass without any reason
      // from the loader.
      EXPECT_NE(text.find(c.named, c.message.size()), std::string::npos) << text;
    }
    // A failed load leaves the caller's pointer as it was.
    EXPECT_EQ(slot, nullptr);
  }
}

}  // namespace
}  // namespace pelora

// The snapshot of a catalog: where it lies, how it is made and retried, and
// how it goes away.
#include "LightroomCatalog/LightroomCatalogReader.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <system_error>

#include "Coding/UTF8.h"
#include "Database/Collation.h"
#include "Database/Connection.h"
#include "Database/DatabaseError.h"
#include "Dependencies/BuiltinDependencies.h"
#include "LocalizedText/LocalizedStandardOrder.h"
#include "URL/FileError.h"
#include "UnicodeText/UnicodeText.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

namespace fs = std::filesystem;

namespace {

constexpr int kSQLiteCantOpen = 14;

[[noreturn]] void throwErrno(const char* what, const fs::path& path, int error = errno) {
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// A folder readable by its owner only: snapshots are copies of the user's
// catalog, and the temporary directory may be shared with other users.
// An existing folder is taken as it is unless `mustBeNew`.
void makePrivateDirectory(const fs::path& path, bool mustBeNew) {
  if (::mkdir(path.c_str(), 0700) == 0) return;
  const int error = errno;
  if (error == EEXIST && !mustBeNew && fs::is_directory(path)) return;
  throwErrno("Cannot create the snapshot folder", path, error);
}

// "12", "+12" and "-12" are 32-bit integers; "12a", " 12", "" and
// "99999999999" are not.
std::optional<std::int32_t> parseInt32(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

// The lines of a text, split at every line break Unicode names (LF, VT, FF,
// CR, CR LF, NEL, LS, PS), empty lines dropped.
std::vector<std::string_view> nonEmptyLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  auto finish = [&](std::size_t end, std::size_t breakLength) {
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + breakLength;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || c == '\v' || c == '\f' || c == '\r') {
      finish(i, 1);
      ++i;
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
      finish(i, 2);
      i += 2;
    } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      finish(i, 3);
      i += 3;
    } else {
      ++i;
    }
  }
  finish(text.size(), 0);
  return lines;
}

// A lock file: two short lines. One that cannot be read as a regular file
// of that order of size (missing, a FIFO, a device, huge) holds nothing.
constexpr std::uint64_t kLockFileByteLimit = 64 * 1024;

std::optional<std::string> readLockFile(const fs::path& path) {
  try {
    return readUserFile(path.string(), kLockFileByteLimit);
  } catch (const FileError&) {
    return std::nullopt;
  }
}

fs::path withSuffix(const fs::path& path, std::string_view suffix) {
  fs::path result = path;
  result += std::string(suffix);
  return result;
}

// Copies `from` into a new file `to` (which must not exist), owner-only:
// a clone of its extents where the file system shares them, else an
// in-kernel copy, else reads and writes. Only a regular file is copied (a
// FIFO, socket or device, or a link to one, fails at once), and no more of
// it than the size it had when the copy began.
void copyFileLive(const fs::path& from, const fs::path& to) {
  std::optional<UserFile> opened;
  try {
    opened.emplace(UserFile::open(from.string(), std::numeric_limits<std::uint64_t>::max()));
  } catch (const FileError& error) {
    throwErrno("Cannot open the catalog for copying", from, error.posixError);
  }
  const int source = opened->descriptor();
  std::uint64_t left = opened->size();
  const int destination = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (destination < 0) {
    const int error = errno;
    ::close(source);
    throwErrno("Cannot create the snapshot file", to, error);
  }
  auto fail = [&](const char* what, int error) {
    ::close(destination);
    throwErrno(what, to, error);
  };
  if (::ioctl(destination, FICLONE, source) != 0) {
    bool kernelCopy = true;
    while (left > 0) {
      ssize_t copied = -1;
      if (kernelCopy) {
        copied = ::copy_file_range(source, nullptr, destination, nullptr,
                                   std::size_t(std::min<std::uint64_t>(left, std::uint64_t{1} << 30)), 0);
        if (copied < 0 && (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP)) {
          kernelCopy = false;
          continue;
        }
        if (copied < 0 && errno == EINTR) continue;
        if (copied < 0) fail("Cannot copy the catalog", errno);
      } else {
        char buffer[1 << 16];
        const ssize_t read = ::read(source, buffer, std::size_t(std::min<std::uint64_t>(left, sizeof buffer)));
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) fail("Cannot read the catalog", errno);
        copied = read;
        for (ssize_t written = 0; written < read;) {
          const ssize_t step = ::write(destination, buffer + written, static_cast<std::size_t>(read - written));
          if (step < 0 && errno == EINTR) continue;
          if (step < 0) fail("Cannot write the snapshot file", errno);
          written += step;
        }
      }
      if (copied == 0) break;
      left -= std::uint64_t(copied);
    }
  }
  if (::close(destination) != 0) throwErrno("Cannot write the snapshot file", to);
}

// The file copy with change detection: the catalog, its write-ahead log and
// its rollback journal (each when there is one) are copied, and the copy
// counts only when no file's size or modification time moved meanwhile. A
// writer that died mid-transaction leaves a hot journal whose pages undo
// what it spilled into the catalog: the first open of the read-write copy
// rolls it back, as SQLite would on the original. The copied log is then
// folded into the snapshot, which becomes one self-contained file.
void copySnapshot(const fs::path& catalog, const fs::path& snapshot) {
  using FileState = LightroomCatalogReader::FileState;
  const fs::path companions[] = {withSuffix(catalog, "-wal"), withSuffix(catalog, "-journal")};
  const char* const suffixes[] = {"-wal", "-journal"};
  const std::optional<FileState> before[] = {FileState::of(catalog), FileState::of(companions[0]),
                                             FileState::of(companions[1])};
  const auto& copy = dependency<LightroomCatalogReader::CopyFile>().copy;
  copy(catalog, snapshot);
  for (int i = 0; i < 2; ++i) {
    if (before[i + 1]) copy(companions[i], withSuffix(snapshot, suffixes[i]));
  }
  const std::optional<FileState> after[] = {FileState::of(catalog), FileState::of(companions[0]),
                                            FileState::of(companions[1])};
  if (after[0] != before[0] || after[1] != before[1] || after[2] != before[2]) {
    throw LightroomCatalogReader::SnapshotError(LightroomCatalogReader::SnapshotError::Kind::changedDuringCopy);
  }
  auto connection = Connection::open(snapshot.string());
  connection->execute("PRAGMA journal_mode = DELETE");
}

// The copy SQLite writes from one read transaction of the catalog, for a
// catalog that Lightroom Classic holds; the catalog is opened read-only.
void vacuumSnapshot(const fs::path& catalog, const fs::path& snapshot) {
  // SQLite's open would wait on a FIFO for good: only a regular file goes on.
  try {
    UserFile::open(catalog.string(), std::numeric_limits<std::uint64_t>::max());
  } catch (const FileError& error) {
    throwErrno("Cannot open the catalog", catalog, error.posixError);
  }
  try {
    ConnectionOptions options;
    options.readonly = true;
    options.busyTimeout = std::chrono::seconds(5);
    auto connection = Connection::open(catalog.string(), options);
    connection->execute("VACUUM INTO ?", snapshot.string());
  } catch (const DatabaseError& error) {
    if (error.resultCode() == kSQLiteCantOpen) {
      throw LightroomCatalogReader::SnapshotError(LightroomCatalogReader::SnapshotError::Kind::openInLightroom);
    }
    throw;
  }
}

void makeSnapshotOnce(const fs::path& catalog, const fs::path& snapshot) {
  if (LightroomCatalogReader::isOpenInLightroom(catalog))
    vacuumSnapshot(catalog, snapshot);
  else
    copySnapshot(catalog, snapshot);
}

// One attempt, and after any failure, with the folder emptied and a pause
// of one second, a second one whose error is the one thrown.
void makeSnapshot(const fs::path& catalog, const fs::path& snapshot) {
  try {
    makeSnapshotOnce(catalog, snapshot);
    return;
  } catch (...) {
  }
  for (const auto& entry : fs::directory_iterator(snapshot.parent_path())) fs::remove_all(entry.path());
  dependency<ContinuousClockKey>()->sleep(std::chrono::seconds(1));
  makeSnapshotOnce(catalog, snapshot);
}

}  // namespace

const char* LightroomCatalogReader::SnapshotError::what() const noexcept {
  switch (kind) {
    case Kind::openInLightroom:
      return "The catalog is open in Lightroom Classic and can't be read. Quit Lightroom Classic and try again.";
    case Kind::changedDuringCopy:
      return "The catalog changed while it was being copied. Try again.";
  }
  return "";
}

std::optional<LightroomCatalogReader::FileState> LightroomCatalogReader::FileState::of(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileState{static_cast<std::int64_t>(status.st_size), static_cast<std::int64_t>(status.st_mtim.tv_sec),
                   static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

LightroomCatalogReader::CopyFile LightroomCatalogReader::CopyFile::liveValue() { return {copyFileLive}; }

fs::path LightroomCatalogReader::temporaryDirectory() {
  const char* value = std::getenv("TMPDIR");
  if (value != nullptr && value[0] == '/') return fs::path(value);
  return "/var/tmp";
}

const fs::path& LightroomCatalogReader::snapshotsDirectory() {
  static const fs::path directory = temporaryDirectory() / "co.sorvanel.lrcat-snapshots";
  return directory;
}

std::optional<std::string> LightroomCatalogReader::executablePath(pid_t process) {
  const std::string link = "/proc/" + std::to_string(process) + "/exe";
  char buffer[4096];
  const ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer);
  if (length <= 0) return std::nullopt;
  return repairedUTF8(std::string_view(buffer, static_cast<std::size_t>(length)));
}

bool LightroomCatalogReader::isOpenInLightroom(const fs::path& catalog) {
  const auto text = readLockFile(withSuffix(catalog, ".lock"));
  if (!text || !isWellFormedUTF8(*text)) return false;
  const auto lines = nonEmptyLines(*text);
  if (lines.empty()) return false;
  const auto process = parseInt32(lines.back());
  if (!process) return false;
  const auto path = executablePath(*process);
  if (!path) return false;
  // Canonically equivalent spellings are the same path.
  return nfcNormalized(*path).starts_with(nfcNormalized("/" + std::string(lines.front())));
}

void LightroomCatalogReader::removeStaleSnapshots() { removeStaleSnapshots(snapshotsDirectory()); }

void LightroomCatalogReader::removeStaleSnapshots(const fs::path& snapshots) {
  std::error_code listing;
  fs::directory_iterator entries(snapshots, listing);
  if (listing) return;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    const auto process = parseInt32(name);
    // Zero and negative numbers name process groups to kill(), not a process.
    if (!process || *process <= 0) continue;
    if (::kill(*process, 0) == 0 || errno != ESRCH) continue;
    fs::remove_all(entry.path());
  }
}

Database LightroomCatalogReader::makeAndOpen(const fs::path& catalog, const fs::path& snapshotFile) {
  try {
    makeSnapshot(catalog, snapshotFile);
    DatabaseConfiguration configuration;
    configuration.readonly = true;
    configuration.prepareConnection = [order = LocalizedStandardOrder::current()](Connection& connection) {
      createKeyedCollation(connection, localizedCollation,
                           [order](std::string_view text) { return order.sortKeyIgnoringTies(text); });
    };
    return Database::openSingle(snapshotFile.string(), std::move(configuration));
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(snapshotFile.parent_path(), ignored);
    throw;
  }
}

namespace {

fs::path makeSnapshotFolder() {
  const fs::path& snapshots = LightroomCatalogReader::snapshotsDirectory();
  const fs::path temporary = snapshots.parent_path();
  if (!fs::exists(temporary)) fs::create_directories(temporary);
  makePrivateDirectory(snapshots, false);
  const fs::path process = snapshots / std::to_string(::getpid());
  makePrivateDirectory(process, false);
  const fs::path folder = process / dependency<UUIDGenerator>()().uuidString();
  makePrivateDirectory(folder, true);
  return folder;
}

}  // namespace

LightroomCatalogReader::LightroomCatalogReader(const AbsoluteURL& catalog)
    : directory_(makeSnapshotFolder()),
      database_(makeAndOpen(catalog.path(), directory_ / fs::path(catalog.path()).filename())) {}

LightroomCatalogReader::~LightroomCatalogReader() {
  std::error_code ignored;
  fs::remove_all(directory_, ignored);
}

}  // namespace pelora

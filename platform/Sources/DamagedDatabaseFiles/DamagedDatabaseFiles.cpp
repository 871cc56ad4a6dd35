#include "DamagedDatabaseFiles/DamagedDatabaseFiles.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "AtomicFiles/AtomicFiles.h"
#include "URL/FileError.h"

namespace pelora {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSideSuffixes[] = {"-wal", "-shm", "-journal"};

bool exists(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// A "file:" URI naming `path`, read immutable: SQLite then takes no lock and
// reads neither the -wal nor the -shm, so it writes nothing anywhere.
std::string immutableURI(const std::string& path) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : fs::absolute(path).string()) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri + "?immutable=1";
}

// A -wal with at least one frame after its 32-byte header.
bool walHoldsFrames(const std::string& path) {
  std::error_code error;
  auto size = fs::file_size(path + "-wal", error);
  return !error && size > 32;
}

std::optional<std::string> examine(const std::string& target, bool readonly,
                                   const std::function<std::optional<std::string>(Connection&)>& check) {
  try {
    ConnectionOptions options;
    options.readonly = readonly;
    options.create = false;
    auto connection = Connection::open(target, options);
    std::optional<std::string> verdict;
    connection->forEachRow("PRAGMA quick_check", [&](RowReader& row) {
      auto [line] = row.read<std::string>();
      if (!verdict && line != "ok") verdict = "the quick check reports: " + line;
    });
    if (verdict) return verdict;
    if (check) return check(*connection);
    return std::nullopt;
  } catch (const DatabaseError& error) {
    if (isDamagedDatabaseError(error)) return std::string(error.what());
    throw;
  }
}

// A folder of its own for a copy, removed with what it holds when it goes.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "pelora-examined-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw FileError::fromErrno(errno, pattern, true);
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void copyFile(const std::string& from, const fs::path& to) {
  std::error_code error;
  fs::copy_file(from, to, error);
  if (error) throw FileError::fromErrno(error.value(), from);
}

}  // namespace

bool isDamagedDatabaseError(const DatabaseError& error) { return error.resultCode() == 26 || error.resultCode() == 11; }

bool isCircumstantialDatabaseError(const DatabaseError& error) {
  switch (error.resultCode()) {
    case 3:   // SQLITE_PERM
    case 5:   // SQLITE_BUSY
    case 6:   // SQLITE_LOCKED
    case 7:   // SQLITE_NOMEM
    case 8:   // SQLITE_READONLY
    case 10:  // SQLITE_IOERR
    case 13:  // SQLITE_FULL
    case 14:  // SQLITE_CANTOPEN
    case 23:  // SQLITE_AUTH
      return true;
    default:
      return false;
  }
}

std::optional<std::string> findDatabaseFileDamage(
    const std::string& path, const std::function<std::optional<std::string>(Connection&)>& check) {
  if (!exists(path)) return std::nullopt;
  if (!walHoldsFrames(path)) return examine(immutableURI(path), true, check);
  // Committed changes wait in the -wal: only a recovery sees the database
  // as the application would, and a recovery writes. It runs on a copy.
  ScratchFolder scratch;
  const fs::path copy = scratch.path() / "examined.sqlite";
  copyFile(path, copy);
  copyFile(path + "-wal", copy.string() + "-wal");
  return examine(copy.string(), false, check);
}

std::string setDamagedDatabaseAside(const std::string& path, Date now) {
  return setDamagedFileAside(path, now, kSideSuffixes);
}

}  // namespace pelora

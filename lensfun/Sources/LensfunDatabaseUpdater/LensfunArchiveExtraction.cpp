#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "LensfunDatabaseUpdater/LensfunDatabaseUpdater.h"
#include "LensfunDatabaseUpdater/LoadedLibraries.h"

namespace pelora {

namespace {

// The 1 fills the field that the error message words as tar's exit status; no tar process runs
// here.
[[noreturn]] void refuse(const std::string& output) { throw LensfunDatabaseUpdateError::extractionFailed(1, output); }

// Empty pieces are dropped, so "a//b/" gives a, b. A "." is kept and counts as a piece.
std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The first piece may have any name: "x/data/db/a.xml" is selected, "data/db/a.xml" is not.
bool isSelected(const std::vector<std::string>& parts) {
  return parts.size() >= 3 && parts[1] == "data" && parts[2] == "db";
}

struct FileCloser {
  int fd;
  ~FileCloser() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

void extractLensfunDatabase(const std::filesystem::path& archivePath, const std::filesystem::path& staging,
                            const LensfunDatabaseUpdater::Limits& limits) {
  const lensfunlibraries::Archive* loaded = nullptr;
  try {
    loaded = &lensfunlibraries::archive();
  } catch (const std::runtime_error& error) {
    refuse(error.what());
  }
  const lensfunlibraries::Archive& api = *loaded;
  std::unique_ptr<archive, decltype(api.readFree)> reader(api.readNew(), api.readFree);
  if (!reader) refuse("libarchive failed to initialise");
  // libarchive leaves its error text unset for some failures.
  const auto failure = [&](const char* otherwise) -> std::string {
    const char* text = api.errorString(reader.get());
    return text ? text : otherwise;
  };
  api.supportFilterGzip(reader.get());
  api.supportFormatTar(reader.get());
  if (api.openFilename(reader.get(), archivePath.c_str(), 1 << 16) != ARCHIVE_OK)
    refuse(failure("cannot open archive"));

  std::int64_t entries = 0, written = 0;
  bool found = false;
  archive_entry* entry = nullptr;
  for (;;) {
    const int status = api.nextHeader(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    // libarchive's codes fall as severity rises, so a warning passes while ARCHIVE_FAILED and
    // ARCHIVE_FATAL stop the run.
    if (status < ARCHIVE_WARN) refuse(failure("cannot read the archive's next entry"));
    if (++entries > limits.maximumEntries) refuse("Too many entries in archive");
    const char* rawName = api.entryPathname(entry);
    // A null name becomes empty and is refused just below.
    const std::string name = rawName ? rawName : "";
    // Every member is checked, selected or not: an archive with such a name
    // is not one the repository produces.
    if (name.empty() || name.front() == '/') refuse(name + ": Path is absolute");
    const auto parts = components(name);
    for (const auto& part : parts)
      if (part == "..") refuse(name + ": Path contains '..'");
    if (!isSelected(parts)) continue;
    // A bare db folder is enough to set this; whether it holds any XML is tested by `update`.
    found = true;

    const auto type = api.entryFiletype(entry);
    if (api.entryHardlink(entry) || type == AE_IFLNK) refuse(name + ": Links are not allowed");
    if (type != AE_IFREG && type != AE_IFDIR) refuse(name + ": Only files and folders are allowed");

    std::filesystem::path target = staging;
    // The first three pieces are cut off: "x/data/db/a/b.xml" lands in a/b.xml under staging.
    for (std::size_t i = 3; i < parts.size(); ++i) target /= parts[i];
    if (parts.size() == 3) continue;  // the db folder itself is the staging folder
    if (type == AE_IFDIR) {
      std::filesystem::create_directories(target);
      continue;
    }
    std::filesystem::create_directories(target.parent_path());
    // O_EXCL makes a second member of the same name fail instead of overwriting the first.
    FileCloser file{::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644)};
    if (file.fd < 0) refuse(name + ": Cannot create file");
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    // A file counts by its end, holes included: a sparse member can place a
    // few stored bytes far into a file the loader would then read whole.
    std::int64_t end = 0;
    for (;;) {
      const int read = api.dataBlock(reader.get(), &block, &size, &offset);
      if (read == ARCHIVE_EOF) break;
      if (read < ARCHIVE_WARN) refuse(name + ": " + failure("cannot read the entry's data"));
      // `written` covers finished files only, so the current one is measured against what remains:
      // with a limit of 100 and 60 written, 11 bytes at offset 30 end at 41 and are refused. The
      // sign test must come first, because a negative offset would turn huge in the unsigned cast.
      if (offset < 0 || static_cast<std::uint64_t>(offset) + size >
                            static_cast<std::uint64_t>(std::max<std::int64_t>(limits.maximumExtractedBytes - written, 0)))
        refuse(name + ": Archive expands beyond the size limit");
      end = std::max(end, static_cast<std::int64_t>(offset) + static_cast<std::int64_t>(size));
      if (::pwrite(file.fd, block, size, offset) != static_cast<ssize_t>(size)) refuse(name + ": Write failed");
    }
    written += end;
  }
  if (!found) refuse("*/data/db: Not found in archive");
}

}  // namespace pelora

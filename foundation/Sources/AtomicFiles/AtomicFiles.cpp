/*
 * Writes files so that a reader finds the old contents or the complete new ones, and moves damaged
 * files aside without overwriting anything. New contents go to a temporary file in the target's
 * folder, are synced and then renamed over the target. Setting aside picks one free suffix for a
 * file and its companions and moves each with a rename that refuses to replace. Failed system
 * calls that matter to the result are thrown as FileError.
 */
#include "AtomicFiles/AtomicFiles.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <ctime>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "URL/FileError.h"

namespace pelora {

namespace {

// A write may take only part of the bytes, so the loop goes on from where the last one stopped.
// Errors name the path passed in, which is the target and not the temporary file.
void writeAll(int fd, std::string_view bytes, const std::string& path) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      throw FileError::fromErrno(errno, path, true);
    }
    written += static_cast<std::size_t>(count);
  }
}

// Hidden, and unlikely to meet another writer's name.
std::string temporaryName(const std::string& name) {
  // One generator per thread, so that concurrent writers need no lock.
  thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix;
  for (int i = 0; i < 10; ++i) suffix += digits[random() % 36];
  return "." + name + ".tmp-" + suffix;
}

// Does not follow links, so a dangling symbolic link still occupies its name. A failed lookup
// counts as absent.
bool itemExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

}  // namespace

std::string utcFileStamp(Date date) {
  // Rounds down before 1970 too: -0.5 becomes -1, where a plain cast would give 0.
  std::time_t seconds = static_cast<std::time_t>(std::floor(date.secondsSince1970()));
  std::tm parts{};
  ::gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
  return text;
}

void writeFileAtomically(const std::filesystem::path& target, std::string_view contents) {
  const std::string path = target.string();
  const std::string folder = target.has_parent_path() ? target.parent_path().string() : std::string(".");
  const std::string name = target.filename().string();

  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    // In the target's own folder, because a rename cannot cross file systems.
    temporary = folder + "/" + temporaryName(name);
    // O_EXCL makes a name already in use fail with EEXIST, which leads to another try with a new
    // name.
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) throw FileError::fromErrno(errno, path, true);
  }
  if (fd < 0) throw FileError::fromErrno(EEXIST, path, true);
  try {
    writeAll(fd, contents, path);
    // Must come before the rename, or a crash could leave the target's name on incomplete
    // contents.
    if (::fsync(fd) != 0) throw FileError::fromErrno(errno, path, true);
    // Clears fd before closing, so that the handler below does not close the descriptor a second
    // time.
    if (::close(std::exchange(fd, -1)) != 0) throw FileError::fromErrno(errno, path, true);
    if (::rename(temporary.c_str(), path.c_str()) != 0) throw FileError::fromErrno(errno, path, true);
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
  // The rename is durable once the folder is synced; a folder that cannot be
  // synced (some network file systems) still holds the new file.
  int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
}

void moveItemWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  // Saved at once, since later calls may change errno.
  int error = errno;
  if (error != EINVAL && error != ENOSYS) throw FileError::fromErrno(error, error == EEXIST ? to : from, true);
  // A file system without RENAME_NOREPLACE: check, then rename. The window
  // between the two is the best such a file system allows.
  struct stat info;
  if (::lstat(to.c_str(), &info) == 0) throw FileError::fromErrno(EEXIST, to, true);
  if (::rename(from.c_str(), to.c_str()) != 0) throw FileError::fromErrno(errno, from, true);
}

// With the suffix "-wal" and the cause "bad", "a.db" and "a.db-wal" become
// "a.db.bad-20240309-070503" and "a.db-wal.bad-20240309-070503". The result is the new name of the
// main file, even if only companions were present.
std::string setDamagedFileAside(const std::string& path, Date now, std::span<const char* const> companionSuffixes,
                                std::string_view cause) {
  std::vector<std::string> present;
  if (itemExists(path)) present.push_back(path);
  for (const char* side : companionSuffixes)
    if (itemExists(path + side)) present.push_back(path + side);
  const std::string stamp = "." + std::string(cause) + "-" + utcFileStamp(now);
  // All files share one suffix so that they stay recognisable as a set; if any name is taken, the
  // next try appends "-2" for all.
  for (int attempt = 1;; ++attempt) {
    const std::string suffix = attempt == 1 ? stamp : stamp + "-" + std::to_string(attempt);
    bool taken = itemExists(path + suffix);
    for (const char* side : companionSuffixes) taken = taken || itemExists(path + side + suffix);
    // Ends the search at attempt 1000; a move onto a taken name then throws.
    if (taken && attempt < 1000) continue;
    for (const auto& file : present) moveItemWithoutReplacing(file, file + suffix);
    return path + suffix;
  }
}

}  // namespace pelora

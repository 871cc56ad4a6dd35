/*
 * Puts awkward entries where a program expects a file, and runs code against them.
 * `forEachPhotoStandIn` places one kind after another at the same path and calls the body for
 * each; a body can pass its read to `readWithoutWaiting` and compare `whatOf` its result with
 * `standInSentence`. The read runs on a thread of its own, which reports its end through an
 * outcome guarded by a mutex, while the caller waits with a bound.
 */
#include "TestSupport/SpecialFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "TestSupport/FileModes.h"

namespace pelora::testing {

const std::vector<SpecialFile>& specialFiles() {
  static const std::vector<SpecialFile> all{SpecialFile::fifo, SpecialFile::linkToDevZero, SpecialFile::folder,
                                            SpecialFile::huge};
  return all;
}

const std::vector<SpecialFile>& photoStandIns() {
  static const std::vector<SpecialFile> all{SpecialFile::fifo, SpecialFile::folder, SpecialFile::symlinkLoop};
  return all;
}

std::string describe(SpecialFile kind) {
  switch (kind) {
    case SpecialFile::fifo: return "a FIFO";
    case SpecialFile::linkToDevZero: return "a link to /dev/zero";
    case SpecialFile::folder: return "a folder";
    case SpecialFile::huge: return "a file of 8 GiB";
    case SpecialFile::symlinkLoop: return "a loop of symbolic links";
    case SpecialFile::unreadable: return "a file of mode 000";
  }
  return "?";
}

void placeSpecialFile(const std::filesystem::path& path, SpecialFile kind) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  // A symbolic link is removed itself, not what it leads to, so replacing the link to /dev/zero
  // leaves the device alone.
  fs::remove_all(path, ignored);
  fs::create_directories(path.parent_path());
  const auto fail = [&](const char* what) {
    throw std::runtime_error(std::string("cannot make ") + what + " at " + path.string() + ": " +
                             std::strerror(errno));
  };
  switch (kind) {
    case SpecialFile::fifo:
      if (::mkfifo(path.c_str(), 0600) != 0) fail("a FIFO");
      return;
    case SpecialFile::linkToDevZero:
      // The std::filesystem calls here throw filesystem_error, which is also a std::runtime_error,
      // so callers can catch one type for both kinds of failure.
      fs::create_symlink("/dev/zero", path);
      return;
    case SpecialFile::folder:
      fs::create_directory(path);
      return;
    case SpecialFile::huge: {
      // Sparse: it takes no room on the disk.
      const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (descriptor < 0) fail("a file");
      // The cast comes before the shift because 8 << 30 is 8589934592, more than a 32-bit int
      // holds.
      const bool sized = ::ftruncate(descriptor, off_t(8) << 30) == 0;
      ::close(descriptor);
      if (!sized) fail("a file of 8 GiB");
      return;
    }
    case SpecialFile::symlinkLoop:
      // The target is the bare file name, which is resolved in the link's own folder: "a.jpg"
      // leads to "a.jpg", and opening it fails with ELOOP.
      fs::create_symlink(path.filename(), path);
      return;
    case SpecialFile::unreadable: {
      const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (descriptor < 0) fail("a file");
      const bool written = ::write(descriptor, "unreadable", 10) == 10;
      ::close(descriptor);
      // The mode is taken away last, since the text has to be written through a file that could
      // still be opened for writing.
      if (!written || ::chmod(path.c_str(), 0) != 0) fail("a file of mode 000");
      return;
    }
  }
}

std::exception_ptr readWithoutWaiting(const std::filesystem::path& path, const std::function<void()>& read,
                                      std::chrono::milliseconds bound) {
  struct Outcome {
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
    std::exception_ptr error;
  };
  auto outcome = std::make_shared<Outcome>();
  std::thread reader([outcome, read] {
    std::exception_ptr error;
    try {
      read();
    } catch (...) {
      // An exception that left the thread's function would end the whole process, so it is carried
      // to the caller instead.
      error = std::current_exception();
    }
    const std::lock_guard lock(outcome->mutex);
    outcome->ended = true;
    outcome->error = error;
    outcome->changed.notify_all();
  });
  std::unique_lock lock(outcome->mutex);
  // The predicate covers a read that ended before this wait began, as well as a wake-up without
  // cause.
  if (!outcome->changed.wait_for(lock, bound, [&] { return outcome->ended; })) {
    ADD_FAILURE() << "the read waited on " << path << " for more than " << bound.count() << " ms";
    // A reader of the FIFO, or one waiting to open it, sees its end once a
    // writer has come and gone.
    while (!outcome->changed.wait_for(lock, std::chrono::milliseconds(20), [&] { return outcome->ended; })) {
      // The reader needs this mutex to report its end, so it is not held while the FIFO is opened
      // and closed.
      lock.unlock();
      // Without O_NONBLOCK this open would itself wait for a reader. With it, a FIFO that nobody
      // is reading gives an error, and the next turn tries again after 20 ms.
      const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) ::close(writer);
      lock.lock();
    }
  }
  lock.unlock();
  // Reached only once `ended` is set, so the join has just the thread's last steps to wait for.
  // The join also ensures that nothing `read` refers to is in use after the return.
  reader.join();
  return outcome->error;
}

void forEachPhotoStandIn(const std::filesystem::path& path, const std::function<void(SpecialFile)>& body) {
  // A copy, so that the kind added below does not enter the list shared by all callers.
  std::vector<SpecialFile> kinds = photoStandIns();
  if (fileModesBind()) {
    kinds.push_back(SpecialFile::unreadable);
  } else {
    ADD_FAILURE() << "file modes do not bind this process, so a file of mode 000 reads: begin the test with "
                     "PELORA_RUN_WHERE_FILE_MODES_BIND()";
  }
  for (const SpecialFile kind : kinds) {
    // The trace lasts for one turn of the loop, so a failure in `body` names the kind it met.
    SCOPED_TRACE(path.filename().string() + " as " + describe(kind));
    placeSpecialFile(path, kind);
    body(kind);
  }
}

std::string standInSentence(const std::string& name, SpecialFile kind) {
  const std::string quoted = "\u201c" + name + "\u201d";
  switch (kind) {
    case SpecialFile::fifo: return quoted + " is a named pipe (FIFO), not a photo.";
    case SpecialFile::linkToDevZero: return quoted + " is a device, not a photo.";
    case SpecialFile::folder: return quoted + " is a folder, not a photo.";
    case SpecialFile::symlinkLoop: return quoted + " is a loop of symbolic links, not a photo.";
    case SpecialFile::unreadable: return "Pelora may not read " + quoted + ".";
    case SpecialFile::huge: break;
  }
  return "?";
}

std::string whatOf(const std::exception_ptr& error) {
  // `std::rethrow_exception` must not be given a null pointer, so a read that threw nothing is
  // answered first.
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& failure) {
    return failure.what();
  } catch (...) {
    return "(not a std::exception)";
  }
}

}  // namespace pelora::testing

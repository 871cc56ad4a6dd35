// What can lie where a program expects one of its small files, put there by
// the user or another program: a FIFO nobody writes to (an open for reading
// waits for ever), a link to /dev/zero (never ends), a folder, and a regular
// file of 8 GiB (sparse, so it costs no disk). A reader of such a file must
// refuse each at once. In place of a photo: a FIFO, a folder, a link that
// leads to itself (a loop of symbolic links), or a file nobody may read
// (mode 000, see ModeBitsApply).
//
//   for (SpecialFile kind : specialFiles()) {
//     placeSpecialFile(folder / "preferences.json", kind);
//     ...
//   }
#pragma once

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pelora::testing {

enum class SpecialFile { fifo, linkToDevZero, folder, huge, symlinkLoop, unreadable };

// The first four, for a table of cases of small files.
const std::vector<SpecialFile>& specialFiles();
// The FIFO, the folder and the loop: what may stand in a photo's place and
// is no file at all.
const std::vector<SpecialFile>& photoStandIns();
std::string describe(SpecialFile kind);
// Puts `kind` at `path`, in place of whatever is there, making the folders
// above it. Throws std::runtime_error when it cannot.
void placeSpecialFile(const std::filesystem::path& path, SpecialFile kind);

// Runs `read`, which must end at once though a special file stands at
// `path`, and answers what it threw (nothing when it returned). A read not
// ended after `bound` waits on the file: the test fails, and the read is
// let go (a FIFO at `path` is opened for writing and closed until its
// reader sees its end), so the test never hangs.
std::exception_ptr readWithoutWaiting(const std::filesystem::path& path, const std::function<void()>& read,
                                      std::chrono::milliseconds bound = std::chrono::seconds(5));
// For each of photoStandIns() and then a file of mode 000: puts it at
// `path` and runs `body` with its kind, under a trace naming it, the mode
// bits applying (ModeBitsApply) while `body` reads the file of mode 000.
void forEachPhotoStandIn(const std::filesystem::path& path, const std::function<void(SpecialFile)>& body);

// What a reader of a photo named `name` says of `kind` in the photo's
// place ("“a.jpg” is a folder, not a photo.", "Pelora may not read
// “a.jpg”.").
std::string standInSentence(const std::string& name, SpecialFile kind);
// The text of what `error` holds; empty for nothing.
std::string whatOf(const std::exception_ptr& error);

// While alive, mode bits refuse this process as they refuse anyone: a
// process running as root takes the effective user nobody (65534) on every
// thread (the C library's seteuid changes them all), so that root's right
// to read any file does not hide a file of mode 000; it takes its own again
// at the end. For any other user nothing changes, the mode bits refusing
// already. Files and folders of the usual modes (0644, 0755) stay readable
// meanwhile, what takes more than reading (writing a root's folder) is
// refused: keep the scope to the reads it is for.
class ModeBitsApply {
 public:
  ModeBitsApply();
  ~ModeBitsApply();
  ModeBitsApply(const ModeBitsApply&) = delete;
  ModeBitsApply& operator=(const ModeBitsApply&) = delete;

 private:
  bool changed_ = false;
};

}  // namespace pelora::testing

// What can lie where a program expects one of its small files, put there by
// the user or another program: a FIFO nobody writes to (an open for reading
// waits for ever), a link to /dev/zero (never ends), a folder, and a regular
// file of 8 GiB (sparse, so it costs no disk). A reader of such a file must
// refuse each at once. In place of a photo: a FIFO, a folder, a link that
// leads to itself (a loop of symbolic links), or a file nobody may read
// (mode 000, which refuses only where file modes bind: TestSupport/FileModes.h).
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
// `path` and runs `body` with its kind, under a trace naming it. A test that
// uses it begins with PELORA_RUN_WHERE_FILE_MODES_BIND() (TestSupport/FileModes.h),
// so that the file of mode 000 refuses it; where file modes do not bind,
// the test fails rather than pass that case unread.
void forEachPhotoStandIn(const std::filesystem::path& path, const std::function<void(SpecialFile)>& body);

// What a reader of a photo named `name` says of `kind` in the photo's
// place ("“a.jpg” is a folder, not a photo.", "Pelora may not read
// “a.jpg”.").
std::string standInSentence(const std::string& name, SpecialFile kind);
// The text of what `error` holds; empty for nothing.
std::string whatOf(const std::exception_ptr& error);


}  // namespace pelora::testing

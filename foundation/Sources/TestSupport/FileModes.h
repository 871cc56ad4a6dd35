// Tests of what the system does with files it may not read or write. The
// super-user reads and writes whatever a file's mode says (the powers
// CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH), and the tests run as root on
// the build machines; such a test runs itself again, in a process of this
// test program to which file modes apply as they apply to any user:
//
//   TEST(Settings, AFileOfAnotherUserIsSetAside) {
//     PELORA_RUN_WHERE_FILE_MODES_BIND();
//     ... files given to another user, or with modes that refuse ...
//   }
//
// Run as root, the child keeps its user id and loses those two powers
// (setpriv takes them from its bounding and inheritable sets, so the
// programs it starts lack them too); a file is made another user's with
// `giveToAnotherUser`. Run as a user, the test runs in place. Where the
// powers cannot be dropped (no setpriv; root without CAP_SETPCAP, as in
// some containers) the test is skipped, and a child in which they still
// bind nothing skips rather than start one of its own.
#pragma once

#include <sys/types.h>

#include <filesystem>

namespace pelora::testing {

// The user that `giveToAnotherUser` gives files to: nobody.
inline constexpr uid_t otherUserID = 65534;

// Whether file modes bind this process (it lacks both powers).
bool fileModesBind();

enum class FileModesRun {
  here,           // they bind this process: the test goes on
  passedInChild,  // the test ran in a child where they bind, and passed
  failedInChild,  // it failed there, or the child never reached it
  impossible,     // no process where they bind can be had here
};
// Where the current test runs so that file modes bind it: here, or in a
// child process of this test program, whose output joins this one's.
FileModesRun runWhereFileModesBind();

// Gives the item at `path` (not following a link) to `otherUserID` when this
// process may (as root), and sets its mode to `mode`: a user's own item with
// a mode that refuses refuses them as well.
void giveToAnotherUser(const std::filesystem::path& path, std::filesystem::perms mode);

}  // namespace pelora::testing

// Runs the rest of the test where file modes bind: in place when they bind
// this process, else in a child process (skipped where there can be none).
#define PELORA_RUN_WHERE_FILE_MODES_BIND()                                                                  \
  if (const auto fileModesRun = ::pelora::testing::runWhereFileModesBind();                                 \
      fileModesRun != ::pelora::testing::FileModesRun::here) {                                              \
    if (fileModesRun == ::pelora::testing::FileModesRun::impossible)                                        \
      GTEST_SKIP() << "file modes do not bind this process, and no process where they bind can be had here " \
                      "(setpriv and the power to drop the powers that override them)";                      \
    EXPECT_EQ(fileModesRun, ::pelora::testing::FileModesRun::passedInChild)                                 \
        << "the test failed where file modes bind (its output is above)";                                  \
    return;                                                                                                 \
  }                                                                                                         \
  static_assert(true, "")

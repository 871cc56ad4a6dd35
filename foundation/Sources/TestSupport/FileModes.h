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
// (setpriv takes them from its bounding set, so the programs it starts
// lack them too); a file is made another user's with `giveToAnotherUser`.
// Run as a user, the test runs in place.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace pelora::testing {

// The user that `giveToAnotherUser` gives files to: nobody.
inline constexpr uid_t otherUserID = 65534;

// Whether file modes bind this process (it lacks both powers).
bool fileModesBind();

// Runs the current test in a child process of this test program where file
// modes bind, and answers whether it ran and passed; none when no such
// process can be started here (no setpriv). The child's output joins this
// one's.
std::optional<bool> runCurrentTestWhereFileModesBind();

// Notes, in the child, that the test ran there.
void noteTestRanWhereFileModesBind();

// Gives the item at `path` (not following a link) to `otherUserID` when this
// process may (as root), and sets its mode to `mode`: a user's own item with
// a mode that refuses refuses them as well.
void giveToAnotherUser(const std::filesystem::path& path, std::filesystem::perms mode);

}  // namespace pelora::testing

// Runs the rest of the test where file modes bind: in place when they bind
// this process, else in a child process (skipped where there can be none).
#define PELORA_RUN_WHERE_FILE_MODES_BIND()                                                       \
  if (!::pelora::testing::fileModesBind()) {                                                     \
    const auto passed = ::pelora::testing::runCurrentTestWhereFileModesBind();                   \
    if (!passed) GTEST_SKIP() << "file modes do not bind this process and setpriv is missing";   \
    EXPECT_TRUE(*passed) << "the test failed where file modes bind (its output is above)";       \
    return;                                                                                      \
  }                                                                                              \
  ::pelora::testing::noteTestRanWhereFileModesBind()

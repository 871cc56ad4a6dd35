#include "UserFiles/UserFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "TestSupport/FileModes.h"
#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"
#include "URL/FileError.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

std::string contentsOf(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  std::stringstream text;
  text << stream.rdbuf();
  return text.str();
}

// A socket file listening at `path` for as long as the value lives.
struct ListeningSocket {
  explicit ListeningSocket(const fs::path& path) : descriptor(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    EXPECT_LT(path.string().size(), sizeof address.sun_path);
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(descriptor, 1), 0);
  }
  ~ListeningSocket() { ::close(descriptor); }
  int descriptor;
};

FileError openError(const fs::path& path, std::uint64_t limit = userDocumentByteLimit) {
  try {
    UserFile::open(path.string(), limit);
  } catch (const FileError& error) {
    return error;
  }
  ADD_FAILURE() << "opened " << path;
  return FileError(FileError::Code::fileReadUnknown);
}

TEST(UserFiles, ARegularFileIsReadWholeAndALinkToOneIsFollowed) {
  testing::TemporaryDirectory folder;
  const fs::path file = folder.path() / "look.json";
  std::ofstream(file, std::ios::binary) << std::string("{\"a\":\0 1}", 9);
  fs::create_symlink(file, folder.path() / "link.json");
  EXPECT_EQ(readUserFile(file.string(), 9), std::string("{\"a\":\0 1}", 9));
  EXPECT_EQ(readUserFile((folder.path() / "link.json").string(), 100), std::string("{\"a\":\0 1}", 9));
  std::ofstream(folder.path() / "empty");
  EXPECT_EQ(readUserFile((folder.path() / "empty").string(), 0), "");
}

TEST(UserFiles, AReadAtAnOffsetTakesExactlyItsBytesAndLeavesTheFileOffsetAlone) {
  testing::TemporaryDirectory folder;
  const std::string file = (folder.path() / "bytes").string();
  std::ofstream(file, std::ios::binary) << "0123456789";
  UserFile opened = UserFile::openPhoto(file);
  char bytes[4] = {};
  ASSERT_TRUE(opened.readAt(6, bytes, 4));
  EXPECT_EQ(std::string(bytes, 4), "6789");
  EXPECT_TRUE(opened.readAt(10, bytes, 0));
  EXPECT_FALSE(opened.readAt(8, bytes, 3)) << "the file ends first";
  EXPECT_FALSE(opened.readAt(11, bytes, 1));
  EXPECT_EQ(opened.readAll(), "0123456789");
}

// Each kind of item that is no regular file fails at once with its error:
// nothing waits on a FIFO without a writer, nothing reads a device.
TEST(UserFiles, WhatIsNoRegularFileFailsAtOnceWithItsError) {
  testing::TemporaryDirectory folder;
  const fs::path fifo = folder.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path zero = folder.path() / "zero";
  fs::create_symlink("/dev/zero", zero);
  const fs::path socket = folder.path() / "socket";
  ListeningSocket listening(socket);
  const fs::path directory = folder.path() / "folder";
  fs::create_directory(directory);
  const fs::path large = folder.path() / "large";
  std::ofstream(large) << std::string(101, 'x');
  struct Case {
    fs::path path;
    FileError::Code code;
    int posixError;
  };
  const Case cases[] = {
      {folder.path() / "missing", FileError::Code::fileNoSuchFile, ENOENT},
      {folder.path() / "missing" / "below", FileError::Code::fileNoSuchFile, ENOENT},
      {fifo, FileError::Code::fileReadUnknown, EINVAL},
      {zero, FileError::Code::fileReadUnknown, EINVAL},
      {"/dev/null", FileError::Code::fileReadUnknown, EINVAL},
      {socket, FileError::Code::fileReadUnknown, ENXIO},
      {directory, FileError::Code::fileReadUnknown, EISDIR},
      {large, FileError::Code::fileReadUnknown, EFBIG},
  };
  for (const Case& c : cases) {
    const FileError error = openError(c.path, 100);
    EXPECT_EQ(error.code, c.code) << c.path;
    EXPECT_EQ(error.posixError, c.posixError) << c.path << ": " << std::strerror(error.posixError);
    EXPECT_EQ(error.path, c.path.string());
  }
  // The FIFO is still there, untouched, and nobody had to write to it.
  struct stat status {};
  ASSERT_EQ(::stat(fifo.c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

// A program's own file is often missing until it writes it first: that is
// no error. Everything else that is no regular file within the bound is.
TEST(UserFiles, AMissingFileIsNothingAndEveryOtherRefusalStillThrows) {
  testing::TemporaryDirectory folder;
  EXPECT_EQ(readUserFileIfPresent((folder.path() / "missing.json").string(), 10), std::nullopt);
  EXPECT_EQ(readUserFileIfPresent((folder.path() / "no" / "folder.json").string(), 10), std::nullopt);
  std::ofstream(folder.path() / "list.json") << "[]";
  EXPECT_EQ(readUserFileIfPresent((folder.path() / "list.json").string(), 10), "[]");
  for (testing::SpecialFile kind : testing::specialFiles()) {
    const fs::path path = folder.path() / "placed.json";
    testing::placeSpecialFile(path, kind);
    EXPECT_THROW(readUserFileIfPresent(path.string(), userDocumentByteLimit), FileError) << describe(kind);
  }
}

TEST(UserFiles, AFileGrownPastTheBoundSinceItWasOpenedIsNotReadOn) {
  testing::TemporaryDirectory folder;
  const fs::path file = folder.path() / "settings.json";
  std::ofstream(file) << "12345";
  UserFile opened = UserFile::open(file.string(), 8);
  EXPECT_EQ(opened.size(), 5u);
  std::ofstream(file, std::ios::app) << "6789";
  try {
    opened.readAll();
    ADD_FAILURE() << "read past the bound";
  } catch (const FileError& error) {
    EXPECT_EQ(error.posixError, EFBIG);
  }
}

// A copy takes the size the file had when opened, however it grows since,
// and never replaces what lies at the destination.
TEST(UserFiles, ACopyStopsAtTheSizeOfTheOpenAndReplacesNothing) {
  testing::TemporaryDirectory folder;
  const fs::path file = folder.path() / "catalog";
  std::ofstream(file, std::ios::binary) << std::string(200'000, 'a');
  UserFile opened = UserFile::open(file.string(), UINT64_MAX);
  std::ofstream(file, std::ios::binary | std::ios::app) << std::string(100'000, 'b');
  const fs::path copy = folder.path() / "copy";
  opened.copyTo(copy.string());
  EXPECT_EQ(contentsOf(copy), std::string(200'000, 'a'));
  EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  std::ofstream(folder.path() / "taken") << "mine";
  UserFile again = UserFile::open(file.string(), UINT64_MAX);
  try {
    again.copyTo((folder.path() / "taken").string());
    ADD_FAILURE() << "replaced the destination";
  } catch (const FileError& error) {
    EXPECT_EQ(error.posixError, EEXIST);
    EXPECT_EQ(error.code, FileError::Code::fileWriteUnknown);
  }
  EXPECT_EQ(contentsOf(folder.path() / "taken"), "mine");
}

// What an alert says under the file's name: each refusal in words of its
// own, with the sizes of a file too large for its kind.
TEST(UserFiles, EachRefusalIsToldInWordsOfItsOwn) {
  testing::TemporaryDirectory folder;
  const auto placed = [&](const char* name, testing::SpecialFile kind) {
    const fs::path path = folder.path() / name;
    testing::placeSpecialFile(path, kind);
    return path;
  };
  const fs::path socket = folder.path() / "socket.peloralook";
  ListeningSocket listening(socket);
  // 17 MiB, sparse like the 8 GiB one.
  const fs::path large = folder.path() / "large.peloralook";
  {
    std::ofstream(large) << "";
    fs::resize_file(large, std::uintmax_t(17) << 20);
  }
  struct Case {
    fs::path path;
    const char* problem;
  };
  const Case cases[] = {
      {placed("folder.peloralook", testing::SpecialFile::folder), "It is a folder, not a file."},
      {placed("fifo.peloralook", testing::SpecialFile::fifo), "It is a named pipe (FIFO), not a file."},
      {placed("zero.peloralook", testing::SpecialFile::linkToDevZero), "It is a device, not a file."},
      {"/dev/zero", "It is a device, not a file."},
      {socket, "It is a socket, not a file."},
      {placed("huge.peloralook", testing::SpecialFile::huge), "It is 8 GB, more than the 16 MB a file of its kind may be."},
      {large, "It is 17 MB, more than the 16 MB a file of its kind may be."},
      {folder.path() / "missing.peloralook", "It doesn\u2019t exist."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(userFileProblem(openError(c.path, userDocumentByteLimit), userDocumentByteLimit), c.problem) << c.path;

  // Grown past the bound after the open: its size is not what was refused.
  const fs::path grown = folder.path() / "grown.json";
  std::ofstream(grown) << "12345";
  UserFile opened = UserFile::open(grown.string(), 8);
  std::ofstream(grown, std::ios::app) << "6";
  EXPECT_EQ(userFileProblem(FileError::fromErrno(EFBIG, grown.string()), 8),
            "It is larger than the 8 bytes a file of its kind may be.");
  EXPECT_EQ(userFileProblem(FileError::fromErrno(EACCES, grown.string()), 8), "You don\u2019t have permission to read it.");
  EXPECT_EQ(userFileProblem(FileError::fromErrno(EIO, grown.string()), 8),
            std::string(FileError::fromErrno(EIO, grown.string()).what()));
}

// What stands in a photo's place is said in a sentence of its own, at once;
// a photo that is not there is no such failure, but missing.
TEST(UserFiles, WhatStandsInAPhotosPlaceIsSaidAtOnce) {
  testing::TemporaryDirectory folder;
  const auto placed = [&](const char* name, testing::SpecialFile kind) {
    const fs::path path = folder.path() / name;
    testing::placeSpecialFile(path, kind);
    return path;
  };
  const fs::path socket = folder.path() / "socket.JPG";
  ListeningSocket listening(socket);
  struct Case {
    fs::path path;
    const char* sentence;
  };
  const Case cases[] = {
      {placed("folder.DNG", testing::SpecialFile::folder), "\u201cfolder.DNG\u201d is a folder, not a photo."},
      {placed("fifo.DNG", testing::SpecialFile::fifo), "\u201cfifo.DNG\u201d is a named pipe (FIFO), not a photo."},
      {placed("loop.DNG", testing::SpecialFile::symlinkLoop),
       "\u201cloop.DNG\u201d is a loop of symbolic links, not a photo."},
      {placed("zero.DNG", testing::SpecialFile::linkToDevZero), "\u201czero.DNG\u201d is a device, not a photo."},
      {socket, "\u201csocket.JPG\u201d is a socket, not a photo."},
  };
  for (const Case& c : cases) {
    try {
      UserFile::openPhoto(c.path.string());
      ADD_FAILURE() << "opened " << c.path;
    } catch (const PhotoFileError& error) {
      EXPECT_EQ(std::string(error.what()), c.sentence);
      EXPECT_EQ(error.cause.path, c.path.string());
    }
  }
  const fs::path missing = folder.path() / "missing.DNG";
  try {
    UserFile::openPhoto(missing.string());
    ADD_FAILURE() << "opened " << missing;
  } catch (const PhotoFileError& error) {
    ADD_FAILURE() << error.what();
  } catch (const FileError& error) {
    EXPECT_EQ(error.code, FileError::Code::fileNoSuchFile);
    EXPECT_EQ(photoFileProblem(error), std::nullopt);
  }
  // A photo of any size opens: no bound applies.
  EXPECT_EQ(UserFile::openPhoto(placed("huge.TIF", testing::SpecialFile::huge).string()).size(),
            std::uint64_t(8) << 30);
}

// A file of mode 000 is refused with its sentence; one of mode 0644 beside it
// is read.
TEST(UserFiles, APhotoThisProcessMayNotReadIsSaidSo) {
  PELORA_RUN_WHERE_FILE_MODES_BIND();
  testing::TemporaryDirectory folder;
  const fs::path refused = folder.path() / "IMG_0001.JPG";
  testing::placeSpecialFile(refused, testing::SpecialFile::unreadable);
  const fs::path readable = folder.path() / "IMG_0002.JPG";
  std::ofstream(readable) << "jpeg";
  fs::permissions(readable, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
  std::optional<std::string> sentence;
  try {
    UserFile::openPhoto(refused.string());
  } catch (const PhotoFileError& error) {
    sentence = error.what();
  }
  EXPECT_EQ(sentence, "Pelora may not read \u201cIMG_0001.JPG\u201d.");
  EXPECT_EQ(UserFile::openPhoto(readable.string()).size(), 4u);
}

// What the reopening path opens is the file that was opened, though a FIFO
// has taken its name since: a library given that path neither blocks nor
// reads another file.
TEST(UserFiles, TheReopeningPathOpensTheFileThatWasOpened) {
  testing::TemporaryDirectory folder;
  const fs::path photo = folder.path() / "IMG_0001.DNG";
  std::ofstream(photo) << "the photo";
  const UserFile opened = UserFile::openPhoto(photo.string());
  testing::placeSpecialFile(photo, testing::SpecialFile::fifo);
  EXPECT_EQ(contentsOf(opened.reopenablePath()), "the photo");
}

// Where /proc is not mounted (a bare chroot, a sandbox) the reopening path
// is the path the file was opened by: a descriptor's path there opens
// nothing, and every library handed it would fail to read the photo. Run
// in a child of this test program, in a mount namespace of its own without
// /proc.
TEST(UserFiles, WithoutProcTheReopeningPathIsThePathTheFileWasOpenedBy) {
  constexpr const char* kChild = "PELORA_USER_FILES_WITHOUT_PROC";
  constexpr int kChildRan = 42, kChildCannot = 77;
  if (std::getenv(kChild) != nullptr) {
    EXPECT_NE(::access("/proc/self/fd", X_OK), 0) << "/proc is mounted";
    {
      testing::TemporaryDirectory folder;
      const fs::path photo = folder.path() / "IMG_0001.DNG";
      std::ofstream(photo) << "the photo";
      const UserFile opened = UserFile::openPhoto(photo.string());
      EXPECT_EQ(opened.reopenablePath(), photo.string());
      EXPECT_EQ(contentsOf(opened.reopenablePath()), "the photo");
    }
    // The test ran, and how it went: a filter that matched nothing passes.
    std::_Exit(::testing::Test::HasFailure() ? 1 : kChildRan);
  }
  const std::string program = fs::read_symlink("/proc/self/exe").string();
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::vector<std::string> arguments{program,
                                     "--gtest_filter=" + std::string(test->test_suite_name()) + "." + test->name()};
  std::vector<std::string> environment{std::string(kChild) + "=1"};
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (!std::string_view(*entry).starts_with("GTEST_")) environment.emplace_back(*entry);
  const auto pointers = [](std::vector<std::string>& texts) {
    std::vector<char*> list;
    for (auto& text : texts) list.push_back(text.data());
    list.push_back(nullptr);
    return list;
  };
  std::vector<char*> argv = pointers(arguments), envp = pointers(environment);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0) << std::strerror(errno);
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::umount2("/proc", MNT_DETACH) != 0)
      std::_Exit(kChildCannot);
    ::execve(argv[0], argv.data(), envp.data());
    std::_Exit(kChildCannot);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == kChildCannot) GTEST_SKIP() << "no mount namespace without /proc can be had here";
  EXPECT_EQ(WEXITSTATUS(status), kChildRan) << "the test failed without /proc (its output is above)";
}

TEST(UserFiles, TheDescriptorIsClosedOnExecAndReadsBlockAgain) {
  testing::TemporaryDirectory folder;
  const fs::path file = folder.path() / "f";
  std::ofstream(file) << "x";
  UserFile opened = UserFile::open(file.string(), 10);
  const int flags = ::fcntl(opened.descriptor(), F_GETFL);
  EXPECT_EQ(flags & O_NONBLOCK, 0);
  EXPECT_NE(::fcntl(opened.descriptor(), F_GETFD) & FD_CLOEXEC, 0);
  UserFile moved = std::move(opened);
  EXPECT_EQ(opened.descriptor(), -1);
  EXPECT_EQ(moved.readAll(), "x");
}

}  // namespace
}  // namespace pelora

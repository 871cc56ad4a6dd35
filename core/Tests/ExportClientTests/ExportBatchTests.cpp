/*
 * Runs whole export batches into a temporary folder with a fake renderer, then checks the statuses
 * streamed, the files on disk and the error. The fixture builds a request and collects its stream
 * to the end, while hooks on the renderer and on the writer's write function bring about
 * collisions, failures and pauses at a chosen moment. Exports in a child process show what becomes
 * of the staging file of a killed export and of one that is still writing. The tests of such files
 * first wait for the file system's clock, so that file dates cannot explain the outcome.
 */
#include "ExportClient/Internal/ExportBatchRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "ExportClient/Internal/StagedFile.h"
#include "ExportClientTests/ExportTestSupport.h"
#include "ExportSettingsModel/ExportPathResolver.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "TestSupport/TestSupport.h"
#include "URL/FileError.h"

namespace pelora {
namespace {

using namespace pelora::testing;
using Status = ExportBatchStatus;
using Statuses = std::vector<Status>;

// A file that cannot be opened reads as empty text, so comparing with "kept" or "old photo" also
// proves that the file is there.
std::string contentsOf(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeText(const fs::path& path, const std::string& text) {
  // An output stream does not create folders, so the parents are made first; an existing file is
  // emptied and written anew.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Each test gets a fresh fixture object, and with it an empty folder and a renderer without hooks
// or failures.
class ExportBatchTest : public ::testing::Test {
 protected:
  // With the default template, "a.jpg" goes to "Archival/a.jpg": the preset name gives the folder
  // and the extension comes from the export format, not from the photo.
  ExportBatchRequest request(std::vector<ExportItem> items, CollisionStrategy strategy = CollisionStrategy::autoSuffix,
                             std::string pathTemplate = "{preset}/{filename}.{ext}") const {
    return ExportBatchRequest{
        .baseUrl = URL::fileURL(folder.path().string(), DirectoryHint::isDirectory),
        .settings = {.format = {.dataFormat = ExportFormat::JPGFormat{0.5}},
                     .pathTemplate = {std::move(pathTemplate)},
                     .collisionStrategy = strategy,
                     .presetName = "Archival"},
        .items = std::move(items),
        .projectName = std::nullopt,
        .date = kExportDate};
  }

  // Returns only when the stream has ended, so the folder can be examined right after. The
  // renderer belongs to the fixture, so its failures and hooks carry over to the next run of the
  // same test unless they are cleared.
  StreamResult run(const ExportBatchRequest& batch, ImageWriterService::Options options = {}) {
    return withExportDependencies(renders, [&] {
      auto client = liveExportClient(std::make_shared<const ImageWriterService>(std::move(options)));
      return collect(client.exportBatch(batch));
    });
  }

  fs::path at(const std::string& relative) const { return folder.path() / relative; }

  TemporaryDirectory folder;
  FakeRenderService renders;
};

TEST_F(ExportBatchTest, AnEmptyBatchSucceedsWithoutWriting) {
  auto result = run(request({}));
  EXPECT_EQ(result.statuses, (Statuses{Status::beginPrepare(), Status::beginExport(), Status::success()}));
  EXPECT_FALSE(result.error);
  EXPECT_TRUE(filesIn(folder.path()).empty());
}

TEST_F(ExportBatchTest, WritesEveryPhotoAndReportsItsProgress) {
  LogCapture log;
  // The names cover three cases: "IMG_1.CR3" loses its extension, "a.tar.gz" loses only the last
  // one, and a photo without a file name leaves the placeholder "{filename}" standing in the path.
  auto result = run(request({itemWithFileName("a.jpg", "IMG_1.CR3"), itemWithFileName("b.jpg", "a.tar.gz"),
                             itemWithFileName("c.jpg", std::nullopt)}));
  EXPECT_EQ(result.statuses, (Statuses{Status::beginPrepare(), Status::beginExport(), Status::exportProgress(1.0 / 3),
                                       Status::exportProgress(2.0 / 3), Status::exportProgress(1.0), Status::success()}));
  EXPECT_FALSE(result.error);
  EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"Archival/IMG_1.jpg", "Archival/a.tar.jpg", "Archival/{filename}.jpg"}));
  const auto lines = log.messages("PhotoEditor", "ExportClient");
  // Fatal on purpose: the lines below index the vector.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Preparing export of 3 items…");
  EXPECT_EQ(lines[1], "Prepared export of 3 items (0 skipped) from 3");
  EXPECT_EQ(lines[2], "Exporting item 0 to File: " + at("Archival/IMG_1.jpg").string());
  EXPECT_EQ(log.messages("ExportClient", "ImageWriterService").front(), "Starting export IMG_1.jpg");
}

TEST_F(ExportBatchTest, SkippedDestinationsAreNotCounted) {
  writeText(at("Archival/b.jpg"), "kept");
  LogCapture log;
  auto result = run(request({itemNamed("a.jpg"), itemNamed("b.jpg"), itemNamed("c.jpg"), itemNamed("d.jpg")},
                            CollisionStrategy::skip));
  // Progress is measured against the 3 photos to be written, not the 4 asked for; otherwise the
  // steps would be quarters and never reach 1.
  EXPECT_EQ(result.statuses, (Statuses{Status::beginPrepare(), Status::beginExport(), Status::exportProgress(1.0 / 3),
                                       Status::exportProgress(2.0 / 3), Status::exportProgress(1.0), Status::success()}));
  EXPECT_EQ(contentsOf(at("Archival/b.jpg")), "kept");
  const auto lines = log.messages("PhotoEditor", "ExportClient");
  EXPECT_EQ(lines[1], "Skipping (collision): " + at("Archival/b.jpg").string());
  EXPECT_EQ(lines[2], "Prepared export of 3 items (1 skipped) from 4");
}

TEST_F(ExportBatchTest, AFailedPhotoEndsTheBatchAndKeepsWhatWasWritten) {
  renders.failing.insert("b.jpg");
  auto result = run(request({itemNamed("a.jpg"), itemNamed("b.jpg"), itemNamed("c.jpg")}));
  // The count for "a.jpg" stands, but neither success nor further progress follows. "c.jpg" gets
  // no file even if its rendering had already begun.
  EXPECT_EQ(result.statuses,
            (Statuses{Status::beginPrepare(), Status::beginExport(), Status::exportProgress(1.0 / 3)}));
  EXPECT_EQ(result.errorAs<ExportError>(), ExportError(ExportError::Code::imageNotAvailable));
  EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"Archival/a.jpg"});
}

// The first photo renders only once the second has begun, so the second is
// ready first: it still takes its name, and its count, after the first.
class ExportBatchOrderTest : public ExportBatchTest {
 protected:
  void SetUp() override {
    // The hook below makes one render wait for another, which can only succeed when two photos are
    // worked on at once. Skipping in SetUp keeps the test body from running.
    if (exportConcurrency() < 2) GTEST_SKIP() << "one core: photos are exported one at a time";
    renders.onRender = [this](const std::string& name) {
      // Renders may call this from different threads, so the flag is read and set under the lock.
      // Waiting on the condition gives the lock up meanwhile, without which the second photo could
      // never set the flag.
      std::unique_lock lock(mutex);
      if (name == second) {
        secondBegun = true;
        begun.notify_all();
      } else if (name == "a.jpg") {
        // Bounded, so that a batch working one photo at a time fails here
        // rather than hangs.
        if (!begun.wait_for(lock, currentStopToken(), std::chrono::seconds(20), [this] { return secondBegun; }))
          ADD_FAILURE() << "the second photo did not begin while the first was under way";
        // Runs while the first photo is still rendering and the second has begun. The mutex is
        // held during the call, so the function must not lock it again.
        if (whileFirstRenders) whileFirstRenders();
      }
    };
  }
  // The name of the photo whose start frees the first one; a test using another name must set it
  // before the run, or the first render waits out its full time.
  std::string second = "b.jpg";
  std::function<void()> whileFirstRenders;
  std::mutex mutex;
  std::condition_variable_any begun;
  bool secondBegun = false;
};

TEST_F(ExportBatchOrderTest, APhotoReadyEarlyIsNamedAndCountedAfterTheOneBeforeIt) {
  LogCapture log;
  auto result = run(request({itemNamed("a.jpg"), itemNamed("b.jpg")}));
  EXPECT_FALSE(result.error);
  EXPECT_EQ(result.statuses, (Statuses{Status::beginPrepare(), Status::beginExport(), Status::exportProgress(0.5),
                                       Status::exportProgress(1.0), Status::success()}));
  EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"Archival/a.jpg", "Archival/b.jpg"}));
  std::vector<std::string> completed;
  // "Export completed " is 17 characters long, so the five after it are the file name, such as
  // "a.jpg". Filtering on this prefix leaves out the lines that mark a start, which may come in
  // either order.
  for (const auto& line : log.messages("ExportClient", "ImageWriterService"))
    if (line.starts_with("Export completed ")) completed.push_back(line.substr(17, 5));
  EXPECT_EQ(completed, (std::vector<std::string>{"a.jpg", "b.jpg"}));
}

TEST_F(ExportBatchOrderTest, ANewSuffixNeverTakesTheNameOfAPhotoUnderWay) {
  // The first photo's name is taken while it renders; "a 2.jpg" is the
  // second photo's, already begun, so the first takes "a 3.jpg".
  second = "a 2.jpg";
  whileFirstRenders = [this] { writeText(at("Archival/a.jpg"), "someone else's"); };
  auto result = run(request({itemNamed("a.jpg"), itemNamed("a 2.jpg")}));
  EXPECT_FALSE(result.error);
  // The names are expected in byte order, where the space in "a 2.jpg" sorts before the dot in
  // "a.jpg".
  EXPECT_EQ(filesIn(folder.path()),
            (std::vector<std::string>{"Archival/a 2.jpg", "Archival/a 3.jpg", "Archival/a.jpg"}));
  EXPECT_EQ(contentsOf(at("Archival/a.jpg")), "someone else's");
}

TEST_F(ExportBatchOrderTest, APhotoAfterAFailedOneIsNotWrittenThoughItWasUnderWay) {
  renders.failing.insert("a.jpg");
  auto result = run(request({itemNamed("a.jpg"), itemNamed("b.jpg")}));
  // No progress is reported at all: the second photo may be ready, but it can only be counted
  // after the first, which failed.
  EXPECT_EQ(result.statuses, (Statuses{Status::beginPrepare(), Status::beginExport()}));
  EXPECT_EQ(result.errorAs<ExportError>(), ExportError(ExportError::Code::imageNotAvailable));
  EXPECT_TRUE(filesIn(folder.path()).empty());
}

TEST_F(ExportBatchTest, ATemplateThatCannotBeResolvedEndsTheBatchBeforeWriting) {
  auto result = run(request({itemNamed("a.jpg")}, CollisionStrategy::autoSuffix, "../{filename}.{ext}"));
  // The stream ends before beginExport, so the template is resolved for the batch before the first
  // file is touched.
  EXPECT_EQ(result.statuses, Statuses{Status::beginPrepare()});
  // The line below dereferences this error, so a missing one has to end the test here.
  ASSERT_TRUE(result.errorAs<ExportPathResolver::UnusablePath>());
  EXPECT_STREQ(result.errorAs<ExportPathResolver::UnusablePath>()->what(),
               "The export path template gives an unusable path: '../a.jpg'");
  // The two failures have types of their own: a template that resolves to a path that cannot be
  // used, and one that is itself invalid.
  EXPECT_TRUE(result.errorAs<ExportPathResolver::InvalidTemplate>() == std::nullopt);
  result = run(request({itemNamed("a.jpg")}, CollisionStrategy::autoSuffix, "{Preset}/{filename}"));
  EXPECT_TRUE(result.errorAs<ExportPathResolver::InvalidTemplate>());
  // Not even the preset's folder may have been created.
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST_F(ExportBatchTest, AReplacementKeepsTheOldFileUntilTheNewOneIsComplete) {
  writeText(at("Archival/a.jpg"), "old photo");
  renders.failing.insert("a.jpg");
  auto result = run(request({itemNamed("a.jpg")}, CollisionStrategy::overwrite));
  EXPECT_EQ(result.errorAs<ExportError>(), ExportError(ExportError::Code::imageNotAvailable));
  // The old bytes survive because the new photo is not written over them in place; it takes the
  // name only once it is complete.
  EXPECT_EQ(contentsOf(at("Archival/a.jpg")), "old photo");
  EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"Archival/a.jpg"});

  // The renderer is shared by both runs, so the second would fail as well without this.
  renders.failing.clear();
  result = run(request({itemNamed("a.jpg")}, CollisionStrategy::overwrite));
  EXPECT_FALSE(result.error);
  // FF D8 are the first two bytes of a JPEG file, so the text written before has been replaced by
  // an encoded photo.
  EXPECT_EQ(contentsOf(at("Archival/a.jpg")).substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"Archival/a.jpg"});
}

TEST_F(ExportBatchTest, AFullDiskLeavesNeitherAPartialNorATemporaryFile) {
  writeText(at("Archival/a.jpg"), "old photo");
  ImageWriterService::Options full;
  // Shared by the photos written at once.
  auto written = std::make_shared<std::atomic<std::size_t>>(0);
  full.write = [written](int descriptor, const void* data, std::size_t size) -> ssize_t {
    // Fails like a full disk, with -1 and errno, once more than 1000 bytes have gone out. For
    // calls made one after another that each write 512 bytes, the total is 1024 after the second
    // and the third fails.
    if (*written > 1000) {
      errno = ENOSPC;
      return -1;
    }
    // Writes fewer bytes than asked for, as write() may; the caller has to come back with the
    // rest.
    const ssize_t count = ::write(descriptor, data, std::min<std::size_t>(size, 512));
    *written += count > 0 ? static_cast<std::size_t>(count) : 0;
    return count;
  };
  auto result = run(request({itemNamed("a.jpg"), itemNamed("b.jpg")}, CollisionStrategy::overwrite), full);
  EXPECT_EQ(result.statuses, (Statuses{Status::beginPrepare(), Status::beginExport()}));
  ASSERT_TRUE(result.errorAs<FileError>());
  EXPECT_EQ(result.errorAs<FileError>()->posixError, ENOSPC);
  // "b.jpg" had no earlier file, so its absence shows that no partial photo got a final name, and
  // the full list shows that no staging file stayed behind.
  EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"Archival/a.jpg"});
  EXPECT_EQ(contentsOf(at("Archival/a.jpg")), "old photo");
}

TEST_F(ExportBatchTest, AFailedWriteNamesTheDestinationAndItsCause) {
  struct Case {
    int error;
    FileError::Code code;
    const char* message;
  };
  // A null message marks the error without a wording of its own; the check then expects the
  // general sentence with the whole path.
  const Case cases[] = {
      {ENOSPC, FileError::Code::fileWriteOutOfSpace, "There isn’t enough space on the disk to save “a.jpg”."},
      {EDQUOT, FileError::Code::fileWriteOutOfSpace,
       "There isn’t enough space left in your disk quota to save “a.jpg”."},
      {EACCES, FileError::Code::fileWriteNoPermission, "You don’t have permission to save the file “a.jpg”."},
      {EROFS, FileError::Code::fileWriteVolumeReadOnly,
       "The file “a.jpg” couldn’t be saved because the volume is read-only."},
      {EIO, FileError::Code::fileWriteUnknown, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    writeText(at("Archival/a.jpg"), "old photo");
    ImageWriterService::Options failing;
    // Part of the file goes out before the failure, as on a disk that fills.
    auto calls = std::make_shared<int>(0);
    failing.write = [calls, error = c.error](int descriptor, const void* data, std::size_t size) -> ssize_t {
      // The first call writes up to 100 bytes and the second fails, so there is a partial file to
      // clear away. A plain integer is enough, as the batch has a single photo.
      if (++*calls > 1) {
        errno = error;
        return -1;
      }
      return ::write(descriptor, data, std::min<std::size_t>(size, 100));
    };
    auto result = run(request({itemNamed("a.jpg")}, CollisionStrategy::overwrite), failing);
    const auto error = result.errorAs<FileError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, c.code);
    EXPECT_EQ(error->posixError, c.error);
    // The bytes went to a staging file, but the error must name the destination that was asked
    // for; the check for ".partial" further down guards the message in the same way.
    EXPECT_EQ(error->path, at("Archival/a.jpg").string());
    const std::string message = error->what();
    if (c.message) {
      EXPECT_EQ(message, c.message);
    } else {
      EXPECT_EQ(message, "The file couldn’t be saved. (" + at("Archival/a.jpg").string() + ")");
    }
    EXPECT_EQ(message.find(".partial"), std::string::npos);
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"Archival/a.jpg"});
    EXPECT_EQ(contentsOf(at("Archival/a.jpg")), "old photo");
  }
}

// An export in a child process (`child-export`), with its standard input
// and output piped to the test. Killed, if it still runs, when it goes.
class ChildExport {
 public:
  // Every failure to start leaves the members in a state the other methods accept: line() then
  // answers empty text and wait() answers -1.
  explicit ChildExport(std::vector<std::string> arguments) {
    int input[2], output[2];
    // Close-on-exec keeps the test's own ends out of this child and out of any started later. A
    // child holding the write end of its own input would never see that input end.
    if (::pipe2(input, O_CLOEXEC) != 0) return;
    if (::pipe2(output, O_CLOEXEC) != 0) {
      ::close(input[0]);
      ::close(input[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made as descriptors 0 and 1 do not carry the close-on-exec flag, so these two
    // stay open in the program that is started.
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    std::string program = PELORA_CHILD_EXPORT;
    // The pointers refer to `program` and to the strings in `arguments`, which both live until the
    // spawn has returned. The list must end in a null pointer.
    std::vector<char*> argv{program.data()};
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // After a failed spawn the process id is not defined, so it is set back to 0, which stands for
    // no child.
    if (::posix_spawn(&child_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) child_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    // Only the test's ends are kept. Were the write end of the output still open here, line()
    // would never see the output end after the child has gone.
    input_ = input[1];
    output_ = output[0];
  }
  // The input is closed first, then a child not yet waited for is killed and reaped, so that no
  // process outlives the test. After wait() the id is 0, and no signal goes to an id the system
  // may have given to another process.
  ~ChildExport() {
    release();
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      wait();
    }
    if (output_ >= 0) ::close(output_);
  }
  // A copy would close the same descriptors and signal the same process a second time.
  ChildExport(const ChildExport&) = delete;
  ChildExport& operator=(const ChildExport&) = delete;

  // The next line the child prints, without its line break; empty once its
  // output ends.
  std::string line() {
    // Blocks until a line or the end of the output arrives. Reading byte by byte leaves whatever
    // follows the line break in the pipe for the next call.
    std::string text;
    char c = 0;
    while (output_ >= 0 && ::read(output_, &c, 1) == 1 && c != '\n') text += c;
    return text;
  }
  // Ends the child's standard input.
  void release() {
    // Resetting the descriptor makes a second call harmless, such as the destructor's after a test
    // has already released the child; the number might by then belong to another file.
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }
  // Only sends the signal; the id stays set, and wait() or the destructor still has to reap the
  // child.
  void kill() {
    if (child_ > 0) ::kill(child_, SIGKILL);
  }
  // The child's exit status once it has ended; -1 when it was killed or
  // never ran.
  int wait() {
    int status = 0;
    // Blocks until the child ends, so a child held on its input must be released or killed first.
    // Clearing the id afterwards makes a further call answer -1.
    if (child_ <= 0 || ::waitpid(child_, &status, 0) != child_) return -1;
    child_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t child_ = 0;
  int input_ = -1, output_ = -1;
};

// Runs the export of "a.jpg" into `folder` in a child process and kills it
// with SIGKILL once it is writing: what it wrote stays on disk as a crash
// leaves it. False when the child cannot be run or never writes.
bool killExportWhileItWrites(const fs::path& folder) {
  ChildExport child({"killed", folder.string()});
  // The child prints this after its first write, so part of the photo is on disk before the signal
  // is sent.
  const bool writing = child.line() == "writing";
  child.kill();
  // Once the child is reaped, the descriptors it held are closed too, so the caller sees the
  // folder as a dead writer leaves it.
  child.wait();
  return writing;
}

// The names of hidden staging files anywhere below `folder`.
std::vector<std::string> stagingFilesIn(const fs::path& folder) {
  // Goes by the leading dot and the ending alone, so a file like ".notes.partial" would be listed
  // as well; names are relative to `folder`.
  std::vector<std::string> names;
  for (const auto& name : filesIn(folder))
    if (fs::path(name).filename().string().starts_with(".") && name.ends_with(".partial")) names.push_back(name);
  return names;
}

// Waits until the coarse clock the file system dates files by has moved on
// past the last change of `path`, as it has for the file of any export that
// has been writing a while: no rule by dates could tell it from a file of an
// export cut off.
void waitForTheClockToPass(const fs::path& path) {
  struct stat status {};
  // A fatal check in a helper leaves only the helper; the calling test goes on.
  ASSERT_EQ(::lstat(path.c_str(), &status), 0);
  // Seconds and nanoseconds become one number, so 5 s and 20 ns give 5000000020 and a single
  // comparison is enough.
  const auto changed = static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec;
  for (;;) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    // The clock must be strictly later: with equal readings, a file changed just now would look
    // the same as this one.
    if (static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec > changed) return;
    sched_yield();
  }
}

TEST_F(ExportBatchTest, TheNextExportIntoAFolderRemovesWhatAKilledExportLeftThere) {
  ASSERT_TRUE(killExportWhileItWrites(folder.path()));
  // Listed before ".notes.partial" is written, which this helper would count too.
  const auto left = stagingFilesIn(folder.path());
  ASSERT_EQ(left.size(), 1u) << "the killed export left no staging file";
  // The staging file lies in the destination's own folder and carries the photo's name behind a
  // dot.
  EXPECT_TRUE(left.front().starts_with("Archival/.a.jpg.")) << left.front();
  waitForTheClockToPass(at(left.front()));
  // A file of another kind beside it stays.
  writeText(at("Archival/.notes.partial"), "kept");

  // Another photo is exported on purpose: what clears the old file is an export into the same
  // folder, not a new attempt at "a.jpg".
  auto result = run(request({itemNamed("b.jpg")}));
  EXPECT_FALSE(result.error);
  EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"Archival/.notes.partial", "Archival/b.jpg"}));
}

// Two other exports into one folder, each in its own process: one was killed
// while it wrote, one is still writing. The next export removes the killed
// one's staging file and leaves the live one's, which writes all its photos.
TEST_F(ExportBatchTest, AnExportSweepsTheFileOfAKilledExportButNotOfOneStillWritingInAnotherProcess) {
  // None of these is "a.jpg" or "b.jpg", which the killed export and the one in this process use,
  // so the three exports never compete for a name.
  const std::vector<std::string> photos{"c.jpg", "d.jpg", "e.jpg", "f.jpg", "g.jpg", "h.jpg", "i.jpg", "j.jpg"};
  std::vector<std::string> arguments{"held", folder.path().string()};
  arguments.insert(arguments.end(), photos.begin(), photos.end());
  ChildExport live(arguments);
  // Blocks until the child has opened its first staging file and stands still just before writing
  // to it.
  const std::string writing = live.line();
  ASSERT_TRUE(writing.starts_with("writing ")) << "the live export never wrote";
  const fs::path held = writing.substr(std::string("writing ").size());
  ASSERT_TRUE(fs::exists(held));

  ASSERT_TRUE(killExportWhileItWrites(folder.path()));
  std::vector<std::string> killed;
  // The live export's staging file is in this folder as well, so the killed one is picked out by
  // its photo's name.
  for (const auto& name : stagingFilesIn(folder.path()))
    if (name.starts_with("Archival/.a.jpg.")) killed.push_back(name);
  ASSERT_EQ(killed.size(), 1u) << "the killed export left no staging file";
  // Both files are now older than the clock's current reading, so the sweep must tell them apart
  // by something other than their age.
  waitForTheClockToPass(at(killed.front()));
  waitForTheClockToPass(held);

  auto result = run(request({itemNamed("b.jpg")}));
  EXPECT_FALSE(result.error);
  EXPECT_FALSE(fs::exists(at(killed.front())));
  // The live export has not moved since it printed its line, so only the sweep could have removed
  // this file.
  EXPECT_TRUE(fs::exists(held));

  // The end of its input lets the child's first write go on; without it the wait below would never
  // return.
  live.release();
  // The child exits with 0 only when it collected no error and as many statuses as there are
  // photos plus three, here 11.
  EXPECT_EQ(live.wait(), 0);
  std::vector<std::string> written{"Archival/b.jpg"};
  for (const auto& photo : photos) written.push_back("Archival/" + photo);
  EXPECT_EQ(filesIn(folder.path()), written);
}

// A staging file of this process is kept while its writer holds it, whether
// or not a batch runs it; one no writer holds beside it goes.
TEST_F(ExportBatchTest, AStagingFileIsKeptWhileItsWriterHoldsIt) {
  fs::create_directories(at("Archival"));
  // Stays in scope to the end of the test, so the file counts as held during the sweep.
  const StagedFile writing(at("Archival/a.jpg"));
  // The name follows the writers' pattern, ten characters between the photo's name and the ending,
  // but the file is written and closed by plain code, so nothing holds it.
  const fs::path left = at("Archival/.b.jpg.0123456789.partial");
  writeText(left, "half a photo");
  waitForTheClockToPass(writing.temporaryPath());
  waitForTheClockToPass(left);
  // The return value counts the files removed: one of the two.
  EXPECT_EQ(StagedFile::removeLeftovers(at("Archival")), 1u);
  EXPECT_TRUE(fs::exists(writing.temporaryPath()));
  EXPECT_FALSE(fs::exists(left));
}

TEST_F(ExportBatchTest, AnExportStillWritingKeepsItsStagingFileWhileAnotherExportsIntoItsFolder) {
  // The first export stops in its first write until the second is done.
  std::mutex mutex;
  std::condition_variable changed;
  bool writing = false, released = false;
  ImageWriterService::Options held;
  held.write = [&](int descriptor, const void* data, std::size_t size) -> ssize_t {
    {
      std::unique_lock lock(mutex);
      // Tells the test that the first export has reached its first write, then waits. Once
      // `released` is set, later writes pass through without stopping.
      writing = true;
      changed.notify_all();
      changed.wait(lock, [&] { return released; });
    }
    return ::write(descriptor, data, size);
  };
  // Runs as a task so that this thread is free to carry out the second export while the first
  // stands still. The hook refers to the locals above, which therefore have to outlive the task.
  Task<StreamResult> first([&] { return run(request({itemNamed("a.jpg")}), held); });
  {
    std::unique_lock lock(mutex);
    // From here on the staging file exists, as the hook is called with its open descriptor.
    changed.wait(lock, [&] { return writing; });
  }
  const auto staged = stagingFilesIn(folder.path());
  ASSERT_EQ(staged.size(), 1u);
  waitForTheClockToPass(at(staged.front()));

  // Uses the default write function; with the held one it would wait for a release that only comes
  // after it.
  auto second = run(request({itemNamed("b.jpg")}));
  EXPECT_FALSE(second.error);
  // The list must be the same as before: the first export's file is still there and the second has
  // left none of its own.
  EXPECT_EQ(stagingFilesIn(folder.path()), staged);
  {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
  // Waits for the first export to finish, so the folder below is in its final state.
  EXPECT_FALSE(first.value().error);
  EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"Archival/a.jpg", "Archival/b.jpg"}));
}

TEST(StagedFileNames, OnlyTheWritersOwnTemporaryNamesAreTaken) {
  // The pattern is a dot, the file name, a dot, ten characters from digits and lower-case letters,
  // and ".partial". Letters beyond f count as well, as the next name shows.
  EXPECT_TRUE(StagedFile::isTemporaryName(".IMG_1.jpg.0a1b2c3d4e.partial"));
  EXPECT_TRUE(StagedFile::isTemporaryName(".a.zzzzzzzzzz.partial"));
  // Each name breaks one part of the pattern: no leading dot, capitals, nine characters instead of
  // ten, no dot before them, an empty file name, a cut ending, or the parts in another order. The
  // last one has no such characters at all.
  for (const char* name : {"IMG_1.jpg.0a1b2c3d4e.partial", ".IMG_1.jpg.0A1B2C3D4E.partial", ".IMG_1.jpg.0a1b2c3d4.partial",
                           ".IMG_1.jpg0a1b2c3d4e.partial", "..0a1b2c3d4e.partial", ".IMG_1.jpg.0a1b2c3d4e.partia",
                           ".IMG_1.jpg.partial-0a1b2c3d", ".notes.partial"})
    EXPECT_FALSE(StagedFile::isTemporaryName(name)) << name;
}

TEST_F(ExportBatchTest, AFolderThatCannotBeMadeNamesTheFileAskedFor) {
  // A file where the template's folder should be.
  writeText(at("Archival"), "not a folder");
  auto result = run(request({itemNamed("a.jpg")}));
  const auto error = result.errorAs<FileError>();
  ASSERT_TRUE(error);
  // What fails is making the folder "Archival", yet the error gives the photo's full destination.
  EXPECT_EQ(error->path, at("Archival/a.jpg").string());
  EXPECT_EQ(contentsOf(at("Archival")), "not a folder");
}

TEST_F(ExportBatchTest, ANameTakenAfterPreparingIsNeverOverwritten) {
  // Another program writes the first photo's destination while it renders.
  renders.onRender = [&](const std::string& name) {
    // Rendering comes after the names were chosen, so the name was free when the batch was
    // prepared and is taken by the time the photo is finished. The hook stays set and does the
    // same in both runs further down.
    if (name == "a.jpg") writeText(at("Archival/a.jpg"), "someone else's");
  };
  auto result = run(request({itemNamed("a.jpg"), itemNamed("b.jpg")}));
  EXPECT_FALSE(result.error);
  EXPECT_EQ(contentsOf(at("Archival/a.jpg")), "someone else's");
  EXPECT_EQ(filesIn(folder.path()),
            (std::vector<std::string>{"Archival/a 2.jpg", "Archival/a.jpg", "Archival/b.jpg"}));

  // Skip leaves the photo unwritten; overwrite takes the name.
  fs::remove_all(at("Archival"));
  // The folder was just emptied, so preparing finds the name free and does not skip the photo; the
  // strategy has to be applied again when the finished file is to take its name.
  result = run(request({itemNamed("a.jpg")}, CollisionStrategy::skip));
  EXPECT_EQ(result.statuses.back(), Status::success());
  EXPECT_EQ(contentsOf(at("Archival/a.jpg")), "someone else's");
  EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"Archival/a.jpg"});
  fs::remove_all(at("Archival"));
  result = run(request({itemNamed("a.jpg")}, CollisionStrategy::overwrite));
  EXPECT_EQ(contentsOf(at("Archival/a.jpg")).substr(0, 2), "\xFF\xD8");
}

TEST_F(ExportBatchTest, ACancelledBatchStopsBeforeTheNextFile) {
  // The second photo renders until the run is cancelled; the run then
  // finishes encoding it but gives it no name.
  renders.onRender = [](const std::string& name) {
    if (name != "b.jpg") return;
    std::mutex mutex;
    std::condition_variable_any cancelled;
    std::unique_lock lock(mutex);
    // The condition is never true, so only a stop request ends this wait; a run that is not
    // cancelled would hang here.
    cancelled.wait(lock, currentStopToken(), [] { return false; });
  };
  withExportDependencies(renders, [&] {
    ImageWriterService writer;
    auto [stream, continuation] = AsyncStream<ExportBatchStatus>::makeStream();
    const auto batch = request({itemNamed("a.jpg"), itemNamed("b.jpg"), itemNamed("c.jpg")});
    // Calls the batch function directly instead of through the client, so that the test has the
    // task in hand. The batch and the writer are captured by reference, which is sound because the
    // task is waited for in this scope.
    Task<void> task([&, continuation = continuation] { runExportBatch(batch, continuation, writer); });
    // Links the two ends: when the stream is given up, the task is cancelled, and that frees the
    // second photo's render.
    continuation.onTermination([task](AsyncStreamTermination) { task.cancel(); });
    // Collecting stops at the first progress status, which comes once "a.jpg" is written and while
    // "b.jpg" is still held.
    auto result = collect(std::move(stream),
                          [](const Status& status) { return status.kind == Status::Kind::exportProgress; });
    // Without this wait the folder could be examined while the cancelled run is still tidying up.
    task.wait();
    EXPECT_EQ(result.statuses.back(), Status::exportProgress(1.0 / 3));
  });
  EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"Archival/a.jpg"});
}

TEST_F(ExportBatchTest, OnePhotoEncodesToBytesAndLeavesNoFile) {
  const fs::path temporary = folder.path() / "tmp";
  fs::create_directories(temporary);
  // Temporary files go to an empty folder of the test's own, where anything left behind would
  // show.
  ScopedEnvironmentVariable tmpdir("TMPDIR", temporary.string());
  const ExportRenderRequest render{request({}).settings, itemNamed("a.jpg")};
  withExportDependencies(renders, [&] {
    auto client = liveExportClient(std::make_shared<const ImageWriterService>());
    const Data bytes = client.exportRender(render);
    // Fatal, because the next lines index the bytes; inside the lambda it ends only the lambda.
    ASSERT_GT(bytes.size(), 100u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
  });
  EXPECT_TRUE(fs::is_empty(temporary));
  // The second half covers the failing path: the render error reaches the caller as an exception,
  // and the temporary folder must be empty then too.
  renders.failing.insert("a.jpg");
  withExportDependencies(renders, [&] {
    auto client = liveExportClient(std::make_shared<const ImageWriterService>());
    EXPECT_THROW(client.exportRender(render), ExportError);
  });
  EXPECT_TRUE(fs::is_empty(temporary));
}

TEST_F(ExportBatchTest, EncodingToBytesLeavesOtherFilesOfTheTemporaryFolderAlone) {
  const fs::path temporary = folder.path() / "tmp";
  fs::create_directories(temporary);
  ScopedEnvironmentVariable tmpdir("TMPDIR", temporary.string());
  // A fixed UUID makes the name predictable, so that the test can occupy it beforehand.
  const UUID uuid = UUID::fromInteger(7);
  // Another process's file, at the name the export's UUID gives.
  std::ofstream(temporary / uuid.uuidString()) << "theirs";
  const ExportRenderRequest render{request({}).settings, itemNamed("a.jpg")};
  withExportDependencies(renders, [&] {
    // Overrides the generator inside the export dependencies, so the client built within draws
    // exactly the UUID whose name is taken.
    withDependencies([&](DependencyValues& values) { values.set<UUIDGenerator>(UUIDGenerator::constant(uuid)); },
                     [&] {
                       auto client = liveExportClient(std::make_shared<const ImageWriterService>());
                       const Data bytes = client.exportRender(render);
                       ASSERT_GT(bytes.size(), 100u);
                       EXPECT_EQ(bytes[0], 0xFF);
                     });
  });
  std::ifstream theirs(temporary / uuid.uuidString());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(theirs), {}), "theirs");
  // Counts the entries of the folder: one means that the export's own temporary file is gone and
  // the other file is still there.
  EXPECT_EQ(std::distance(fs::directory_iterator(temporary), fs::directory_iterator()), 1) << "nothing left but theirs";
}

TEST_F(ExportBatchTest, PreparingNamesFilesAfterTheirFormat) {
  using F = ExportFormat;
  EXPECT_EQ(fileExtension(F::HEIFFormat{}), "heif");
  // Both HEIF variants share one extension, so the file name does not tell them apart.
  EXPECT_EQ(fileExtension(F::HEIF10Format{}), "heif");
  EXPECT_EQ(fileExtension(F::JPGFormat{}), "jpg");
  EXPECT_EQ(fileExtension(F::TIFFFormat{}), "tiff");
  EXPECT_EQ(fileExtension(F::PNGFormat{}), "png");
  writeText(at("Archival/b.heif"), "x");
  auto batch = request({itemWithFileName("a.jpg", "a.CR3"), itemWithFileName("b.jpg", "b.NEF")}, CollisionStrategy::overwrite);
  // The format decides the extension: "a.CR3" becomes "a.heif", and "b.NEF" becomes "b.heif",
  // which exists already.
  batch.settings.format.dataFormat = F::HEIFFormat{0.5};
  const auto prepared = prepareBatch(batch);
  ASSERT_EQ(prepared.items.size(), 2u);
  EXPECT_EQ(prepared.items[0].destination.url.fileSystemPath(), at("Archival/a.heif").string());
  // The flag reports whether a file is there to be replaced, not the strategy: both photos use
  // overwrite, but only "b.heif" was on disk.
  EXPECT_FALSE(prepared.items[0].replacesExisting);
  EXPECT_TRUE(prepared.items[1].replacesExisting);
  EXPECT_EQ(prepared.items[1].render, renderOf("b.jpg"));
  EXPECT_EQ(prepared.items[1].destination.description(), "File: " + at("Archival/b.heif").string());
}

TEST_F(ExportBatchTest, ExportFoldersAreCreatedWithTheirParents) {
  auto client = liveExportClient(std::make_shared<const ImageWriterService>());
  client.createExportDirectory(URL::fileURL(at("a/b/c").string(), DirectoryHint::isDirectory));
  // Making a folder that exists is no error, so callers need not check for it first.
  client.createExportDirectory(URL::fileURL(at("a/b/c").string(), DirectoryHint::isDirectory));
  EXPECT_TRUE(fs::is_directory(at("a/b/c")));
  // A regular file in the place of a parent folder is an error, and it surfaces as a FileError.
  writeText(at("file"), "x");
  EXPECT_THROW(client.createExportDirectory(URL::fileURL(at("file/sub").string(), DirectoryHint::isDirectory)),
               FileError);
}

TEST_F(ExportBatchTest, TheTestValueReportsAndThrowsBeforeAnyStream) {
  const ExportClient client = ExportClient::testValue();
  ExpectedIssues issue("Unimplemented: 'ExportClient.exportBatch'");
  // The exception comes from the call itself, so there is no stream whose end would have to be
  // checked for it.
  EXPECT_THROW(client.exportBatch(request({})), UnimplementedError);
  EXPECT_EQ(issue.matched(), 1);
  EXPECT_NE(Status::beginPrepare(), Status::beginExport());
  // Equality takes in the fraction as well as the kind, which the comparisons of status lists in
  // the tests above depend on.
  EXPECT_EQ(Status::exportProgress(0.5), Status::exportProgress(0.5));
  EXPECT_NE(Status::exportProgress(0.5), Status::exportProgress(0.25));
}

}  // namespace
}  // namespace pelora

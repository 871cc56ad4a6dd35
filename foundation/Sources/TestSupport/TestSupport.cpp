/*
 * Gives tests their folders, temporary changes of the environment and a count of threads.
 * `beginTestRunDirectory` clears what ended runs left, makes this run's folder and points TMPDIR
 * at it, so each `TemporaryDirectory` made afterwards under that setting lies inside and goes with
 * it in `removeTestRunDirectory`. The run's folder is one path for the whole process, guarded by a
 * mutex and empty until it has been made. The two scoped classes undo in their destructors what
 * their constructors did.
 */
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string_view>
#include <system_error>

namespace pelora::testing {

std::optional<std::filesystem::path> sharedFixturesDirectory() {
  namespace fs = std::filesystem;
  // $PELORA_SHARED_DIR, when set, is the only place looked at: pointed at
  // an empty folder, it runs the tests as a checkout without the fixtures.
  const char* shared = std::getenv("PELORA_SHARED_DIR");
  const fs::path candidate = shared && *shared ? fs::path(shared) / "fixtures"
                                               : fs::current_path() / ".." / "shared" / "fixtures";
  std::error_code error;
  if (fs::is_directory(candidate, error)) return fs::weakly_canonical(candidate);
  return std::nullopt;
}

namespace {

constexpr std::string_view kRunFolderPrefix = "pelora-test-run-";

std::mutex runFolderMutex;
std::filesystem::path runFolder;

// Folders of earlier runs whose process is gone: a run that ended normally
// removed its own, so these are what a killed or crashed one left.
void removeFoldersOfEndedRuns(const std::filesystem::path& base) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (fs::directory_iterator entry(base, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    // `rfind` with position 0 looks only at the start of the name, so other programs' entries are
    // passed over.
    if (name.rfind(kRunFolderPrefix, 0) != 0) continue;
    const std::string rest = name.substr(kRunFolderPrefix.size());
    // From "pelora-test-run-4711-83" this takes "4711". A name whose id is empty or not all digits
    // is left alone.
    const std::string pid = rest.substr(0, rest.find('-'));
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ignored;
    // A live process has a folder under /proc. When the look-up itself fails the run may still be
    // going, so its folder is kept too.
    if (fs::exists("/proc/" + pid, ignored) || ignored) continue;
    fs::remove_all(entry->path(), ignored);
  }
}

}  // namespace

const std::filesystem::path& testRunDirectory() {
  std::lock_guard lock(runFolderMutex);
  return runFolder;
}

void beginTestRunDirectory() {
  namespace fs = std::filesystem;
  std::lock_guard lock(runFolderMutex);
  // A second call keeps the folder already chosen, so paths handed out earlier stay valid.
  if (!runFolder.empty()) return;
  std::error_code error;
  fs::path base = fs::temp_directory_path(error);
  if (error || !base.is_absolute()) base = "/tmp";
  removeFoldersOfEndedRuns(base);
  std::random_device device;
  for (;;) {
    fs::path candidate = base / (std::string(kRunFolderPrefix) + std::to_string(::getpid()) + "-" +
                                 std::to_string(device() % 1000000000U));
    // True only when this call made the folder. False without an error means the name was taken,
    // and the loop draws another number.
    if (fs::create_directory(candidate, error)) {
      runFolder = std::move(candidate);
      break;
    }
    if (error) {
      // Nowhere to write: the run goes on with the system's folder, as
      // before, rather than not at all.
      std::fprintf(stderr, "Could not make the test run's folder below %s: %s\n", base.c_str(),
                   error.message().c_str());
      // `runFolder` stays empty and TMPDIR as it was, so the removal at the end has nothing to do.
      return;
    }
  }
  ::setenv("TMPDIR", runFolder.c_str(), 1);
  ::setenv("TEST_TMPDIR", runFolder.c_str(), 1);
}

void removeTestRunDirectory() {
  std::lock_guard lock(runFolderMutex);
  if (runFolder.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(runFolder, error);
}

std::optional<std::filesystem::path> testGrabsDirectory() {
  const char* folder = std::getenv("PELORA_TEST_GRABS");
  // A variable that is set but empty counts as not set.
  if (!folder || folder[0] == '\0') return std::nullopt;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::nullopt;
  return std::filesystem::path(folder);
}

TemporaryDirectory::TemporaryDirectory() {
  namespace fs = std::filesystem;
  std::random_device device;
  std::mt19937_64 generator(device());
  for (;;) {
    path_ = fs::temp_directory_path() / ("pelora-test-" + std::to_string(generator() % 1000000000ULL));
    std::error_code error;
    if (fs::create_directory(path_, error)) break;
  }
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, const std::string& value)
    : name_(std::move(name)) {
  // The old value is kept before `setenv`, which may invalidate the pointer that `getenv` gave.
  if (const char* old = std::getenv(name_.c_str())) previous_ = old;
  ::setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
  // A variable that did not exist is removed again rather than left empty, as code can tell the
  // two apart. Nested changes of one variable unwind correctly when destroyed in reverse order.
  if (previous_)
    ::setenv(name_.c_str(), previous_->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

// Linux lists each thread as an entry of /proc/self/task, the main thread included, so a process
// with no other threads gives 1. A folder that cannot be opened gives 0.
std::size_t processThreadCount() {
  std::size_t count = 0;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator("/proc/self/task", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error))
    ++count;
  return count;
}

}  // namespace pelora::testing

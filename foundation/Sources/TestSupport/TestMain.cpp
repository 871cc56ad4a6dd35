// The main of every test executable: a runtime issue that no test expected
// fails the running test, code runs with the test values of its
// dependencies, made afresh for each test, every temporary file of the run
// goes into one folder of its own, removed when the process ends, and no
// host but the loopback address can be reached.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <oneapi/tbb/global_control.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <thread>

#include "Concurrency/KeptThreads.h"
#include "Concurrency/ReservedThreads.h"
#include "Concurrency/TaskPool.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStore/Store.h"
#include "IssueReporting/IssueReporting.h"
#include "ParallelLoops/ParallelLoops.h"
#include "TestSupport/TestSupport.h"

namespace {

class FreshDependencies : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { pelora::resetDependencyDefaults(); }
};

// A suite whose SetUpTestSuite failed has each of its tests skipped, and
// CTest counts a skipped test's run as skipped whatever the exit status: a
// fixture that could not be written (a full disk) would pass unseen. Each
// such test fails instead.
// The suite's result is read at its first test, as GoogleTest decides the
// skip then: a stray failure that lands there between two later tests is not
// taken for the set-up's.
class FailedSuiteSetUp : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& test) override {
    const ::testing::TestSuite* suite = ::testing::UnitTest::GetInstance()->current_test_suite();
    if (suite != started_) {
      started_ = suite;
      setUpFailed_ = suite != nullptr && suite->ad_hoc_test_result().Failed();
    }
    if (setUpFailed_) ADD_FAILURE() << "the set-up of " << test.test_suite_name() << " failed (its message is above)";
  }
  void OnTestSuiteEnd(const ::testing::TestSuite&) override { started_ = nullptr; }

  const ::testing::TestSuite* started_ = nullptr;
  bool setUpFailed_ = false;
};

// A literal loopback address, or the name the system gives it.
bool isLoopbackHost(std::string host) {
  if (host == "localhost" || host == "localhost.localdomain" || host == "ip6-localhost") return true;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  in_addr v4{};
  if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (::inet_pton(AF_INET6, host.c_str(), &v6) == 1)
    return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
  return false;
}

}  // namespace

// Every host name the code under test resolves comes here first, from this
// executable or the libraries it loads (libcurl, Qt's network module): the
// executable's definition takes the place of the C library's. A name other
// than the loopback address fails the running test and resolves to nothing,
// so a test can never wait on, or depend on, a server elsewhere.
extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** result) {
  using Resolve = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
  static const auto resolve = reinterpret_cast<Resolve>(::dlsym(RTLD_NEXT, "getaddrinfo"));
  if (node != nullptr && !isLoopbackHost(node)) {
    pelora::reportIssue(std::string("A test tried to reach the host \"") + node +
                        "\"; tests reach no host but the loopback address");
    return EAI_NONAME;
  }
  if (resolve == nullptr) return EAI_SYSTEM;
  return resolve(node, service, hints, result);
}

int main(int argc, char** argv) {
  // First, so that nothing has chosen a temporary folder yet. Removed at
  // exit, after the statics made from here on are gone (a cache that
  // closes its files on teardown).
  pelora::testing::beginTestRunDirectory();
  std::atexit(pelora::testing::removeTestRunDirectory);
  // The machine's removable volumes (a card in its reader, an image another
  // program mounted under /media) are not the tests': they see only the
  // volumes they make, and so do the executables they start (see
  // MountedVolumes.h).
  ::setenv("PELORA_MACHINE_MEDIA", "hidden", 1);
  // Held from the start so that oneTBB's worker threads can be joined before
  // exit: a worker still running while the runtime tears down races with
  // library destructors.
  oneapi::tbb::task_scheduler_handle workers{oneapi::tbb::attach{}};
  // Before any parallel work: oneTBB's workers come from threads reserved
  // for it, so that a test the system refuses threads to cannot end the run.
  pelora::prepareParallelWorkers();
  // As in the application: Qt and GLib handle a refused thread badly.
  pelora::ThreadReserve::waitOutRefusalsOf("libQt6Core.so");
  pelora::ThreadReserve::waitOutRefusalsOf("libglib-2.0.so");
  ::testing::InitGoogleTest(&argc, argv);
  pelora::setIssueHandler([](const pelora::Issue& issue) {
    ADD_FAILURE_AT(issue.file.c_str(), static_cast<int>(issue.line)) << "Unexpected runtime issue: " << issue.message;
  });
  pelora::setDefaultDependencyContext(pelora::DependencyContext::test);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshDependencies);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FailedSuiteSetUp);
  const int status = RUN_ALL_TESTS();
  // Effects cancelled when their stores went away may still be finishing on
  // the task pool; they must be done before statics are torn down.
  if (!pelora::waitForCancelledEffects(std::chrono::seconds(20))) {
    std::fputs("Cancelled effects were still running 20 s after the tests ended\n", stderr);
    return status == 0 ? 1 : status;
  }
  // A thread of the task pool that ran parallel work (a decode, a render)
  // stays attached to oneTBB until it ends, and the pool's threads never end,
  // so after such work finalize cannot join the workers. That is harmless
  // once no job of the pool runs or waits to start (a job asleep in a wait
  // stays asleep): then nothing of ours runs while the runtime tears down.
  // Work still queued or running is the fault.
  // A job the last test let go of (a detached task finishing its last
  // step) may still be running for a moment on a loaded machine: the pool is
  // given a few seconds to go quiet before what runs is judged a fault.
  // A job blocked in a wait is not always asleep for good: an observation's
  // fetch waiting for its database's writer runs on a moment later, into
  // statics being torn down. So the pool is first given two seconds to go
  // wholly idle; only then is a job still blocked taken as asleep.
  auto idle = [](const pelora::TaskPool::Statistics& pool) {
    return pool.queued == 0 && pool.idle == pool.threads;
  };
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
       !idle(pelora::TaskPool::shared().statistics()) && std::chrono::steady_clock::now() < deadline;)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  auto quiet = [](const pelora::TaskPool::Statistics& pool) {
    return pool.queued == 0 && pool.idle + pool.blocked == pool.threads;
  };
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       !quiet(pelora::TaskPool::shared().statistics()) && std::chrono::steady_clock::now() < deadline;)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  pelora::endThreadsOfTheirOwn();
  const bool joined = oneapi::tbb::finalize(workers, std::nothrow);
  const auto pool = pelora::TaskPool::shared().statistics();
  const bool poolQuiet = quiet(pool);
  if (!joined && !(pool.threads > 0 && poolQuiet)) {
    std::fprintf(stderr,
                 "oneTBB worker threads are still in use at exit (a task arena outlived the tests; "
                 "task pool: %zu threads, %zu idle, %zu blocked, %zu queued)\n",
                 pool.threads, pool.idle, pool.blocked, pool.queued);
    return status == 0 ? 1 : status;
  }
  return status;
}

#include "ProjectApp/StoragePreparation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <string>
#include <vector>

#include "Concurrency/Task.h"

namespace pelora {
namespace {

ProjectDatabaseReference reference(const char* path) { return ProjectDatabaseReference(URL::fileURL(path, false)); }

// Waits (without sleeping) until `count` callers are suspended.
void waitForWaiters(StoragePreparation& preparation, std::size_t count) {
  while (preparation.waitingCount() < count) std::this_thread::yield();
}

std::string outcome(StoragePreparation& preparation) {
  try {
    return preparation.databaseReference().fileUrl.fileSystemPath();
  } catch (const StorageNotPreparedError&) {
    return "not prepared";
  }
}

TEST(StoragePreparation, WaitersGetTheReferenceOrTheFailureAndLaterCallersTheState) {
  struct Case {
    const char* name;
    std::function<void(StoragePreparation&)> settle;
    const char* waiters;
    const char* later;
  };
  const std::vector<Case> cases{
      {"provide", [](auto& p) { p.provide(reference("/A/Project.sqlite")); }, "/A/Project.sqlite", "/A/Project.sqlite"},
      {"fail", [](auto& p) { p.fail(); }, "not prepared", "not prepared"},
      {"fail then provide",
       [](auto& p) {
         p.fail();
         p.provide(reference("/B/Project.sqlite"));
       },
       "not prepared", "/B/Project.sqlite"},
      {"provide then fail",
       [](auto& p) {
         p.provide(reference("/C/Project.sqlite"));
         p.fail();
       },
       "/C/Project.sqlite", "/C/Project.sqlite"},
      // A caller that asks after the document closed must not wait for a
      // storage that will never come.
      {"closed", [](auto& p) { p.close(); }, "not prepared", "not prepared"},
  };
  for (const auto& c : cases) {
    StoragePreparation preparation;
    std::vector<Task<std::string>> callers;
    for (int i = 0; i < 2; ++i) callers.emplace_back([&] { return outcome(preparation); });
    waitForWaiters(preparation, 2);
    c.settle(preparation);
    for (auto& caller : callers) EXPECT_EQ(caller.value(), c.waiters) << c.name;
    // Asked from another thread so that a wait that never ends fails the
    // case instead of hanging the test: after a bounded wait the caller is
    // released by a failure.
    auto later = std::async(std::launch::async, [&] { return outcome(preparation); });
    if (later.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
      ADD_FAILURE() << c.name << ": a later caller is left waiting";
      preparation.fail();
    }
    EXPECT_EQ(later.get(), c.later) << c.name;
  }
}

}  // namespace
}  // namespace pelora

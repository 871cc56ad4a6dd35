/*
 * Checks that a task-local's value follows the scope that bound it: an inner binding hides the
 * outer one until it ends, a throw unbinds too, and a plain new thread sees the default. A
 * captured context carries bindings to another thread, where they replace that thread's own until
 * the scope closes. The tests share two global task-locals, so each must leave them unbound for
 * the others' checks.
 */
#include "Concurrency/TaskLocal.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace pelora {
namespace {

TaskLocal<std::optional<std::string>> barrierID;
// Reads true while unbound, so a test that binds false can tell a carried value from the default.
TaskLocal<bool> undoActive(true);

TEST(TaskLocal, BindingsNestAndEndWithTheirScope) {
  EXPECT_EQ(barrierID.get(), std::nullopt);
  EXPECT_FALSE(barrierID.isBound());
  barrierID.withValue("a", [] {
    EXPECT_EQ(barrierID.get(), "a");
    undoActive.withValue(false, [] {
      EXPECT_EQ(barrierID.get(), "a");
      EXPECT_FALSE(undoActive.get());
      barrierID.withValue("b", [] { EXPECT_EQ(barrierID.get(), "b"); });
      EXPECT_EQ(barrierID.get(), "a");
    });
    EXPECT_TRUE(undoActive.get());
  });
  EXPECT_EQ(barrierID.get(), std::nullopt);
}

TEST(TaskLocal, WithValueAnswersTheBodysValueAndUnbindsOnThrow) {
  EXPECT_EQ(barrierID.withValue("x", [] { return *barrierID.get() + "!"; }), "x!");
  EXPECT_THROW(barrierID.withValue("x", []() -> int { throw std::runtime_error("fails"); }),
               std::runtime_error);
  EXPECT_FALSE(barrierID.isBound());
}

TEST(TaskLocal, OtherThreadsStartEmpty) {
  barrierID.withValue("caller", [] {
    // Starts as a value nobody binds, so nullopt afterwards shows that the thread really wrote it.
    std::optional<std::string> seen = "unset";
    std::thread([&] { seen = barrierID.get(); }).join();
    EXPECT_EQ(seen, std::nullopt);
  });
}

TEST(TaskLocalContext, CarriesTheCallersValuesToAnotherThread) {
  // Captured while both bindings hold, then returned out through both scopes, so it has to outlive
  // them.
  TaskLocalContext captured = barrierID.withValue("caller", [] {
    return undoActive.withValue(false, [] { return TaskLocalContext::current(); });
  });
  EXPECT_FALSE(captured.isEmpty());
  EXPECT_FALSE(barrierID.isBound());

  std::optional<std::string> seenInside, seenAfter = "unset";
  bool activeInside = true;
  std::thread([&] {
    // The serving thread has a binding of its own, which comes back afterwards.
    barrierID.withValue("writer", [&] {
      {
        TaskLocalContext::Scope restore(captured);
        seenInside = barrierID.get();
        activeInside = undoActive.get();
      }
      seenAfter = barrierID.get();
    });
  }).join();
  EXPECT_EQ(seenInside, "caller");
  EXPECT_FALSE(activeInside);
  EXPECT_EQ(seenAfter, "writer");
}

TEST(TaskLocalContext, EmptyContextHidesEveryBinding) {
  barrierID.withValue("outer", [] {
    TaskLocalContext().run([] {
      EXPECT_FALSE(barrierID.isBound());
      EXPECT_TRUE(undoActive.get());
    });
    EXPECT_EQ(barrierID.get(), "outer");
  });
}

TEST(TaskLocalContext, ContextWithBindsWithoutInstalling) {
  auto context = barrierID.contextWith("later");
  EXPECT_FALSE(barrierID.isBound());
  EXPECT_EQ(context.run([] { return *barrierID.get(); }), "later");
  // Running the context left nothing behind on this thread: its current context equals an empty
  // one.
  EXPECT_EQ(TaskLocalContext::current(), TaskLocalContext());
}

}  // namespace
}  // namespace pelora

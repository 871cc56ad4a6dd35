/*
 * Checks a store of shared values looked up by key type, and how such a store is bound as the
 * current one for the length of a call. Reading a key that was not set gives null and reports an
 * issue, which the tests catch with ExpectedIssues. Bindings nest, unwind on return as well as on
 * a throw, and reach child tasks but not detached ones.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Concurrency/Task.h"
#include "IssueReporting/IssueReporting.h"
#include "RenderContext/RenderContext.h"

namespace pelora {
namespace {

// Counts its removeAll calls so that a test can see whether the stored object itself was reached.
struct Counter : RenderContextValue {
  int cleared = 0;
  void removeAll() override { ++cleared; }
};
struct OtherCounter : RenderContextValue {
  void removeAll() override {}
};

// The key serves as a type alone, hence the deleted constructor. Its name is what the report of a
// missing key quotes.
struct CounterKey {
  using Value = Counter;
  static constexpr std::string_view name = "CounterKey";
  CounterKey() = delete;
};
// A second key of the same value type has its own entry.
struct SecondCounterKey {
  using Value = Counter;
  static constexpr std::string_view name = "SecondCounterKey";
  SecondCounterKey() = delete;
};

TEST(RenderContext, MissingKeysReportOnceAndAnswerNothing) {
  const RenderContext empty;
  {
    ExpectedIssues issues("RenderContext key CounterKey is not configured in the active scope.");
    EXPECT_EQ(empty.get<CounterKey>(), nullptr);
    EXPECT_EQ(issues.matched(), 1);
  }
  const auto counter = std::make_shared<Counter>();
  RenderContext context([&](RenderContext& c) { c.set<CounterKey>(counter); });
  EXPECT_EQ(context.get<CounterKey>(), counter);
  {
    ExpectedIssues issues("SecondCounterKey is not configured");
    EXPECT_EQ(context.get<SecondCounterKey>(), nullptr);
    EXPECT_EQ(issues.matched(), 1);
  }
  // The closure gets the stored pointer, not a copy of the object, so the call shows up in the
  // test's own counter.
  context.modify<CounterKey>([](std::shared_ptr<Counter>& value) { value->removeAll(); });
  EXPECT_EQ(counter->cleared, 1);

  // Storing null is the same as not configuring the key: the next read reports it again.
  context.set<CounterKey>(nullptr);
  ExpectedIssues issues("CounterKey is not configured");
  EXPECT_EQ(context.get<CounterKey>(), nullptr);
  EXPECT_EQ(issues.matched(), 1);
}

TEST(RenderContext, BindingsNestAndRestoreAfterAThrow) {
  EXPECT_FALSE(RenderContext::current().has_value());
  const auto outerValue = std::make_shared<Counter>();
  const auto innerValue = std::make_shared<Counter>();
  RenderContext outer;
  outer.set<CounterKey>(outerValue);
  RenderContext inner;
  inner.set<CounterKey>(innerValue);

  const int answer = RenderContext::withValue(outer, [&] {
    EXPECT_EQ(RenderContext::current()->get<CounterKey>(), outerValue);
    RenderContext::withValue(inner, [&] { EXPECT_EQ(RenderContext::current()->get<CounterKey>(), innerValue); });
    // The throwing binding must be undone while the exception passes through, or the next line
    // would still see the inner value.
    EXPECT_THROW(RenderContext::withValue(inner, [&]() -> int { throw std::runtime_error("render failed"); }),
                 std::runtime_error);
    EXPECT_EQ(RenderContext::current()->get<CounterKey>(), outerValue);
    // Child work sees the render's context; concurrent renders see their own.
    Task<std::shared_ptr<Counter>> child([] { return RenderContext::current()->get<CounterKey>(); });
    EXPECT_EQ(child.value(), outerValue);
    // A detached task starts without the context of the code that creates it.
    Task<bool> detached = Task<bool>::detached([] { return RenderContext::current().has_value(); });
    EXPECT_FALSE(detached.value());
    return 7;
  });
  EXPECT_EQ(answer, 7);
  EXPECT_FALSE(RenderContext::current().has_value());
}

}  // namespace
}  // namespace pelora

#include <gtest/gtest.h>

#include <thread>

#include "Dependencies/BuiltinDependencies.h"
#include "SharedState/Shared.h"

namespace pelora {
namespace {

struct ReaderScope {
  bool crop = false;
  std::vector<std::string> balance;
  PELORA_RECORD(ReaderScope, crop, balance)
};

// Writes of the source that leave the result alone reach nobody downstream:
// neither the observers of the computed reader nor a reader computed from it.
TEST(ComputedReaderTests, ANewResultIsToldOncePerChange) {
  auto queue = std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>());
  Shared<int> amount(0);
  SharedReader<int> tens = amount.map([](int value) { return value / 10; });
  int evaluations = 0;
  SharedReader<int> rounded = tens.map([&](int ten) {
    ++evaluations;
    return ten * 10;
  });
  std::vector<int> told;
  auto subscription = tens.observe([&](int ten) { told.push_back(ten); });
  auto stream = tens.changes();
  EXPECT_EQ(stream.next(), 0);

  for (int value = 1; value <= 25; ++value) {
    amount.set(value);
    queue->advance();
  }
  EXPECT_EQ(told, (std::vector<int>{1, 2}));
  EXPECT_EQ(evaluations, 3);  // the first result, then one per change of `tens`
  EXPECT_EQ(rounded.get(), 20);
  EXPECT_EQ(stream.next(), 2);  // the stream keeps only the newest for a late consumer
}

// Features take SharedReader<T> whatever feeds it.
TEST(ComputedReaderTests, EverySourceReadsAndFollowsItsValue) {
  Shared<ReaderScope> scope(ReaderScope{.crop = true, .balance = {"tint"}});
  struct Case {
    const char* name;
    SharedReader<bool> reader;
    bool afterWrite;
  };
  const std::vector<Case> cases = {
      {"constant", SharedReader<bool>::constant(true), true},
      {"field", scope.field(&ReaderScope::crop).reader(), false},
      {"computed", scope.map([](const ReaderScope& s) { return s.crop && !s.balance.empty(); }), false},
      {"computed from a reader", SharedReader<ReaderScope>(scope).map([](const ReaderScope& s) { return s.crop; }), false},
      {"field of a computed reader", scope.map([](const ReaderScope& s) { return s; }).field(&ReaderScope::crop), false},
      {"computed from a computed reader",
       scope.map([](const ReaderScope& s) { return s.balance.size(); }).map([](std::size_t n) { return n == 1; }), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.reader.get());
    EXPECT_TRUE(c.reader.read([](bool value) { return value; }));
  }
  scope.set(ReaderScope{.crop = false, .balance = {"tint", "temperature"}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.reader.get(), c.afterWrite);
  }
}

TEST(ComputedReaderTests, ReadersCompareByTheirCurrentValues) {
  Shared<int> amount(4);
  SharedReader<bool> isEven = amount.map([](int value) { return value % 2 == 0; });
  EXPECT_TRUE(isEven == SharedReader<bool>::constant(true));
  EXPECT_TRUE(isEven == isEven);
  amount.set(5);
  EXPECT_FALSE(isEven == SharedReader<bool>::constant(true));
  EXPECT_TRUE(isEven == SharedReader<bool>::constant(false));
}

// Racing writers may recompute in any order; the result still ends as the
// function of the source's last value.
TEST(ComputedReaderTests, RacingWritesEndWithTheResultOfTheLastValue) {
  Shared<int> amount(0);
  SharedReader<int> doubled = amount.map([](int value) { return value * 2; });
  for (int round = 0; round < 50; ++round) {
    std::thread a([&] {
      for (int i = 0; i < 100; ++i) amount.set(i);
    });
    std::thread b([&] {
      for (int i = 0; i < 100; ++i) amount.set(-i);
    });
    a.join();
    b.join();
    ASSERT_EQ(doubled.get(), amount.get() * 2);
  }
}

// The reader keeps its source alive; a source written after the reader went
// away tells nobody.
TEST(ComputedReaderTests, AReaderOutlivesTheHandlesOfItsSource) {
  std::optional<Shared<int>> amount(std::in_place, 1);
  Shared<int> writer = *amount;
  auto evaluations = std::make_shared<int>(0);
  std::optional<SharedReader<int>> negated(amount->map([evaluations](int value) {
    ++*evaluations;
    return -value;
  }));
  amount.reset();
  writer.set(2);
  EXPECT_EQ(negated->get(), -2);
  EXPECT_EQ(*evaluations, 2);
  negated.reset();
  writer.set(3);
  EXPECT_EQ(writer.get(), 3);
  EXPECT_EQ(*evaluations, 2) << "a reader that is gone computes nothing";
}

}  // namespace
}  // namespace pelora

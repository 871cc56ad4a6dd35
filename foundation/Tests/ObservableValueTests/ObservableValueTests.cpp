/*
 * Checks when an ObservableValue calls its observers, by counting calls against writes, and how an
 * observation ends through its token: reset during a notification, cancelled later, or left over
 * once the value itself is gone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "ObservableValue/ObservableValue.h"

namespace pelora {
namespace {

TEST(ObservableValue, NotifiesOnChangeOrOnEveryWrite) {
  ObservableValue<int> changes(1);
  ObservableValue<int> writes(1, ObservableNotification::onEveryWrite);
  int changeCount = 0, writeCount = 0;
  auto a = changes.observe([&] { ++changeCount; });
  auto b = writes.observe([&] { ++writeCount; });
  EXPECT_FALSE(changes.set(1));
  EXPECT_TRUE(changes.set(2));
  // The value is already 2, yet this notifies: changeCount reaches 2 from set(2) and this call,
  // while set(1) added nothing.
  changes.setNotifying(2);
  EXPECT_TRUE(writes.set(1));
  EXPECT_EQ(changeCount, 2);
  EXPECT_EQ(writeCount, 1);
  EXPECT_EQ(changes.get(), 2);
}

TEST(ObservableValue, SharedPointersCompareByIdentity) {
  ObservableValue<std::shared_ptr<const int>> value;
  int count = 0;
  auto token = value.observe([&] { ++count; });
  const auto one = std::make_shared<const int>(5);
  value.set(one);
  value.set(one);
  value.set(std::make_shared<const int>(5));
  EXPECT_EQ(count, 2);
}

TEST(ObservableValue, TokensEndObservation) {
  ObservableValue<int> value;
  int first = 0, second = 0;
  std::optional<ObservationToken> secondToken;
  // Registered before the second observer and so called first: its reset comes before the second's
  // turn in the very first notification, which keeps `second` at 0.
  auto firstToken = value.observe([&] {
    ++first;
    secondToken.reset();  // removed during a notification: not called any more
  });
  secondToken = value.observe([&] { ++second; });
  value.set(1);
  value.set(2);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 0);
  firstToken.cancel();
  value.set(3);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(value.observerCount(), 0u);
  // A token may outlive its value.
  auto orphan = std::make_unique<ObservableValue<int>>();
  ObservationToken late = orphan->observe([] {});
  orphan.reset();
  late.cancel();
}

}  // namespace
}  // namespace pelora

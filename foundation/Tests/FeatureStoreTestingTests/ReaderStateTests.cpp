// States holding read-only views of shared values, whatever their source.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "FeatureStoreTesting/TestStore.h"
#include "SharedState/Shared.h"

namespace pelora {
namespace {

struct Meter {
  // Only `amount` is ever written. Both readers are made from the same shared value, so they
  // change with it and the reducer never touches them.
  struct State {
    Shared<int> amount;
    SharedReader<int> shown;
    SharedReader<bool> isLoud;
    PELORA_RECORD(State, amount, shown, isLoud)

    explicit State(Shared<int> amount)
        : amount(amount), shown(amount), isLoud(amount.map([](int value) { return value > 10; })) {}
  };
  struct turnUp {
    PELORA_EMPTY_CASE(turnUp, "turnUp")
  };
  using Action = std::variant<turnUp>;

  // There is a single action, so it is not examined. Starting from 8, one turnUp gives 13, which
  // also takes isLoud past its limit; the comparison is strict, so 10 is not yet loud.
  Effect<Action> reduce(State& state, const Action&) const {
    state.amount.withLock([](int& value) { value += 5; });
    return Effect<Action>::none();
  }
};

// The readers follow the asserted value inside the expectation and need no
// assertion of their own.
TEST(ReaderStateTests, ReadersFollowTheAssertedSharedValue) {
  TestStore<Meter> store(Meter::State(Shared<int>(8)));
  store.send(Meter::turnUp{}, [](Meter::State& s) {
    EXPECT_FALSE(s.isLoud.get());
    s.amount.set(13);
    EXPECT_TRUE(s.isLoud.get());
    EXPECT_EQ(s.shown.get(), 13);
  });
  EXPECT_TRUE(store.state().isLoud.get());
}

// With 12 asserted against a real 13, isLoud is true on both sides, so it does not tell them
// apart. The failure has to come from the amount.
TEST(ReaderStateTests, AWrongAssertionStillFails) {
  EXPECT_NONFATAL_FAILURE(
      {
        TestStore<Meter> store(Meter::State(Shared<int>(8)));
        store.send(Meter::turnUp{}, [](Meter::State& s) { s.amount.set(12); });
      },
      "does not match expectation");
}

TEST(ReaderStateTests, StatesCompareTheirReadersByValue) {
  Meter::State quiet(Shared<int>(3));
  Meter::State alsoQuiet(Shared<int>(3));
  Meter::State loud(Shared<int>(30));
  EXPECT_TRUE(quiet == alsoQuiet);
  EXPECT_FALSE(quiet == loud);
  // The amounts, 3 and 30, differ as well, so the isLoud line is searched for among the lines and
  // not expected at a fixed place.
  const auto lines = diffValues(quiet, loud);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "isLoud: false \u2192 true"), lines.end()) << ::testing::PrintToString(lines);
}

}  // namespace
}  // namespace pelora

/*
 * Checks EnabledContext, a chain of on/off flags that counts as enabled only while each flag in it
 * is on. Flags can be constants, shared bools, or the flags inside a Control or an EffectiveValue.
 * The tests build chains by appending, then change the sources to show that a context reads them
 * live. They also cover early stopping, unchanged receivers and equality by current values.
 */
#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

#include "EditorPanelsFeature/EnabledContext.h"
#include "EditorPanelsTesting.h"

namespace pelora {
namespace {

using testing::Balance;

// A bare bool may stand for a context, as in `EnabledContext root = true`. A plain bool
// constructor would also let ints, doubles and pointers in through standard conversions, so those
// are ruled out here.
static_assert(std::is_convertible_v<bool, EnabledContext>);
static_assert(!std::is_convertible_v<int, EnabledContext>);
static_assert(!std::is_convertible_v<const char*, EnabledContext>);
static_assert(!std::is_convertible_v<std::nullptr_t, EnabledContext>);
static_assert(!std::is_convertible_v<double, EnabledContext>);

// A flag that counts how often it is read.
struct CountingFlag {
  // Declared before flag because members are initialised in that order and the projection copies
  // this pointer. Being shared, the count seen here is the one the closure increments.
  std::shared_ptr<int> reads = std::make_shared<int>(0);
  Shared<bool> flag;
  explicit CountingFlag(bool value) : flag(Shared<bool>(value).projection<bool>([reads = reads](bool& b) -> bool& {
                                        ++*reads;
                                        return b;
                                      })) {}
};

TEST(EnabledContextTests, TheChainIsOnOnlyWhileEveryFlagIsOn) {
  CountingFlag counting(true);
  // Starts with its base flag on and its parent flag off, so it counts as off until the parent is
  // switched on below.
  Shared<EffectiveValue<Balance>> effective(EffectiveValue<Balance>(Balance{}, true, false));
  struct Case {
    const char* name;
    EnabledContext context;
    bool isEnabled;
  };
  const Case cases[] = {
      {"empty", EnabledContext(), true},
      {"constant true", true, true},
      {"constant false, true appended", EnabledContext(false).appending(SharedReader<bool>::constant(true)), false},
      {"true, false, counting",
       EnabledContext(true).appending(SharedReader<bool>::constant(false)).appending(counting.flag), false},
      {"effective: base on, parent off", EnabledContext().appending(effective), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.context.isEnabled(), c.isEnabled) << c.name;
  // The counting flag stands behind a constant false, so evaluation must stop before reaching it.
  // Building and copying the contexts may not read it either.
  EXPECT_EQ(*counting.reads, 0);
  EXPECT_TRUE(EnabledContext(counting.flag).isEnabled());
  EXPECT_EQ(*counting.reads, 1);  // the counter does count

  // With both of its flags on, the same value now lets the chain through.
  effective.withLock([](EffectiveValue<Balance>& v) { v.isParentEnabled = true; });
  EXPECT_TRUE(EnabledContext().appending(effective).isEnabled());
}

TEST(EnabledContextTests, AFlagChangedAfterBuildingIsSeen) {
  Shared<bool> flag(true);
  Shared<Control<Balance>> control;
  Shared<EffectiveValue<Balance>> effective;
  // Built once, before the flips, so it must hold the flags themselves and not their values at
  // this moment.
  const EnabledContext context = EnabledContext(flag).appending(control).appending(effective);
  EXPECT_TRUE(context.isEnabled());
  const std::function<void(bool)> flips[] = {
      [&](bool on) { flag.set(on); },
      [&](bool on) { control.withLock([&](Control<Balance>& c) { c.isEnabled = on; }); },
      [&](bool on) { effective.withLock([&](EffectiveValue<Balance>& v) { v.isBaseEnabled = on; }); },
  };
  // One flag at a time goes off and back on. The others are on meanwhile, so the false result can
  // come only from the flipped one.
  for (const auto& flip : flips) {
    flip(false);
    EXPECT_FALSE(context.isEnabled());
    flip(true);
    EXPECT_TRUE(context.isEnabled());
  }
}

TEST(EnabledContextTests, AppendingLeavesTheReceiverAsItWas) {
  const EnabledContext root = true;
  // Appending returns a new context with two flags; root keeps its single true.
  const EnabledContext extended = root.appending(Shared<bool>(false));
  EXPECT_EQ(root.chain().size(), 1u);
  EXPECT_TRUE(root.isEnabled());
  EXPECT_EQ(extended.chain().size(), 2u);
  EXPECT_FALSE(extended.isEnabled());
}

TEST(EnabledContextTests, ContextsAreEqualByTheirFlagsCurrentValues) {
  Shared<bool> a(true);
  Shared<bool> b(true);
  const EnabledContext overA(a);
  const EnabledContext overB(b);
  EXPECT_EQ(overA, overB);  // different flags that agree
  b.set(false);
  EXPECT_NE(overA, overB);
  EXPECT_EQ(overA, overA);
  EXPECT_EQ(EnabledContext(), EnabledContext());
  // Both are enabled, yet [true] and [true, true] differ: equality compares the chains, not the
  // overall result.
  EXPECT_NE(EnabledContext(true), EnabledContext(true).appending(a));  // lengths differ
  EXPECT_NE(EnabledContext(), EnabledContext(true));
  // The dump lists current values in chain order: a is still true, b was set to false above.
  EXPECT_EQ(dumpValue(overA.appending(b)), "EnabledContext([true, false])");
}

}  // namespace
}  // namespace pelora

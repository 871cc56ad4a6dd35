// Stepping the surround colour: the commands' enabled states and what each
// action writes to the window's shared colour.
#include <gtest/gtest.h>

#include "DisplayControlsFeature/CanvasColorPickerFeature.h"
#include "FeatureStoreTesting/TestStore.h"

namespace pelora {
namespace {

using F = CanvasColorPickerFeature;
using C = CanvasColor;

TEST(CanvasColorPickerFeature, NeighboursStopAtBothEnds) {
  struct Case {
    C current;
    std::optional<C> previous, next;
  };
  const Case cases[] = {
      {C::black, std::nullopt, C::darkGray},
      {C::darkGray, C::black, C::middleGray},
      {C::middleGray, C::darkGray, C::white},
      {C::white, C::middleGray, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(enumText(c.current));
    const F::State state(Shared<C>(c.current), Shared<C>(C::middleGray));
    EXPECT_EQ(state.previousColor(), c.previous);
    EXPECT_EQ(state.nextColor(), c.next);
    EXPECT_EQ(state.hasPreviousColor(), c.previous.has_value());
    EXPECT_EQ(state.hasNextColor(), c.next.has_value());
  }
}

TEST(CanvasColorPickerFeature, ThreeStepsFromBlackReachWhiteAndAFourthDoesNothing) {
  Shared<C> window(C::black);
  TestStore<F> store(F::State(window, Shared<C>(C::middleGray)));
  for (C expected : {C::darkGray, C::middleGray, C::white})
    store.send(F::nextColorCommand{}, [&](F::State& s) { s.currentColor.set(expected); });
  EXPECT_EQ(window.get(), C::white) << "the window's own colour is written";
  store.send(F::nextColorCommand{});
  EXPECT_FALSE(store.state().hasNextColor());
  for (C expected : {C::middleGray, C::darkGray, C::black})
    store.send(F::previousColorCommand{}, [&](F::State& s) { s.currentColor.set(expected); });
  store.send(F::previousColorCommand{});
  EXPECT_EQ(window.get(), C::black);
  store.finish();
}

TEST(CanvasColorPickerFeature, AColourNotOfferedDisablesBothStepsButCanStillBeChosen) {
  Shared<C> window(C::middleGray);
  TestStore<F> store(F::State(window, Shared<C>(C::middleGray)));
  const std::vector<C> ends{C::black, C::white};
  store.send(F::binding{BindingAction<F::State>::set(&F::State::options, ends)},
             [&](F::State& s) { s.options = ends; });
  EXPECT_FALSE(store.state().hasNextColor());
  EXPECT_FALSE(store.state().hasPreviousColor());
  store.send(F::nextColorCommand{});
  store.send(F::previousColorCommand{});
  EXPECT_EQ(window.get(), C::middleGray);

  store.send(F::currentColorChanged{C::darkGray}, [](F::State& s) { s.currentColor.set(C::darkGray); });
  store.send(F::currentColorChanged{C::white}, [](F::State& s) { s.currentColor.set(C::white); });
  EXPECT_TRUE(store.state().hasPreviousColor());
  store.send(F::currentColorChanged{C::white});  // the same colour again changes nothing
  store.finish();
}

TEST(CanvasColorPickerFeature, StatesCompareOptionsAndBothColours) {
  const F::State a(Shared<C>(C::white), Shared<C>(C::middleGray));
  EXPECT_EQ(a, F::State(Shared<C>(C::white), Shared<C>(C::middleGray)));
  EXPECT_NE(a, F::State(Shared<C>(C::white), Shared<C>(C::black)));
  F::State fewer = a;
  fewer.options.pop_back();
  EXPECT_NE(a, fewer);
}

}  // namespace
}  // namespace pelora

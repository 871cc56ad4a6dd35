// The canvas colour picker: stepping through the options without wrapping,
// and choosing a colour, always through the shared colour.
#include <gtest/gtest.h>

#include "DisplayControlsFeature/CanvasColorPickerFeature.h"

namespace pelora {
namespace {

using F = CanvasColorPickerFeature;

// Each case runs once forward and once backward on fresh state. An absent next or previous means
// that the has… query must be false and that the command must leave the colour as it was.
TEST(CanvasColorPicker, StepsStopAtTheEndsAndAtAColourNotOffered) {
  using C = CanvasColor;
  struct Case {
    std::vector<C> options;
    C current;
    std::optional<C> next, previous;
  };
  // With black current in the full list, next is dark gray and previous is absent, so a backward
  // step stays on black instead of wrapping to white. In the fourth case black is not among the
  // options, so neither step moves.
  const Case cases[] = {
      {{C::black, C::darkGray, C::middleGray, C::white}, C::middleGray, C::white, C::darkGray},
      {{C::black, C::darkGray, C::middleGray, C::white}, C::black, C::darkGray, std::nullopt},
      {{C::black, C::darkGray, C::middleGray, C::white}, C::white, std::nullopt, C::middleGray},
      {{C::darkGray, C::white}, C::black, std::nullopt, std::nullopt},
      {{C::white}, C::white, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    for (const bool forward : {true, false}) {
      Shared<CanvasColor> shared(c.current);
      F::State state(shared, Shared<CanvasColor>(C::middleGray));
      // Replaces the options the state starts with, which are the four that the next test expects.
      state.options = c.options;
      const auto expected = forward ? c.next : c.previous;
      EXPECT_EQ(forward ? state.hasNextColor() : state.hasPreviousColor(), expected.has_value());
      F{}.reduce(state, forward ? F::Action(F::nextColorCommand{}) : F::Action(F::previousColorCommand{}));
      // The window's shared colour is the one that moves.
      EXPECT_EQ(shared.get(), expected.value_or(c.current)) << title(c.current) << (forward ? " next" : " previous");
    }
  }
}

TEST(CanvasColorPicker, AChosenColourIsWrittenToTheSharedColour) {
  Shared<CanvasColor> shared(CanvasColor::middleGray);
  F::State state(shared, Shared<CanvasColor>(CanvasColor::middleGray));
  F{}.reduce(state, F::currentColorChanged{CanvasColor::white});
  EXPECT_EQ(shared.get(), CanvasColor::white);
  // Nothing here assigned the options, so this pins both their initial content and their order.
  EXPECT_EQ(state.options, (std::vector<CanvasColor>{CanvasColor::black, CanvasColor::darkGray,
                                                     CanvasColor::middleGray, CanvasColor::white}));
}

}  // namespace
}  // namespace pelora

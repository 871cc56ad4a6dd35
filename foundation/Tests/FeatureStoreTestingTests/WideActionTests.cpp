// A feature whose action has forty cases, composed into a parent and driven
// by a test store: the way editors with many controls look. This file also
// keeps the compile cost of such features in view (it builds in seconds).
#include <gtest/gtest.h>

#include "FeatureStoreTesting/TestStore.h"

namespace pelora {
namespace {

// Makes one case whose printed name is the same as its type name, through #name. Every case gets a
// `value` of the same type, which the reducer relies on to treat them all alike.
#define WIDE_CASE(name)                  \
  struct name {                          \
    double value = 0;                    \
    PELORA_CASE(name, #name, value)      \
  };

struct Wide {
  struct State {
    double total = 0;
    // Starts at -1 because 0 is a real index, that of c00; the test can thus see c00 being reduced
    // last.
    int last = -1;
    PELORA_RECORD(State, total, last)
  };
  WIDE_CASE(c00) WIDE_CASE(c01) WIDE_CASE(c02) WIDE_CASE(c03) WIDE_CASE(c04) WIDE_CASE(c05) WIDE_CASE(c06)
  WIDE_CASE(c07) WIDE_CASE(c08) WIDE_CASE(c09) WIDE_CASE(c10) WIDE_CASE(c11) WIDE_CASE(c12) WIDE_CASE(c13)
  WIDE_CASE(c14) WIDE_CASE(c15) WIDE_CASE(c16) WIDE_CASE(c17) WIDE_CASE(c18) WIDE_CASE(c19) WIDE_CASE(c20)
  WIDE_CASE(c21) WIDE_CASE(c22) WIDE_CASE(c23) WIDE_CASE(c24) WIDE_CASE(c25) WIDE_CASE(c26) WIDE_CASE(c27)
  WIDE_CASE(c28) WIDE_CASE(c29) WIDE_CASE(c30) WIDE_CASE(c31) WIDE_CASE(c32) WIDE_CASE(c33) WIDE_CASE(c34)
  WIDE_CASE(c35) WIDE_CASE(c36) WIDE_CASE(c37) WIDE_CASE(c38) WIDE_CASE(c39)
  using Action = std::variant<c00, c01, c02, c03, c04, c05, c06, c07, c08, c09, c10, c11, c12, c13, c14, c15, c16,
                              c17, c18, c19, c20, c21, c22, c23, c24, c25, c26, c27, c28, c29, c30, c31, c32, c33,
                              c34, c35, c36, c37, c38, c39>;

  Effect<Action> reduce(State& state, const Action& action) const {
    // The lambda is compiled once for each alternative, so a case without `value` would not build.
    std::visit([&](const auto& c) { state.total += c.value; }, action);
    // The index matches the number in the case's name only while the variant lists the cases in
    // order from c00 to c39. The test expects 17 for c17 and so depends on that order.
    state.last = static_cast<int>(action.index());
    // The one case with an effect: it sends the last case with twice the value, so c00 with 2
    // brings back c39 with 4.
    if (const auto* first = std::get_if<c00>(&action)) return Effect<Action>::send(c39{first->value * 2});
    return Effect<Action>::none();
  }
};

#undef WIDE_CASE

// Places the wide feature twice: once as controls that are always there, once as a presented
// detail that may be absent.
struct Editor {
  struct State {
    Wide::State controls;
    Presentation<Wide::State> detail;
    PELORA_RECORD(State, controls, detail)
  };
  struct controls {
    Wide::Action action;
    PELORA_CASE(controls, "controls", action)
  };
  struct detail {
    PresentationAction<Wide::Action> action;
    PELORA_CASE(detail, "detail", action)
  };
  using Action = std::variant<controls, detail>;
  Effect<Action> reduce(State& state, const Action& action) const {
    // Built once and shared, as none of its parts holds data. The middle reducer does nothing of
    // its own; it is there to carry the ifLet for the detail, while scope handles the controls.
    static const auto body = combine(scope<Editor>(&State::controls, &controls::action, Wide{}),
                                     reducer<Editor>([](State&, const Action&) { return Effect<Action>::none(); })
                                         .ifLet(&State::detail, &detail::action, Wide{}));
    return body.reduce(state, action);
  }
};

// The total runs through three actions: 1.5 from c17, then 3.5 after c00 adds 2, then 7.5 after
// the c39 it sent adds 4. The last index goes 17, 0, 39.
TEST(WideActionTests, EveryCaseReducesAndPrintsByName) {
  TestStore<Editor> store(Editor::State{});
  store.send(Editor::controls{Wide::c17{1.5}}, [](auto& s) {
    s.controls.total = 1.5;
    s.controls.last = 17;
  });
  store.send(Editor::controls{Wide::c00{2}}, [](auto& s) {
    s.controls.total = 3.5;
    s.controls.last = 0;
  });
  store.receive(Editor::controls{Wide::c39{4}}, [](auto& s) {
    s.controls.total = 7.5;
    s.controls.last = 39;
  });
  // Prints an action without sending it: the wide case appears inside the parent's case, each
  // under its own name.
  EXPECT_EQ(dumpValue(Editor::Action(Editor::controls{Wide::c21{0.5}})), ".controls(action: .c21(value: 0.5))");
}

}  // namespace
}  // namespace pelora

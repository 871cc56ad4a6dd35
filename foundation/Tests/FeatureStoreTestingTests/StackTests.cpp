/*
 * Drives pages on a navigation stack through a root feature and checks how actions, effects and
 * removals are routed. An action for a page travels in a StackAction that carries the element's
 * ID; the page's reducer handles it first, then the root's own, which notes the count it now sees.
 * A page that leaves the stack, popped or removed by the root, loses its running effects and runs
 * its removal effect, which adds to a counter shared by the copies of Page. The tests read the ID
 * from the push action they built, because later actions must name the same element.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "Clocks/Clock.h"
#include "FeatureStore/StackState.h"
#include "FeatureStoreTesting/TestStore.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;

// A page: a counter with a timer, and a note of what it finishes as it goes.
struct Page {
  struct State {
    int count = 0;
    int ticks = 0;
    PELORA_RECORD(State, count, ticks)
  };
  struct increment {
    PELORA_EMPTY_CASE(increment, "increment")
  };
  struct startTimer {
    PELORA_EMPTY_CASE(startTimer, "startTimer")
  };
  struct tick {
    PELORA_EMPTY_CASE(tick, "tick")
  };
  using Action = std::variant<increment, startTimer, tick>;

  // Page is copied into Root and again into the composed reducer, yet all the copies add to this
  // one number. That is how a test can read it from its own `root` after the store has done the
  // work.
  std::shared_ptr<std::atomic<int>> finished = std::make_shared<std::atomic<int>>(0);

  Effect<Action> reduce(State& state, const Action& action) const {
    if (std::holds_alternative<increment>(action)) ++state.count;
    if (std::holds_alternative<tick>(action)) ++state.ticks;
    if (std::holds_alternative<startTimer>(action))
      return Effect<Action>::run([](Send<Action> send) {
        dependency<ContinuousClockKey>()->sleep(1s);
        send(tick{});
      });
    return Effect<Action>::none();
  }
  // Records the count of a page as it leaves the stack.
  Effect<Action> removalEffect(const State& state) const {
    // Takes the counter and the count by value, because the page's state is leaving the stack.
    // Adding 1 + count shows both that the effect ran and which state it saw: a page with count 1
    // adds 2, an untouched one adds 1.
    return Effect<Action>::run([finished = finished, count = state.count](Send<Action>) { *finished += 1 + count; });
  }
};

struct Root {
  struct State {
    StackState<Page::State> path;
    // The page's count as the root saw it after each page action.
    std::vector<int> seen;
    PELORA_RECORD(State, path, seen)
  };
  struct path {
    StackAction<Page::State, Page::Action> action;
    bool operator==(const path&) const = default;
  };
  struct clear {
    PELORA_EMPTY_CASE(clear, "clear")
  };
  using Action = std::variant<path, clear>;

  Page page;

  Effect<Action> reduce(State& state, const Action& action) const {
    // Built anew on each call because it takes the member `page`. A static body would keep the
    // page of the first Root used, and with it that Root's counter, for every later test.
    auto body = forEachStackElement(
        reducer<Root>([](State& s, const Action& a) -> Effect<Action> {
          if (const auto* p = std::get_if<path>(&a)) {
            // Only actions for an element are noted; pushes and pops leave `seen` as it is. The
            // lookup can find nothing, and then nothing is noted.
            if (const auto* e = std::get_if<StackAction<Page::State, Page::Action>::element>(&p->action.value))
              if (const Page::State* page = s.path.find(e->action.id)) s.seen.push_back(page->count);
          }
          // Removes the pages directly, with no pop action, so the cleanup must come from the
          // change in the stack itself.
          if (std::holds_alternative<clear>(a)) s.path.removeAll();
          return Effect<Action>::none();
        }),
        &State::path, &path::action, page);
    return body.reduce(state, action);
  }
};

using PageStack = StackAction<Page::State, Page::Action>;

TEST(NavigationStack, PoppingAnElementPopsEveryElementAboveIt) {
  TestStore<Root> store(Root::State{});
  const auto first = PageStack::pushing(Page::State{1, 0});
  const auto second = PageStack::pushing(Page::State{2, 0});
  store.send(Root::path{first}, [](Root::State& s) { s.path.append(Page::State{1, 0}); });
  store.send(Root::path{second}, [](Root::State& s) { s.path.append(Page::State{2, 0}); });
  const StackElementID firstID = std::get<PageStack::push>(first.value).id;
  // The IDs are listed from the bottom of the stack up, in the order of the pushes.
  EXPECT_EQ(store.state().path.ids(), (std::vector<StackElementID>{firstID, std::get<PageStack::push>(second.value).id}));
  // Pops the lower of the two pages, and the expected stack is empty: the page above it goes as
  // well.
  store.send(Root::path{PageStack::popping(firstID)}, [](Root::State& s) { s.path.removeAll(); });
}

TEST(NavigationStack, AnElementActionReachesTheElementBeforeTheParent) {
  TestStore<Root> store(Root::State{});
  const auto push = PageStack::pushing(Page::State{});
  const StackElementID id = std::get<PageStack::push>(push.value).id;
  store.send(Root::path{push}, [](Root::State& s) { s.path.append(Page::State{}); });
  // The order shows in `seen`: it holds 1 because the page had already counted when the root
  // looked. Were the root first, it would hold 0.
  store.send(Root::path{PageStack::elementAction(id, Page::increment{})}, [](Root::State& s) {
    s.path[0].count = 1;
    s.seen = {1};
  });
}

TEST(NavigationStack, APoppedElementsRunningEffectIsCancelledAndItsRemovalEffectRuns) {
  Root root;
  TestStore<Root> store(Root::State{}, root);
  const auto push = PageStack::pushing(Page::State{});
  const StackElementID id = std::get<PageStack::push>(push.value).id;
  store.send(Root::path{push}, [](Root::State& s) { s.path.append(Page::State{}); });
  store.send(Root::path{PageStack::elementAction(id, Page::increment{})}, [](Root::State& s) {
    s.path[0].count = 1;
    s.seen = {1};
  });
  // Starting the timer leaves the count at 1, but it is a page action too, so the root notes a
  // second 1.
  store.send(Root::path{PageStack::elementAction(id, Page::startTimer{})}, [](Root::State& s) { s.seen = {1, 1}; });
  store.send(Root::path{PageStack::popping(id)}, [](Root::State& s) { s.path.removeAll(); });
  store.advance(2s);  // the timer would have ticked; nothing arrives
  // The removal effect ran once for a page with count 1: 1 + 1 = 2.
  EXPECT_EQ(*root.page.finished, 2);
}

TEST(NavigationStack, ElementsTheParentRemovesAreCancelledToo) {
  Root root;
  TestStore<Root> store(Root::State{}, root);
  const auto push = PageStack::pushing(Page::State{});
  const StackElementID id = std::get<PageStack::push>(push.value).id;
  store.send(Root::path{push}, [](Root::State& s) { s.path.append(Page::State{}); });
  // This page was never incremented, so the root notes 0 and the removal effect later adds 1 + 0 =
  // 1.
  store.send(Root::path{PageStack::elementAction(id, Page::startTimer{})}, [](Root::State& s) { s.seen = {0}; });
  store.send(Root::clear{}, [](Root::State& s) { s.path.removeAll(); });
  store.advance(2s);
  EXPECT_EQ(*root.page.finished, 1);
}

// The stack is empty, so this ID cannot be found. Each action has its own scope and its own
// expectation, so one issue cannot stand in for the other; without closures, the sends also assert
// an unchanged state.
TEST(NavigationStack, ActionsForAMissingElementAreReportedAndIgnored) {
  TestStore<Root> store(Root::State{});
  {
    ExpectedIssues expected("does not hold");
    store.send(Root::path{PageStack::elementAction(StackElementID{999999}, Page::increment{})});
  }
  {
    ExpectedIssues expected("does not hold");
    store.send(Root::path{PageStack::popping(StackElementID{999999})});
  }
}

}  // namespace
}  // namespace pelora

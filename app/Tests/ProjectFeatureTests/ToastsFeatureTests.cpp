// The toast stack on the test clock: which events share a toast, how long
// each stays, what a click does, which toast is the last, and that only
// events sent while the stack follows the bus are shown.
#include <gtest/gtest.h>

#include <chrono>

#include "FeatureStoreTesting/TestStore.h"
#include "ProjectFeature/ToastsFeature.h"
#include "ToastClient/ToastClient.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using F = ToastsFeature;
using ID = ToastItem::ID;
using Item = ToastEvent::ProjectItemEvent;

// Removes by position, after looking the id up. An id that is not in the stack changes nothing, so
// a wrong expectation shows up as a difference in state.
void drop(IdentifiedArray<ToastItem>& stack, const ID& id) {
  if (auto index = stack.indexOf(id)) stack.removeAt(*index);
}

// The rating is fixed at two stars, so two of these events differ only in their photos, which are
// what decides the toast's id.
ToastEvent rated(std::set<std::int64_t> ids) {
  return ToastEvent::projectItem(std::move(ids), Item{Item::SetRating{Rating::two}});
}

// Tests either send through the bus, after F::task has started the stack following it, or send
// toastEventReceived straight to the store when only the stack's behaviour matters.
struct Toasts : ::testing::Test {
  // Must stay above the store: members are initialised in the order of declaration, and the
  // store's initialiser copies the bus.
  ToastClient bus = ToastClient::makeBus();
  TestStore<F> store{F::State{}, F{}, [bus = bus](DependencyValues& v) { v.set<ToastClient>(bus); }};

  // Receives the event from the bus and returns the toast's id.
  ID receive(const ToastEvent& event, std::function<void(F::State&, const ID&)> expect) {
    // Filled in while the expected state is built, because a random id can't be known before the
    // reducer has made it.
    std::optional<ID> id;
    store.receive(
        [&](const F::Action& action) {
          // Matching the event as well as the kind of action keeps another toast's arrival from
          // being taken for this one.
          const auto* received = std::get_if<F::toastEventReceived>(&action);
          return received && received->event == event;
        },
        [&](F::State& s) {
          // The id of a fresh toast is random: take it from the new state.
          id = ID::of(event);
          // For these three kinds a second call of ID::of gives yet another id, so the store's
          // lastID replaces it. The expectation then checks that the new toast in the stack
          // carries that same id. Undo, redo and project item ids follow from the event and are
          // kept as computed.
          if (std::holds_alternative<ID::Export>(id->value) || std::holds_alternative<ID::Importing>(id->value) ||
              std::holds_alternative<ID::Locating>(id->value))
            id = store.state().lastID;
          expect(s, *id);
        });
    return *id;
  }
};

// The id decides between replacing and stacking: an event whose id is already in the stack updates
// that toast, and any other event appends a new one.
TEST(ToastItemID, EventsShareAToastOnlyWhenTheyAreAboutTheSameThing) {
  const auto importEvent = ToastEvent::importing(ToastEvent::ImportOutcome::imported(1, 0));
  const auto reImportEvent = ToastEvent::reImporting({1, 0, 0});
  // Even equal events get different ids here, so two exports of one photo each don't merge into
  // one toast.
  EXPECT_NE(ID::of(ToastEvent::exportCompleted(1)), ID::of(ToastEvent::exportCompleted(1)));
  EXPECT_NE(ID::of(importEvent), ID::of(importEvent));
  // A re-import uses the same kind of id as an import, and with it the same display time of 3 s.
  EXPECT_TRUE(std::holds_alternative<ID::Importing>(ID::of(reImportEvent).value));
  EXPECT_NE(ID::of(ToastEvent::locating(ToastEvent::LocateOutcome::located(1))),
            ID::of(ToastEvent::locating(ToastEvent::LocateOutcome::located(1))));
  // The action names differ on purpose: the id of undo and redo has no part that depends on the
  // text.
  EXPECT_EQ(ID::of(ToastEvent::undo("Rate")), ID::of(ToastEvent::redo("Move")));
  // The set of photos alone makes the id. A rating and a rejection of {1, 2} share it, while {1,
  // 2, 3} is another set although it overlaps.
  EXPECT_EQ(ID::of(rated({1, 2})), ID::of(ToastEvent::projectItem({1, 2}, Item{Item::SetRejected{}})));
  EXPECT_NE(ID::of(rated({1, 2})), ID::of(rated({1, 2, 3})));

  struct Case {
    ToastEvent event;
    std::chrono::milliseconds duration;
  };
  // The durations convert to milliseconds without loss, and the dumped event names the failing
  // case.
  for (const Case& c : {Case{ToastEvent::exportCompleted(2), 2s}, Case{importEvent, 3s}, Case{reImportEvent, 3s},
                        Case{ToastEvent::locating(ToastEvent::LocateOutcome::nothingFound()), 3s},
                        Case{rated({1}), 1s}, Case{ToastEvent::undo("Rate"), 1s}})
    EXPECT_EQ(ID::of(c.event).displayDuration(), c.duration) << dumpValue(c.event);
}

// The first toast arrives at 0 ms and is due at 2000, the second arrives at 500 and is due at
// 2500. Each timer removes just its own toast.
TEST_F(Toasts, TwoExportsShowTwoToastsEachGoneTwoSecondsAfterItArrived) {
  // Following the bus goes on until the task is cancelled, so it has to start before the first
  // bus.send and be ended by the test.
  auto task = store.send(F::task{});
  bus.send(ToastEvent::exportCompleted(3));
  const ID first = receive(ToastEvent::exportCompleted(3), [](F::State& s, const ID& id) {
    s.stack.append({id, ToastEvent::exportCompleted(3)});
    s.lastID = id;
  });
  store.advance(500ms);
  bus.send(ToastEvent::exportCompleted(4));
  const ID second = receive(ToastEvent::exportCompleted(4), [](F::State& s, const ID& id) {
    s.stack.append({id, ToastEvent::exportCompleted(4)});
    s.lastID = id;
  });
  EXPECT_NE(first, second);
  store.advance(1500ms);
  // 500 + 1500 = 2000 ms. The second toast is still there and was already the last, so lastID is
  // left as it is.
  store.receive(F::toastExpired{first}, [&](F::State& s) { drop(s.stack, first); });
  // Goes to 2499 ms, one short of the second toast's end; the next step of 1 ms reaches it.
  store.advance(499ms);
  store.advance(1ms);
  store.receive(F::toastExpired{second}, [&](F::State& s) {
    drop(s.stack, second);
    s.lastID.reset();
  });
  task.cancel();
}

// The undo comes at 0 ms and the redo at 500. The undo's timer removes the shared toast at 1000,
// so the redo's text is seen for only 500 ms, and its own timer ends at 1500.
TEST_F(Toasts, UndoThenRedoShareOneToastGoneByTheUndosTimer) {
  const ID undoredo{ID::UndoRedo{}};
  store.send(F::toastEventReceived{ToastEvent::undo("Rate")}, [&](F::State& s) {
    s.stack.append({undoredo, ToastEvent::undo("Rate")});
    s.lastID = undoredo;
  });
  store.advance(500ms);
  // Only the event changes. The toast keeps its id and place, and lastID already names it.
  store.send(F::toastEventReceived{ToastEvent::redo("Rate")},
             [&](F::State& s) { s.stack.find(undoredo)->event = ToastEvent::redo("Rate"); });
  store.advance(500ms);
  store.receive(F::toastExpired{undoredo}, [&](F::State& s) {
    s.stack.clear();
    s.lastID.reset();
  });
  // The redo's own timer finds nothing left.
  store.advance(500ms);
  // Without a state closure the action is expected to change nothing.
  store.receive(F::toastExpired{undoredo});
}

// Events come at 0, 100 and 200 ms, each with a timer of 1 s, so the timers end at 1000, 1100 and
// 1200.
TEST_F(Toasts, TheSamePhotosReplaceTheirToastInPlaceAndOneMorePhotoAddsAToast) {
  const ID ab{ID::ProjectItems{{1, 2}}}, abc{ID::ProjectItems{{1, 2, 3}}};
  const auto rejected = ToastEvent::projectItem({1, 2}, Item{Item::SetRejected{}});
  store.send(F::toastEventReceived{rated({1, 2})}, [&](F::State& s) {
    s.stack.append({ab, rated({1, 2})});
    s.lastID = ab;
  });
  store.advance(100ms);
  store.send(F::toastEventReceived{rated({1, 2, 3})}, [&](F::State& s) {
    s.stack.append({abc, rated({1, 2, 3})});
    s.lastID = abc;
  });
  store.advance(100ms);
  store.send(F::toastEventReceived{rejected}, [&](F::State& s) {
    s.stack.find(ab)->event = rejected;  // first it stays
    // The last toast is the one updated most recently, not the one at the end of the stack: ab is
    // last again while abc stands after it.
    s.lastID = ab;
  });
  EXPECT_EQ(store.state().stack[0].id, ab);
  // Three timers, one per event; the two for {1, 2} meet one toast.
  store.advance(800ms);
  // 100 + 100 + 800 = 1000 ms. The timer of the first event removes the toast even though its
  // content was replaced at 200 ms; a replacement does not extend the time.
  store.receive(F::toastExpired{ab}, [&](F::State& s) {
    drop(s.stack, ab);
    s.lastID = abc;
  });
  store.advance(100ms);
  store.receive(F::toastExpired{abc}, [&](F::State& s) {
    s.stack.clear();
    s.lastID.reset();
  });
  store.advance(100ms);
  store.receive(F::toastExpired{ab});
}

// A rating on every photo of a large project: the toast, the last id and
// every copy of the stack's state (a view's, each time the store notifies it)
// share the event's ids instead of copying them.
TEST_F(Toasts, AToastAndTheCopiesOfTheStateShareTheIdsOfItsEvent) {
  std::set<std::int64_t> many;
  for (std::int64_t id = 1; id <= 100000; ++id) many.insert(id);
  const ToastEvent event = rated(many);
  const auto& eventIds = std::get<ToastEvent::ProjectItem>(event.value).ids;
  // Built from a separate set with equal values, so comparing the states proves equality only. The
  // isSameValue checks below are what prove the sharing.
  const ID id{ID::ProjectItems{many}};
  store.send(F::toastEventReceived{event}, [&](F::State& s) {
    s.stack.append({id, event});
    s.lastID = id;
  });
  const F::State copy = store.state();
  const auto& item = copy.stack[0];
  EXPECT_TRUE(std::get<ID::ProjectItems>(item.id.value).ids.isSameValue(eventIds));
  EXPECT_TRUE(std::get<ToastEvent::ProjectItem>(item.event.value).ids.isSameValue(eventIds));
  EXPECT_TRUE(std::get<ID::ProjectItems>(copy.lastID->value).ids.isSameValue(eventIds));
  EXPECT_EQ(copy, store.state());
  store.advance(1s);
  store.receive(F::toastExpired{id}, [&](F::State& s) {
    s.stack.clear();
    s.lastID.reset();
  });
}

// Both ids are of the Importing kind, yet each is fresh, so the re-import at 100 ms appends a
// toast. They leave at 3000 and 3100 ms.
TEST_F(Toasts, ImportsAndReImportsNeverReplaceEachOther) {
  auto task = store.send(F::task{});
  const auto importEvent = ToastEvent::importing(ToastEvent::ImportOutcome::imported(5, 0));
  const auto reImportEvent = ToastEvent::reImporting({2, 0, 0});
  bus.send(importEvent);
  const ID first = receive(importEvent, [](F::State& s, const ID& id) {
    s.stack.append({id, ToastEvent::importing(ToastEvent::ImportOutcome::imported(5, 0))});
    s.lastID = id;
  });
  store.advance(100ms);
  bus.send(reImportEvent);
  const ID second = receive(reImportEvent, [](F::State& s, const ID& id) {
    s.stack.append({id, ToastEvent::reImporting({2, 0, 0})});
    s.lastID = id;
  });
  store.advance(2900ms);
  store.receive(F::toastExpired{first}, [&](F::State& s) { drop(s.stack, first); });
  store.advance(100ms);
  store.receive(F::toastExpired{second}, [&](F::State& s) {
    s.stack.clear();
    s.lastID.reset();
  });
  task.cancel();
}

// A tap takes the toast away but leaves its timer running, which is why expiries still arrive at
// the end.
TEST_F(Toasts, AClickRemovesAtOnceAndTheLastToastMovesOnlyWhenItLeaves) {
  const ID a{ID::ProjectItems{{1}}}, b{ID::ProjectItems{{2}}}, c{ID::ProjectItems{{3}}};
  for (const ID& id : {a, b, c}) {
    const auto ids = std::get<ID::ProjectItems>(id.value).ids;
    store.send(F::toastEventReceived{rated(ids)}, [&](F::State& s) {
      s.stack.append({id, rated(ids)});
      s.lastID = id;
    });
  }
  // Another than the last: the last stays.
  store.send(F::toastTapped{a}, [&](F::State& s) { drop(s.stack, a); });
  // The last: the one now last in the stack takes its place.
  store.send(F::toastTapped{c}, [&](F::State& s) {
    drop(s.stack, c);
    s.lastID = b;
  });
  // Already gone: nothing.
  store.send(F::toastTapped{c});
  store.send(F::toastTapped{b}, [&](F::State& s) {
    s.stack.clear();
    s.lastID.reset();
  });
  // Their timers end together, in no set order, and find nothing left.
  store.advance(1s);
  // All three timers are due at the same moment, so the test drops their actions instead of
  // expecting an order, then checks that the stack stayed empty.
  store.skipReceivedActions();
  EXPECT_TRUE(store.state().stack.empty());
}

TEST_F(Toasts, AnEventSentBeforeTheStackFollowsTheBusIsNeverShown) {
  // If the bus kept events for later followers, this undo would arrive once the task starts, ahead
  // of the redo expected below.
  bus.send(ToastEvent::undo("Rate"));
  auto task = store.send(F::task{});
  bus.send(ToastEvent::redo("Rate"));
  const ID undoredo{ID::UndoRedo{}};
  receive(ToastEvent::redo("Rate"), [&](F::State& s, const ID&) {
    s.stack.append({undoredo, ToastEvent::redo("Rate")});
    s.lastID = undoredo;
  });
  task.cancel();
  // Once the stack stops following, events are gone too.
  bus.send(ToastEvent::undo("Move"));
  // The redo's timer is independent of the cancelled task and still removes the toast.
  store.advance(1s);
  store.receive(F::toastExpired{undoredo}, [&](F::State& s) {
    s.stack.clear();
    s.lastID.reset();
  });
}

}  // namespace
}  // namespace pelora

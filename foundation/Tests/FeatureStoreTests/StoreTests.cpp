// The store outside tests of features: batching, notification, the main
// queue, cancellation of stale work, views and shared values.
#include <gtest/gtest.h>

#include <future>
#include <semaphore>
#include <stdexcept>

#include "Concurrency/Cancellation.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStore/Store.h"
#include "IssueReporting/IssueReporting.h"
#include "SharedState/Shared.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;

struct Row {
  struct State {
    int id = 0;
    int value = 0;
    PELORA_RECORD(State, id, value)
  };
  struct set {
    int value = 0;
    PELORA_CASE(set, "set", value)
  };
  using Action = std::variant<set>;
  Effect<Action> reduce(State& state, const Action& action) const {
    // std::get needs no check while set is the only alternative. With a second case in Action it
    // would throw std::bad_variant_access for that case.
    state.value = std::get<set>(action).value;
    return Effect<Action>::none();
  }
};

struct Screen {
  struct State {
    int count = 0;
    std::string name;
    Row::State header;
    Presentation<Row::State> editor;
    IdentifiedArray<Row::State> rows;
    // Holds the value that is waiting out the debounce and is empty when none waits; written takes
    // the value once the wait is over.
    std::optional<double> pending;
    double written = 0;
    PELORA_RECORD(State, count, name, header, editor, rows, pending, written)
  };
  struct increment {
    PELORA_EMPTY_CASE(increment, "increment")
  };
  struct incrementTwice {
    PELORA_EMPTY_CASE(incrementTwice, "incrementTwice")
  };
  struct rename {
    std::string name;
    PELORA_CASE(rename, "rename", name)
  };
  struct header {
    Row::Action action;
    PELORA_CASE(header, "header", action)
  };
  struct editor {
    PresentationAction<Row::Action> action;
    PELORA_CASE(editor, "editor", action)
  };
  struct rows {
    IdentifiedAction<int, Row::Action> action;
    PELORA_CASE(rows, "rows", action)
  };
  struct openEditor {
    PELORA_EMPTY_CASE(openEditor, "openEditor")
  };
  struct changed {
    double value = 0;
    PELORA_CASE(changed, "changed", value)
  };
  struct changedDebounced {
    double value = 0;
    PELORA_CASE(changedDebounced, "changedDebounced", value)
  };
  struct load {
    PELORA_EMPTY_CASE(load, "load")
  };
  using Action = std::variant<increment, incrementTwice, rename, header, editor, rows, openEditor, changed,
                              changedDebounced, load>;
  enum class CancelID { debounce };

  static Effect<Action> reduceOwn(State& state, const Action& action) {
    if (std::holds_alternative<increment>(action)) ++state.count;
    if (std::holds_alternative<incrementTwice>(action)) {
      ++state.count;
      // The second step comes back as an action of its own: a count of 0 becomes 1 here and 2 when
      // the increment is reduced.
      return Effect<Action>::send(increment{});
    }
    if (const auto* r = std::get_if<rename>(&action)) state.name = r->name;
    // Each opening assigns a new state and so presents a new child, even though the row has the
    // same id 9 every time.
    if (std::holds_alternative<openEditor>(action)) state.editor = Row::State{9, 0};
    if (const auto* c = std::get_if<changed>(&action)) {
      state.pending = c->value;
      // Written out as a body that posts its action, the way a hand-made
      // debounce would be.
      return Effect<Action>::run([v = c->value](Send<Action> send) {
               // The wait is on the clock dependency, so a test can end it by advancing a
               // TestClock. A cancelled sleep throws CancellationError, and the send after it is
               // then not reached. The value is captured by copy because the body runs after
               // reduce has returned.
               dependency<ContinuousClockKey>()->sleep(500ms);
               send(changedDebounced{v});
             })
          .cancellable(CancelID::debounce, true);
    }
    // Empties pending in the same step that fills written. The debounce test loops until pending
    // is empty and then reads written, so the two must change together.
    if (const auto* d = std::get_if<changedDebounced>(&action)) {
      state.pending.reset();
      state.written = d->value;
    }
    // The action is sent from a running body, so it returns through the main queue. The
    // Effect::send used for incrementTwice is reduced in the batch that produced it.
    if (std::holds_alternative<load>(action))
      return Effect<Action>::run([](Send<Action> send) { send(rename{"loaded"}); });
    return Effect<Action>::none();
  }

  Effect<Action> reduce(State& state, const Action& action) const {
    // Built once and shared by all Screen values. The header has a scope of its own because its
    // state is always there; the editor and the rows are attached to the parent's reducer because
    // theirs can be missing.
    static const auto body = combine(scope<Screen>(&State::header, &header::action, Row{}),
                                     reducer<Screen>(&Screen::reduceOwn)
                                         .ifLet(&State::editor, &editor::action, Row{})
                                         .forEach(&State::rows, &rows::action, Row{}));
    return body.reduce(state, action);
  }
};

// The cast gives null if the dependency is not a TestScheduler, so the tests that use the result
// need an environment that supplies one. The same holds for testClock below.
std::shared_ptr<TestScheduler> mainQueue() {
  return std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>());
}
std::shared_ptr<TestClock> testClock() { return std::dynamic_pointer_cast<TestClock>(dependency<ContinuousClockKey>()); }

TEST(StoreTests, ObserversFireOnlyWhenTheirProjectionChanges) {
  Store<Screen> store(Screen::State{});
  std::vector<int> counts;
  auto token = store.observe([](const Screen::State& s) { return s.count; }, [&](int count) { counts.push_back(count); });
  store.send(Screen::increment{});
  store.send(Screen::rename{"a"});
  store.send(Screen::increment{});
  // The 0 comes from registering the observer. The rename changed the state but not the projected
  // count, so it added no entry between 1 and 2.
  EXPECT_EQ(counts, (std::vector<int>{0, 1, 2}));
  token.cancel();
  store.send(Screen::increment{});
  EXPECT_EQ(counts.size(), 3u);
}

TEST(StoreTests, AnObserverThatThrowsIsReportedAndNotificationsGoOn) {
  Store<Screen> store(Screen::State{});
  std::vector<int> faultySeen, othersSeen;
  // Throws at a count of 1 only, after recording it. The lists can then show two things: the other
  // observer still received 1, and this one was not dropped, since it still received 2.
  auto faulty = store.observe([](const Screen::State& s) { return s.count; }, [&](int count) {
    faultySeen.push_back(count);
    if (count == 1) throw std::runtime_error("bad observer");
  });
  auto other = store.observe([](const Screen::State& s) { return s.count; }, [&](int count) { othersSeen.push_back(count); });
  {
    // The block limits the expectation to the send that brings the count to 1; the next increment
    // runs outside it.
    ExpectedIssues issue("A store observer threw; notifications go on: bad observer");
    store.send(Screen::increment{});
    EXPECT_EQ(issue.matched(), 1);
  }
  store.send(Screen::increment{});
  EXPECT_EQ(faultySeen, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(othersSeen, (std::vector<int>{0, 1, 2}));
}

TEST(StoreTests, ASendDuringANotificationPassWaitsUntilThePassEnds) {
  Store<Screen> store(Screen::State{});
  std::vector<std::string> seen;
  // Sends from inside a notification. The condition keeps it to a single send, and the rename
  // leaves the count alone, so this observer is not set off again.
  auto renamer = store.observe([](const Screen::State& s) { return s.count; }, [&](int count) {
    if (count == 1) store.send(Screen::rename{"one"});
  });
  auto recorder = store.observe([](const Screen::State& s) { return std::to_string(s.count) + s.name; },
                                [&](const std::string& text) { seen.push_back(text); });
  store.send(Screen::increment{});
  // The entry "1" proves the wait. Had the rename been reduced at once, the recorder would have
  // read "1one" straight after "0", and the state between them would have gone unseen.
  EXPECT_EQ(seen, (std::vector<std::string>{"0", "1", "1one"}));
}

TEST(StoreTests, SendEffectsAreReducedInTheSameBatchBeforeOnePass) {
  Store<Screen> store(Screen::State{});
  std::vector<int> counts;
  auto token = store.observe([](const Screen::State& s) { return s.count; }, [&](int count) { counts.push_back(count); });
  store.send(Screen::incrementTwice{});
  // No 1 appears: both increments were reduced before the observers were called.
  EXPECT_EQ(counts, (std::vector<int>{0, 2}));
}

TEST(StoreTests, EffectActionsComeBackThroughTheMainQueue) {
  Store<Screen> store(Screen::State{});
  store.send(Screen::load{});
  // The body runs apart from the test, so this waits in real time, up to five seconds, for its
  // action to be posted. Posting alone changes nothing, which is why the name is still empty below
  // until the queue is advanced.
  ASSERT_TRUE(mainQueue()->waitForPending(5s));
  EXPECT_EQ(store.state().name, "");
  mainQueue()->advance();
  EXPECT_EQ(store.state().name, "loaded");
}

TEST(StoreTests, AStaleDebouncedActionAlreadyPostedBeforeACancelNeverLands) {
  Store<Screen> store(Screen::State{});
  auto queue = mainQueue();
  auto clock = testClock();
  store.send(Screen::changed{0.2});
  // The body must be asleep before the clock moves. A sleep begun after the advance would count
  // its 500 ms from the new time and not wake.
  clock->waitForSleepers(1);
  clock->advance(500ms);
  ASSERT_TRUE(queue->waitForPending(5s));  // the debounced 0.2 is posted, not yet taken
  store.send(Screen::changed{0.3});         // cancels it
  queue->advance();
  // The 0.2 was already in the queue, so stopping its body could not hold it back; it has to be
  // dropped on delivery. Had it landed, written would be 0.2 and pending empty.
  EXPECT_EQ(store.state().written, 0.0);
  EXPECT_EQ(store.state().pending, 0.3);

  clock->waitForSleepers(1);
  clock->advance(500ms);
  // One advance need not be the one that brings changedDebounced, so this repeats until the
  // reducer has emptied pending. Each wait has its own limit, so a lost action fails the test
  // instead of hanging it.
  while (store.state().pending) {
    ASSERT_TRUE(queue->waitForPending(5s));
    queue->advance();
  }
  EXPECT_EQ(store.state().written, 0.3);
}

TEST(StoreTests, DestroyingTheStoreCancelsItsEffectsAndDropsWhatTheySendLater) {
  // Starts two bodies for whatever action it is sent: one that notices its cancellation and one
  // that does not. They capture the shared pointers by value, so the semaphore and the promises
  // remain valid for them after the store is gone.
  struct Waiting {
    using State = Screen::State;
    using Action = Screen::Action;
    std::shared_ptr<std::binary_semaphore> release;
    std::shared_ptr<std::promise<void>> sleeperCancelled;
    std::shared_ptr<std::promise<void>> senderDone;
    Effect<Action> reduce(State&, const Action&) const {
      auto sleeping = Effect<Action>::run([cancelled = sleeperCancelled](Send<Action>) {
        try {
          dependency<ContinuousClockKey>()->sleep(10s);
        } catch (const CancellationError&) {
          cancelled->set_value();
          // Thrown again after the promise is set, so the body still ends as cancelled and not as
          // one that finished normally.
          throw;
        }
      });
      auto sending = Effect<Action>::run([release = release, done = senderDone](Send<Action> send) {
        // Acquiring the semaphore does not react to cancellation, so this body outlives the store
        // until the test releases it. The send after it is therefore made when there is no store
        // to receive it.
        blockingWait([&] { release->acquire(); });
        send(Screen::rename{"late"});
        done->set_value();
      });
      return Effect<Action>::merge(sleeping, sending);
    }
  };
  // The semaphore starts at 0, so the sending body blocks until the release near the end of the
  // test.
  Waiting feature{std::make_shared<std::binary_semaphore>(0), std::make_shared<std::promise<void>>(),
                  std::make_shared<std::promise<void>>()};
  auto cancelled = feature.sleeperCancelled->get_future();
  auto sent = feature.senderDone->get_future();
  {
    Store<Waiting> store(Screen::State{}, feature);
    // Any action would do here, because Waiting::reduce does not look at it. The store is
    // destroyed when this block ends, with both effects started.
    store.send(Screen::load{});
  }
  EXPECT_EQ(cancelled.wait_for(5s), std::future_status::ready);
  // The way out of main waits for bodies that ignore their cancellation.
  EXPECT_FALSE(waitForCancelledEffects(50ms));
  // Lets the sending body go on to its late send and then fulfil senderDone. Once it has returned,
  // no cancelled effect is left and the wait below succeeds, where the one above had to time out.
  feature.release->release();
  EXPECT_EQ(sent.wait_for(5s), std::future_status::ready);
  EXPECT_TRUE(waitForCancelledEffects(5s));
  mainQueue()->advance();  // nothing left to deliver to
}

TEST(StoreTests, ViewsReadThroughTheRootAndSendWrappedActions) {
  Store<Screen> store(Screen::State{});
  auto header = store.view().scope(&Screen::State::header, &Screen::header::action);
  // The view takes the child's own action and wraps it in the header case, so it passes through
  // the root reducer. That is why the store's state shows the 3 as well.
  header.send(Row::set{3});
  EXPECT_EQ(header.state().value, 3);
  EXPECT_EQ(store.state().header.value, 3);

  Screen::State withRows;
  withRows.rows.append(Row::State{1, 0});
  Store<Screen> listStore(withRows);
  // The result is optional because the id may be absent: 1 was appended and gives a view, while 2
  // at the end of the test gives none.
  auto row = listStore.view().scopeElement(&Screen::State::rows, &Screen::rows::action, 1);
  ASSERT_TRUE(row.has_value());
  std::vector<int> values;
  auto token = row->observe([](const Row::State& s) { return s.value; }, [&](int v) { values.push_back(v); });
  row->send(Row::set{5});
  EXPECT_EQ(values, (std::vector<int>{0, 5}));
  EXPECT_FALSE(listStore.view().scopeElement(&Screen::State::rows, &Screen::rows::action, 2).has_value());
}

TEST(StoreTests, ASendThroughAViewWhoseChildIsGoneIsDroppedWithAnIssue) {
  Store<Screen> store(Screen::State{});
  store.send(Screen::openEditor{});
  auto editor = store.view().scopePresented(&Screen::State::editor, &Screen::editor::action);
  ASSERT_TRUE(editor.has_value());
  editor->send(Row::set{4});
  EXPECT_EQ(store.state().editor->value, 4);

  // Dismissed through the store, not the view, so the view has to find out for itself that its
  // child is gone.
  store.send(Screen::editor{PresentationAction<Row::Action>::dismiss()});
  EXPECT_FALSE(editor->isAvailable());
  ExpectedIssues issues("state is gone");
  editor->send(Row::set{5});
  EXPECT_EQ(issues.matched(), 1);

  // A new presentation is another child: the old view stays detached.
  store.send(Screen::openEditor{});
  // Both openings present a row with id 9, so the view cannot go by the row's id; it is the
  // identity of the presentation that differs.
  EXPECT_FALSE(editor->isAvailable());
}

// Two windows' stores share one preference: a write through one store is
// what the other's observer shows.
struct GridSettings {
  struct State {
    // Both stores build their state with the same key and so share one value. The 4 is the
    // default, which the observer reports before anything is written.
    Shared<int> columns{SharedKey::preference("photoGrid/columns"), 4};
    PELORA_RECORD(State, columns)
  };
  struct setColumns {
    int columns = 0;
    PELORA_CASE(setColumns, "setColumns", columns)
  };
  using Action = std::variant<setColumns>;
  Effect<Action> reduce(State& state, const Action& action) const {
    state.columns.set(std::get<setColumns>(action).columns);
    return Effect<Action>::none();
  }
};

TEST(StoreTests, ASharedPreferenceWrittenByOneStoreIsSeenByAnotherStoresObserver) {
  Store<GridSettings> first(GridSettings::State{});
  Store<GridSettings> second(GridSettings::State{});
  std::vector<int> seen;
  auto token = second.observe([](const GridSettings::State& s) { return s.columns.get(); },
                              [&](int columns) { seen.push_back(columns); });
  first.send(GridSettings::setColumns{6});
  // Runs what the write left on the main queue, so that the second store's observer has been told
  // before its list is checked.
  mainQueue()->advance();
  EXPECT_EQ(seen, (std::vector<int>{4, 6}));
  // The preference itself is kept as text, so the integer 6 is read back as "6".
  EXPECT_EQ(dependency<UserPreferencesKey>()->text("photoGrid/columns"), "6");
}

// A sheet presenting a whole screen, for views scoped below a presentation.
struct Sheet {
  struct State {
    Presentation<Screen::State> screen;
    PELORA_RECORD(State, screen)
  };
  struct screen {
    PresentationAction<Screen::Action> action;
    PELORA_CASE(screen, "screen", action)
  };
  struct open {
    PELORA_EMPTY_CASE(open, "open")
  };
  using Action = std::variant<screen, open>;
  static Effect<Action> reduceOwn(State& state, const Action& action) {
    if (std::holds_alternative<open>(action)) {
      Screen::State presented;
      // Differs from the default of 0, so a later read can tell this header from a newly made one.
      presented.header.value = 7;
      state.screen = presented;
    }
    return Effect<Action>::none();
  }
  Effect<Action> reduce(State& state, const Action& action) const {
    // Screen is a composed feature itself, so an action for its header passes through two levels
    // of wrapping below Sheet.
    static const auto body = reducer<Sheet>(&Sheet::reduceOwn).ifLet(&State::screen, &screen::action, Screen{});
    return body.reduce(state, action);
  }
};

TEST(StoreTests, AFieldViewOfAViewWhoseStateIsGoneReadsAsThatViewDoesWithAnIssue) {
  Store<Sheet> store(Sheet::State{});
  store.send(Sheet::open{});
  auto screen = store.view().scopePresented(&Sheet::State::screen, &Sheet::screen::action);
  ASSERT_TRUE(screen.has_value());
  store.send(Sheet::screen{PresentationAction<Screen::Action>::dismiss()});

  // Made after the dismissal, so the new view starts from a parent view whose state has already
  // gone.
  auto header = screen->scope(&Screen::State::header, &Screen::header::action);
  ExpectedIssues issues("went away");
  // The 7 was set when the sheet was opened. A default row would read 0, so the value must come
  // from the last state the screen view knew.
  EXPECT_EQ(header.state().value, 7);
  EXPECT_EQ(issues.matched(), 1);
}

}  // namespace
}  // namespace pelora

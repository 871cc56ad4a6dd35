// Work tied to a widget's time on screen, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "FeatureStoreQt/ViewTask.h"

namespace pelora {
namespace {

QApplication& viewTaskApplication() {
  static int argc = 1;
  static char name[] = "ViewTaskTests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// What the running work saw end, written from the task pool.
class Ends {
 public:
  void record(int key) {
    std::lock_guard lock(mutex_);
    keys_.push_back(key);
    changed_.notify_all();
  }
  // The keys of ended work once `count` have ended (fails the test after a long while).
  std::vector<int> waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    const bool done = changed_.wait_for(lock, std::chrono::seconds(10), [&] { return keys_.size() >= count; });
    EXPECT_TRUE(done) << "only " << keys_.size() << " of " << count << " runs ended";
    return keys_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> keys_;
};

struct Worker {
  struct State {
    int key = 1;
    std::vector<int> started;
    std::shared_ptr<Ends> ends = std::make_shared<Ends>();
    friend bool operator==(const State& a, const State& b) { return a.key == b.key && a.started == b.started; }
  };
  struct task {
    int key = 0;
    PELORA_CASE(task, "task", key)
  };
  struct setKey {
    int key = 0;
    PELORA_CASE(setKey, "setKey", key)
  };
  using Action = std::variant<task, setKey>;

  Effect<Action> reduce(State& state, const Action& action) const {
    if (const auto* k = std::get_if<setKey>(&action)) {
      state.key = k->key;
      return Effect<Action>::none();
    }
    const int key = std::get<task>(action).key;
    state.started.push_back(key);
    return Effect<Action>::run([ends = state.ends, key](Send<Action>, std::stop_token stop) {
      std::mutex mutex;
      std::condition_variable_any never;
      std::unique_lock lock(mutex);
      never.wait(lock, stop, [] { return false; });
      ends->record(key);
    });
  }
};

TEST(ViewTaskTests, ShowingSendsOnceHidingCancelsAndTheNextShowSendsAgain) {
  viewTaskApplication();
  Store<Worker> store(Worker::State{});
  QWidget window;
  QWidget* content = new QWidget(&window);
  ViewTask* task = attachTask(content, store.view(), Worker::Action{Worker::task{7}});
  EXPECT_TRUE(store.state().started.empty());  // nothing before the widget is on screen

  window.show();
  EXPECT_EQ(store.state().started, std::vector<int>{7});
  EXPECT_TRUE(task->isRunning());
  content->hide();
  content->show();  // the widget's own hide and show
  EXPECT_EQ(store.state().ends->waitFor(1), std::vector<int>{7});
  EXPECT_EQ(store.state().started, (std::vector<int>{7, 7}));

  window.hide();  // an ancestor hides: the content is off screen too
  EXPECT_FALSE(task->isRunning());
  EXPECT_EQ(store.state().ends->waitFor(2).size(), 2u);
  window.show();
  EXPECT_EQ(store.state().started, (std::vector<int>{7, 7, 7}));
  EXPECT_TRUE(task->isRunning());
}

TEST(ViewTaskTests, MinimisingAndRestoringNeitherCancelsNorResends) {
  viewTaskApplication();
  Store<Worker> store(Worker::State{});
  QWidget window;
  ViewTask* task = attachTask(&window, store.view(), Worker::Action{Worker::task{1}});
  window.show();
  window.setWindowState(Qt::WindowMinimized);
  QCoreApplication::processEvents();
  EXPECT_TRUE(task->isRunning());
  window.setWindowState(Qt::WindowNoState);
  QCoreApplication::processEvents();
  EXPECT_EQ(store.state().started, std::vector<int>{1});
  EXPECT_TRUE(task->isRunning());
}

TEST(ViewTaskTests, DestroyingTheWidgetCancelsItsWork) {
  viewTaskApplication();
  Store<Worker> store(Worker::State{});
  auto* window = new QWidget;
  attachTask(window, store.view(), Worker::Action{Worker::task{3}});
  window->show();
  delete window;
  EXPECT_EQ(store.state().ends->waitFor(1), std::vector<int>{3});
}

TEST(ViewTaskTests, TheKeyedFormSendsAgainForEachNewKeyWhileShown) {
  viewTaskApplication();
  Store<Worker> store(Worker::State{});
  QWidget window;
  attachTask(window.window(), store.view(), [](const Worker::State& s) { return s.key; },
             [](int key) { return Worker::task{key}; });
  window.show();
  EXPECT_EQ(store.state().started, std::vector<int>{1});
  store.send(Worker::setKey{1});  // the same key: nothing new
  store.send(Worker::setKey{2});
  EXPECT_EQ(store.state().started, (std::vector<int>{1, 2}));
  EXPECT_EQ(store.state().ends->waitFor(1), std::vector<int>{1});

  window.hide();
  store.send(Worker::setKey{3});  // off screen: waits for the next show
  EXPECT_EQ(store.state().started, (std::vector<int>{1, 2}));
  window.show();
  EXPECT_EQ(store.state().started, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(store.state().ends->waitFor(2), (std::vector<int>{1, 2}));
}

// A worker held as an optional child, which goes when dismissed.
struct Holder {
  struct State {
    std::optional<Worker::State> worker = Worker::State{};
    friend bool operator==(const State&, const State&) = default;
  };
  struct worker {
    Worker::Action action;
    PELORA_CASE(worker, "worker", action)
  };
  struct dismiss {
    PELORA_EMPTY_CASE(dismiss, "dismiss")
  };
  using Action = std::variant<worker, dismiss>;

  static Effect<Action> reduceOwn(State& state, const Action& action) {
    if (std::holds_alternative<dismiss>(action)) state.worker.reset();
    return Effect<Action>::none();
  }
  Effect<Action> reduce(State& state, const Action& action) const {
    static const auto body = reducer<Holder>(&Holder::reduceOwn).ifLet(&State::worker, &worker::action, Worker{});
    return body.reduce(state, action);
  }
};

// The child is dismissed while its widget still stands, and an ancestor
// shows the widget again before the widget's owner replaces it: neither
// form sends through the view whose state is gone (which would be dropped,
// as a fault), and the work it had ended with the hide.
TEST(ViewTaskTests, AViewWhoseStateIsGoneStartsNothingWhenShownAgain) {
  viewTaskApplication();
  Store<Holder> store(Holder::State{});
  const auto view = store.view().scopeOptional(&Holder::State::worker, &Holder::worker::action);
  ASSERT_TRUE(view);
  const auto ends = store.state().worker->ends;
  QWidget window;
  auto* plain = new QWidget(&window);
  auto* keyed = new QWidget(&window);
  attachTask(plain, *view, Worker::Action{Worker::task{5}});
  attachTask(keyed, *view, [](const Worker::State& s) { return s.key; }, [](int key) { return Worker::task{key + 10}; });
  window.show();
  EXPECT_EQ(store.state().worker->started, (std::vector<int>{5, 11}));

  store.send(Holder::dismiss{});
  window.hide();
  EXPECT_EQ(ends->waitFor(2).size(), 2u);
  window.show();
  EXPECT_FALSE(store.state().worker.has_value());
}

}  // namespace
}  // namespace pelora

// What the project window's view tests share: a stand-in for the window's
// reducer, a shown window over it, and the helpers that read its menus.
#pragma once

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "FeatureStore/Store.h"
#include "ProjectFeature/ProjectFeature.h"
#include "ProjectFeatureViews/ProjectView.h"
#include "ViewTestSupport.h"

namespace pelora::projectviewtests {

using F = ProjectFeature;

using viewtests::application;
using viewtests::collectActions;

// Stands in for the window's reducer: records what the view sends, applies
// the test's next change of state on `pasteCommand`, answers the alert as
// the window does, and runs `task` as work that lasts until cancelled,
// counting starts and ends.
struct Recorder {
  using State = F::State;
  using Action = F::Action;
  struct Work {
    std::mutex mutex;
    std::condition_variable_any changed;
    int started = 0;
    int ended = 0;
  };
  std::shared_ptr<std::vector<Action>> sent = std::make_shared<std::vector<Action>>();
  std::shared_ptr<std::function<void(State&)>> change = std::make_shared<std::function<void(State&)>>();
  std::shared_ptr<Work> work = std::make_shared<Work>();

  Effect<Action> reduce(State& state, const Action& action) const {
    sent->push_back(action);
    if (std::holds_alternative<F::pasteCommand>(action) && *change) (*change)(state);
    if (std::holds_alternative<F::alert>(action)) return F{}.reduce(state, action);
    if (std::holds_alternative<F::task>(action)) {
      auto work = this->work;
      {
        std::lock_guard lock(work->mutex);
        ++work->started;
      }
      return Effect<Action>::run([work](Send<Action>, std::stop_token stop) {
        std::unique_lock lock(work->mutex);
        work->changed.wait(lock, stop, [] { return false; });
        ++work->ended;
        work->changed.notify_all();
      });
    }
    return {};
  }
};

struct Fixture {
  Recorder recorder;
  std::unique_ptr<Store<Recorder>> store;
  std::unique_ptr<ProjectView> view;

  Fixture() {
    application();
    store = std::make_unique<Store<Recorder>>(F::State(), recorder);
    view = std::make_unique<ProjectView>(store->view());
    view->resize(1400, 800);
    view->show();
  }
  ~Fixture() { view.reset(); }

  void apply(std::function<void(F::State&)> change) {
    *recorder.change = std::move(change);
    store->send(F::pasteCommand{});
  }
  int started() {
    std::lock_guard lock(recorder.work->mutex);
    return recorder.work->started;
  }
  void waitForEnds(int count) {
    std::unique_lock lock(recorder.work->mutex);
    const bool done = recorder.work->changed.wait_for(lock, std::chrono::seconds(10),
                                                      [&] { return recorder.work->ended >= count; });
    EXPECT_TRUE(done) << "the window's work ended " << recorder.work->ended << " times, not " << count;
  }
  template <class Case>
  int sentCount() const {
    int count = 0;
    for (const auto& action : *recorder.sent) count += std::holds_alternative<Case>(action);
    return count;
  }
};

// One photo shown and selected; the sidebar on `item`.
inline void selectOnePhoto(F::State& state, SidebarItemID item) {
  state.workingSet = SharedFetch<WorkingSet::Value>(WorkingSet::Value({7}, {7}, 7));
  NavConfig config;
  config.sidebarItemId = item;
  state.navConfig = SharedFetch<NavConfig>(config);
}

// Counts the key presses that reach it.
class KeyCounter : public QWidget {
 public:
  explicit KeyCounter(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
  int presses = 0;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    ++presses;
    QWidget::keyPressEvent(event);
  }
};

// The items of a menu, submenus walked in place: "-" for a separator.
inline QStringList menuTexts(QMenu* menu) {
  QStringList texts;
  for (QAction* item : menu->actions()) texts << (item->isSeparator() ? QString("-") : item->text());
  return texts;
}

}  // namespace pelora::projectviewtests

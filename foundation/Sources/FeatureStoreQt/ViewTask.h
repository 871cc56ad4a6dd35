// Work a widget runs while it is on screen: an action sent through a store
// view when the widget is shown, whose effects end when it goes away.
//
//   attachTask(this, view, Feature::Action{Feature::task{}});
//   attachTask(this, view, [](const State& s) { return s.projectId; },
//              [](std::int64_t id) { return Action{load{id}}; });
//
// The action is sent at the widget's first show that the application asked
// for (a spontaneous show, the window system restoring a minimised window,
// starts nothing), and the handle of its effects is kept. Hiding the widget
// (itself or an ancestor), or destroying it, cancels those effects; the next
// show sends the action again. Minimising is no hiding: the work goes on.
// The keyed form also cancels and sends again, with the new key, whenever
// the projected key changes while the widget is shown. A view whose state
// has gone (an optional child dismissed, shown once more by an ancestor
// before the view that holds it replaces it) starts nothing: there is no
// state left for the work to serve. Everything here runs on the GUI thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <QObject>

#include "FeatureStore/Store.h"

class QWidget;

namespace pelora {

class ViewTask final : public QObject {
 public:
  // `start` sends the action and returns the handle of its effects. Owned by
  // `widget`; starts at once when the widget is already visible.
  ViewTask(QWidget* widget, std::function<StoreTask()> start);
  ~ViewTask() override;

  // Whether the work of the last send still runs.
  bool isRunning() const { return running_ && task_.isActive(); }
  // Cancels the running work and, while the widget is visible, sends again.
  void restart();
  // Adopts an observation that lives as long as this task (the keyed form's).
  void keep(ObservationToken token) { token_ = std::move(token); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void start();
  void cancel();

  QWidget* widget_;
  std::function<StoreTask()> start_;
  StoreTask task_;
  bool running_ = false;
  ObservationToken token_;
};

// Sends `action` through `view` while `widget` is shown.
template <class S, class A>
ViewTask* attachTask(QWidget* widget, const StoreView<S, A>& view, A action) {
  return new ViewTask(widget, [view, action = std::move(action)] {
    return view.isAvailable() ? view.send(action) : StoreTask();
  });
}

// Sends `makeAction(key(state))` while `widget` is shown, and again after
// cancelling the previous work whenever the key changes.
template <class S, class A, class Key, class MakeAction>
ViewTask* attachTask(QWidget* widget, const StoreView<S, A>& view, Key key, MakeAction makeAction) {
  using K = std::decay_t<std::invoke_result_t<const Key&, const S&>>;
  auto current = std::make_shared<std::optional<K>>();
  auto* task = new ViewTask(widget, [view, current, makeAction = std::move(makeAction)] {
    if (!*current || !view.isAvailable()) return StoreTask();
    return view.send(A(makeAction(std::as_const(**current))));
  });
  task->keep(view.observe(std::move(key), [task, current](const K& value) {
    const bool first = !*current;
    *current = value;
    if (!first) task->restart();
  }));
  // The first key arrived only now: the start made at construction sent nothing.
  task->restart();
  return task;
}

}  // namespace pelora

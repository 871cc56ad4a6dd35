// What the offscreen view tests of the editor panels share: the
// application, the main queue, a store that records every action its
// feature receives, and a panel to show views in and grab.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Clocks/Scheduler.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStore/Store.h"
#include "PeloraStyles/ColorSchemes.h"
#include "TestSupport/TestSupport.h"

namespace pelora::testing {

inline QApplication& application() {
  static int argc = 1;
  static char name[] = "EditorPanelsFeatureTests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = [] {
    auto* made = new QApplication(argc, argv);
    QLocale::setDefault(QLocale::c());
    return made;
  }();
  return *app;
}

// The widgets of class T under `widget` (rows have no meta-object of their
// own, so findChildren cannot tell them apart).
template <class T>
std::vector<T*> ofType(QWidget& widget) {
  std::vector<T*> out;
  for (QWidget* child : widget.findChildren<QWidget*>())
    if (auto* t = dynamic_cast<T*>(child)) out.push_back(t);
  return out;
}

inline void drainMainQueue() {
  std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->advance();
  QCoreApplication::sendPostedEvents();
}

// Runs feature F and keeps the name and payload of every action it gets.
template <class F>
struct Recording {
  using State = typename F::State;
  using Action = typename F::Action;
  std::shared_ptr<std::vector<std::string>> sent = std::make_shared<std::vector<std::string>>();
  Effect<Action> reduce(State& state, const Action& action) const {
    sent->push_back(dumpValue(action));
    return F{}.reduce(state, action);
  }
};

// The Alt key going down or up, as the audition's key watcher hears it.
inline void altKey(QWidget& target, bool down) {
  QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Alt, down ? Qt::AltModifier : Qt::NoModifier);
  QApplication::sendEvent(&target, &event);
}

// A left-button press or release at (2, 2) of `target`, Alt held.
inline void mouse(QWidget& target, QEvent::Type type) {
  const QPointF at(2, 2);
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, at, target.mapToGlobal(at), Qt::LeftButton, held, Qt::AltModifier);
  QApplication::sendEvent(&target, &event);
}

struct WithApplication {
  WithApplication() { application(); }
};

template <class F>
struct Fixture : WithApplication {
  Recording<F> recording;
  std::unique_ptr<Store<Recording<F>>> store;
  QWidget panel;
  explicit Fixture(typename F::State state, std::function<void(DependencyValues&)> prepare = {}) {
    store = std::make_unique<Store<Recording<F>>>(std::move(state), recording, std::move(prepare));
    peloraEditorColorScheme(&panel, PeloraEditorColorScheme::dark);
    new QVBoxLayout(&panel);
  }
  template <class View>
  View* show(View* view) {
    panel.layout()->addWidget(view);
    panel.resize(260, panel.sizeHint().height());
    panel.show();
    QCoreApplication::sendPostedEvents();
    return view;
  }
  std::vector<std::string>& sent() { return *recording.sent; }
  // Only where $PELORA_TEST_GRABS names a folder.
  void save(const QString& name) {
    if (auto folder = testGrabsDirectory()) panel.grab().save(QString::fromStdString((*folder / name.toStdString()).string()));
  }
};

}  // namespace pelora::testing

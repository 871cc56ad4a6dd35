/*
 * Gives the picker view tests a shared QApplication, widget images, a way to drain the event
 * queue, and the reducer of a host that presents a picker. Qt needs its application object before
 * a widget is built, so a test calls application() first. PickerHost records presented actions
 * before its reducers run, and delegates() later filters that record.
 */
#include "ViewTesting.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <cstdlib>
#include <filesystem>

namespace pelora::testing {

QApplication& application() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  // Qt reads this when the application is constructed, so it is set first; a platform already
  // chosen in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication keeps referring to argc and argv, so they must live as long as it does.
  static int argc = 1;
  static char name[] = "CatalogPickerViewsTests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    QApplication::setEffectEnabled(Qt::UI_General, false);
    return a;
  }();
  return *app;
}

QImage grab(QWidget& widget) {
  widget.ensurePolished();
  return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

std::string saveGrab(QWidget& widget, const std::string& name) {
  const char* outputs = std::getenv("TEST_UNDECLARED_OUTPUTS_DIR");
  const std::filesystem::path folder =
      outputs ? std::filesystem::path(outputs) : std::filesystem::temp_directory_path() / "CatalogPickerViewsTests";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / (name + ".png")).string();
  grab(widget).save(QString::fromStdString(path));
  return path;
}

void settle() {
  // Handling an event may post another, hence several rounds. Deferred deletes are sent by hand
  // because processEvents() alone does not deliver them outside a running event loop.
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

Effect<PickerHost::Action> PickerHost::reduce(State& state, const Action& action) const {
  const auto& presentation = std::get<picker>(action).action;
  if (const auto* child = presentation.presentedAction()) seen->push_back(*child);
  auto own = [](State& s, const Action& a) -> Effect<Action> {
    const auto* child = std::get<picker>(a).action.presentedAction();
    if (child && std::holds_alternative<CatalogPickerFeature::delegate>(*child)) s.picker = std::nullopt;
    return {};
  };
  const auto body = reducer<PickerHost>(own).ifLet(&State::picker, &picker::action, CatalogPickerFeature{});
  return body.reduce(state, action);
}

std::vector<CatalogPickerFeature::Delegate> PickerHost::delegates() const {
  std::vector<CatalogPickerFeature::Delegate> out;
  for (const auto& action : *seen)
    if (const auto* message = std::get_if<CatalogPickerFeature::delegate>(&action)) out.push_back(message->message);
  return out;
}

}  // namespace pelora::testing

// Shows a presentation of a store as a window: when the presentation's
// identity appears, `make(childView)` builds a dialog, message box, menu or
// window over a view of the presented child; when the identity goes or
// changes, that window is removed (a new child gets a new window). When the
// user closes the window, the parent receives the presentation's dismissal,
// but only if the presentation still holds the child the window showed.
//
//   PresentationHost editorHost(view, &State::editor, &editor::action,
//                               [this](auto child) { return new EditorDialog(child, this); });
//   auto alertHost = makeAlertHost(view, &State::alert, &alert::action, this);
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "FeatureStore/Store.h"

namespace pelora {

namespace detail {

// Calls `onUserClose` when a presented window is closed by the user: a
// dialog's finish, a menu's hiding (after the chosen entry's action), a
// window's close.
void watchUserClose(QWidget* widget, std::function<void()> onUserClose);

}  // namespace detail

template <class S, class A, class CS, class Case, class CA>
class PresentationHost {
 public:
  using Make = std::function<QWidget*(StoreView<CS, CA> child)>;

  PresentationHost(StoreView<S, A> parent, Presentation<CS> S::*state, PresentationAction<CA> Case::*action, Make make)
      : parent_(std::move(parent)), state_(state), action_(action), make_(std::move(make)) {
    token_ = parent_.observe([state](const S& s) { return (s.*state).identity(); },
                             [this](std::uint64_t identity) { show(identity); });
  }
  ~PresentationHost() {
    *alive_ = false;  // closes reported after this are ignored
    token_.cancel();
    remove();
  }
  PresentationHost(const PresentationHost&) = delete;
  PresentationHost& operator=(const PresentationHost&) = delete;

  // The window of the presented child, if any.
  QWidget* widget() const { return widget_.data(); }

 private:
  void show(std::uint64_t identity) {
    remove();
    if (identity == 0) return;
    auto child = parent_.scopePresented(state_, action_);
    if (!child) return;
    QWidget* widget = make_(std::move(*child));
    if (!widget) return;
    widget_ = widget;
    auto alive = alive_;
    detail::watchUserClose(widget, [this, alive, identity] {
      if (!*alive || removing_) return;
      parent_.dismissIfPresenting(state_, action_, identity);
    });
    if (auto* menu = qobject_cast<QMenu*>(widget))
      menu->popup(QCursor::pos());
    else
      widget->show();
  }

  void remove() {
    if (QWidget* widget = widget_.data()) {
      removing_ = true;
      widget->close();
      widget->deleteLater();
      removing_ = false;
    }
    widget_.clear();
  }

  StoreView<S, A> parent_;
  Presentation<CS> S::*state_;
  PresentationAction<CA> Case::*action_;
  Make make_;
  ObservationToken token_;
  QPointer<QWidget> widget_;
  bool removing_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

template <class S, class A, class CS, class Case, class CA, class F>
PresentationHost(StoreView<S, A>, Presentation<CS> S::*, PresentationAction<CA> Case::*, F)
    -> PresentationHost<S, A, CS, Case, CA>;

namespace detail {

inline QMessageBox::ButtonRole messageBoxRole(ButtonRole role) {
  switch (role) {
    case ButtonRole::cancel: return QMessageBox::RejectRole;
    case ButtonRole::destructive: return QMessageBox::DestructiveRole;
    case ButtonRole::none: return QMessageBox::AcceptRole;
  }
  return QMessageBox::AcceptRole;
}

// A message box showing `title`, `message` and `buttons`; a button with an
// action sends it through the child view (the alert then clears itself), a
// button without one dismisses.
template <class AS, class AA, class Dismiss>
QMessageBox* makeMessageBox(const StoreView<AS, AA>& child, const std::string& title, const std::string& message,
                            const std::vector<ButtonState<AA>>& buttons, QWidget* parentWidget, Dismiss dismiss) {
  auto* box = new QMessageBox(parentWidget);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setText(QString::fromStdString(title));
  if (!message.empty()) box->setInformativeText(QString::fromStdString(message));
  std::vector<std::pair<QAbstractButton*, std::optional<AA>>> actions;
  if (buttons.empty()) actions.emplace_back(box->addButton(QMessageBox::Ok), std::nullopt);
  for (const auto& button : buttons)
    actions.emplace_back(box->addButton(QString::fromStdString(button.label), messageBoxRole(button.role)),
                         button.action);
  // buttonClicked comes before the box finishes, so the action arrives
  // before the close is looked at.
  QObject::connect(box, &QMessageBox::buttonClicked, box, [child, actions, dismiss](QAbstractButton* clicked) {
    for (const auto& [button, action] : actions) {
      if (button != clicked) continue;
      if (action)
        child.send(*action);
      else
        dismiss();
    }
  });
  return box;
}

}  // namespace detail

// A host that shows an alert as a message box over `parentWidget`.
template <class S, class A, class AA, class Case>
std::unique_ptr<PresentationHost<S, A, AlertState<AA>, Case, AA>> makeAlertHost(
    const StoreView<S, A>& view, Presentation<AlertState<AA>> S::*state, PresentationAction<AA> Case::*action,
    QWidget* parentWidget) {
  return std::make_unique<PresentationHost<S, A, AlertState<AA>, Case, AA>>(
      view, state, action, [view, state, action, parentWidget](StoreView<AlertState<AA>, AA> child) -> QWidget* {
        const AlertState<AA>& alert = child.state();
        const auto identity = view.presentationIdentity(state);
        return detail::makeMessageBox(child, alert.title, alert.message, alert.buttons, parentWidget,
                                      [view, state, action, identity] {
                                        view.dismissIfPresenting(state, action, identity);
                                      });
      });
}

// A host that shows a confirmation dialog as a message box over `parentWidget`.
template <class S, class A, class AA, class Case>
std::unique_ptr<PresentationHost<S, A, ConfirmationDialogState<AA>, Case, AA>> makeConfirmationDialogHost(
    const StoreView<S, A>& view, Presentation<ConfirmationDialogState<AA>> S::*state,
    PresentationAction<AA> Case::*action, QWidget* parentWidget) {
  return std::make_unique<PresentationHost<S, A, ConfirmationDialogState<AA>, Case, AA>>(
      view, state, action,
      [view, state, action, parentWidget](StoreView<ConfirmationDialogState<AA>, AA> child) -> QWidget* {
        const ConfirmationDialogState<AA>& dialog = child.state();
        const auto identity = view.presentationIdentity(state);
        return detail::makeMessageBox(child, dialog.titleVisible ? dialog.title : std::string(), dialog.message,
                                      dialog.buttons, parentWidget, [view, state, action, identity] {
                                        view.dismissIfPresenting(state, action, identity);
                                      });
      });
}

}  // namespace pelora
